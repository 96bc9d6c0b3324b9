#include "platform/auth_service.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/json_text.h"
#include "platform/signin_providers.h"

namespace vendrix::platform::auth {

namespace {

struct State {
    std::string userId, refreshToken;
    std::optional<std::string> serviceUrl;
    int requests = 0;
    Profile profile;
    signin::SignOutScript signOuts;
};

State& state() {
    static State s;
    return s;
}

std::optional<std::string> baseUrl() {
    if (state().serviceUrl && !state().serviceUrl->empty()) return state().serviceUrl;
    return std::nullopt;
}

} // namespace

void setAccount(std::string userId, std::string refreshToken) {
    State& s = state();
    s.userId = std::move(userId);
    s.refreshToken = s.userId.empty() ? std::string() : std::move(refreshToken);
    s.profile = Profile{};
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
                if (res.status == 200 && j.is_object() && j.contains("user_id") &&
                    j["user_id"] == userId && j.contains("id_token") && j["id_token"].is_string()) {
                    r.isError = false;
                    r.token = j["id_token"].get<std::string>();
                } else {
                    r.error = "token request refused (HTTP " + std::to_string(res.status) + ")";
                }
            }
            if (r.isError) engine::logLine("auth: " + r.error);
            if (cb) cb(r);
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
        if (res.status != 200 || !j.is_object() || text("localId").empty() ||
            text("refreshToken").empty()) {
            r.isError = true;
            r.error = res.isError ? "sign-in request failed: " + res.errorMessage
                                  : "sign-in refused (HTTP " + std::to_string(res.status) + ")";
            engine::logLine("auth: " + r.error);
        } else {
            setAccount(text("localId"), text("refreshToken"));
            state().profile = Profile{text("email"), text("displayName"), text("photoUrl")};
        }
        if (cb) cb(r);
    });
}

void signInWithGoogle(const std::string& idToken, const std::string&, SignInCallback cb) {
    signInWithIdp("google.com", idToken, std::move(cb));
}

namespace {

// The provider's dialog of Apple or the account behind a Facebook token, then the sign-in.
void signInAs(signin::Provider p, signin::Script account, SignInCallback cb) {
    using signin::Outcome;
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
    account.outcome = signin::Outcome::Succeed;
    signInAs(signin::Provider::Facebook, std::move(account), std::move(cb));
}

void signOut(std::function<void(bool ok)> cb) {
    state().signOuts.run([] { signOut(); }, std::move(cb));
}

void scriptSignOut(bool ok) {
    state().signOuts.script(ok);
}

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::platform::auth
