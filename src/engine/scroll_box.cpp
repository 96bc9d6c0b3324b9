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

TransitionHandle ScrollBox::bounce(const char* prop, double to) const {
    TransitionParams p;
    p.props = {{prop, to}};
    p.time = kBounceMs;
    p.easing = "outQuad";
    return transition::to(content, std::move(p));
}

TransitionHandle ScrollBox::release(const Axis& axis, double pos,
                                    const std::vector<scroll_motion::Sample>& samples, double nowMs,
                                    double friction, bool bounceEnabled,
                                    std::function<void(double limit)> bounceBack) const {
    using namespace scroll_motion;
    if (pos > axis.maxPos + kEps) return bounce(axis.prop, axis.maxPos);
    if (pos < axis.minPos - kEps) return bounce(axis.prop, axis.minPos);
    auto f = fling(pos, releaseSpeed(samples, pos, nowMs), axis.minPos, axis.maxPos, friction,
                   bounceEnabled, axis.boxSize);
    if (!f) return {};
    TransitionParams p;
    p.props = {{axis.prop, f->target}};
    p.time = f->time;
    p.easing = EasingRef(glide);
    if (f->bouncesBack && bounceBack)
        p.onComplete = [bounceBack = std::move(bounceBack), limit = f->limit] {
            bounceBack(limit);
        };
    return transition::to(content, std::move(p));
}

} // namespace vendrix::engine
