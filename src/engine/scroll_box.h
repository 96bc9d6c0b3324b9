// The box the scrolling views stand on: a clip of the box's size, a background over the whole box
// that takes touches also where the content leaves it empty (drawn only when asked for), and the
// content inside a frame that puts the origin back at the box's top-left.
#pragma once
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/display_object.h"
#include "engine/shapes.h"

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
};

} // namespace vendrix::engine
