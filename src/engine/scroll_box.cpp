#include "engine/scroll_box.h"

namespace vendrix::engine {

ScrollBox ScrollBox::build(Group& owner, double w, double h, Color backgroundColor,
                           bool hideBackground, const std::string& contentName) {
    ScrollBox b;
    b.clip = Container::create(w, h, &owner);
    b.clip->setAnchor(0, 0);
    b.background = Rect::create(0, 0, w, h, b.clip.get());
    b.background->setFillColor(backgroundColor);
    b.background->isVisible = !hideBackground;
    b.background->isHitTestable = true;
    b.frame = Group::create(b.clip.get());
    b.content = Group::create(b.frame.get());
    b.content->name = contentName;
    b.layout(w, h);
    return b;
}

void ScrollBox::layout(double w, double h) const {
    clip->setWidth(w);
    clip->setHeight(h);
    background->setWidth(w);
    background->setHeight(h);
    // Inside the clip the origin is the box's centre; the frame puts it back at the top-left.
    frame->x = -w / 2;
    frame->y = -h / 2;
}

} // namespace vendrix::engine
