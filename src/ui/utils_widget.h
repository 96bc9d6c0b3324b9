// An older dialog background picked by height from seven pictures, and a dimming overlay that
// swallows every touch.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/shapes.h"

namespace vendrix::utils_widget {

// A background of width x (the first of the seven heights, scaled, above height) with a header
// line, a close button calling onClose(group) and, when given, a title. The group's origin is
// the background's centre.
engine::GroupPtr displayClosestBg(double width, double height, const std::string& title,
                                  std::function<void(const engine::GroupPtr&)> onClose);

struct OverlayOptions {
    engine::Group* parent = nullptr; // default: the top layer
};
// A black screen-sized rect fading from 0 to 0.6 in 500 ms, taking every touch and tap.
std::shared_ptr<engine::Rect> showOverlay(const OverlayOptions& options = {});

} // namespace vendrix::utils_widget
