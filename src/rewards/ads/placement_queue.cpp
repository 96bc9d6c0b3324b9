/*
 * Drives full-screen ads by events: load and show only start work, and onEvent finishes it. While
 * m_busy is set one show is waiting, and toShow marks the placement that must present as soon as
 * it is loaded. The wait ends on "shown", on a load that runs out of entries, on a failure that
 * matches no placement, or through endWait. How an ad is loaded, judged fresh and presented comes
 * from m_kind.
 */
#include "rewards/ads/placement_queue.h"

#include "core/app_configuration.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_crash.h"
#include "engine/log.h"

namespace vendrix {

namespace cfg = app_configuration;

comm_placement* PlacementQueue::find(const std::string& name) const {
    for (auto& p : m_kind.placements())
        if (p.name == name) return &p;
    return nullptr;
}

comm_placement* PlacementQueue::byUnit(const std::string& unit) const {
    if (unit.empty()) return nullptr;
    for (auto& p : m_kind.placements())
        if (p.includes(unit)) return &p;
    return nullptr;
}

comm_placement* PlacementQueue::findOrLog(const std::string& name) const {
    comm_placement* p = find(name);
    if (!p) engine::logLine(m_kind.logPrefix + "no such placement " + name);
    return p;
}

void PlacementQueue::load(const std::string& name) {
    comm_placement* p = findOrLog(name);
    if (!p) return;
    if (p->status == "loading") return;
    if (p->status == "loaded" && m_kind.isFresh(*p)) return;
    p->moveToFirst();
    const auto* e = p->getCurrent();
    if (!e) return; // no known network: never loaded
    m_kind.loadEntry(*e);
    p->status = "loading";
}

void PlacementQueue::show(const std::string& name, bool noQueue, bool checkFresh) {
    comm_placement* p = findOrLog(name);
    if (!p) return;
    firebase_crash::log(m_kind.crashPrefix + "show " + name);
    if (m_busy) {
        if (!noQueue) m_queue.push_back(name);
        return;
    }
    if (p->status == "loaded") {
        if (!checkFresh || m_kind.isFresh(*p)) {
            m_kind.present(*p);
            return;
        }
        // A stale ad is loaded anew and shown when it arrives. This wait is taken even with
        // noQueue, which otherwise shows only what is already loaded.
        firebase_crash::log(m_kind.crashPrefix + "refresh Ad" + name);
        m_busy = true;
        p->toShow = true;
        p->status.clear();
        load(name);
        return;
    }
    if (noQueue) return;
    m_busy = true;
    // Set before load, which returns at once if a load is already running; that load's "loaded"
    // event then presents the ad.
    p->toShow = true;
    load(name);
}

bool PlacementQueue::showImmediateWithSpan(const std::string& name, double spanSec,
                                           bool checkFresh) {
    if (comm_eventRecorder::hasOccurredRecently("fullscreenAdShown", spanSec)) return false;
    show(name, true, checkFresh);
    return true;
}

void PlacementQueue::onEvent(const AdEvent& e) {
    comm_placement* p = byUnit(e.placement);
    if (!p) {
        // A failure nobody can place ends every wait: nothing would ever end it otherwise.
        if (e.type != "fail") return;
        engine::logLine(m_kind.logPrefix + "placement is null");
        m_busy = false;
        m_queue.clear();
        for (auto& q : m_kind.placements())
            q.status.clear();
        return;
    }
    if (e.type == "shown") {
        m_busy = false;
        // One shown ad answers the queued shows too, so they are dropped.
        m_queue.clear();
        p->status.clear();
        comm_eventRecorder::record("fullscreenAdShown");
        if (m_kind.shown) m_kind.shown(*p);
    } else if (e.type == "fail") {
        // The status is left alone while the entries are walked, so load does not start a second
        // walk beside a running one.
        p->moveToNext();
        if (const auto* next = p->getCurrent()) {
            m_kind.loadEntry(*next);
            return;
        }
        p->status.clear();
        p->toShow = false;
        m_busy = false;
        if (!m_queue.empty()) {
            // The name is copied before pop_front destroys it. m_busy is already false here,
            // otherwise show would put the name back in the queue.
            std::string n = m_queue.front();
            m_queue.pop_front();
            show(n, false, false);
        }
    } else if (e.type == "loaded") {
        p->status = "loaded";
        if (p->toShow) {
            p->toShow = false;
            m_kind.present(*p);
        } else {
            comm_eventRecorder::record(m_kind.loadedEvent + p->name);
        }
    } else if (e.type == "closed") {
        p->status = "closed";
        // Recorded at closing as well unless configured off, under the same event
        // showImmediateWithSpan looks up, so the time spent watching does not use up the span.
        if (cfg::getBool(cfg::adsRecordClose).value_or(true))
            comm_eventRecorder::record("fullscreenAdShown");
        if (m_kind.closed) m_kind.closed(e, *p);
        load(p->name);
    }
}

std::string PlacementQueue::status(const std::string& name) const {
    comm_placement* p = find(name);
    return p ? p->status : "";
}

} // namespace vendrix
