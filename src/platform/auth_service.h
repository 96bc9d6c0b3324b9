// The account service as the game sees it: the signed-in account's id and a fresh ID token for
// the realtime database and the backend. Least form: an account is given by the sign-in (its id and
// refresh token); an ID token is asked from the service's token endpoint (POST
// <serviceUrl>/v1/token with grant_type=refresh_token; the game sets the URL from the deployment's
// "authUrl"). The session (account id, refresh token and profile) is kept in the data file
// "auth_session" of the documents folder, readable by its owner only, as the phone's service keeps
// it in the app's own storage: a sign-in lasts across starts until the player signs out. Tokens
// never reach the log.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace vendrix::platform::auth {

struct TokenResult {
    bool isError = false;
    std::string token;     // the ID token on success
    std::string error;     // what failed, for the log (holds no secret)
    double lifetimeMs = 0; // how long the service says the token lives (0: not said)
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
// An ID token of the signed-in account for requests that carry one with every call (the backend):
// the token held since the last answer while it has a minute or more to live (cb then runs at
// once), else a new one (cb from a later poll; calls meanwhile share that request).
void getSessionToken(TokenCallback cb);
// The held token was refused: the next getSessionToken asks for a new one.
void forgetSessionToken();
// The signed-in account's session token for a request that carries one when it can: nothing
// (at once) for a guest, and nothing, with a log line, when no token could be had.
void sessionTokenIfSignedIn(std::function<void(std::optional<std::string>)> fn);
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

// Sets the signed-in account's display name at the service (POST <serviceUrl>/v1/accounts:update
// with its ID token); on success the profile held here takes it too. cb(ok) from a later poll
// (at once, false, when nobody is signed in or no service is set up).
void updateDisplayName(const std::string& displayName, std::function<void(bool ok)> cb = {});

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
// Forgets the session in memory (not its file): the next use reads it from the documents folder,
// as a new start of the game does.
void resetForNewRun();

} // namespace vendrix::platform::auth
