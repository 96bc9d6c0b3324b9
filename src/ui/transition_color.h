// A colour tween beside the ordinary ones: from one hex colour to another, written to a callback,
// a text's colour or a fill colour as it runs. The handle cancels it like any transition.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/transition.h"

namespace vendrix::transition_color {

using UpdateColor = std::function<void(double r, double g, double b)>;

// Defaults: 1000 ms, no delay, linear. The colour is first applied when the tween starts (after
// its delay): to onUpdateColor when given, else to obj's text colour (a Text), else to its fill
// (a shape's fill colour, a picture's tint), keeping the alpha it had. No object: nothing starts.
engine::TransitionHandle fromtocolor(const std::shared_ptr<engine::DisplayObject>& obj,
                                     const std::string& fromHex, const std::string& toHex,
                                     double time = 1000, double delay = 0,
                                     engine::EasingRef ease = {},
                                     std::function<void()> onComplete = {},
                                     UpdateColor onUpdateColor = {});

struct Options {
    std::shared_ptr<engine::DisplayObject> obj;
    std::string from, to;
    double time = 1000, delay = 0;
    engine::EasingRef ease{};
    std::function<void()> onComplete;
    UpdateColor onUpdateColor;
};
void fromtocolorOpt(const Options& options);

} // namespace vendrix::transition_color
