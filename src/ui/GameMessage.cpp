/*
 * Builds the bubble as a group of frame, optional touch layer and text, then animates that group
 * or its parts. A tap goes through doClick and a touch on the layer goes straight to hide; both
 * pass on the stored onComplete, while a direct call of hide runs just the callbacks in its own
 * options and onHideFunc. The hiding flag lets a single exit through. Place the bubble before
 * calling show, which animates towards the place and scale it has at that moment.
 */
#include "ui/GameMessage.h"

#include <climits>

#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::GameMessage {

using namespace engine;

namespace {
constexpr double kPopInMs = 350;
constexpr double kBeatMs = 900, kBeatPeak = 1.05;
constexpr double kSqueezeMs = 250;
} // namespace

std::shared_ptr<Bubble> create(const Options& o) {
    const auto& d = Display::get();
    auto b = Bubble::make();
    b->name = "gameMessage";
    b->m_width = o.width;
    b->m_clickToContinue = o.clickToContinue;
    b->m_onClicked = o.onClicked;
    b->m_onComplete = o.onComplete;
    b->y = -100;

    if (!o.noBg)
        b->darkFrame = DarkFrame::create(b.get(), o.width, o.height, DarkFrame::Usage::HintBg);

    std::weak_ptr<Bubble> weak = b;
    if (o.touchAnyWhereToContinue) {
        b->touchLayer = Rect::create(0, 0, d.contentWidth(), d.contentHeight(), b.get());
        b->touchLayer->name = "touchAnyWhere";
        b->touchLayer->isVisible = false;
        b->touchLayer->isHitTestable = true;
        b->touchLayer->addEventListener("touch", [weak](Event&) {
            if (auto self = weak.lock()) {
                HideOptions h;
                h.onComplete = self->m_onComplete;
                // One press can bring several touch events. Without a delay hide sets hiding at
                // once, so the events after the first change nothing.
                self->hide(std::move(h));
            }
            return false; // the touch goes on to what lies beneath
        });
    }

    TextOptions t;
    t.text = o.text;
    t.width = o.width - 20;
    t.y = o.dy;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = o.fSize * (comm_device::isTall() ? 0.9 : 1.0);
    t.align = TextAlign::Center;
    b->text = Text::create(t, b.get());
    b->text->name = "messageText";
    b->text->setFillColor(colors::toRGB(colors::darkBlue));

    b->addEventListener("tap", [weak](Event&) {
        if (auto self = weak.lock()) self->doClick();
        return true;
    });

    if (!o.noAnim) {
        TransitionParams p;
        p.props = {{"alpha", 0.0}, {"xScale", 0.1}, {"yScale", 0.1}};
        p.time = kPopInMs;
        p.delay = o.delay;
        p.easing = "outCubic";
        transition::from(b, std::move(p));
    }
    if (o.parent) o.parent->insert(b);
    return b;
}

void Bubble::doClick() {
    if (clicked) return;
    // Set before any callback runs, so a further tap returns above and onClicked is not called
    // twice.
    clicked = true;
    // A click handler replaces the built-in dismissal: with both set, clickToContinue has no
    // effect and the handler has to hide the bubble itself.
    if (m_onClicked) {
        m_onClicked();
        return;
    }
    if (m_clickToContinue && !hiding) {
        transition::cancel(this);
        HideOptions h;
        h.onComplete = m_onComplete;
        hide(std::move(h));
    }
}

void Bubble::show(ShowOptions o) {
    auto self = std::static_pointer_cast<Bubble>(shared_from_this());
    std::weak_ptr<Bubble> weak = self;
    TransitionParams p;
    p.delay = o.delay;
    if (o.onPlace) {
        p.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0.0}};
        p.easing = comm_utils::inOutCubicOvershoot2;
        p.time = o.time.value_or(500);
    } else {
        // With content 640 wide and a bubble 300 wide, the slide starts at x = -300 on the left or
        // at 640 + 150 = 790 on the right, where the bubble's left edge just touches the content's
        // right edge.
        const double from = o.fromLeft ? -m_width : Display::get().contentWidth() + m_width / 2;
        p.props = {{"x", from}};
        p.easing = comm_utils::inOutCubicOvershoot;
        p.time = o.time.value_or(800);
    }
    p.onStart = [weak, onStart = std::move(o.onStart)] {
        if (auto b = weak.lock()) b->toFront();
        if (onStart) onStart();
    };
    p.onComplete = std::move(o.onComplete);
    transition::from(self, std::move(p));
}

void Bubble::hide(HideOptions o) {
    if (hiding) return;
    auto self = std::static_pointer_cast<Bubble>(shared_from_this());
    std::weak_ptr<Bubble> weak = self;
    auto start = [weak, o = std::move(o)]() mutable {
        auto b = weak.lock();
        // hiding is set when the exit starts, not when it is asked for. Of two calls made during a
        // delay, the one that starts first wins; the other returns here and its callbacks do not
        // run.
        if (!b || b->isRemoved() || b->hiding) return;
        b->hiding = true;
        // Whatever still animates the bubble (its pop-in, a beat) gives way to the exit.
        transition::cancel(b.get());
        if (o.onStart) o.onStart();
        TransitionParams p;
        if (o.onPlace) {
            p.props = {{"alpha", 0.0}, {"xScale", 0.1}, {"yScale", 0.1}};
            p.easing =
                o.transition.name.empty() && !o.transition.fn ? EasingRef("inBack") : o.transition;
            p.time = o.time.value_or(320);
        } else {
            // Content width plus bubble width clears the screen from any place on it: from x =
            // 320, with 640 and 300, the goal is -620 or 1260.
            const double dist = Display::get().contentWidth() + b->m_width;
            p.props = {{"x", b->x + (o.toRight ? dist : -dist)}};
            p.easing = o.transition.name.empty() && !o.transition.fn
                           ? EasingRef(comm_utils::inOutCubicOvershootEasy)
                           : o.transition;
            p.time = o.time.value_or(400);
        }
        p.onComplete = [weak, onComplete = std::move(o.onComplete)] {
            auto b = weak.lock();
            if (!b) return;
            // Both callbacks run while the bubble is still in its group; the removal comes last.
            if (b->onHideFunc) b->onHideFunc();
            if (onComplete) onComplete();
            b->removeSelf();
        };
        transition::to(b, std::move(p));
    };
    if (o.delay > 0)
        performWithDelay(o.delay, std::move(start), 1, Owner(self));
    else
        start();
}

void Bubble::beat(int times, double delay, double gap, bool keepScale) {
    const int count = times < 0 ? INT_MAX : times;
    comm_utils::beatTransition2(shared_from_this(), kBeatMs, delay, count, gap, kBeatPeak,
                                keepScale);
}

void Bubble::changeText(ChangeTextOptions o) {
    auto self = std::static_pointer_cast<Bubble>(shared_from_this());
    std::weak_ptr<Bubble> weak = self;
    const bool withFrame = o.animMessage && darkFrame;
    // With animMessage the squeeze is sideways, to 0.01, and the frame joins in. Without it the
    // text alone is flattened to a tenth of its height.
    auto squeeze = [&] {
        TransitionParams p;
        p.props = {{"alpha", 0.5},
                   {"xScale", o.animMessage ? 0.01 : 1.0},
                   {"yScale", o.animMessage ? 1.0 : 0.1}};
        p.time = kSqueezeMs;
        p.delay = o.delay;
        p.easing = "inSine";
        return p;
    };
    if (withFrame) transition::to(darkFrame, squeeze());
    // Has to come before o is moved into the callback below, because squeeze reads o by reference.
    auto p = squeeze();
    p.onComplete = [weak, withFrame, o = std::move(o)] {
        auto b = weak.lock();
        if (!b) return;
        // The swap happens while the text is squeezed. Growing back takes another 250 ms, so
        // onComplete comes 500 ms after the delay.
        b->text->setText(o.text);
        if (o.textSize) b->text->setSize(*o.textSize);
        TransitionParams grow;
        grow.props = {{"alpha", 1.0}, {"xScale", 1.0}, {"yScale", 1.0}};
        grow.time = kSqueezeMs;
        grow.easing = "outCubic";
        grow.onComplete = o.onComplete;
        transition::to(b->text, std::move(grow));
        // The frame can settle at a new scale, while the text returns to 1 and keeps its
        // proportions.
        if (withFrame)
            transition::to(b->darkFrame, {.props = {{"alpha", 1.0},
                                                    {"xScale", o.newScaleX.value_or(1)},
                                                    {"yScale", o.newScaleY.value_or(1)}},
                                          .time = kSqueezeMs,
                                          .easing = "outCubic"});
    };
    transition::to(text, std::move(p));
}

} // namespace vendrix::GameMessage
