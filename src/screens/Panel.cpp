/*
 * Slides a clipping container between a parked place just outside one screen edge and a shown
 * place one box size further in. Both places are worked out once, when the box is made, for
 * whatever object mover() returns; show, hide and moveBy then move that same object, so onTop and
 * the parent must be settled before place runs. A finished slide and a drag that reaches either
 * end both report through arrived, which sets completeState before calling the listener.
 */
#include "screens/Panel.h"

#include "engine/display.h"

namespace vendrix::Panel {

using namespace engine;

Box::Box(double w, double h) : Container(w, h) {}

DisplayObject& Box::mover() {
    if (!onTop && parent()) return *parent();
    return *this;
}

void detail::place(Box& box, const Options& o) {
    const auto& d = Display::get();
    const bool side = o.location == "left" || o.location == "right";
    // On a 1200 by 900 screen a left box defaults to 400 by 900 and a top box to 1200 by 300.
    const double w = o.width.value_or(side ? d.actualContentWidth() / 3 : d.actualContentWidth());
    const double h =
        o.height.value_or(side ? d.actualContentHeight() : d.actualContentHeight() / 3);
    box.setWidth(w);
    box.setHeight(h);
    box.location = o.location;
    box.speed = o.speed;
    box.inEasing = o.inEasing;
    box.outEasing = o.outEasing;
    box.onComplete = o.onComplete;
    box.onTop = o.onTop;
    const double left = d.screenOriginX(), top = d.screenOriginY();
    const double right = left + d.actualContentWidth(), bottom = top + d.actualContentHeight();
    // The box's centre when parked; shown is one box size towards the screen's centre.
    Point hidden, shift;
    if (o.location == "left") {
        // With the screen's left edge at 0, w 400 and dx 0 the centre parks at -200; the shift of
        // 400 brings it to 200, so the box then spans 0 to 400.
        hidden = {left - w / 2 + o.dx, o.dy + h / 2};
        shift = {w, 0};
    } else if (o.location == "right") {
        hidden = {right + w / 2 + o.dx, d.contentCenterY() + o.dy};
        shift = {-w, 0};
    } else if (o.location == "bottom") {
        hidden = {d.contentCenterX() + o.dx, bottom + h / 2 + o.dy};
        shift = {0, -h};
    } else {
        hidden = {d.contentCenterX() + o.dx, top - h / 2 + o.dy};
        shift = {0, h};
    }
    box.x = hidden.x;
    box.y = hidden.y;
    // Read after the box is parked: with onTop this is the hidden place itself, otherwise it is
    // the parent's present position, and the box keeps its offset inside the parent.
    auto& m = box.mover();
    box.hiddenPos = {m.x, m.y};
    box.shownPos = {m.x + shift.x, m.y + shift.y};
}

BoxPtr newPanel(const Options& options) {
    return makeBox<Box>(options, 0.0, 0.0);
}

void Box::arrived(const char* state) {
    completeState = state;
    if (onComplete) onComplete(*this);
}

void Box::show() {
    isVisible = true;
    transition::cancel(m_slide);
    // The callback holds the box weakly, so a pending slide does not keep it alive.
    std::weak_ptr<Box> weak = std::static_pointer_cast<Box>(shared_from_this());
    auto target = std::static_pointer_cast<DisplayObject>(mover().shared_from_this());
    m_slide = transition::to(
        target, {.props = {{"x", shownPos.x}, {"y", shownPos.y}},
                 .time = speed,
                 .easing = inEasing,
                 .onComplete =
                     [weak] {
                         if (auto b = weak.lock()) b->arrived("shown");
                     },
                 .owner = Owner(std::static_pointer_cast<DisplayObject>(shared_from_this()))});
}

void Box::hide(bool fast) {
    transition::cancel(m_slide);
    std::weak_ptr<Box> weak = std::static_pointer_cast<Box>(shared_from_this());
    auto target = std::static_pointer_cast<DisplayObject>(mover().shared_from_this());
    m_slide = transition::to(
        target, {.props = {{"x", hiddenPos.x}, {"y", hiddenPos.y}},
                 .time = fast ? 200 : speed,
                 .easing = outEasing,
                 .onComplete =
                     [weak] {
                         if (auto b = weak.lock()) {
                             // Turned off before the listener runs, so a listener that calls show
                             // again leaves the box visible.
                             b->isVisible = false;
                             b->arrived("hidden");
                         }
                     },
                 .owner = Owner(std::static_pointer_cast<DisplayObject>(shared_from_this()))});
}

void Box::moveBy(double delta) {
    auto& m = mover();
    m.x += delta;
    // Relies on shownPos.x lying right of hiddenPos.x, which holds for a left box. With ends -200
    // and 200, a drag of 80 from 150 is held at 200 and reports "shown".
    if (m.x >= shownPos.x) {
        m.x = shownPos.x;
        arrived("shown");
    } else if (m.x <= hiddenPos.x) {
        m.x = hiddenPos.x;
        arrived("hidden");
    }
}

void Box::settle() {
    // How far the box stands out over the screen's left edge.
    const double w = width();
    // At width 400, standing out by 250 shows the box and by 200 hides it; exactly 0 or the full
    // width starts no slide, as the box already rests there.
    const double out = mover().x - hiddenPos.x;
    if (out >= 0.6 * w && out < w)
        show();
    else if (out < 0.6 * w && out > 0)
        hide();
}

} // namespace vendrix::Panel
