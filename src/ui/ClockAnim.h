// A ticking clock face: every second the hand (and its shadow) turns a quarter clockwise with an
// overshooting settle. The owner destroys it when its screen goes.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix {

class ClockAnim : public engine::Group {
  public:
    struct Options {
        std::function<void()> onTick; // before each turn
    };
    static std::shared_ptr<ClockAnim> create(engine::Group* parent, const Options& options);
    static std::shared_ptr<ClockAnim> create(engine::Group* parent) {
        return create(parent, Options{});
    }
    std::string_view typeName() const override { return "ClockAnim"; }
    // Stops the timer and the hand's turn and removes the clock.
    void destroy();

    // The turn's curve: an outBack rise to 110% by 70% of the time, a fall to 95%, a settle at
    // 100%.
    static double clockEasing(double t, double d, double b, double c);

    std::shared_ptr<engine::Image> face, hand, shadow;

  private:
    ClockAnim() = default;
    void tick();
    engine::TimerHandle m_timer;
    engine::TransitionHandle m_handTurn, m_shadowTurn;
    std::function<void()> m_onTick;
};

} // namespace vendrix
