#include "platform/auth_service.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/http.h"
#include "engine/log.h"

namespace vendrix::platform::auth {

namespace {

struct State {
    std::string userId, refreshToken;
    std::optional<std::string> serviceUrl;
    int requests = 0;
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
                auto j = nlohmann::json::parse(res.response, nullptr, false);
                if (res.status == 200 && j.is_object() && j.value("user_id", "") == userId &&
                    j.contains("id_token") && j["id_token"].is_string()) {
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

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::platform::auth
