/*
 * Limits how many events may happen within a sliding window of seconds, and words the limit in
 * Arabic. record(), hasSlot() and timeUntilNextSlot() first drop expired times through flush(), so
 * their answers hold for the current moment. The list in memory is the working copy: it is read
 * from the data file at construction and written back after each change.
 */
#include "core/comm/EventLimiter.h"

#include <algorithm>

#include "core/NetworkClock.h"

namespace vendrix {

// Follows Arabic number grammar: 1 and 2 are words without a digit, 3 to 10 take the plural, and
// 11 upwards take the singular again. 0 also ends in the last case.
std::string arabicCount(long long n, const char* singular, const char* dual, const char* plural) {
    if (n == 1) return singular;
    if (n == 2) return dual;
    if (n >= 3 && n <= 10) return std::to_string(n) + " " + plural;
    return std::to_string(n) + " " + singular;
}

std::string arabicDuration(long long s) {
    // Only the largest unit is told, rounded down: 90000 seconds is 25 hours and reads as one day,
    // 29 days read as 4 weeks, and 30 days or more read as one month.
    long long m = s / 60, h = m / 60, d = h / 24;
    if (d >= 30) return "شهر";
    if (d >= 7) return arabicCount(d / 7, "أسبوع", "أسبوعين", "أسابيع");
    if (d > 0) return arabicCount(d, "يوم", "يومين", "أيام");
    if (h > 0) return arabicCount(h, "ساعة", "ساعتين", "ساعات");
    if (m > 0) return arabicCount(m, "دقيقة", "دقيقتين", "دقائق");
    return arabicCount(s, "ثانية", "ثانيتين", "ثواني");
}

// m_saver is built from m_name and not from the moved-out parameter; this works because m_name is
// declared first in the class.
EventLimiter::EventLimiter(std::string name, long long windowSeconds, int maxEvents)
    : m_name(std::move(name)), m_timeWindow(windowSeconds), m_maxEvents(maxEvents),
      m_saver(m_name) {
    load();
}

void EventLimiter::load() {
    m_events.clear();
    auto list = m_saver.get("events");
    if (!list.is_array()) return;
    for (auto& v : list)
        if (auto t = DataSaver::wholeNumber(v)) m_events.push_back(*t);
}

void EventLimiter::save() {
    m_saver.set("events", m_events);
}

void EventLimiter::flush() {
    long long now = NetworkClock::timestamp();
    size_t before = m_events.size();
    std::erase_if(m_events, [&](long long t) { return now - t > m_timeWindow; });
    if (m_events.size() != before) save();
}

EventLimiter::RecordResult EventLimiter::record() {
    flush();
    if (static_cast<long long>(m_events.size()) >= m_maxEvents)
        return {false, "Event limit reached"};
    m_events.push_back(NetworkClock::timestamp());
    save();
    return {true, {}};
}

bool EventLimiter::hasSlot() {
    flush();
    return static_cast<long long>(m_events.size()) < m_maxEvents;
}

long long EventLimiter::timeUntilNextSlot() {
    // The empty test matters when maxEvents is 0: there is no slot and no entry, and min_element
    // would give an end iterator to dereference.
    if (hasSlot() || m_events.empty()) return 0;
    long long oldest = *std::min_element(m_events.begin(), m_events.end());
    // With a window of 3600 and the oldest entry 600 seconds old the wait is 3000.
    return std::max(0LL, m_timeWindow - (NetworkClock::timestamp() - oldest));
}

void EventLimiter::reset() {
    m_events.clear();
    save();
}

std::string EventLimiter::limitterRuleString(const std::string& verb) const {
    return "يمكنك " + verb + " " + arabicCount(m_maxEvents, "مرة", "مرتين", "مرات") + " في ال" +
           arabicDuration(m_timeWindow);
}

std::string EventLimiter::timeToNextSlotString(const std::string& verb) {
    long long wait = timeUntilNextSlot();
    if (wait == 0) return "يمكنك الآن " + verb;
    return "يمكنك " + verb + " بعد " + arabicDuration(wait);
}

} // namespace vendrix
