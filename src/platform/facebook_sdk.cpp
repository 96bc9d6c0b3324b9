/*
 * Plays log-in and log-out by queueing phase names and handing them to one listener later. login()
 * and logout() change the token at once, push a phase to due and schedule a poll() through a
 * zero-delay timer. poll() empties the queue, whether the timer or a test calls it. Everything
 * lives in one static State, which reset() replaces as a whole.
 */
#include "platform/facebook_sdk.h"

#include <deque>

#include "engine/timer.h"

namespace vendrix::platform::facebook {

namespace {

struct State {
    LoginListener listener;
    bool initialised = false;
    std::optional<AccessToken> token;
    std::deque<LoginOutcome> scripted;
    std::deque<std::string> due; // phases waiting for the next poll
    std::vector<std::string> asked;
    int loginDialogs = 0;
    std::vector<nlohmann::json> dialogs;
};

State& state() {
    static State s;
    return s;
}

void later() {
    engine::performWithDelay(0, [] { poll(); });
}

} // namespace

void init(LoginListener listener) {
    state().listener = std::move(listener);
    state().initialised = true;
}

void setConnectListener(LoginListener listener) {
    state().listener = std::move(listener);
}

bool isInitialised() {
    return state().initialised;
}

void login(const std::vector<std::string>& permissions) {
    auto& s = state();
    ++s.loginDialogs;
    LoginOutcome o = LoginOutcome::Succeed;
    // Each log-in uses up one scripted outcome, oldest first.
    if (!s.scripted.empty()) {
        o = s.scripted.front();
        s.scripted.pop_front();
    }
    switch (o) {
    case LoginOutcome::Succeed:
        // The token is held before the listener hears "login", so a listener can read it. Every
        // permission asked for is granted, and the dialog count makes tokens differ: the first
        // dialog gives "fb-token-1".
        s.token = AccessToken{"fb-token-" + std::to_string(s.loginDialogs), permissions};
        s.due.push_back("login");
        break;
    case LoginOutcome::Fail:
        s.due.push_back("loginFailed");
        break;
    case LoginOutcome::Cancel:
        s.due.push_back("loginCancelled");
        break;
    case LoginOutcome::NeverAnswer:
        // The dialog stays open: no answer ever comes.
        break;
    }
    later();
}

void logout() {
    state().token.reset();
    state().due.push_back("logout");
    later();
}

std::optional<AccessToken> currentAccessToken() {
    return state().token;
}

void showDialog(const std::string& kind, const nlohmann::json& params) {
    state().dialogs.push_back({{"kind", kind}, {"params", params}});
}

void scriptLogin(LoginOutcome outcome) {
    state().scripted.push_back(outcome);
}

void setAccessToken(std::optional<AccessToken> token) {
    // Queues no phase, so the listener is not told of this change.
    state().token = std::move(token);
}

int loginDialogs() {
    return state().loginDialogs;
}

const std::vector<nlohmann::json>& dialogs() {
    return state().dialogs;
}

void poll() {
    auto& s = state();
    // The queue is checked again after each call, so a phase queued by a listener goes out in this
    // same poll. Each phase is removed before its delivery, which keeps a nested poll() from
    // repeating it. With no listener set, phases are dropped.
    while (!s.due.empty()) {
        auto phase = s.due.front();
        s.due.pop_front();
        if (s.listener) {
            auto l = s.listener; // a listener may replace itself
            l(phase);
        }
    }
}

void reset() {
    // A timer still pending after this finds an empty queue and delivers nothing.
    state() = State{};
}

} // namespace vendrix::platform::facebook
