// A small sliding window of answer times in whole seconds of the device clock, oldest first: it
// tells when the last few answers came in quick succession.
#pragma once
#include <vector>

namespace vendrix {

class StreakInTime {
  public:
    explicit StreakInTime(int windowSize = 3) : size(windowSize) {}

    // Appends the current time; the oldest entry goes when more than size are held.
    void registerNow();
    void registerAt(long long seconds);
    int count() const { return static_cast<int>(list.size()); }
    void clear() { list.clear(); }
    // The window is full and its newest minus its oldest time is at most seconds.
    bool streakInTime(double seconds) const;

    std::vector<long long> list;
    int size;
};

} // namespace vendrix
