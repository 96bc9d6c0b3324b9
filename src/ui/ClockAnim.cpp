/*
 * Draws a clock whose hand and shadow are turned by a repeating timer started in create(). tick()
 * first calls the client's callback and then starts one transition for each of the two pieces. The
 * handles are kept so that the next tick or destroy() can cancel a turn still running.
 */
#include "ui/ClockAnim.h"

#include <cmath>
#include <numbers>

namespace vendrix {

using namespace engine;

// t is the time passed, d the duration, b the start and c the change. The pieces meet at their
// borders: for a turn of 90 degrees the hand is at 99 when p is 0.7, at 85.5 when p is 0.9 and at
// 90 at the end.
double ClockAnim::clockEasing(double t, double d, double b, double c) {
    // A zero duration counts as finished, which avoids the division.
    const double p = d > 0 ? t / d : 1;
    const double pi = std::numbers::pi;
    if (p < 0.7) {
        const double s = 1.65, q = p / 0.7 - 1;
        return b + 1.1 * c * (q * q * ((s + 1) * q + s) + 1);
    }
    if (p < 0.9) {
        const double q = (p - 0.7) / 0.2;
        return b + c * (1.1 - 0.15 * std::sin(q * pi / 2));
    }
    // Capped, so a frame past the end still gives exactly b + c.
    const double q = std::min(1.0, (p - 0.9) / 0.1);
    return b + c * (0.95 + 0.05 * std::sin(q * pi / 2));
}

std::shared_ptr<ClockAnim> ClockAnim::create(Group* parent, const Options& options) {
    std::shared_ptr<ClockAnim> clock(new ClockAnim());
    clock->m_onTick = options.onTick;
    clock->face = Image::create("res2/clock/face.png", 0, 0, clock.get());
    clock->shadow = Image::create("res2/clock/hand_shadow.png", 0, -1, clock.get());
    clock->hand = Image::create("res2/clock/hand.png", 0, -3, clock.get());
    // Both turn about their base, 5% of their length from the left end.
    for (auto& h : {clock->shadow, clock->hand})
        if (h) h->setAnchorX(0.05);
    if (clock->shadow) clock->shadow->alpha = 0.6;

    std::weak_ptr<ClockAnim> weak = clock;
    clock->m_timer = performWithDelay(
        1000,
        [weak] {
            if (auto c = weak.lock()) c->tick();
        },
        0, Owner(clock));
    if (parent) parent->insert(clock);
    return clock;
}

void ClockAnim::tick() {
    if (m_onTick) m_onTick();
    auto turn = [](const std::shared_ptr<Image>& piece, TransitionHandle& running) {
        if (!piece) return;
        // A turn takes 300 ms of the 1000 between ticks, so this matters only when a tick finds
        // the last turn unfinished.
        transition::cancel(running);
        TransitionParams p;
        p.props = {{"rotation", 90.0}};
        p.delta = true;
        p.time = 300;
        p.easing = EasingRef(clockEasing);
        running = transition::to(piece, std::move(p));
    };
    turn(hand, m_handTurn);
    turn(shadow, m_shadowTurn);
}

void ClockAnim::destroy() {
    cancel(m_timer);
    transition::cancel(m_handTurn);
    transition::cancel(m_shadowTurn);
    removeSelf();
}

} // namespace vendrix
