// The load-and-show steps full-screen placements share: a load walks down a placement's entries on
// each failure, at most one show waits for a load (later shows queue behind it, unless told not
// to), and the SDK's events move a placement between "", "loading", "loaded" and "closed". Each
// kind of full-screen ad (the interstitials, the rewarded interstitial) keeps its own queue and
// says how its ads load, when a loaded one is still fresh and what showing a loaded one means.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "rewards/ads/comm_admobWrapper.h"
#include "rewards/ads/comm_placement.h"

namespace vendrix {

class PlacementQueue {
  public:
    struct Kind {
        std::string logPrefix;   // before the log lines ("no such placement ...")
        std::string crashPrefix; // before the crash-log lines ("show ...", "refresh Ad...")
        std::string loadedEvent; // recorded with the placement name for a load nobody waits for
        std::function<std::vector<comm_placement>&()> placements;
        std::function<void(const PlacementEntry&)> loadEntry;
        std::function<bool(const comm_placement&)> isFresh;
        // Shows the placement's loaded ad (at once, or through an offer first).
        std::function<void(comm_placement&)> present;
        // The kind's own part of "shown" (after the shared one) and of "closed" (before the
        // next load starts).
        std::function<void(comm_placement&)> shown;
        std::function<void(const AdEvent&, comm_placement&)> closed;
    };

    explicit PlacementQueue(Kind kind) : m_kind(std::move(kind)) {}

    comm_placement* find(const std::string& name) const;
    // The placement holding the SDK's ad unit id; none for an empty id.
    comm_placement* byUnit(const std::string& unit) const;

    void load(const std::string& name);
    void show(const std::string& name, bool noQueue, bool checkFresh);
    // True when no full-screen ad was shown within spanSec, so a show was asked for.
    bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh);
    // "loaded", "shown", "fail" and "closed"; other event types are the kind's own.
    void onEvent(const AdEvent& e);

    // No show waits any more and the queued ones are dropped (an offer declined).
    void endWait() {
        m_busy = false;
        m_queue.clear();
    }

    std::string status(const std::string& name) const;
    bool busy() const { return m_busy; }
    std::size_t queued() const { return m_queue.size(); }

  private:
    comm_placement* findOrLog(const std::string& name) const;

    Kind m_kind;
    bool m_busy = false;
    std::deque<std::string> m_queue;
};

} // namespace vendrix
