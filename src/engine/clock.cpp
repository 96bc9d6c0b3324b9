/*
 * Keeps the game's time and random numbers, and turns ISO date text into seconds. Device time and
 * up-time are not stored as running values: both are worked out from the frame clock plus a base,
 * so advancing the frame clock moves all of them together. reset also seeds the generator with 1,
 * so a fresh run draws the same random sequence each time.
 */
#include "engine/clock.h"

#include <cstdio>

namespace vendrix::engine {

namespace {
// 2026-03-01T10:00:00 UTC: a headless run starts here unless told otherwise.
constexpr double kDefaultStart = 1772359200.0;
constexpr double kDefaultUpTimeMs = 3600.0 * 1000.0;
} // namespace

Clock& Clock::get() {
    static Clock c;
    return c;
}

Clock::Clock() {
    reset();
}

void Clock::reset() {
    m_nowMs = 0;
    m_virtual = true;
    m_deviceStart = kDefaultStart;
    m_deviceShift = 0;
    m_utcOffset = 0;
    m_upTimeBaseMs = kDefaultUpTimeMs;
    m_rng.seed(1);
}

void Clock::advanceTo(double ms) {
    if (ms > m_nowMs) m_nowMs = ms;
}

double Clock::deviceUnixSeconds() const {
    return m_deviceStart + m_deviceShift + m_nowMs / 1000.0;
}

void Clock::setDeviceStart(double unixSeconds) {
    // Takes off the frame time already passed, so the device clock reads unixSeconds now: at 5000
    // ms, 1000 is stored as 995, and 995 + 5 is 1000.
    m_deviceStart = unixSeconds - m_nowMs / 1000.0;
    m_deviceShift = 0;
}

void Clock::shiftDevice(double seconds) {
    m_deviceShift += seconds;
}

long long Clock::randomInt(long long lo, long long hi) {
    if (hi < lo) return lo;
    std::uniform_int_distribution<long long> d(lo, hi);
    return d(m_rng);
}

double Clock::random() {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(m_rng);
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 gives 584388 and doe is 135080; their sum less 719468 is day 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

std::optional<IsoTime> parseIsoTime(const std::string& text) {
    int y, mo, d, h, mi, sec, used = 0;
    char sep;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &sec,
                    &used) != 7)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if ((sep != 'T' && sep != ' ') || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 60 ||
        h < 0 || mi < 0 || sec < 0)
        return std::nullopt;
    if (d > kDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0)) return std::nullopt;
    IsoTime t;
    t.localSeconds =
        static_cast<double>(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0 + sec;
    std::string rest = text.substr(static_cast<size_t>(used));
    if (rest.empty()) return t;
    if (rest == "Z") {
        t.utcOffset = 0;
        return t;
    }
    int oh = 0, om = 0, n = 0;
    if ((rest[0] == '+' || rest[0] == '-') &&
        std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &oh, &om, &n) == 2 &&
        static_cast<size_t>(n) + 1 == rest.size() && oh <= 14 && om <= 59) {
        // The sign covers hours and minutes alike: "-05:30" gives -19800.
        t.utcOffset = (rest[0] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        return t;
    }
    return std::nullopt;
}

} // namespace vendrix::engine
