// The maker's news button at the left edge of the main menu: the maker's tag that slides in from
// the edge and, on a tap, reports to its caller. One button at a time, held by the module. This is
// the button's least form: no news is announced yet, so it never carries a badge or a header
// strip, and a button without news leaves at once in hideIfNoPromo.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"

namespace vendrix::logoPromotion {

class Button : public engine::Group {
  public:
    std::string_view typeName() const override { return "logoPromotion"; }
    engine::DisplayObjectPtr logo;
    engine::DisplayObjectPtr badge; // present while news waits
    double updatesCount = 0;
    double restX = 0;
    bool leaving = false;
};
using ButtonPtr = std::shared_ptr<Button>;

inline constexpr double kTagWidth = 192, kTagHeight = 206;

// Builds the button in parent at height y and slides it in after delayMs; with onlyIfNews nothing
// is built when there is no news. onTap runs after every handled tap. A button that already
// exists is brought back instead.
void show(engine::Group* parent, double y, double delayMs, bool onlyIfNews,
          std::function<void()> onTap);
// Moves the button off the screen in 500 ms after delayMs; with remove it is then removed.
void hide(double delayMs = 0, bool remove = true, bool keepBanner = false);
// A button without a badge goes at once; one with a badge goes after delayMs when it is given.
void hideIfNoPromo(std::optional<double> delayMs = std::nullopt);
void removeNow();
bool isVisible();
// The current button, for tests and the dump.
ButtonPtr current();

} // namespace vendrix::logoPromotion
