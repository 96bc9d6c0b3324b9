/*
 * Counts down on a single repeating timer whose handle also serves as the running flag. Creation
 * works out the number of ticks, starts the timer and reports the full count; each firing then
 * lowers it until the last one ends the countdown.
 */
#include "ui/countDown.h"

#include <cmath>

#include "engine/log.h"

namespace vendrix {

std::shared_ptr<countDown> countDown::create(const Options& options) {
    std::shared_ptr<countDown> cd(new countDown());
    cd->m_options = options;
    // Part ticks round up: 2500 ms at 1000 gives 3. An infinite or NaN total gives 0 and so ends
    // at once.
    const double ticks = options.tickTime > 0 && std::isfinite(options.totalTime)
                             ? std::ceil(options.totalTime / options.tickTime)
                             : 0;
    if (!(ticks >= 1)) {
        if (options.elapsedListener) options.elapsedListener();
        return cd;
    }
    cd->m_ticks = static_cast<int>(ticks);
    // The timer keeps the countdown alive until it ends, as the owner may hold no reference.
    cd->m_timer = engine::performWithDelay(
        options.tickTime, [cd] { cd->fired(); }, cd->m_ticks, options.owner);
    if (options.onTick) options.onTick(cd->m_ticks);
    return cd;
}

void countDown::fired() {
    if (!m_timer) return;
    --m_ticks;
    if (m_ticks <= 0) {
        m_ticks = 0;
        engine::cancel(m_timer);
        // Cleared before the listener runs, so the listener sees running() false and remainTicks()
        // 0.
        m_timer = {};
        if (m_options.elapsedListener) m_options.elapsedListener();
        return;
    }
    if (m_options.onTick) m_options.onTick(m_ticks);
}

// Leaves the tick count as it was, so remainTicks() still gives the last value reported.
void countDown::cancel() {
    if (!m_timer) return;
    engine::cancel(m_timer);
    m_timer = {};
}

void countDown::pause() {
    if (!m_timer) return;
    engine::pause(m_timer);
    engine::logLine("timerPause");
}

void countDown::resume() {
    if (!m_timer) return;
    engine::resume(m_timer);
    engine::logLine("timerResume");
}

} // namespace vendrix
