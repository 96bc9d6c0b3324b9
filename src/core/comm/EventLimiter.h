// A sliding-window rate limiter kept in its own data file (key "events": the times of the recorded
// events on the network clock, oldest first), with the Arabic texts that explain it. The player
// profile limits renames with one.
#pragma once
#include <string>
#include <vector>

#include "core/comm/comm_datasaver.h"

namespace vendrix {

class EventLimiter {
  public:
    struct RecordResult {
        bool ok = false;
        std::string message; // "Event limit reached" when refused
    };

    EventLimiter(std::string name, long long windowSeconds, int maxEvents);

    // Expires old entries; refuses when maxEvents remain, else records now and saves.
    RecordResult record();
    bool hasSlot();
    // 0 when a slot is free, else the seconds until the oldest entry leaves the window.
    long long timeUntilNextSlot();
    // Drops entries older than the window (one exactly timeWindow old stays); saves if any went.
    void flush();
    void save();
    void load();
    void reset();

    std::string limitterRuleString(const std::string& verb) const;
    std::string timeToNextSlotString(const std::string& verb);

    const std::string& name() const { return m_name; }
    long long timeWindow() const { return m_timeWindow; }
    int maxEvents() const { return m_maxEvents; }
    const std::vector<long long>& events() const { return m_events; }

  private:
    std::string m_name;
    long long m_timeWindow;
    int m_maxEvents;
    DataSaver m_saver;
    std::vector<long long> m_events;
};

// The Arabic wording of a count and of a duration in seconds (shared with other texts).
std::string arabicCount(long long n, const char* singular, const char* dual, const char* plural);
std::string arabicDuration(long long seconds);

} // namespace vendrix
