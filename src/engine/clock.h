// Time for the whole game. One frame clock (ms since start) drives the frame event, timers,
// transitions, sprites and getTimer: the window loop feeds it real time, the headless runner feeds
// virtual 1000/60 ms frames. The device wall clock, the device up-time and the random generator are
// separate and injectable, so every timing and pacing rule can be tested exactly.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace vendrix::engine {

class Clock {
  public:
    static Clock& get();

    // ---- frame clock ----
    // Milliseconds since start as of the current frame (what getTimer returns).
    double nowMs() const { return m_nowMs; }
    // Moves the frame clock forward (never backward); the main loop calls this once per frame.
    void advanceTo(double ms);
    void advanceBy(double ms) { advanceTo(m_nowMs + ms); }
    bool isVirtual() const { return m_virtual; }
    void setVirtual(bool v) { m_virtual = v; }
    static constexpr double kVirtualFrameMs = 1000.0 / 60.0;

    // ---- device wall clock ("device time"): what the phone's clock says, in Unix seconds ----
    // Runs with the frame clock from the start value; a test can move it as a player would.
    double deviceUnixSeconds() const;
    void setDeviceStart(double unixSeconds); // the wall time at frame-clock 0
    void shiftDevice(double seconds);        // the player changes the phone's clock
    // Offset of local time from UTC in seconds (the phone's time zone).
    int utcOffsetSeconds() const { return m_utcOffset; }
    void setUtcOffsetSeconds(int s) { m_utcOffset = s; }
    double deviceLocalSeconds() const { return deviceUnixSeconds() + m_utcOffset; }

    // ---- device up-time in ms: grows with the frame clock, unaffected by shiftDevice ----
    double upTimeMs() const { return m_upTimeBaseMs + m_nowMs; }
    void setUpTimeBase(double ms) { m_upTimeBaseMs = ms; }

    // ---- randomness ----
    std::mt19937_64& rng() { return m_rng; }
    void seed(uint64_t s) { m_rng.seed(s); }
    // Whole number in [lo, hi].
    long long randomInt(long long lo, long long hi);
    // Uniform in [0, 1).
    double random();

    // Back to the state of a fresh run (tests).
    void reset();

  private:
    Clock();
    double m_nowMs = 0;
    bool m_virtual = true;
    double m_deviceStart = 0;
    double m_deviceShift = 0;
    int m_utcOffset = 0;
    double m_upTimeBaseMs = 0;
    std::mt19937_64 m_rng;
};

// A local date-time "YYYY-MM-DDTHH:MM:SS" (a space may stand for the T), optionally followed by
// "Z" or a UTC offset "+HH:MM" / "-HH:MM".
struct IsoTime {
    double localSeconds = 0;      // the local date-time as seconds since 1970-01-01T00:00:00
    std::optional<int> utcOffset; // seconds east of UTC, when the text gave one
};
std::optional<IsoTime> parseIsoTime(const std::string& text);

// Milliseconds since the application started, on the frame clock.
inline double getTimer() {
    return Clock::get().nowMs();
}

} // namespace vendrix::engine
