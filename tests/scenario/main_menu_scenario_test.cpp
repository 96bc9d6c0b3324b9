// The main menu through the whole game, headless on the virtual clock: which builds are entries,
// the entry intro and the return arrival at a few instants, Start with and without the entrance
// interstitial, the locked and the open mini wheel, the logo's light sweep, the back key on the
// bare menu, and delayed steps that outlive a menu the player has already left.
#include <gtest/gtest.h>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/deployment.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/native.h"
#include "engine/text.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "screens/DrazzPanel.h"
#include "screens/logoPromotion.h"
#include "screens/scene_main_menu.h"
#include "support/menu_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

using scene_main_menu::Menu;

class MainMenu : public vendrix::testing::MenuPlay,
                 public ::testing::WithParamInterface<std::string> {
  protected:
    // A fresh game on the device of the run with these settings and remote values, entered at
    // the menu; at the device's own pixel size unless one is given.
    void start(const std::string& name, const json& settings = json::object(),
               const json& remoteKeys = json::object(), std::pair<int, int> size = {0, 0},
               const std::string& device = "") {
        const std::string d = device.empty() ? GetParam() : device;
        startMenu(name + "/" + d, remoteKeys, settings, size, d.c_str());
    }
    void steps(const char* text) { ASSERT_TRUE(runner->run(json::parse(text))) << runner->error(); }
    int introSounds() const {
        int n = 0;
        for (const auto& p : audio::plays())
            if (p.label == "gameIntro") ++n;
        return n;
    }
};

TEST_P(MainMenu, LaunchIsAnEntryAndComingBackFromTheShelfIsNot) {
    start("menu_entry");
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->gameEntry) << "the return target is empty at launch";
    EXPECT_FALSE(Composer::get().returnTo) << "the menu empties it as it appears";

    // Start goes to the shelf, which names the menu as the way back: the menu it leads to is a
    // return build.
    steps(R"([{"wait": 3000}, {"tap": "startButton"}, {"wait": 600}])");
    EXPECT_EQ(Composer::get().currentSceneName(), scene_main_menu::kName)
        << "the menu leaves when its mini wheel has gone, about 700 ms after the tap";
    steps(R"([{"wait": 200}])");
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_books");
    EXPECT_EQ(menu(), nullptr) << "the menu is removed once it has gone";
    EXPECT_EQ(Composer::get().returnTo, std::optional<std::string>(scene_main_menu::kName));
    steps(R"([{"key": "back"}, {"wait": 600}])");
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(Composer::get().currentSceneName(), scene_main_menu::kName);
    EXPECT_FALSE(menu()->gameEntry);

    // A rebuild with the return target emptied first (as the profile popup does) is an entry.
    steps(R"([{"wait": 1500}, {"tap": "startButton"}, {"wait": 1200}])");
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_books");
    Composer::get().returnTo.reset();
    ASSERT_TRUE(Composer::get().gotoScene(scene_main_menu::kName,
                                          {.params = {{"showProfilePopup", true}}}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(menu()->gameEntry);
    EXPECT_TRUE(menu()->showProfilePopup);
    until(4250);
    EXPECT_TRUE(menu()->showProfilePopup) << "asked for until the app slider comes in";
    until(4400);
    EXPECT_FALSE(menu()->showProfilePopup);
}

TEST_P(MainMenu, TheEntryIntroRunsOnItsTimeline) {
    start("menu_timeline");
    Menu& m = *menu();
    auto& logo = *m.imageLogoGroup;
    ASSERT_TRUE(logo.text1 && logo.tile_no_shadow && logo.tile_with_shadow && m.startButton);
    // The disc rests on the clip's lower edge, so that only its upper half shows.
    const double restWheelY = -m.miniwheel->clip->y;

    until(1000);
    EXPECT_EQ(introSounds(), 0);
    EXPECT_EQ(logo.text1->alpha, 0);
    EXPECT_EQ(logo.tile_with_shadow->alpha, 0);
    EXPECT_EQ(m.startButton->alpha, 0);

    until(1100);
    ASSERT_EQ(introSounds(), 1) << "the intro sound at 1050 ms";

    until(2400); // the logo has settled: the shadowed tile has taken the plain one's place
    EXPECT_DOUBLE_EQ(logo.text1->alpha, 1);
    EXPECT_DOUBLE_EQ(logo.text1->xScale, 1);
    EXPECT_DOUBLE_EQ(logo.text1->y, -130);
    EXPECT_DOUBLE_EQ(logo.tile_with_shadow->alpha, 1);
    EXPECT_DOUBLE_EQ(logo.tile_no_shadow->alpha, 0);
    EXPECT_EQ(m.startButton->alpha, 0) << "Start pops in at 2500 ms";
    EXPECT_NEAR(m.startButton->contentWidth(), 336 * 0.2, 336 * 0.2 * 0.1) << "from scale 0.2";

    until(3000);
    EXPECT_DOUBLE_EQ(m.startButton->alpha, 1);
    EXPECT_DOUBLE_EQ(m.startButton->xScale, 1) << "grown to its full size";
    EXPECT_NEAR(m.startButton->contentWidth(), 336 * 1.65, 336 * 1.65 * 0.1);
    ASSERT_TRUE(m.burger);
    EXPECT_LT(m.burger->yScale, 0.1) << "the burger pops in at 3300 ms";
    EXPECT_GT(m.miniwheel->wheel->y, restWheelY) << "the mini wheel rises from 3500 ms";
    auto news = logoPromotion::current();
    ASSERT_TRUE(news);
    EXPECT_LT(news->x, news->restX) << "the news button slides in at 3600 ms";

    until(4200);
    EXPECT_DOUBLE_EQ(m.burger->yScale, 1);
    EXPECT_DOUBLE_EQ(m.miniwheel->wheel->y, restWheelY);
    EXPECT_DOUBLE_EQ(news->x, news->restX);
    EXPECT_EQ(m.appSlider->alpha, 0) << "the app slider fades in at 4300 ms";

    until(4800);
    EXPECT_DOUBLE_EQ(m.appSlider->alpha, 1);
    EXPECT_EQ(introSounds(), 1);
}

TEST_P(MainMenu, AReturnBuildSlidesUpWithoutTheIntro) {
    start("menu_return");
    // A banner asked for on the shelf does not stay over the menu.
    steps(R"([{"wait": 3000}, {"tap": "startButton"}, {"wait": 1200},
              {"ads": {"banner": "show"}}, {"wait": 1000}])");
    ASSERT_TRUE(platform::ad_sdk::shownBanner());
    steps(R"([{"key": "back"}])");
    EXPECT_FALSE(platform::ad_sdk::shownBanner());
    Menu& m = *menu();
    ASSERT_FALSE(m.gameEntry);
    const double H = Display::get().contentHeight();
    auto& logo = *m.imageLogoGroup;
    EXPECT_DOUBLE_EQ(logo.text1->alpha, 1) << "the logo stands without animation";
    EXPECT_DOUBLE_EQ(logo.tile_with_shadow->alpha, 1);
    EXPECT_DOUBLE_EQ(m.buttonsGroup->y, H / 2) << "the buttons start half a screen lower";

    auto news = logoPromotion::current();
    ASSERT_TRUE(news);
    until(200);
    EXPECT_DOUBLE_EQ(m.buttonsGroup->y, H / 2);
    EXPECT_LT(news->x, news->restX) << "the news button slides in at 500 ms";
    until(900);
    EXPECT_DOUBLE_EQ(news->x, news->restX);
    until(1200);
    EXPECT_DOUBLE_EQ(m.buttonsGroup->y, 0);
    // The burger counts from the moment the menu has appeared, after the 450 ms slide.
    EXPECT_LT(m.burger->yScale, 0.1) << "the burger pops in 800 ms after the menu appeared";
    until(1500);
    EXPECT_DOUBLE_EQ(m.burger->yScale, 1);
    until(2700);
    EXPECT_DOUBLE_EQ(m.appSlider->alpha, 1);
    EXPECT_EQ(introSounds(), 1) << "only the launch played the intro sound";
}

TEST_P(MainMenu, TheScreenIsLaidOutForPhonesTallPhonesAndWideScreens) {
    if (GetParam() != "android-phone") GTEST_SKIP() << "sizes of its own, on the android phone";
    struct Case {
        int w, h;
        double logoScale, wheelScale, tagWidth;
    };
    for (const Case& c : {Case{540, 960, 0.8, 1, 192}, Case{540, 1170, 0.8, 1, 192 * 0.95},
                          Case{768, 1024, 0.9, 1.1, 192}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        start("menu_layout_" + std::to_string(c.w) + "x" + std::to_string(c.h), json::object(),
              json::object(), {c.w, c.h}, "android-phone");
        until(5200);
        const auto& d = Display::get();
        const double W = d.contentWidth(), H = d.contentHeight();
        Menu& m = *menu();
        EXPECT_DOUBLE_EQ(m.imageLogoGroup->x, W / 2);
        EXPECT_DOUBLE_EQ(m.imageLogoGroup->y, 450);
        EXPECT_DOUBLE_EQ(m.imageLogoGroup->xScale, c.logoScale);
        EXPECT_DOUBLE_EQ(m.wheel->y, H / 2 + 30);
        EXPECT_DOUBLE_EQ(m.miniwheel->xScale, c.wheelScale);
        EXPECT_DOUBLE_EQ(m.startButton->x, W / 2);
        EXPECT_DOUBLE_EQ(m.startButton->y, 0.65 * H);
        auto news = logoPromotion::current();
        ASSERT_TRUE(news);
        EXPECT_DOUBLE_EQ(news->y, 0.735 * H);
        EXPECT_NEAR(news->logo->contentBounds().xMin, d.screenOriginX() - 5, 0.5)
            << "the tag's left edge stands 5 units beyond the screen's edge";
        EXPECT_NEAR(news->logo->contentWidth(), c.tagWidth, 7);
        const double safeBottom = d.screenOriginY() + d.actualContentHeight() - d.safeAreaBottom;
        // The name under the icons ends 9 units above the safe area's bottom.
        EXPECT_LT(m.appSlider->scrollView->contentBounds().yMax, safeBottom - 9);
        EXPECT_GT(m.appSlider->scrollView->contentBounds().yMin,
                  m.startButton->contentBounds().yMax);
        ASSERT_TRUE(game->shot((dir / "menu.png").string()));
        TearDown();
    }
}

// The sign-in column's first strip stands 10 units below Start, the next ones 26 apart, both at
// an entry (where Start grows in from small, and is lifted for two strips or more) and at a
// return build; with one, two (Apple, or Facebook) and three strips (Facebook and Apple).
TEST_P(MainMenu, TheSignInColumnStandsUnderStartAtAnEntryAndAReturn) {
    auto strips = [this] {
        std::vector<Bounds> out;
        for (const char* name : {"googleSignIn", "appleSignIn", "facebookSignIn"})
            if (auto s = runner->findObject(name); s && s->isVisible)
                out.push_back(s->contentBounds());
        std::sort(out.begin(), out.end(),
                  [](const Bounds& a, const Bounds& b) { return a.yMin < b.yMin; });
        return out;
    };
    auto check = [&](const char* when, size_t count, double& firstTop) {
        SCOPED_TRACE(when);
        const Bounds start = menu()->startButton->contentBounds();
        auto column = strips();
        ASSERT_EQ(column.size(), count);
        EXPECT_NEAR(column[0].yMin, start.yMax + 10, 0.5);
        for (size_t i = 1; i < column.size(); ++i)
            EXPECT_NEAR(column[i].yMin, column[i - 1].yMax + 26, 0.5);
        firstTop = column[0].yMin;
    };
    const bool apple =
        GetParam() == "ios-phone" || GetParam() == "ipad" || GetParam() == "simulator";
    for (const char* fb : {"never", "always"}) {
        SCOPED_TRACE(std::string("fbSignin ") + fb);
        const size_t count = 1 + (apple ? 1 : 0) + (std::string(fb) == "always" ? 1 : 0);
        start(std::string("menu_column_") + fb, json::object(), {{"fbSignin", fb}});
        // After the entry's pop-ins and the first of the strips' beats.
        until(7400);
        double atEntry = 0, atReturn = 0;
        check("entry", count, atEntry);
        ASSERT_TRUE(game->shot((dir / "menu_entry.png").string()));
        steps(R"([{"tap": "startButton"}, {"wait": 1200}, {"key": "back"}])");
        ASSERT_FALSE(menu()->gameEntry);
        until(2700);
        check("return", count, atReturn);
        EXPECT_NEAR(atReturn, atEntry, 0.5) << "the same place as at the entry";
        ASSERT_TRUE(game->shot((dir / "menu_return.png").string()));
        TearDown();
    }
}

TEST_P(MainMenu, StartAsksForTheEntranceInterstitialFromTheConfiguredLevel) {
    struct Case {
        int maxSolved;
        json homeLevel; // null: the default 5
        int shows;
        bool adJustShown = false; // an interstitial within the span of adsFsSpanSec
    };
    for (const Case& c :
         {Case{0, nullptr, 0}, Case{3, nullptr, 0}, Case{4, nullptr, 1}, Case{9, nullptr, 1},
          Case{8, 10, 0}, Case{9, 10, 1}, Case{9, nullptr, 0, true}}) {
        SCOPED_TRACE("maxSolved " + std::to_string(c.maxSolved) + ", adsFsHomeLevel " +
                     c.homeLevel.dump() + (c.adJustShown ? ", an ad just shown" : ""));
        json remote = json::object();
        if (!c.homeLevel.is_null()) remote["adsFsHomeLevel"] = c.homeLevel;
        start("menu_start_ad", {{"maxSolvedLevelKey", c.maxSolved}}, remote);
        comm_fullscreenAds::load("enterance");
        steps(R"([{"wait": 3000}])");
        ASSERT_EQ(comm_fullscreenAds::status("enterance"), "loaded");
        if (c.adJustShown) comm_eventRecorder::record("fullscreenAdShown");
        steps(R"([{"tap": "startButton"}, {"wait": 1200}])");
        EXPECT_EQ(platform::ad_sdk::showCount("interstitial"), c.shows);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_books")
            << "the way to the shelf never waits for the ad";
        if (platform::ad_sdk::openAd()) platform::ad_sdk::finishShow(false);
        TearDown();
    }
}

TEST_P(MainMenu, TheMiniWheelOpensFromItsLevelAndOtherwiseSaysWhen) {
    // Current level 11 with the wheel at 12: the locked-wheel message.
    start("menu_wheel_locked", {{"maxSolvedLevelKey", 10}}, {{"enableWheelAt", 12}});
    steps(R"([{"wait": 5000}, {"tap": "miniwheel"}, {"wait": 600}])");
    auto text = std::dynamic_pointer_cast<Text>(runner->findObject("popupText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "سيتم فتح الدولاب عند وصول المرحلة: 12");
    auto title = std::dynamic_pointer_cast<Text>(runner->findObject("popupTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "دولاب المساعدات");
    EXPECT_FALSE(runner->findObject("popup_wheel"));
    EXPECT_DOUBLE_EQ(menu()->miniwheel->alpha, 1) << "the locked wheel changes nothing";
    TearDown();

    // At the level (and with the default 0 at any level) the prize wheel opens over a copy of
    // the background, and the mini wheel comes back when it closes.
    for (const auto& [maxSolved, remote] :
         {std::pair<int, json>{11, {{"enableWheelAt", 12}}}, {0, json::object()}}) {
        start("menu_wheel_open", {{"maxSolvedLevelKey", maxSolved}}, remote);
        steps(R"([{"wait": 5000}, {"tap": "miniwheel"}, {"wait": 700}])");
        EXPECT_TRUE(runner->findObject("popup_wheel")) << maxSolved;
        EXPECT_TRUE(runner->findObject("wheelBackground"));
        EXPECT_FALSE(runner->findObject("popupText"));
        EXPECT_EQ(menu()->miniwheel->alpha, 0) << "detached while the wheel is open";
        steps(R"([{"wait": 1200}, {"key": "back"}, {"wait": 1500}])");
        EXPECT_FALSE(runner->findObject("popup_wheel"));
        EXPECT_DOUBLE_EQ(menu()->miniwheel->alpha, 1);
        EXPECT_DOUBLE_EQ(menu()->miniwheel->xScale, 1);
        EXPECT_FALSE(native::exitRequested()) << "the back key closed the wheel, not the game";
        TearDown();
    }
}

TEST_P(MainMenu, TheLogoSweepsOnlyWithAPositiveDelay) {
    for (json delay : {json(0), json(-5)}) {
        start("menu_no_glow", json::object(), {{"makeGlowOnLogo", delay}});
        EXPECT_FALSE(menu()->imageLogoGroup->glow) << delay;
        EXPECT_FALSE(runner->findObject("logoGlow"));
        TearDown();
    }
    start("menu_glow");
    auto& logo = *menu()->imageLogoGroup;
    ASSERT_TRUE(logo.glow && logo.glowImage);
    const double h = logo.tile_with_shadow->height();
    until(2650);
    EXPECT_DOUBLE_EQ(logo.glowImage->x, -h) << "the first sweep starts at 2700 ms";
    until(3700);
    EXPECT_NEAR(logo.glowImage->x, 0, h * 0.05) << "half way across";
    until(4750);
    EXPECT_DOUBLE_EQ(logo.glowImage->x, h);
    until(5000);
    EXPECT_LT(logo.glowImage->x, h) << "and back again after 100 ms";
}

TEST_P(MainMenu, ReportsItsScreenTheNewsTapAndItsLeaving) {
    auto events = [](const std::string& name) {
        std::vector<json> out;
        for (const auto& e : platform::reportRecord().events)
            if (e["name"] == name) out.push_back(e["fields"]);
        return out;
    };
    for (const auto& [promoUpdates, label] :
         {std::pair<json, std::string>{nullptr, "0"}, {3, "3"}}) {
        json remote = json::object();
        // News is opened only over a synced clock; a link news opens at the tap.
        if (!promoUpdates.is_null()) {
            remote["promoUpdates"] = promoUpdates;
            remote["promoType"] = "link";
        }
        start("menu_reports", json::object(), remote);
        if (!promoUpdates.is_null()) syncClock();
        EXPECT_EQ(events("screen_view"), std::vector<json>({{{"screen_name", "main_menu"}}}));
        steps(R"([{"wait": 4500}, {"tap": "logoPromotionTag"}, {"wait": 100}])");
        EXPECT_EQ(
            events("custom_event"),
            std::vector<json>({{{"category", "Logo"}, {"action", "tapped"}, {"label", label}}}));
        const auto& crumbs = platform::reportRecord().breadcrumbs;
        EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "scene_main_menu did hide"), 0);
        steps(R"([{"tap": "startButton"}, {"wait": 1000}])");
        // The simulator keeps no crash log (useCrashLog is off there): its lines are printed.
        EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "scene_main_menu did hide"),
                  currentDevice().isSimulator ? 0 : 1);
        TearDown();
    }
}

TEST_P(MainMenu, TheBackKeyOnTheBareMenuClosesTheGame) {
    start("menu_back");
    steps(R"([{"wait": 5000}, {"key": "back"}])");
    EXPECT_TRUE(native::exitRequested());
    TearDown();

    // The side panel of the menu's burger takes the back key first.
    start("menu_back_panel");
    steps(R"([{"wait": 5000}, {"tap": "burger"}, {"wait": 800}])");
    auto panel = DrazzPanel::current();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->screenName, "main");
    EXPECT_TRUE(panel->showing);
    steps(R"([{"key": "back"}, {"wait": 800}])");
    EXPECT_FALSE(panel->showing);
    EXPECT_FALSE(native::exitRequested());
    steps(R"([{"key": "back"}])");
    EXPECT_TRUE(native::exitRequested());
}

TEST_P(MainMenu, DelayedStepsOutliveALeftMenuSafely) {
    // Start at 300 ms: the intro, the pop-ins and the prompts of the build are still to come.
    start("menu_left_early");
    std::weak_ptr<Scene> built = Composer::get().getScene(scene_main_menu::kName);
    std::weak_ptr<Group> view = built.lock()->view();
    ASSERT_TRUE(runner->waitMs(300));
    menu()->onStartTap();
    ASSERT_TRUE(runner->waitMs(1000)) << runner->error();
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_books");
    EXPECT_TRUE(built.expired()) << "nothing the build scheduled keeps the menu alive";
    EXPECT_TRUE(view.expired());
    ASSERT_TRUE(runner->waitMs(6000)) << "no late step touches the menu: " << runner->error();
    EXPECT_EQ(introSounds(), 1) << "the intro sound needs nothing of the menu and still plays";
    EXPECT_FALSE(logoPromotion::current());
}

TEST_P(MainMenu, Screenshots) {
    start("main_menu");
    until(3700);
    ASSERT_TRUE(game->shot((dir / "menu_mid_glow.png").string()));
    until(5200);
    ASSERT_TRUE(game->shot((dir / "menu_after_intro.png").string()));
    steps(R"([{"tap": "miniwheel"}, {"wait": 900}])");
    ASSERT_TRUE(game->shot((dir / "menu_wheel_popup.png").string()));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, MainMenu,
                         ::testing::ValuesIn(vendrix::testing::everyDevice()),
                         vendrix::testing::deviceSuffix);

} // namespace
