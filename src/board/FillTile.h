// One coloured hexagon picture of a letter tile with its soft shadow, and the effects the board
// plays on it: an exposure pulse, a shadow blink and a colour cross-fade. The shadow does not live
// in the tile: it goes into the group that holds the tile's parent (the grid) at the back, so all
// shadows lie beneath all tiles, and its owner moves it through setXY and moveShadow.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/transition.h"

namespace vendrix {

inline constexpr const char* kShadowColor = "#1e2c95";
inline constexpr const char* kShadowPeak = "#9DFCFF";
inline constexpr const char* kBlinkTag = "tileBlink";

class FillTile : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        int color = 1;
        double width = 151, height = 138;
        bool noShadow = false;
        std::string shadowColor = kShadowColor;
    };
    static std::shared_ptr<FillTile> create(const Options& options);
    std::string_view typeName() const override { return "FillTile"; }

    int color = 1;       // as made; changeColor leaves it
    double w = 0, h = 0; // h is the height given plus 1
    std::shared_ptr<engine::Image> tile;
    std::shared_ptr<engine::Image> shadow;

    void setExposure(double exposure = 0.5, double time = 267, double delay = 0,
                     std::function<void()> onDone = {});
    // The first argument is accepted and not read: the peak is always kShadowPeak.
    void shadowBlink(double first, double time, double delay = 0,
                     std::function<void()> onDone = {});
    void stopBlink();
    void changeColor(int colour, bool animated);
    void setXY(double x, double y);
    void moveShadow(engine::TransitionParams params, bool from);
    double getTileWidth() const;

  private:
    FillTile() = default;
};

} // namespace vendrix
