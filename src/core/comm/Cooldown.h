// A busy flag that releases itself: guards against double taps on share buttons and downloads.
// Busy from start() until resetTime ms later on the frame clock, or until finish().
#pragma once
#include "engine/clock.h"

namespace vendrix {

class Cooldown {
  public:
    explicit Cooldown(double ms = 3000) : resetTime(ms) {}

    bool busy() const { return m_handling && engine::getTimer() < m_releaseMs; }
    // A running period is released first; the full time starts again.
    void start() {
        finish();
        m_handling = true;
        m_releaseMs = engine::getTimer() + resetTime;
    }
    void finish() { m_handling = false; }

    double resetTime;

  private:
    bool m_handling = false;
    double m_releaseMs = 0;
};

} // namespace vendrix
