// An arc tween beside the ordinary ones: moves an object along an arc or a spiral about a centre,
// from its present angle. Angles are radians of screen coordinates (y down: positive turns
// clockwise).
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "engine/display_object.h"
#include "engine/geometry.h"
#include "engine/transition.h"

namespace vendrix::transition_rotate {

struct Params {
    engine::Point center{};
    double radius = 0;                // at the start, whatever the object's distance was
    std::optional<double> toRadius{}; // at the end; default: no change
    double angleTo = 0;               // the angle to end at, or with delta the angle to turn by
    bool delta = false;
    double time = 1000, delay = 0;
    engine::EasingRef ease{};
    std::function<void()> onStart, onComplete;
};

engine::TransitionHandle doRotate(const std::shared_ptr<engine::DisplayObject>& obj,
                                  const Params& params);

} // namespace vendrix::transition_rotate
