// A countdown on one repeating timer: onTick(n) at once, then n - 1 ... 1 one tick apart, and
// elapsedListener() one tick after the last. The board's star timers and the wheel's cool-down
// count with it; their owner cancels it when the screen goes.
#pragma once
#include <functional>
#include <memory>

#include "engine/liveness.h"
#include "engine/timer.h"

namespace vendrix {

class countDown : public std::enable_shared_from_this<countDown> {
  public:
    struct Options {
        double totalTime = 0; // ms
        double tickTime = 1000;
        std::function<void(int remaining)> onTick;
        std::function<void()> elapsedListener;
        // When set, the countdown stops silently once its owner (a screen's view or token) goes.
        engine::Owner owner{};
    };
    // ceil(totalTime / tickTime) ticks. A countdown with no positive tick count (a total of 0
    // or less, or a tick time of 0 or less) has ended at once: no tick, elapsedListener is
    // called before create returns and no timer runs.
    static std::shared_ptr<countDown> create(const Options& options);

    // Stops it: no tick and no elapsed call follow.
    void cancel();
    // Pause and resume the timer (the paused time delays every later tick). Neither does
    // anything once the countdown has ended or been cancelled.
    void pause();
    void resume();
    // The ticks left: the count last reported, 0 once ended.
    int remainTicks() const { return m_ticks; }
    bool running() const { return static_cast<bool>(m_timer); }

  private:
    countDown() = default;
    void fired();
    int m_ticks = 0;
    engine::TimerHandle m_timer;
    Options m_options;
};

} // namespace vendrix
