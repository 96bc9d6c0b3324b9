// The main menu, the game's first scene: the animated logo with its light sweep, the Start
// button that leads to the book shelf (with the entrance interstitial from a configured level),
// the mini wheel that opens the prize wheel, the maker's news button, the app slider, the burger
// of the side panel, and the column of sign-in buttons under Start. Built anew on every entry:
// an entry build (launch, or a rebuild with an empty return target) plays the intro; a return
// build (back from the shelf) slides the buttons up instead.
//
// Delayed steps of a build are not cancelled when the menu is left: those that may still act
// afterwards (the intro sound, the progress prompts) capture only global services, and the rest
// are tied to the menu's display objects, which cancel them when they go.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/image.h"
#include "rewards/miniwheel.h"
#include "screens/AppsSlider.h"
#include "ui/SpineButton.h"

namespace vendrix::scene_main_menu {

inline constexpr const char* kName = "scene_main_menu";

// The logo's layers, bottom to top, and the glow layer of the light sweep.
class Logo : public engine::Group {
  public:
    std::string_view typeName() const override { return "MenuLogo"; }
    std::shared_ptr<engine::Image> shadow_tile, shadow_t1, shadow_t2, tile_no_shadow,
        tile_with_shadow, text1, text2;
    engine::GroupPtr glow; // only with a light sweep
    std::shared_ptr<engine::DisplayObject> glowImage;
    // The leaving animation.
    void hide();
    // The light sweep to +h (forward) or back to -h after delayMs, then the next one.
    void sweep(bool forward, double delayMs);
};
using LogoPtr = std::shared_ptr<Logo>;

class Menu : public engine::Scene {
  public:
    void create(engine::SceneEvent& e) override;
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent& e) override;

    // ---- state ----
    bool gameEntry = false;
    int currentLevel = 1;
    bool showProfilePopup = false;
    bool inShow = false;
    double heightScale = 1;
    double buildMs = 0; // frame-clock time of the build
    LogoPtr imageLogoGroup;
    engine::GroupPtr buttonsGroup;
    SpineButtonPtr startButton;
    double startTargetScale = 1.65, startBaseY = 0;
    bool startMovedUp = false;
    double startTargetY = 0;
    engine::GroupPtr wheel;
    miniwheel::MiniWheelPtr miniwheel;
    AppsSlider::SliderPtr appSlider;
    comm_utils::BurgerButtonPtr burger;
    // The column under Start and its strips (appleButton only where Apple sign-in is offered).
    engine::GroupPtr signInButtons, fbGroup, googleButton, appleButton;
    double wheelTargetY = 0, logoTargetY = 0; // where the lift takes them
    bool leaving = false;

    // The leaving animation; done runs when the mini wheel has gone (about 700 ms).
    void hideAnimation(std::function<void()> done);
    // The arrival of a return build.
    void showAnimation();
    // How long after the build the menu stands complete: the app slider, the last to come in,
    // has arrived (4700 ms at an entry, 2600 ms at a return).
    double introMs() const { return gameEntry ? 4700 : 2600; }

    // ---- build steps ----
    void showScreenElement();
    void showLogo();
    void showImageLogo();
    void showDailyWheel();
    void showWheel();
    void onStartTap();
    void onWheelTap();

    // ---- the sign-in column under Start ----
    // The welcome-back question, once per build.
    void checkRestoreProgress();
    // Lays the shown strips out under Start; the first time two or more show in a build, Start,
    // the wheel and the logo go up 60 units to make room (at once with noAnim).
    void placeButtons(bool noAnim = false);
    // Which strips show, after a sign-in, a sign-out or a Facebook login change: the leaving
    // ones shrink away, then the coming ones grow in and the column is laid out again.
    void updateButtons();

  private:
    void buildStartButton();
    void buildSignInColumn();
    void buildAppleButton(bool authenticated);
    void adoptHeldAccount();
    void buildAppSlider();
    void openWheelPopup();
    void playEntryIntro();
    engine::ListenerId m_fbListener = 0, m_signListener = 0;
};

// ---- the sign-in column's rules and the progress prompts ----

// Whether the Facebook strip is wanted, by the Facebook login, the remote mode ("always",
// "connect", anything else none) and the player: authenticated at a build, signed in on an update.
bool facebookWanted(bool fbLogin, std::string_view mode, bool player);
// The device cloud's highest solved level as the cloud prompt takes it: a stored JSON number or
// a text of digits that is a whole number from 0 to the number of levels; anything else is none.
std::optional<long long> cloudLevel(const std::optional<std::string>& stored);
struct CloudPromptTexts {
    std::string text, positive, negative;
};
// The cloud prompt's text and buttons for local and cloud highest solved levels.
CloudPromptTexts cloudPromptTexts(long long local, long long cloud, bool iOS);
std::string welcomeBackText();
// The prompt that moves a guest to the level kept in the device cloud, when that lies more than
// the remote gap ahead of a player who has solved few levels. Needs nothing of the menu.
void checkCloudProgress();

// Enters the scene into the scene manager.
void registerScene();
// The menu is the scene showing and its intro is over (a first picture of the game waits for it).
bool introDone();

} // namespace vendrix::scene_main_menu
