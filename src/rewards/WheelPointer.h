// The pointer both fortune wheels share: the fixed hub with its tip, the diamond that takes the
// colour of the painted sector under the tip (a hue turn of the diamond; for the black sector a
// black diamond over it), a small bump when the colour changes, and the shine that sweeps across
// the diamond. The big wheel draws it at the screen's size factor, the menu's mini wheel at 0.4.
#pragma once
#include <memory>
#include <optional>

#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/image.h"

namespace vendrix {

class WheelPointer : public engine::Group {
  public:
    struct Options {
        double size = 1;  // the pictures' size factor
        double place = 1; // the factor of their offsets from the pointer's origin
        engine::Group* parent = nullptr;
    };
    static std::shared_ptr<WheelPointer> create(const Options& options);
    std::string_view typeName() const override { return "WheelPointer"; }

    // A sector's colour: the diamond's hue turn in degrees, or nothing for the black diamond.
    using Colour = std::optional<double>;
    // Shows the sector's colour unless it is the sector shown already; the diamond bumps (to 0.96
    // and 1 unit down, and back, in 90 ms) when more than 100 ms passed since the last change,
    // so colours that flick past in mid-spin do not. True when the sector changed.
    bool showSector(int sector, Colour colour);

    struct Glow {
        double y = 0;         // of the glow group, from the diamond's y
        double maskScale = 1; // times the mask's own fit to the diamond
        double fromX = -100, fromY = -100;
        bool fadeIn = false; // transparent until it starts moving
    };
    // Sweeps the shine across the diamond after delay ms; the glow group is made on first use
    // and reused afterwards.
    void glowDiamond(double delay, const Glow& glow);

    std::shared_ptr<engine::ImageRect> arrowFrame, arrow, blackArrow;
    engine::GroupPtr glowGroup;
    std::shared_ptr<engine::ImageRect> glow;
    engine::MaskPtr mask;
    int currColorIndex = 0; // 0 until the first change: the diamond keeps its own colour
    double currChangeTime = -1e9;
    double diamondY = 0;

  private:
    WheelPointer() = default;
    void bump(const std::shared_ptr<engine::ImageRect>& diamond);
};

using WheelPointerPtr = std::shared_ptr<WheelPointer>;

} // namespace vendrix
