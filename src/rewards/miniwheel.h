// The main menu's small decorative prize wheel: the upper half of a turning disc standing on a
// band, with the pointer over it. It pays nothing; the menu makes it the door to the wheel popup.
// This form draws the disc with shapes and keeps the timings the menu relies on: the intro from
// startDelay, the endless turning, show, hide (onDone at delay + 500 ms) and detach.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/shapes.h"

namespace vendrix::miniwheel {

struct Options {
    bool intro = false;
    double startDelay = 0; // ms
};

class MiniWheel : public engine::Group {
  public:
    std::string_view typeName() const override { return "miniwheel"; }
    bool intro = false;
    double startDelay = 0;
    // The clip that shows the disc's upper half, the background plate, the disc and the band.
    engine::GroupPtr clip;
    engine::DisplayObjectPtr background, band;
    engine::GroupPtr wheel;   // the disc, turning for as long as the mini wheel exists
    engine::GroupPtr pointer; // the hub and its diamond
    double discHeight = 0;

    // Starts the turning: three quick turns from delay + 150 ms, then one turn every 10 s.
    void spin(double delay);
    // Brings the elements in from their offsets, after delay.
    void show(double delay);
    // Drops the disc and fades the rest out after delay; onDone when the background has gone.
    void hide(double delay, std::function<void()> onDone = {});
    // The whole mini wheel shrinks to 0.5 and fades out in 100 ms, after delay.
    void detach(double delay);

  private:
    void endlessTurn();
};
using MiniWheelPtr = std::shared_ptr<MiniWheel>;

// The mini wheel, already turning; with intro it also rises into view from startDelay on.
MiniWheelPtr create(Options options, engine::Group* parent = nullptr);

} // namespace vendrix::miniwheel
