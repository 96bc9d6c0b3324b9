/*
 * Shows a count on a picture and animates its first appearance. Whether the badge is hidden is not
 * stored separately: alpha and the text on display together tell setNumber if a pop-in is due.
 */
#include "ui/badge.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

std::shared_ptr<badge> badge::create(Group& parent, double x, double y, double size, int number,
                                     double delay) {
    std::shared_ptr<badge> b(new badge());
    b->x = x;
    b->y = y;
    // Alpha 0 and the text "0" form the hidden state, so the first positive number pops in by the
    // same path as later ones.
    b->alpha = 0;
    b->m_delay = delay;
    b->picture = ImageRect::create("res/ui/hint_number_tag.png", 2 * size, 2 * size, b.get());
    TextOptions t;
    t.text = "0";
    t.y = -2;
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = size;
    t.align = TextAlign::Center;
    b->text = Text::create(t, b.get());
    b->text->name = "badgeNumber";
    comm_utils::fixTextSize(*b->text, size, 2 * size, 2 * size);
    parent.insert(b);
    b->setNumber(number);
    return b;
}

void badge::setNumber(int n) {
    auto self = std::static_pointer_cast<badge>(shared_from_this());
    // The text test matters during the delay, when alpha is still 0: after setNumber(3), a
    // setNumber(4) changes only the text and leaves the pending pop-in alone.
    if (n > 0 && alpha == 0 && text->text() == "0") {
        transition::cancel(self);
        xScale = yScale = 0.1;
        TransitionParams grow;
        grow.props = {{"xScale", 1.0}, {"yScale", 1.0}};
        grow.time = 500;
        grow.delay = m_delay;
        grow.easing = comm_utils::inOutCubicOvershoot;
        transition::to(self, std::move(grow));
        // Kept apart from the scale so that the overshooting easing does not apply to alpha.
        TransitionParams show;
        show.props = {{"alpha", 1.0}};
        show.time = 500;
        show.delay = m_delay;
        transition::to(self, std::move(show));
    } else if (n == 0) {
        // Otherwise a pop-in still waiting or running would bring the badge back.
        transition::cancel(self);
        alpha = 0;
    }
    // Has to follow the test above, which reads the old text.
    text->setText(std::to_string(n));
}

} // namespace vendrix
