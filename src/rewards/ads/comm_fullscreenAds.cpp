#include "rewards/ads/comm_fullscreenAds.h"

#include <deque>
#include <optional>
#include <vector>

#include "core/app_configuration.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_crash.h"
#include "engine/log.h"
#include "rewards/ads/comm_placement.h"

namespace vendrix::comm_fullscreenAds {

namespace {
namespace cfg = app_configuration;
const std::string kName = "CommFullscreenAds";

struct State {
    std::function<void(const std::string&)> onShown;
    bool inited = false, busy = false;
    std::deque<std::string> queue;
    std::optional<double> freshSec;
};
State& st() {
    static State s;
    return s;
}

comm_placement* find(const std::string& name) {
    for (auto& p : config_placements::fsPlacements())
        if (p.name == name) return &p;
    return nullptr;
}
comm_placement* byUnit(const std::string& unit) {
    if (unit.empty()) return nullptr;
    for (auto& p : config_placements::fsPlacements())
        if (p.includes(unit)) return &p;
    return nullptr;
}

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
    if (!st().freshSec) st().freshSec = cfg::getNumber(cfg::adsFreshSec).value_or(3500);
    return *st().freshSec;
}
bool isFresh(const comm_placement& p) {
    if (freshSec() == -1) return true;
    auto ago = comm_eventRecorder::lastOccur("fullscreenAdLoaded" + p.name);
    return ago && *ago <= freshSec();
}

void showCurrent(comm_placement& p) {
    if (const auto* e = p.getCurrent()) e->network->showFullscreen(e->id);
}

void onEvent(const AdEvent& e) {
    comm_placement* p = byUnit(e.placement);
    if (!p) {
        if (e.type != "fail") return;
        engine::logLine(kName + ": placement is null");
        st().busy = false;
        st().queue.clear();
        for (auto& q : config_placements::fsPlacements())
            q.status.clear();
        return;
    }
    if (e.type == "shown") {
        st().busy = false;
        st().queue.clear();
        p->status.clear();
        comm_eventRecorder::record("fullscreenAdShown");
        if (st().onShown) st().onShown(p->name);
    } else if (e.type == "fail") {
        p->moveToNext();
        if (const auto* next = p->getCurrent()) {
            next->network->loadFullscreen(next->id, "");
            return;
        }
        p->status.clear();
        p->toShow = false;
        st().busy = false;
        if (!st().queue.empty()) {
            std::string n = st().queue.front();
            st().queue.pop_front();
            show(n, false, false);
        }
    } else if (e.type == "loaded") {
        p->status = "loaded";
        if (p->toShow) {
            p->toShow = false;
            showCurrent(*p);
        } else {
            comm_eventRecorder::record("fullscreenAdLoaded" + p->name);
        }
    } else if (e.type == "closed") {
        p->status = "closed";
        if (cfg::getBool(cfg::adsRecordClose).value_or(true))
            comm_eventRecorder::record("fullscreenAdShown");
        load(p->name);
    }
}
} // namespace

void init(std::function<void(const std::string&)> onShown) {
    st().onShown = std::move(onShown);
    if (st().inited) return;
    st().inited = true;
    for (AdNetwork* n : distinctNetworks())
        n->init(onEvent);
}

void load(const std::string& name) {
    comm_placement* p = find(name);
    if (!p) {
        engine::logLine(kName + ": no such placement " + name);
        return;
    }
    if (p->status == "loading") return;
    if (p->status == "loaded" && isFresh(*p)) return;
    p->moveToFirst();
    const auto* e = p->getCurrent();
    if (!e) return; // no known network: never loaded
    e->network->loadFullscreen(e->id, "");
    p->status = "loading";
}

void show(const std::string& name, bool noQueue, bool checkFresh) {
    comm_placement* p = find(name);
    if (!p) {
        engine::logLine(kName + ": no such placement " + name);
        return;
    }
    firebase_crash::log("show " + name);
    if (st().busy) {
        if (!noQueue) st().queue.push_back(name);
        return;
    }
    if (p->status == "loaded") {
        if (!checkFresh || isFresh(*p)) {
            showCurrent(*p);
            return;
        }
        firebase_crash::log("refresh Ad" + name);
        st().busy = true;
        p->toShow = true;
        p->status.clear();
        load(name);
        return;
    }
    if (noQueue) return;
    st().busy = true;
    p->toShow = true;
    load(name);
}

bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh) {
    if (comm_eventRecorder::hasOccurredRecently("fullscreenAdShown", spanSec)) return false;
    show(name, true, checkFresh);
    return true;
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
    comm_placement* p = find(name);
    return p ? p->status : "";
}
bool busy() {
    return st().busy;
}
std::size_t queued() {
    return st().queue.size();
}
void resetForNewRun() {
    st() = State{};
}

} // namespace vendrix::comm_fullscreenAds
