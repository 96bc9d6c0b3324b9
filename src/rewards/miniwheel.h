// The main menu's small decorative prize wheel: the upper half of a painted disc turning for ever
// over a band, a title wiped in above it and the big wheel's pointer, whose diamond takes the
// colour of the sector under it. It pays nothing; the menu makes it the door to the wheel popup.
//
// The disc's turning: three quick turns of 500 ms each (back-out) from delay + 150 ms, and from
// delay + 650 ms a constant turn every 10 s. Both add up while they overlap, so the quick start
// runs on into the slow turn without a jump; the quick turns add whole turns, so from delay +
// 1650 ms the disc stands exactly where the slow turn alone would put it.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/image.h"
#include "engine/transition.h"
#include "rewards/WheelPointer.h"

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
    // The group the mask cuts to the disc's upper half: the plate behind the disc and the disc.
    engine::GroupPtr clip;
    engine::DisplayObjectPtr background;
    engine::DisplayObjectPtr band;        // the band the disc stands on, under the mask's edge
    std::shared_ptr<engine::Image> wheel; // the disc, turning for as long as the mini wheel exists
    std::shared_ptr<engine::Image> title;
    WheelPointerPtr pointer; // the hub, the diamond and its shine
    double discHeight = 0;
    double restTitleMaskX = 0;
    // The colour trackers: one quick turn, then the endless turns.
    std::shared_ptr<engine::TweenProxy> spinTrans1, spinTrans2;

    // Starts the turning and the colour trackers, and the shine at delay + 800 ms.
    void spin(double delay);
    // Sweeps the shine across the diamond after delay.
    void glowDiamond(double delay);
    // Brings the elements in from their offsets, after delay.
    void show(double delay);
    // Drops the disc and fades the rest out after delay; onDone when the background has gone,
    // when the colour trackers stop too.
    void hide(double delay, std::function<void()> onDone = {});
    // The whole mini wheel shrinks to 0.5 and fades out in 100 ms, after delay.
    void detach(double delay);

    // The sector (1 to 6) the pointer names at a rotation: 1 for [330, 30), then 60 degrees
    // each, every range holding its lower end.
    static int pointerSector(double rotation);
    static WheelPointer::Colour sectorColour(int sector);

  private:
    void turnDisc(); // the disc's rotation from its quick and endless parts
    void endless(const std::shared_ptr<engine::TweenProxy>& proxy, double delay);
    std::shared_ptr<engine::TweenProxy> m_quick, m_endless;
};
using MiniWheelPtr = std::shared_ptr<MiniWheel>;

// The mini wheel, already turning; with intro it also rises into view from startDelay on.
MiniWheelPtr create(Options options, engine::Group* parent = nullptr);

} // namespace vendrix::miniwheel
