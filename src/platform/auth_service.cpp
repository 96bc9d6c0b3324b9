/*
 * Keeps one signed-in account and trades its refresh token for ID tokens at the account service.
 * The functions share the State behind state(), which reads the session file at first use;
 * setAccount changes the account, drops the held token and writes the file again. Apple and
 * Facebook sign-ins run through signInAs and credentialFor to signInWithIdp, where a good reply
 * ends in setAccount. Callers that need a token for each request use getSessionToken, which holds
 * one token and lets waiting callers share a request. Token and display-name replies come later,
 * so they are checked against the account that asked before anything is stored.
 */
#include "platform/auth_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "platform/signin_providers.h"

namespace vendrix::platform::auth {

namespace {

// The session's file in the documents folder.
constexpr const char* kSessionFile = "auth_session";
// An id, a token and a profile of a few short texts.
constexpr std::uintmax_t kMaxSessionBytes = 64 * 1024;
// A held token is used while it has at least this long to live.
constexpr double kTokenMarginMs = 60000;

// The held ID token, the account it belongs to and the time its use ends. While asking is true a
// request is out, and its answer serves and empties waiting.
struct SessionToken {
    std::string token, owner;
    double untilMs = 0; // frame clock
    bool asking = false;
    std::vector<TokenCallback> waiting;
};

struct State {
    bool loaded = false;
    std::string userId, refreshToken;
    std::optional<std::string> serviceUrl;
    int requests = 0;
    Profile profile;
    signin::SignOutScript signOuts;
    SessionToken session;
};

void loadSession(struct State& s);

State& state() {
    static State s;
    // Whichever function comes first triggers the read, and so does the first one after
    // resetForNewRun, which leaves loaded false again.
    if (!s.loaded) loadSession(s);
    return s;
}

std::filesystem::path sessionPath() {
    return engine::pathForFile(kSessionFile, engine::BaseDir::Documents);
}

// A damaged or foreign file counts as no session.
void loadSession(State& s) {
    // Set before the read, so a missing or damaged file is tried once and not at every state()
    // call.
    s.loaded = true;
    auto read = engine::readDataFile(sessionPath(), kMaxSessionBytes);
    if (read.status != engine::ReadStatus::Ok) return;
    auto j = engine::parseJson(read.text);
    auto field = [&j](const char* k) {
        return j.is_object() && j.contains(k) && j[k].is_string() ? j[k].get<std::string>()
                                                                  : std::string();
    };
    // Both texts are needed to ask for a token, so a file with only one of them gives no session.
    // The profile texts may be missing and then stay empty.
    if (field("userId").empty() || field("refreshToken").empty()) {
        engine::logLine("auth: the stored session is not readable; nobody is signed in");
        return;
    }
    s.userId = field("userId");
    s.refreshToken = field("refreshToken");
    s.profile = Profile{field("email"), field("displayName"), field("photoUrl")};
}

// The token's lifetime as the answer states it (expires_in, seconds as a text or a number).
double lifetimeMsOf(const nlohmann::json& reply) {
    auto it = reply.find("expires_in");
    if (it == reply.end()) return 0;
    double sec = 0;
    if (it->is_number()) sec = it->get<double>();
    if (it->is_string()) sec = std::strtod(it->get_ref<const std::string&>().c_str(), nullptr);
    // The text "3600" gives 3600000 ms, and 100000 s is cut to a day, 86400000 ms. Negative,
    // infinite and unreadable values give 0, the same as an answer without the member.
    return std::isfinite(sec) && sec > 0 ? std::min(sec, 86400.0) * 1000 : 0;
}

void saveSession() {
    State& s = state();
    std::error_code ec;
    // An empty id means signed out: the file goes, so the next start finds no account.
    if (s.userId.empty()) {
        std::filesystem::remove(sessionPath(), ec);
        return;
    }
    nlohmann::json j = {{"userId", s.userId},
                        {"refreshToken", s.refreshToken},
                        {"email", s.profile.email},
                        {"displayName", s.profile.displayName},
                        {"photoUrl", s.profile.photoUrl}};
    if (!engine::writeDataFile(sessionPath(), j.dump(), kMaxSessionBytes)) {
        engine::logLine("auth: the session could not be stored");
        return;
    }
    std::filesystem::permissions(
        sessionPath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
}

// A text member of a reply, or "" (a member of another type counts as missing).
std::string textOf(const nlohmann::json& j, const char* key) {
    auto it = j.is_object() ? j.find(key) : j.end();
    return j.is_object() && it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<std::string> baseUrl() {
    if (state().serviceUrl && !state().serviceUrl->empty()) return state().serviceUrl;
    return std::nullopt;
}

} // namespace

void setAccount(std::string userId, std::string refreshToken) {
    State& s = state();
    s.userId = std::move(userId);
    // Without an id the refresh token is dropped whatever was passed, so no token outlives its
    // account.
    s.refreshToken = s.userId.empty() ? std::string() : std::move(refreshToken);
    s.profile = Profile{};
    // The owner check in getSessionToken does not replace this: when the same account signs in
    // again, the old ID token would still match its owner.
    s.session.token.clear();
    saveSession();
}

void signOut() {
    setAccount("", "");
}

std::optional<std::string> currentUserId() {
    if (state().userId.empty()) return std::nullopt;
    return state().userId;
}

void getIdToken(TokenCallback cb) {
    if (state().userId.empty() || state().refreshToken.empty()) {
        if (cb) cb(TokenResult{true, "", "nobody is signed in"});
        return;
    }
    getIdTokenFor(state().userId, state().refreshToken, std::move(cb));
}

void getIdTokenFor(const std::string& userId, const std::string& refreshToken, TokenCallback cb) {
    State& s = state();
    auto url = baseUrl();
    // These refusals run cb before the function returns, unlike an answer from the service, so a
    // caller must have its own state in order before calling.
    if (userId.empty() || refreshToken.empty()) {
        if (cb) cb(TokenResult{true, "", "no account"});
        return;
    }
    if (!url) {
        if (cb) cb(TokenResult{true, "", "no account service"});
        return;
    }
    ++s.requests;
    engine::http::Request req;
    req.url = *url + "/v1/token";
    req.method = "POST";
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // The body is a form, so the token is escaped; a raw & or + in it would change how the fields
    // are read.
    req.body = "grant_type=refresh_token&refresh_token=" + engine::http::urlEncode(refreshToken);
    req.timeoutMs = 15000;
    req.maxBodyBytes = 64 * 1024;
    engine::http::request(
        std::move(req), [cb = std::move(cb), userId](const engine::http::Response& res) {
            TokenResult r;
            r.isError = true;
            if (res.isError) {
                r.error = "token request failed: " + res.errorMessage;
            } else {
                auto j = engine::parseJson(res.response);
                // The reply must name the account that was asked for as well as carry a text
                // token. A token for another account is refused just like an HTTP error, and the
                // message gives only the status, which keeps the reply's text out of the log.
                if (res.status == 200 && j.is_object() && j.contains("user_id") &&
                    j["user_id"] == userId && j.contains("id_token") && j["id_token"].is_string()) {
                    r.isError = false;
                    r.token = j["id_token"].get<std::string>();
                    r.lifetimeMs = lifetimeMsOf(j);
                } else {
                    r.error = "token request refused (HTTP " + std::to_string(res.status) + ")";
                }
            }
            if (r.isError) engine::logLine("auth: " + r.error);
            if (cb) cb(r);
        });
}

void getSessionToken(TokenCallback cb) {
    State& s = state();
    SessionToken& held = s.session;
    if (!held.token.empty() && held.owner == s.userId && engine::getTimer() < held.untilMs) {
        if (cb) cb(TokenResult{false, held.token, ""});
        return;
    }
    // The caller that starts the request joins the list too, so one answer serves all in the order
    // they asked. Three calls before the answer make one request.
    held.waiting.push_back(std::move(cb));
    if (held.asking) return;
    // Must come before getIdTokenFor, which can answer within the call. Set afterwards, it would
    // stay true with no request out, and later callers would wait for an answer that never comes.
    held.asking = true;
    const std::string owner = s.userId;
    const double askedAtMs = engine::getTimer();
    getIdTokenFor(s.userId, s.refreshToken, [owner, askedAtMs](const TokenResult& r) {
        SessionToken& held = state().session;
        held.asking = false;
        // An answer for an account that has since signed out or been replaced is not held.
        if (!r.isError && state().userId == owner) {
            // The lifetime counts from the asking, so the time the request took is already taken
            // off. A stated 3600000 ms gives 3540000 ms of use and 10000 ms gives 5000; a lifetime
            // of 0 gives none, so the next call asks again.
            held.token = r.token;
            held.owner = owner;
            // A short-lived token (tests) is still used for half its life.
            held.untilMs = askedAtMs + r.lifetimeMs - std::min(kTokenMarginMs, r.lifetimeMs / 2);
        }
        // Moved out before the loop: a callback may call getSessionToken again, and its push_back
        // would otherwise alter the vector being walked.
        auto waiting = std::move(held.waiting);
        held.waiting.clear();
        for (auto& w : waiting)
            if (w) w(r);
    });
}

void forgetSessionToken() {
    // A request already out is not stopped, and its answer can fill the token again.
    state().session.token.clear();
}

void sessionTokenIfSignedIn(std::function<void(std::optional<std::string>)> fn) {
    // Guests are answered here because getSessionToken would give them an error, which would then
    // be logged as a failure.
    if (state().userId.empty()) return fn(std::nullopt);
    getSessionToken([fn = std::move(fn)](const TokenResult& r) {
        if (r.isError) engine::logLine("auth: no ID token for the request: " + r.error);
        fn(r.isError ? std::nullopt : std::optional<std::string>(r.token));
    });
}

int tokenRequestCount() {
    return state().requests;
}

void setServiceUrl(std::optional<std::string> url) {
    state().serviceUrl = std::move(url);
}

std::optional<std::string> serviceUrl() {
    return baseUrl();
}

std::optional<Profile> currentProfile() {
    if (state().userId.empty()) return std::nullopt;
    return state().profile;
}

bool isSignedIn() {
    return !state().userId.empty();
}

void signInWithIdp(const std::string& providerId, const std::string& credential,
                   SignInCallback cb) {
    auto url = baseUrl();
    if (!url) {
        engine::performWithDelay(1, [cb] {
            if (cb) cb(SignInReply{true, "no account service", ""});
        });
        return;
    }
    // postBody is a form held inside a JSON text: both values are escaped for the form first, and
    // dump() then escapes the whole for JSON.
    nlohmann::json body = {{"postBody", "id_token=" + engine::http::urlEncode(credential) +
                                            "&providerId=" + engine::http::urlEncode(providerId)},
                           {"requestUri", "http://localhost"},
                           {"returnSecureToken", true}};
    engine::http::Request req;
    req.url = *url + "/v1/accounts:signInWithIdp";
    req.method = "POST";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = body.dump();
    req.timeoutMs = 15000;
    req.maxBodyBytes = 64 * 1024;
    engine::http::request(std::move(req), [cb = std::move(cb)](const engine::http::Response& res) {
        SignInReply r;
        auto j = res.isError ? nlohmann::json() : engine::parseJson(res.response);
        auto text = [&j](const char* k) {
            return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
        };
        // An account without a refresh token could never get an ID token, so a reply that lacks
        // either text counts as refused even with status 200.
        if (res.status != 200 || !j.is_object() || text("localId").empty() ||
            text("refreshToken").empty()) {
            r.isError = true;
            r.error = res.isError ? "sign-in request failed: " + res.errorMessage
                                  : "sign-in refused (HTTP " + std::to_string(res.status) + ")";
            engine::logLine("auth: " + r.error);
        } else {
            // setAccount empties the profile, so the profile is filled in after it and the session
            // saved a second time. In the other order the profile would be lost.
            setAccount(text("localId"), text("refreshToken"));
            state().profile = Profile{text("email"), text("displayName"), text("photoUrl")};
            saveSession();
        }
        if (cb) cb(r);
    });
}

void updateDisplayName(const std::string& displayName, std::function<void(bool ok)> cb) {
    auto url = baseUrl();
    if (!url || state().userId.empty()) {
        if (cb) cb(false);
        return;
    }
    // Remembered to be compared when the token arrives and again when the service answers, since
    // the player may sign out or change accounts in between.
    const std::string owner = state().userId;
    getSessionToken([url = *url, owner, displayName, cb](const TokenResult& t) {
        if (t.isError || state().userId != owner) {
            if (cb) cb(false);
            return;
        }
        engine::http::Request req;
        req.url = url + "/v1/accounts:update";
        req.method = "POST";
        req.headers = {{"Content-Type", "application/json"}};
        req.body = nlohmann::json{
            {"idToken", t.token},
            {"displayName", displayName},
            {"returnSecureToken",
             false}}.dump();
        req.timeoutMs = 15000;
        req.maxBodyBytes = 64 * 1024;
        engine::http::request(std::move(req), [owner, cb](const engine::http::Response& res) {
            auto j = res.isError ? nlohmann::json() : engine::parseJson(res.response);
            const bool ok = res.status == 200 && textOf(j, "localId") == owner;
            if (!ok)
                engine::logLine("auth: the display name was not taken (HTTP " +
                                std::to_string(res.status) + ")");
            // The account may have signed out meanwhile: only its own profile takes the name.
            if (ok && state().userId == owner) {
                // The name is taken from the reply and not from the argument, so the profile holds
                // what the service answered.
                state().profile.displayName = textOf(j, "displayName");
                saveSession();
            }
            // ok tells whether the service took the name; it stays true when the account has
            // changed meanwhile and the profile here was left alone.
            if (cb) cb(ok);
        });
    });
}

void signInWithGoogle(const std::string& idToken, const std::string&, SignInCallback cb) {
    signInWithIdp("google.com", idToken, std::move(cb));
}

namespace {

// The provider's dialog of Apple or the account behind a Facebook token, then the sign-in.
void signInAs(signin::Provider p, signin::Script account, SignInCallback cb) {
    using signin::Outcome;
    // NeverAnswer only holds on to cb, so the caller hears nothing. Cancel and Fail answer with an
    // error from a timer, and Succeed goes on to the credential.
    switch (account.outcome) {
    case Outcome::NeverAnswer:
        return signin::keepOpen([cb] { (void)cb; });
    case Outcome::Cancel:
    case Outcome::Fail:
        engine::performWithDelay(1, [cb, cancelled = account.outcome == Outcome::Cancel] {
            if (cb) cb(SignInReply{true, cancelled ? "cancelled" : "provider failed", ""});
        });
        return;
    case Outcome::Succeed:
        break;
    }
    signin::credentialFor(p, account, [p, account, cb](std::optional<std::string> credential) {
        if (!credential) {
            if (cb) cb(SignInReply{true, "no credential", ""});
            return;
        }
        signInWithIdp(signin::providerId(p), *credential, [p, account, cb](const SignInReply& r) {
            // signInWithIdp leaves user empty, so a copy of its reply takes the Apple subject when
            // the script has namesUser. Other replies pass through unchanged.
            SignInReply out = r;
            if (!r.isError && p == signin::Provider::Apple && account.namesUser)
                out.user = account.subject;
            if (cb) cb(out);
        });
    });
}

} // namespace

void signInWithApple(SignInCallback cb) {
    signInAs(signin::Provider::Apple, signin::takeNext(signin::Provider::Apple), std::move(cb));
}

void signInWithFacebook(const std::string& accessToken, SignInCallback cb) {
    if (accessToken.empty()) {
        engine::performWithDelay(1, [cb] {
            if (cb) cb(SignInReply{true, "no Facebook access token", ""});
        });
        return;
    }
    // The SDK's dialog already answered; its account signs in here.
    signin::Script account = signin::takeNext(signin::Provider::Facebook);
    // Overrides the scripted outcome, so a Cancel or Fail in the script cannot end the sign-in at
    // this step.
    account.outcome = signin::Outcome::Succeed;
    signInAs(signin::Provider::Facebook, std::move(account), std::move(cb));
}

void signOut(std::function<void(bool ok)> cb) {
    // The lambda calls the overload without arguments, which empties the account and removes the
    // session file.
    state().signOuts.run([] { signOut(); }, std::move(cb));
}

void scriptSignOut(bool ok) {
    state().signOuts.script(ok);
}

void resetForNewRun() {
    // The service URL, the request count and the scripted sign-out go back to their defaults as
    // well, so the URL must be set again before a token can be asked for.
    state() = State{};
}

} // namespace vendrix::platform::auth
