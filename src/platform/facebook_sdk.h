// Stand-in for the Facebook SDK plug-in, as far as the game asks it: initialise with a log-in
// listener, log in with permissions, log out, the current access token with its granted
// permissions, and the share dialogs. This machine has no Facebook app: the SDK here answers what
// a test scripts (a log-in that succeeds, fails or is cancelled) and records the dialogs shown.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform::facebook {

// A log-in state event: phase "login", "logout", "loginFailed" or "loginCancelled".
using LoginListener = std::function<void(const std::string& phase)>;

struct AccessToken {
    std::string token;
    std::vector<std::string> grantedPermissions;
};

enum class LoginOutcome { Succeed, Fail, Cancel, NeverAnswer };

void init(LoginListener listener);
// Replaces the listener that log-in state events go to.
void setConnectListener(LoginListener listener);
bool isInitialised();
// The answer arrives later, through the listener, on the next frame.
void login(const std::vector<std::string>& permissions);
void logout();
std::optional<AccessToken> currentAccessToken();
// Records a dialog ("feed" or "link") with its parameters.
void showDialog(const std::string& kind, const nlohmann::json& params);

// ---- scripting (tests, the runner) ----
// The outcome of the next log-ins, in order; Succeed when nothing is scripted.
void scriptLogin(LoginOutcome outcome);
// The token held now (as if a log-in had happened before this run); nothing clears it.
void setAccessToken(std::optional<AccessToken> token);
// How many log-in dialogs were opened, and the dialogs shown.
int loginDialogs();
const std::vector<nlohmann::json>& dialogs();
// Delivers the answers that are due at once (a frame does it too).
void poll();
void reset();

} // namespace vendrix::platform::facebook
