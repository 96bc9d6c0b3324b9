// The slider of the maker's other apps at the bottom of the main menu: a window of three icon
// places with the current app in the middle (full size, its neighbours at three quarters) and its
// name under the icons. Arrows at both sides and a swipe over the icons step through the apps; a
// tap on the middle icon opens its store page (for the maker's own row, the maker's social page),
// a tap on a neighbour steps to it. It starts on the second app (the first of a one-app list) and
// shows nothing without apps.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/text.h"
#include "screens/AdBanner.h"

namespace vendrix::AppsSlider {

struct Options {
    engine::Group* parent = nullptr;
    bool hideTitle = false;
    bool skipShuffle = false;
};

class Strip : public engine::Group {
  public:
    std::string_view typeName() const override { return "AppsSliderStrip"; }
    std::vector<engine::GroupPtr> items; // one per game, left to right
    engine::GroupPtr content;            // what scrolls inside the window
    int current = 0;                     // 1-based; 0 without games
    double iconSize = 0;
    std::function<void(const AdBanner::GameRowPtr&)> onChange;
    std::vector<AdBanner::GameRowPtr> games;

    void showNext();
    void showPrev();
    void move(int index, std::function<void(const AdBanner::GameRowPtr&)> change);
    AdBanner::GameRowPtr getCurrGame() const;
};

class Slider : public engine::Group {
  public:
    std::string_view typeName() const override { return "AppsSlider"; }
    std::vector<AdBanner::GameRowPtr> games;
    std::shared_ptr<engine::Text> currGameText;
    std::shared_ptr<Strip> scrollView;   // the icon window
    std::shared_ptr<engine::Text> title; // only without hideTitle
    engine::DisplayObjectPtr leftArrow, rightArrow;
    double iconSize = 0, windowWidth = 0, windowHeight = 0;

    // Moves the group so that the bottom of the name lies at y (parent coordinates).
    void setBottom(double y);
    // The top of the title, or without one the top of the icon window (parent coordinates).
    double getTop() const;
    // Shows the current game's name, growing in.
    void showName(const AdBanner::GameRowPtr& game);
};
using SliderPtr = std::shared_ptr<Slider>;

// With the maker's game list (shuffled unless skipShuffle).
SliderPtr create(const Options& options);
// With a list of the caller's own.
SliderPtr create(const Options& options, std::vector<AdBanner::GameRowPtr> games);

} // namespace vendrix::AppsSlider
