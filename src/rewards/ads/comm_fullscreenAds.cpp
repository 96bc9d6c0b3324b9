/*
 * Connects the full-screen placements to a PlacementQueue, which is given hooks for loading,
 * freshness, presenting and the after-show report. Calls to load and show go to the queue; the
 * networks send their events to onEvent, which passes them to the same queue. init must run first,
 * since it hands the networks that listener, while pause, resume and the back key go to the
 * networks directly.
 */
#include "rewards/ads/comm_fullscreenAds.h"

#include <optional>
#include <vector>

#include "core/app_configuration.h"
#include "core/comm/comm_eventRecorder.h"
#include "rewards/ads/placement_queue.h"

namespace vendrix::comm_fullscreenAds {

namespace {
namespace cfg = app_configuration;

struct State;
State& st();
bool isFresh(const comm_placement& p);
void afterShown(comm_placement& p);
void showCurrent(comm_placement& p) {
    if (const auto* e = p.getCurrent()) e->network->showFullscreen(e->id);
}

// Runs while the State static is still being built, so it may name functions that use st() but
// must not call st() itself.
PlacementQueue::Kind kind() {
    return {.logPrefix = "CommFullscreenAds: ",
            .crashPrefix = "",
            .loadedEvent = "fullscreenAdLoaded",
            .placements = config_placements::fsPlacements,
            .loadEntry = [](const PlacementEntry& e) { e.network->loadFullscreen(e.id, ""); },
            .isFresh = isFresh,
            .present = showCurrent,
            .shown = afterShown,
            .closed = {}};
}

struct State {
    std::function<void(const std::string&)> onShown;
    bool inited = false;
    std::optional<double> freshSec;
    PlacementQueue queue{kind()};
};
State& st() {
    static State s;
    return s;
}

void afterShown(comm_placement& p) {
    if (st().onShown) st().onShown(p.name);
}

// Networks are compared by name, so one that serves both placements appears once and gets a single
// init, in the order first met.
std::vector<AdNetwork*> distinctNetworks() {
    std::vector<AdNetwork*> out;
    for (auto& p : config_placements::fsPlacements())
        for (AdNetwork* n : p.getNetworks()) {
            bool seen = false;
            for (AdNetwork* o : out)
                seen = seen || o->name() == n->name();
            if (!seen) out.push_back(n);
        }
    return out;
}

double freshSec() {
    // Read once and kept until the reset, so a later remote change has no effect within the run.
    if (!st().freshSec) st().freshSec = cfg::getNumber(cfg::adsFreshSec).value_or(3500);
    return *st().freshSec;
}
bool isFresh(const comm_placement& p) {
    if (freshSec() == -1) return true;
    // A placement with no recorded load counts as stale; with the default 3500, a load 3600 ago is
    // stale too. The event name must match loadedEvent in kind().
    auto ago = comm_eventRecorder::lastOccur("fullscreenAdLoaded" + p.name);
    return ago && *ago <= freshSec();
}

void onEvent(const AdEvent& e) {
    st().queue.onEvent(e);
}
} // namespace

void init(std::function<void(const std::string&)> onShown) {
    // Replaced even when already inited, so a later caller's callback takes over.
    st().onShown = std::move(onShown);
    if (st().inited) return;
    st().inited = true;
    for (AdNetwork* n : distinctNetworks())
        n->init(onEvent);
}

void load(const std::string& name) {
    st().queue.load(name);
}

void show(const std::string& name, bool noQueue, bool checkFresh) {
    st().queue.show(name, noQueue, checkFresh);
}

bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh) {
    return st().queue.showImmediateWithSpan(name, spanSec, checkFresh);
}

void pause() {
    for (AdNetwork* n : distinctNetworks())
        n->pauseFullscreen();
}
void resume() {
    for (AdNetwork* n : distinctNetworks())
        n->resumeFullscreen();
}

bool onBackPressed() {
    for (AdNetwork* n : distinctNetworks())
        if (n->onBackPressed()) return true;
    return false;
}

std::string status(const std::string& name) {
    return st().queue.status(name);
}
bool busy() {
    return st().queue.busy();
}
std::size_t queued() {
    return st().queue.queued();
}
void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::comm_fullscreenAds
