/*
 * Keeps one shared map of timers under rising ids and fires the due ones when runTimers is given a
 * frame's time and number. performWithDelay stores an entry with an absolute due time; pause turns
 * that into ms left and resume turns it back. Callbacks may add, cancel or pause timers while a
 * frame is being worked through, so the firing pass collects ids first and looks each one up again
 * before use.
 */
#include "engine/timer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/clock.h"
#include "engine/runtime.h"

namespace vendrix::engine {

namespace {

// Frames fall on 1000/60 ms steps; a timer due at 100 ms must fire on the frame at 100 ms.
constexpr double kEpsMs = 1e-6;

struct Timer {
    double fireAt = 0;
    double delay = 0;
    int iterations = 1;
    int count = 0;
    bool paused = false;
    double remaining = 0;
    uint64_t sinceFrame = 0; // runs only on frames after this one
    Owner owner;
    std::function<void(const TimerEvent&)> fn;
    std::source_location where;
};

struct Timers {
    std::map<uint64_t, Timer> list;
    // Starts at 1 because id 0 is the empty handle.
    uint64_t nextId = 1;
};

Timers& timers() {
    static Timers t;
    return t;
}

} // namespace

TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                             int iterations, Owner owner, std::source_location where) {
    auto& t = timers();
    Timer timer;
    timer.delay = std::max(0.0, delayMs);
    timer.fireAt = Clock::get().nowMs() + timer.delay;
    timer.iterations = iterations;
    timer.sinceFrame = Runtime::get().frameCount();
    timer.owner = std::move(owner);
    timer.fn = std::move(fn);
    timer.where = where;
    uint64_t id = t.nextId++;
    t.list.emplace(id, std::move(timer));
    return TimerHandle{id};
}

TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations, Owner owner,
                             std::source_location where) {
    return performWithDelay(
        delayMs, [fn = std::move(fn)](const TimerEvent&) { fn(); }, iterations, std::move(owner),
        where);
}

bool cancel(TimerHandle h) {
    return timers().list.erase(h.id) > 0;
}

double pause(TimerHandle h) {
    auto& l = timers().list;
    auto it = l.find(h.id);
    if (it == l.end()) return 0;
    Timer& t = it->second;
    // A second pause keeps the ms stored by the first; a timer already overdue is stored as 0, not
    // as a negative rest.
    if (!t.paused) {
        t.paused = true;
        t.remaining = std::max(0.0, t.fireAt - Clock::get().nowMs());
    }
    return t.remaining;
}

double resume(TimerHandle h) {
    auto& l = timers().list;
    auto it = l.find(h.id);
    if (it == l.end()) return 0;
    Timer& t = it->second;
    if (t.paused) {
        t.paused = false;
        t.fireAt = Clock::get().nowMs() + t.remaining;
        // Even with 0 ms left, the scan in runTimers needs a frame number above the current one
        // before it picks the timer.
        t.sinceFrame = std::max(t.sinceFrame, Runtime::get().frameCount());
    }
    return std::max(0.0, t.fireAt - Clock::get().nowMs());
}

bool isPending(TimerHandle h) {
    return timers().list.count(h.id) > 0;
}

namespace detail {

void runTimers(double nowMs, uint64_t frame) {
    auto& l = timers().list;
    // Due timers in the order they fall due; ties by creation. Timers made by these callbacks
    // wait for the next frame.
    std::vector<std::pair<double, uint64_t>> due;
    for (auto it = l.begin(); it != l.end();) {
        Timer& t = it->second;
        if (t.owner.gone()) {
            it = l.erase(it);
            continue;
        }
        if (!t.paused && t.sinceFrame < frame && t.fireAt <= nowMs + kEpsMs)
            due.emplace_back(t.fireAt, it->first);
        ++it;
    }
    std::sort(due.begin(), due.end());
    for (auto& [at, id] : due) {
        auto it = l.find(id);
        // An earlier callback in this same pass may have cancelled or paused this timer or ended
        // its owner.
        if (it == l.end() || it->second.paused || it->second.owner.gone()) continue;
        Timer& t = it->second;
        TimerEvent e{TimerHandle{id}, ++t.count, nowMs};
        // With iterations 3, counts 1 and 2 give false and 3 gives true; with 0 or below it stays
        // false and the timer repeats.
        bool last = t.iterations > 0 && t.count >= t.iterations;
        // One firing per frame; a late timer catches up on the following frames.
        t.fireAt += t.delay;
        t.sinceFrame = frame;
        // The function is taken out of the entry because the callback may cancel its own timer,
        // which would destroy the function while it runs. A last firing erases the entry first, so
        // isPending is already false inside that callback.
        auto fn = last ? std::move(t.fn) : t.fn;
        auto where = t.where;
        if (last) l.erase(it);
        Runtime::get().guard([&] { fn(e); }, where);
    }
}

// Drops the entries without calling them and sets nextId back to 1, so a handle has meaning only
// until the next reset.
void resetTimers() {
    timers() = Timers{};
}

} // namespace detail

} // namespace vendrix::engine
