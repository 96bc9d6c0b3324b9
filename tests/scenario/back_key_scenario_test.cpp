// The back key in the whole game as a player presses it: twice quickly while a scene gives way to
// another (the shelf to the menu, the map to a level), on the bare menu where it closes the game
// and the exit is handled once, over an open interstitial, and after a won level left by another
// way than the back key, where the level's own handler must be gone with it.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "screens/scene_board.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class BackKeyPlay : public vendrix::testing::LevelPlay {
  protected:
    void SetUp() override {
        start("back_key/" + testName());
        ASSERT_TRUE(game->enterGame());
    }
    void press() { run(json::array({{{"key", "back"}}})); }
    std::string scene() const { return Composer::get().currentSceneName(); }
};

TEST_F(BackKeyPlay, TwoPressesWhileTheShelfGivesWayToTheMenuKeepTheGame) {
    run(R"([{"wait": 3000}, {"tap": "startButton"}, {"wait_until": {"scene": "scene_books"}},
            {"wait": 1500}])"_json);
    press();
    ASSERT_TRUE(Composer::get().isChanging()) << "the way back slides for 450 ms";
    wait(100);
    press();
    EXPECT_FALSE(native::exitRequested()) << "the second press reached the menu's quit step";
    wait(600);
    EXPECT_EQ(scene(), "scene_main_menu");
    EXPECT_FALSE(native::exitRequested());
}

TEST_F(BackKeyPlay, APressDuringTheSlideFromTheMapToALevelDoesNothing) {
    skipTutorials();
    run(R"([{"goto": "scene_page"}, {"wait": 2500}])"_json);
    auto spot = runner->findObject("level_1");
    ASSERT_TRUE(spot);
    auto at = spot->localToContent(0, 0);
    run(json::array({{{"tap", {at.x, at.y}}}}));
    // The level's scene comes in 200 ms after the tap and slides for 500 ms.
    wait(350);
    ASSERT_TRUE(Composer::get().isChanging());
    press();
    wait(700);
    EXPECT_EQ(scene(), "scene_board") << "the level opened as the tap asked";
    EXPECT_FALSE(native::exitRequested());
}

TEST_F(BackKeyPlay, ClosingTheGameFromTheMenuRunsTheExitOnce) {
    app_settings::set(app_settings::fbSessionValid, true);
    wait(5000);
    press();
    ASSERT_TRUE(native::exitRequested());
    EXPECT_EQ(app_settings::get(app_settings::fbSessionValid), false);
    // The window's close after that is the same exit, not a second one.
    native::requestExit();
    Runtime::get().dispatchSystem("applicationExit");
    const auto& crumbs = platform::reportRecord().breadcrumbs;
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "app event applicationExit"), 1);
}

TEST_F(BackKeyPlay, AnOpenInterstitialTakesTheKeyAndClosesEarly) {
    namespace sdk = platform::ad_sdk;
    wait(5000);
    sdk::setWatch(sdk::Watch::Hold);
    run(R"([{"ads": {"load": "enterance"}}, {"wait": 100}, {"ads": {"show": "enterance"}},
            {"wait": 100}])"_json);
    ASSERT_TRUE(sdk::openAd());
    ASSERT_TRUE(runner->findObject("adPlaceholder"));
    press();
    wait(100);
    EXPECT_FALSE(sdk::openAd());
    EXPECT_FALSE(runner->findObject("adPlaceholder"));
    EXPECT_FALSE(native::exitRequested()) << "the game under the ad never saw the key";
    EXPECT_EQ(scene(), "scene_main_menu");
}

// The level's back handler belongs to its scene: a level left for the shelf by a step of its own
// leaves nothing on the key that calls into it (under the sanitizer build a use after free).
TEST_F(BackKeyPlay, AWonLevelLeftForTheShelfLeavesNoHandlerBehind) {
    skipTutorials();
    auto* s = open({{"puzzleIndex", 1}});
    ASSERT_TRUE(s);
    playToWin(*s);
    run(R"([{"wait": 500}, {"goto": "scene_books"}, {"wait": 1500}])"_json);
    ASSERT_EQ(scene(), "scene_books");
    EXPECT_FALSE(Composer::get().onBack);
    press();
    wait(600);
    EXPECT_EQ(scene(), "scene_main_menu") << "the shelf's way back";
}

} // namespace
