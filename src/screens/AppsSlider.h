// The slider of the maker's other apps at the bottom of the main menu: a window of three icon
// places with the current app in the middle and its name under the icons. This is its least form:
// the window's geometry and the name's place, so the menu can lay it out and animate it; the
// list of apps is empty until the cross-promotion list exists, and an empty slider shows nothing.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/text.h"

namespace vendrix::AppsSlider {

struct Options {
    engine::Group* parent = nullptr;
    bool hideTitle = false;
    bool skipShuffle = false;
};

class Slider : public engine::Group {
  public:
    std::string_view typeName() const override { return "AppsSlider"; }
    std::vector<std::string> games; // the apps' names, in the strip's order
    std::shared_ptr<engine::Text> currGameText;
    engine::GroupPtr scrollView;         // the icon window
    std::shared_ptr<engine::Text> title; // only without hideTitle
    double iconSize = 0, windowHeight = 0;

    // Moves the group so that the bottom of the name lies at y (parent coordinates).
    void setBottom(double y);
    // The top of the title, or without one the top of the icon window (parent coordinates).
    double getTop() const;
};
using SliderPtr = std::shared_ptr<Slider>;

SliderPtr create(const Options& options);

} // namespace vendrix::AppsSlider
