/*
 * Moves an object in polar coordinates by tweening a number p from 0 to 1 and computing angle and
 * radius from it. The start angle is read when doRotate is called, not after the delay.
 */
#include "ui/transition_rotate.h"

#include <cmath>

namespace vendrix::transition_rotate {

using namespace engine;

TransitionHandle doRotate(const std::shared_ptr<DisplayObject>& obj, const Params& params) {
    if (!obj) return {};
    const double cx = params.center.x, cy = params.center.y;
    const double start = std::atan2(obj->y - cy, obj->x - cx);
    // The difference is not wrapped: from 3.0 to an angleTo of -3.0 the object turns by -6.0, the
    // long way round.
    const double turn = params.delta ? params.angleTo : params.angleTo - start;
    const double r0 = params.radius;
    const double dr = params.toRadius ? *params.toRadius - r0 : 0;
    std::weak_ptr<DisplayObject> weak = obj;
    auto place = [weak, cx, cy, start, turn, r0, dr](double p) {
        auto o = weak.lock();
        if (!o) return;
        double a = start + p * turn, r = r0 + p * dr;
        o->x = cx + r * std::cos(a);
        o->y = cy + r * std::sin(a);
    };
    auto proxy =
        TweenProxy::create({{"p", 0.0}}, [place](const TweenProxy& px) { place(px.get("p")); });
    TransitionParams t;
    t.props = {{"p", 1.0}};
    t.time = params.time;
    t.delay = params.delay;
    t.easing = params.ease;
    t.onStart = [place, onStart = params.onStart] {
        // Puts the object on the starting radius before onStart sees it.
        place(0);
        if (onStart) onStart();
    };
    t.onComplete = params.onComplete;
    t.owner = Owner(obj);
    return transition::to(proxy, std::move(t));
}

} // namespace vendrix::transition_rotate
