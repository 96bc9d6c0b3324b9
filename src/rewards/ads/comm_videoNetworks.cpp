/*
 * Keeps one rewarded video loaded through the AdMob wrapper. init must come first, since load,
 * show and isAvailable do nothing useful before it; afterwards the wrapper's events reach onEvent,
 * which pays the reward, loads the next video once one is shown, or retries after an error.
 */
#include "rewards/ads/comm_videoNetworks.h"

#include <string>

#include "engine/log.h"
#include "rewards/ads/comm_admobWrapper.h"
#include "rewards/ads/config_networks_ids.h"

namespace vendrix::comm_videoNetworks {

namespace {
constexpr int kAutoRetries = 3;
struct State {
    bool inited = false;
    std::string unit;
    int failures = 0;
    std::function<void()> onReward;
};
State& st() {
    static State s;
    return s;
}

void onEvent(const AdEvent& e) {
    if (e.isError.value_or(false)) {
        ++st().failures;
        // Errors 1 and 2 load again and the third stops. Only a shown video or a reset brings the
        // count back to 0, so further loads by a caller get no automatic retry.
        if (st().failures < kAutoRetries) {
            engine::logLine("admob: retry " + std::to_string(st().failures));
            load();
        }
        return;
    }
    if (e.type == "reward") {
        if (st().onReward) st().onReward();
    } else if (e.type == "shown") {
        st().failures = 0;
        load();
    }
}
} // namespace

void init(std::function<void()> onReward) {
    if (st().inited) return;
    st().inited = true;
    st().unit = config_networks_ids::current().admobVideo_unitId;
    st().onReward = std::move(onReward);
    comm_admobWrapper::initVideo(onEvent);
}

void load() {
    if (!st().inited || isAvailable()) return;
    comm_admobWrapper::loadVideo(st().unit);
}

bool isAvailable() {
    return st().inited && comm_admobWrapper::isAvailable(st().unit);
}

void show() {
    if (isAvailable()) comm_admobWrapper::showVideo(st().unit);
}

void pause() {}
void resume() {}
void stop() {}

int failureCount() {
    return st().failures;
}
void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::comm_videoNetworks
