/*
 * Keeps the latest answer times and judges a streak by the span from first to last: 10, 14 and 19
 * span 9 seconds.
 */
#include "board/StreakInTime.h"

#include <cmath>

#include "engine/clock.h"

namespace vendrix {

void StreakInTime::registerNow() {
    registerAt(static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds())));
}

void StreakInTime::registerAt(long long seconds) {
    list.push_back(seconds);
    while (static_cast<int>(list.size()) > size && !list.empty())
        list.erase(list.begin());
}

bool StreakInTime::streakInTime(double seconds) const {
    // A window not yet full is no streak, however close its times.
    if (list.empty() || static_cast<int>(list.size()) < size) return false;
    return static_cast<double>(list.back() - list.front()) <= seconds;
}

} // namespace vendrix
