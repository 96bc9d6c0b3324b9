// The rest of comm/utils: pieces of screen and small decisions that several screens repeat. The
// share row under every sharing popup, the rating prompt, the side-menu button that opens the
// side panel, the pacing test of when to ask the player something, the store-review windows,
// Arabic counts, the snapshot flash and the standard no-connection popup.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix::comm_utils {

// The share networks in the row's order, with their Arabic names ("other" is always added).
struct NetworkName {
    const char* name;
    const char* arabicName;
};
inline constexpr NetworkName kShareNetworks[] = {
    {"whatsapp", "واتساب"}, {"facebook", "فيسبوك"}, {"twitter", "تويتر"}};

class ShareIconsRow : public engine::Group {
  public:
    std::string_view typeName() const override { return "ShareIconsRow"; }
    std::vector<std::string> networks; // of the buttons, in order
    // The buttons hop one after another, 50 ms apart.
    void hollayEffect(double delay = 0);
};
using ShareIconsRowPtr = std::shared_ptr<ShareIconsRow>;

// The installed networks (at most three, less those excluded) and "other", as skeleton buttons
// on one line centred at y in parent; a tap calls onTap(parent, network name). rowWidth is
// accepted for the callers' sake.
ShareIconsRowPtr getShareIcons(engine::Group* parent, double y, double rowWidth, double delay,
                               std::function<void(engine::Group*, const std::string&)> onTap,
                               const std::vector<std::string>& exclude = {});
// Slot width factor of the share row and the message popups on narrow screens.
double shareRowFactor(double contentWidth);

// The in-app review when asked for and supported, else the store's rating page.
void showRater(bool useSystem);
void showSystemRate();
// Whether this device offers the in-app review.
bool systemRateSupported();

class BurgerButton : public engine::Group {
  public:
    std::string_view typeName() const override { return "BurgerButton"; }
    std::shared_ptr<engine::Image> burger;
    // Folds the button away.
    void hide(double delay = 0);
};
using BurgerButtonPtr = std::shared_ptr<BurgerButton>;

// The side-menu button at the top-left of sceneView; screenName is "main", "books", "page" or
// "board". Its tap opens the side panel (made on the first tap), or closes the panel's share
// dialog when one is open.
BurgerButtonPtr createBurger(engine::Group* sceneView, const std::string& screenName,
                             double delay = 0);

// True when value reached a threshold above the one last acted on: once per threshold, and once
// for several passed together. thresholds ascend; last is the value of the last act.
bool shouldAct(double value, const std::vector<double>& thresholds, std::optional<double> last);
// True while store-review window n (1 or 2) is open: its end, a local date and time such as
// "20 Feb 2025 16:30:00", lies after the device's local time. "" or "xxx" closes it.
bool withReviewGuy(int n);
// 1: singular; 2: dual; 3 to 10: the number and the plural; else the number and the singular.
std::string countToArabicString(long long n, const std::string& singular, const std::string& dual,
                                const std::string& plural);

// The snapshot flash: a white screen fading out over 500 ms with the flash sound.
void screenshotEffect();
// The standard "no connection" message popup.
void showNoInternet();

// What the share row, the side-menu button and the no-connection popup take from the kit and
// the screens above: the start-up installs them. Without them the row has no buttons, the
// side-menu button's tap does nothing and no popup shows.
struct MessagePopup {
    double width = 0, height = 0;
    std::string title, text, button;
};
struct ScreenHooks {
    // A skeleton button of the files inside parent, named id; onTap runs at its tap.
    std::function<void(engine::Group* parent, const std::string& jsonFile,
                       const std::string& atlasFile, const std::string& id,
                       std::function<void()> onTap)>
        shareButton;
    // The side-menu button's tap on a screen: opens the side panel (made on the first tap), or
    // closes the panel's open dialog.
    std::function<void(engine::Group* sceneView, const engine::DisplayObjectPtr& button,
                       const std::string& screenName)>
        sideMenuTap;
    // A closeable message popup with one button.
    std::function<void(const MessagePopup&)> showMessage;
};
void setScreenHooks(ScreenHooks hooks);

} // namespace vendrix::comm_utils
