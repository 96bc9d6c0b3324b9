// A value that falls back to its initial value some time after it was last set: start-up uses it
// to ignore a deep link or invite seen a moment ago. The fall-back runs on the frame clock, so it
// happens at the same frame a timer of that delay would fire.
#pragma once
#include <utility>

#include "engine/clock.h"

namespace vendrix {

template <class T> class TimedVariable {
  public:
    explicit TimedVariable(double resetMs = 10000, T initial = T{})
        : resetTime(resetMs), resetVal(initial), m_value(std::move(initial)) {}

    // Holds v; a pending fall-back is replaced by one resetTime ms from now.
    void set(T v) {
        m_value = std::move(v);
        m_pending = true;
        m_dueMs = engine::getTimer() + resetTime;
    }
    const T& get() const {
        expire();
        return m_value;
    }
    // The initial value at once; the pending fall-back is dropped.
    void reset() {
        m_value = resetVal;
        m_pending = false;
    }
    bool hasPendingReset() const {
        expire();
        return m_pending;
    }

    double resetTime;
    T resetVal;

  private:
    void expire() const {
        if (m_pending && engine::getTimer() >= m_dueMs) {
            m_value = resetVal;
            m_pending = false;
        }
    }
    mutable T m_value;
    mutable bool m_pending = false;
    double m_dueMs = 0;
};

} // namespace vendrix
