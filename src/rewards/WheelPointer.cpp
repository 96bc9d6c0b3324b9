/*
 * Stacks the pointer's pictures, recolours the diamond as sectors pass under the tip and sweeps a
 * masked glow over it. create fixes diamondY, the resting height that bump returns to and the glow
 * group is placed from. showSector remembers the last sector and the time it changed, and from
 * these decides whether to repaint and whether to call bump. glowDiamond works independently of
 * the colour and builds its group on the first call.
 */
#include "rewards/WheelPointer.h"

#include "engine/clock.h"
#include "engine/transition.h"

namespace vendrix {

using namespace engine;

namespace {

constexpr double kBumpGapMs = 100, kBumpMs = 90;
// The mask picture is drawn a little inside the diamond; these scales fit it to the diamond.
constexpr double kMaskFitX = 1.0724637681159421, kMaskFitY = 1.0689655172413792;

// Gives null when the picture cannot be made, so users of the three pictures check them first.
std::shared_ptr<ImageRect> picture(const char* file, double w, double h, double y, Group* parent) {
    auto p = ImageRect::create(file, w, h, parent);
    if (p) p->y = y;
    return p;
}

} // namespace

std::shared_ptr<WheelPointer> WheelPointer::create(const Options& o) {
    auto p = std::shared_ptr<WheelPointer>(new WheelPointer());
    p->name = "wheelPointer";
    if (o.parent) o.parent->insert(p);
    p->diamondY = -24 * o.place;
    p->arrowFrame =
        picture("res2/wheel/wheel_pointer.png", 239 * o.size, 270 * o.size, -11 * o.place, p.get());
    p->arrow = picture("res2/wheel/wheel_pointer_diamond.png", 116 * o.size, 138 * o.size,
                       p->diamondY, p.get());
    // Made after the coloured diamond and at the same place, so it covers that one when its alpha
    // is 1.
    p->blackArrow = picture("res2/wheel/wheel_pointer_diamond_black.png", 116 * o.size,
                            138 * o.size, p->diamondY, p.get());
    if (p->blackArrow) p->blackArrow->alpha = 0;
    if (p->arrow) p->arrow->name = "wheelDiamond";
    if (p->blackArrow) p->blackArrow->name = "wheelBlackDiamond";
    return p;
}

bool WheelPointer::showSector(int sector, Colour colour) {
    if (sector == currColorIndex) return false;
    const double now = Clock::get().nowMs();
    // Measured from the last change, not the last bump: after a quiet spell, changes at 0, 80 and
    // 160 ms bump only at 0. The starting time of -1e9 lets the first change bump.
    const bool bumps = now - currChangeTime > kBumpGapMs;
    currColorIndex = sector;
    currChangeTime = now;
    std::shared_ptr<ImageRect> shown;
    // Tests for a missing value, so a hue turn of 0 degrees still counts as a colour.
    if (!colour) {
        if (blackArrow) blackArrow->alpha = 1;
        shown = blackArrow;
    } else {
        if (blackArrow) blackArrow->alpha = 0;
        if (arrow) {
            // The hue filter is put on once; later changes only set its angle.
            if (!arrow->effect.stage(FilterKind::HueRotate)) arrow->effect.set("hue");
            arrow->effect.set("angle", *colour);
        }
        shown = arrow;
    }
    if (bumps && shown) bump(shown);
    return true;
}

void WheelPointer::bump(const std::shared_ptr<ImageRect>& diamond) {
    // A bump may still be running, so it is stopped and the diamond put back to full size and
    // resting height; otherwise the new one would start from a half-shrunk state.
    transition::cancel(diamond);
    diamond->xScale = diamond->yScale = 1;
    diamond->y = diamondY;
    const double half = kBumpMs / 2;
    // The second half, 45 ms like the first, starts from a callback. It holds the diamond weakly
    // and a copy of the resting height, so it does not depend on the pointer still existing.
    std::weak_ptr<ImageRect> weak = diamond;
    const double restY = diamondY;
    transition::to(diamond, {.props = {{"xScale", 0.96}, {"yScale", 0.96}, {"y", restY + 1}},
                             .time = half,
                             .onComplete = [weak, restY, half] {
                                 if (auto d = weak.lock())
                                     transition::to(
                                         d, {.props = {{"xScale", 1}, {"yScale", 1}, {"y", restY}},
                                             .time = half});
                             }});
}

void WheelPointer::glowDiamond(double delay, const Glow& g) {
    // g.y and g.maskScale are read only here, on the first call; later calls can change just the
    // start point, fadeIn and the delay.
    if (!glowGroup) {
        glowGroup = Group::create(this);
        glowGroup->name = "wheelGlow";
        glowGroup->y = diamondY + g.y;
        mask = Mask::load("res2/wheel/wheel_pointer_diamond_mask.png");
        if (mask) {
            glowGroup->setMask(mask);
            glowGroup->setProperty("maskScaleX", kMaskFitX * g.maskScale);
            glowGroup->setProperty("maskScaleY", kMaskFitY * g.maskScale);
        }
        glow = ImageRect::create("res2/wheel/wheel_diamond_glow.png", 32, 4, glowGroup.get());
        if (glow) {
            // The 32 by 4 picture becomes a band 64 wide and 400 long, tilted by 28 degrees.
            glow->xScale = 2;
            glow->yScale = 100;
            glow->rotation = 28;
            glow->blendMode = BlendMode::Add;
        }
    }
    if (!glow) return;
    // Stops a sweep that is still waiting or moving, so two transitions do not pull the same
    // picture.
    transition::cancel(glow);
    glow->x = g.fromX;
    glow->y = g.fromY;
    // With fadeIn the glow is hidden during the delay and switches to full alpha in onStart, with
    // no gradual fade.
    glow->alpha = g.fadeIn ? 0 : 1;
    std::weak_ptr<ImageRect> weak = glow;
    transition::to(glow, {.props = {{"x", 80}, {"y", 80}},
                          .time = 430,
                          .delay = delay,
                          .onStart = [weak, fade = g.fadeIn] {
                              if (auto l = weak.lock(); l && fade) l->alpha = 1;
                          }});
}

} // namespace vendrix
