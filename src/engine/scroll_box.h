// The box the scrolling views stand on: a clip of the box's size, a background over the whole box
// that takes touches also where the content leaves it empty (drawn only when asked for), and the
// content inside a frame that puts the origin back at the box's top-left. It also moves the
// content the way every scrolling view does once the finger lifts: back to a limit it was dragged
// past, or on in a glide.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/display_object.h"
#include "engine/scroll_motion.h"
#include "engine/shapes.h"
#include "engine/transition.h"

namespace vendrix::engine {

struct ScrollBox {
    std::shared_ptr<Container> clip;
    std::shared_ptr<Rect> background;
    std::shared_ptr<Group> frame, content;

    // Builds the parts inside owner, w by h.
    static ScrollBox build(Group& owner, double w, double h, Color backgroundColor,
                           bool hideBackground, const std::string& contentName);
    // Fits the parts to a box of w by h.
    void layout(double w, double h) const;

    static constexpr double kBounceMs = 400;

    // Where the content rests along one axis: its property ("x" or "y"), the offsets it may rest
    // at, and the box's size along it.
    struct Axis {
        const char* prop;
        double minPos, maxPos, boxSize;
    };
    // Moves the content back to `to` along the axis.
    TransitionHandle bounce(const char* prop, double to) const;
    // The content's motion once the finger lifts at `pos`: back to the limit it was dragged past,
    // else the glide of a fling from the finger's last moves, after which `bounceBack` is called
    // with the limit when the glide ends past it. An empty handle when the release just stops.
    TransitionHandle release(const Axis& axis, double pos,
                             const std::vector<scroll_motion::Sample>& samples, double nowMs,
                             double friction, bool bounceEnabled,
                             std::function<void(double limit)> bounceBack) const;
};

} // namespace vendrix::engine
