// The side panel, the game's menu drawer: a tall box of icon buttons that slides in from the left
// edge when the player taps a screen's menu button, over a backdrop that dims the screen and
// hides the panel at a touch. Which items it holds depends on the screen (the remote key
// "panelItems"): the player's head (opens the profile), the sound switch, achievements,
// leaderboards, share, the maker's store page, settings, back, and two items off by default.
//
// The module keeps the panel made last; showing, hiding and the share dialog opened from the
// panel act on it. While the panel shows, the back key hides it: its handler sits on the scene
// manager's popup stack and goes whichever way the panel ends (a hide, the screen's clear, the
// screen leaving), so no stale handler is left for the next screen.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "screens/Panel.h"
#include "social/PlayerHead.h"
#include "rewards/shareDialog.h"
#include "ui/popup.h"

namespace vendrix::DrazzPanel {

// One entry of the item table.
struct PanelItem {
    std::string key;
    std::string icon; // a button skeleton, or "profile" / "sound"
    bool hidePanel = false;
    bool noSound = false;
};

// The background: the top piece, the centre stretched to the panel's height and the bottom
// piece; it grows open when the panel shows.
class PanelBg : public engine::Group {
  public:
    std::string_view typeName() const override { return "PanelBg"; }
    std::shared_ptr<engine::Image> top, center, bottom;
    double centerHeight = 0;
    void showAnim(double timeMs);
    void hideAnim(std::function<void()> onDone);
};

class SidePanel : public vendrix::Panel::Box {
  public:
    SidePanel() : Box(0, 0) {}
    std::string_view typeName() const override { return "SidePanel"; }
    std::string screenName;
    std::vector<PanelItem> data;
    std::vector<engine::GroupPtr> items; // same order as data
    engine::GroupPtr column;
    std::shared_ptr<engine::Rect> sceneDark; // the backdrop, in the screen's view
    std::shared_ptr<PanelBg> bg;
    std::shared_ptr<engine::Image> onPanelBurger;
    engine::GroupPtr avatarGroup; // with a profile item
    std::shared_ptr<PlayerHead::Head> head;
    std::shared_ptr<popup::Popup2> userProfilePopup;
    bool showing = false;
    int burgerTaps = 0;
    std::function<void()> onHide;

    // Stops listening to sign-in changes, closes a profile popup opened from the head and lets
    // go of the back key.
    void clear();
    // The head item made again for the current player.
    void rebuildHead();

    int backId = 0;
    engine::ListenerId signListener = 0;
};
using SidePanelPtr = std::shared_ptr<SidePanel>;
// The name screens have used for the panel.
using Panel = SidePanel;
using PanelPtr = SidePanelPtr;

inline constexpr double kWidth = 200, kItemStep = 117, kHeadGap = 15;
// The panel's height for n items: 200 + 117 n + 15.
inline double panelHeight(size_t n) {
    return 200 + kItemStep * static_cast<double>(n) + kHeadGap;
}

// The item keys of a screen: its entry of "panelItems", else "default", less unknown keys.
std::vector<PanelItem> itemsFor(const std::string& screenName);

// Builds the panel for screenName ("main", "books", "page" or "board") into the screen's view,
// with the screen's menu button (the burger image), and makes it the current one.
SidePanelPtr createSlidingPanel(engine::Group* sceneView,
                                const engine::DisplayObjectPtr& menuButton,
                                std::function<void()> onHide, const std::string& screenName);
// Shows the current panel unless it already shows; onShown when its last item starts to appear.
void showSlidingPanel(std::function<void()> onShown = {});
// Hides it (fast: a 200 ms slide) unless a hide is under way or done.
void hideSlidingPanel(bool fast = false);
void showIconsAnime(std::function<void()> onShown = {});
void hideIconsAnime();
SidePanelPtr current();
bool isHiding();
// The share dialog opened from the panel while it is open, else nullptr.
shareDialog::DialogPtr hasActivePopup();
// Closes and forgets that dialog; true when there was one.
bool closeActivePopup();
// What the back item of a level's panel does once the panel has hidden (the level scene leaves
// for the map); an empty function clears it.
void setBoardBack(std::function<void()> fn);
// The share item's action: a fast hide, then 100 ms later the share dialog.
void openShareDialog();

void resetForNewRun();

} // namespace vendrix::DrazzPanel
