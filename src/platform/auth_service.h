// The account service as the game sees it: the signed-in account's id and a fresh ID token for
// the realtime database. Least form: an account is given by the sign-in (its id and refresh
// token); an ID token is asked from the service's token endpoint (POST <serviceUrl>/v1/token with
// grant_type=refresh_token; the game sets the URL from the deployment's "authUrl"). Tokens never
// reach the log.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace vendrix::platform::auth {

struct TokenResult {
    bool isError = false;
    std::string token; // the ID token on success
    std::string error; // what failed, for the log (holds no secret)
};
using TokenCallback = std::function<void(const TokenResult&)>;

// The signed-in account; an empty id signs out.
void setAccount(std::string userId, std::string refreshToken);
void signOut();
// The account id, or nothing when nobody is signed in.
std::optional<std::string> currentUserId();

// Asks the service for a new ID token of the signed-in account; cb runs from a later poll (at
// once, with an error, when nobody is signed in or no service is set up). Every call asks anew.
void getIdToken(TokenCallback cb);
// The same for a given account (a second player in tests, or the sign-in before it sets one).
void getIdTokenFor(const std::string& userId, const std::string& refreshToken, TokenCallback cb);
// Where a back-end takes its tokens from; empty means getIdToken.
using TokenSource = std::function<void(TokenCallback)>;
// Token requests sent since the last reset (tests).
int tokenRequestCount();

// The service's base URL; nothing (or empty) leaves the game without one.
void setServiceUrl(std::optional<std::string> url);
std::optional<std::string> serviceUrl();

// ---- signing in and out (the sign-in service's authentication step) ----
struct SignInReply {
    bool isError = false;
    std::string error; // for the log
    std::string user;  // Apple only: the Apple user id, when the answer names it
};
using SignInCallback = std::function<void(const SignInReply&)>;

// The profile of the signed-in account, as the last sign-in answered it.
struct Profile {
    std::string email, displayName, photoUrl;
};
std::optional<Profile> currentProfile();
bool isSignedIn();

// Signs in with a provider's credential (POST <serviceUrl>/v1/accounts:signInWithIdp); on
// success the account becomes the signed-in one. providerId is "google.com", "apple.com" or
// "facebook.com".
void signInWithIdp(const std::string& providerId, const std::string& credential, SignInCallback cb);
void signInWithGoogle(const std::string& idToken, const std::string& accessToken,
                      SignInCallback cb);
// Runs the Apple dialog (scripted, see platform/signin_providers), then signs in.
void signInWithApple(SignInCallback cb);
// The Facebook access token stands for the Facebook account the SDK logged in.
void signInWithFacebook(const std::string& accessToken, SignInCallback cb);
// Signs the account out; cb(ok) on the next frame. A scripted failure keeps the account.
void signOut(std::function<void(bool ok)> cb);
void scriptSignOut(bool ok);
void resetForNewRun();

} // namespace vendrix::platform::auth
