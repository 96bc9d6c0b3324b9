#include "engine/clock.h"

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

} // namespace vendrix::engine
