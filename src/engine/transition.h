// Transitions: numeric properties of a display object (or of a proxy) driven from a start to an
// end value over a time, with an easing curve and a delay. Several run at once on one object, each
// on its own properties. A transition whose object is removed, or whose owner is gone, cancels
// itself without calling onComplete.
#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "engine/easing.h"
#include "engine/liveness.h"

namespace vendrix::engine {

class DisplayObject;

// An easing given by its registered name or as a curve; empty means linear.
struct EasingRef {
    EasingRef() = default;
    EasingRef(const char* n) : name(n) {}
    EasingRef(std::string n) : name(std::move(n)) {}
    template <class F>
    requires std::convertible_to < std::invoke_result_t<F&, double, double, double, double>,
    double > EasingRef(F f) : fn(std::move(f)) {}
    std::string name;
    Easing fn;
};

// A bag of named numbers that a transition can drive; onStep runs after every write.
class TweenProxy {
  public:
    static std::shared_ptr<TweenProxy> create(std::map<std::string, double> values,
                                              std::function<void(const TweenProxy&)> onStep = {});
    double get(const std::string& key) const;
    void set(const std::string& key, double value) { m_values[key] = value; }
    const std::map<std::string, double>& values() const { return m_values; }
    void stepped() const {
        if (m_onStep) m_onStep(*this);
    }

  private:
    TweenProxy() = default;
    std::map<std::string, double> m_values;
    std::function<void(const TweenProxy&)> m_onStep;
};

struct TransitionParams {
    // Target values for to(), start values for from(); changes when delta is set.
    std::vector<std::pair<std::string, double>> props{};
    double time = 500;  // ms
    double delay = 0;   // ms
    EasingRef easing{}; // default linear
    bool delta = false;
    std::string tag{};
    std::function<void()> onStart{};    // when the delay is over
    std::function<void()> onComplete{}; // at the end, not when cancelled or the target went away
    Owner owner{};                      // extra lifetime, besides the target's own
};

struct TransitionHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TransitionHandle&) const = default;
};

namespace transition {

// From the present values to props.
TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                    std::source_location where = std::source_location::current());
// An entrance: from props to the present values. The object shows the start values at once,
// also while the delay runs.
TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                      std::source_location where = std::source_location::current());
TransitionHandle to(const std::shared_ptr<TweenProxy>& proxy, TransitionParams params,
                    std::source_location where = std::source_location::current());
TransitionHandle from(const std::shared_ptr<TweenProxy>& proxy, TransitionParams params,
                      std::source_location where = std::source_location::current());

// to() with the settings most calls give, in one line.
TransitionHandle tween(const std::shared_ptr<DisplayObject>& target,
                       std::vector<std::pair<std::string, double>> props, double time,
                       double delay = 0, EasingRef easing = {},
                       std::function<void()> onComplete = {});

void cancel(TransitionHandle h);
void cancel(const DisplayObject* target);
void cancel(const std::shared_ptr<DisplayObject>& target);
void cancel(const std::shared_ptr<TweenProxy>& proxy);
void cancelTag(const std::string& tag);
void cancelAll();

void pause(TransitionHandle h);
void pause(const std::shared_ptr<DisplayObject>& target);
void pauseTag(const std::string& tag);
void pauseAll();
void resume(TransitionHandle h);
void resume(const std::shared_ptr<DisplayObject>& target);
void resumeTag(const std::string& tag);
void resumeAll();

bool isRunning(TransitionHandle h); // not yet completed or cancelled (paused counts)
size_t count();                     // transitions not yet completed or cancelled

} // namespace transition

namespace detail {
void runTransitions(double nowMs);
void resetTransitions();
} // namespace detail

} // namespace vendrix::engine
