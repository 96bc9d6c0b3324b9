#include "social/UserDataSyncManager.h"

namespace vendrix::UserDataSyncManager {

namespace {
struct State {
    int holds = 0;
    std::function<void()> check;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void hold() {
    ++state().holds;
}

void unhold() {
    auto& s = state();
    if (s.holds == 0) return;
    if (--s.holds == 0 && s.check) s.check();
}

bool isHeld() {
    return state().holds > 0;
}

void setUploadCheck(std::function<void()> check) {
    state().check = std::move(check);
}

void reset() {
    state() = State{};
}

} // namespace vendrix::UserDataSyncManager
