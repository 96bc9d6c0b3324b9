// The maker's news button at the left edge of the main menu: the maker's tag that slides in from
// the edge. When the remote configuration announces news (a news number above the one the player
// has opened), the tag carries a badge and a header strip slides down over every screen once per
// news number; a tap then runs the news, one of five kinds: a link, a text message, a new-version
// notice, a picture downloaded at the tap, or the strip of the maker's games. Without news a tap
// opens the maker's social page. One button and one header strip at a time, held by the module;
// the strips belong to no screen and leave by their own timers or by hide.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/text.h"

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

// What the remote configuration announces now.
struct News {
    bool hasNews = false;
    std::string kind; // "link", "text", "newVersion", "image", "banner" or anything else
};
// The news state: the level limit and the counters, or for "newVersion" the release number
// (promoContent read as a number, 0 when it is none) against the app's own. An app whose own
// release number is not a number has no new-version news.
News newsState();

// Builds the button in parent at height y and slides it in after delayMs; with onlyIfNews nothing
// is built when there is no news. onTap runs after every handled tap. A button that already
// exists is brought back instead.
void show(engine::Group* parent, double y, double delayMs, bool onlyIfNews,
          std::function<void()> onTap);
// Takes the button off the screen in 500 ms after delayMs; with remove it is then removed. A games
// strip the news opened leaves too (unless keepBanner), and so does a header strip still there.
void hide(double delayMs = 0, bool remove = true, bool keepBanner = false);
// A button without a badge goes at once; one with a badge goes after delayMs when it is given.
void hideIfNoPromo(std::optional<double> delayMs = std::nullopt);
// Removes the button and the strips at once.
void removeNow();
bool isVisible();
// The current button, for tests and the dump.
ButtonPtr current();
// The header strip while it is there.
engine::GroupPtr currentHeader();
// The picture of a picture news while it is open.
engine::GroupPtr currentPicture();

// Forgets the button, the strips and a picture download in flight (a new run, tests).
void resetForNewRun();

} // namespace vendrix::logoPromotion
