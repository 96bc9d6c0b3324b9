// Timers on the frame clock: a callback after a delay, repeated a number of times or forever.
// A timer whose owner is gone cancels itself, so late callbacks never run. A timer made during a
// frame runs on a later frame at the earliest, even with a 0 ms delay: never inside the call.
#pragma once
#include <cstdint>
#include <functional>
#include <source_location>

#include "engine/liveness.h"

namespace vendrix::engine {

struct TimerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TimerHandle&) const = default;
};

struct TimerEvent {
    TimerHandle source;
    int count = 0;   // 1 on the first call
    double time = 0; // frame-clock ms of the frame it fired on
};

// iterations 0 (or below) repeats until cancelled. `where` names the caller in error traces.
TimerHandle performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1,
                             Owner owner = {},
                             std::source_location where = std::source_location::current());
TimerHandle performWithDelay(double delayMs, std::function<void(const TimerEvent&)> fn,
                             int iterations = 1, Owner owner = {},
                             std::source_location where = std::source_location::current());

// True when the timer was still pending.
bool cancel(TimerHandle timer);
// Both return the ms left until the next firing (0 when the timer is unknown).
double pause(TimerHandle timer);
double resume(TimerHandle timer);
bool isPending(TimerHandle timer);

namespace detail {
void runTimers(double nowMs, uint64_t frame);
void resetTimers();
} // namespace detail

} // namespace vendrix::engine
