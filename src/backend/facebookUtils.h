// The Facebook layer: log-in with the game's three permissions, whether the player is logged in
// (setting "fbUserLoggedIn"), the announcement "OnFbEvent" {action = "login" | "logout"}, the
// access token for the sign-in, sized Graph picture URLs for the own photo and the share dialog.
// The whole layer is switched by the remote flag "useFbSDK", read once per run: while it is off
// the layer is not loaded and nothing of it runs.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::facebookUtils {

struct LoginResult {
    bool isError = false;
    bool success = false;
};
using LoginCallback = std::function<void(const LoginResult&)>;

// "gaming_profile", "gaming_user_picture", "email", in the order they are asked.
const std::vector<std::string>& permissions();

// Whether the layer is loaded this run ("useFbSDK"); the first call loads it, and with
// "fbCallInit" / "fbCallList" on it also initialises the SDK with the log-in listener.
bool isLoaded();

// Logs in when the token lacks one of the permissions; cb {isError, success}.
void login(LoginCallback cb = {});
void loginDefault();
void logout(std::function<void()> cb);
void logoutDefault();
bool hasPublishPermission();
// "" when there is none, or in the simulator.
std::string getCurrentAccessToken();
// The third argument is accepted and not used.
void shareCard3(const std::string& link, const std::string& text, const std::string& unused,
                const std::string& friendId);
bool isFacebookGraphURL(std::string_view url);
std::string getFacebookGraphURL(const std::string& url, int w, int h);

// Forgets the layer: the next use loads it again as a new run would (tests).
void resetForNewRun();

} // namespace vendrix::facebookUtils
