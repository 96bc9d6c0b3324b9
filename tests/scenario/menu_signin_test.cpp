// The main menu's sign-in column and progress prompts, headless on the virtual clock: the strips
// an Android guest and an iOS guest get, with the lift of Start, the wheel and the logo and the
// entry pop-ins; the Facebook rule at the build and when the Facebook login changes; an account
// the authentication service kept from an earlier install, by the remote mode; the welcome-back
// question by "autoRestore"; the cloud prompt by the level kept in the device cloud; and the
// prompts of a menu left early, which still come over the shelf. Pictures: the iPhone menu with
// Google and Apple, the Android guest's menu and the cloud prompt.
#include <gtest/gtest.h>

#include "backend/facebookUtils.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/text.h"
#include "platform/auth_service.h"
#include "platform/device_cloud.h"
#include "platform/facebook_sdk.h"
#include "screens/scene_main_menu.h"
#include "social/CurrentUserData.h"
#include "social/ProgressLoader.h"
#include "social/merge_popups.h"
#include "social/popup_PlayerProfile.h"
#include "support/menu_play.h"
#include "ui/Toast.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

using scene_main_menu::Menu;

class MenuSignIn : public vendrix::testing::MenuPlay {
  protected:
    void TearDown() override {
        merge_popups::setPresenter(nullptr);
        platform::auth::resetForNewRun();
        platform::facebook::reset();
        MenuPlay::TearDown();
    }
    // The menu with an account the authentication service holds: the player's own, signed in
    // on this install before, or with `current` false one kept from an earlier install.
    void startAuthenticated(const std::string& folder, const std::string& account,
                            const json& remoteKeys = {}, const json& settings = json::object(),
                            const char* device = "android-phone", bool current = true) {
        held = account;
        heldIsCurrent = current;
        startMenu(folder, remoteKeys, settings, {540, 960}, device);
    }
    void beforeEntry() override {
        // Logins merge against no backend here: the question popups stay away.
        merge_popups::setPresenter(
            [](merge_popups::Kind, const merge_popups::Texts&, merge_popups::Answer) {});
        if (held.empty()) return;
        platform::auth::setAccount(held, "refresh-" + held);
        if (heldIsCurrent) run(json::array({{{"user", held}}}));
    }
    // The strips that show, top down, by their names.
    std::vector<std::string> shownStrips() {
        std::vector<std::pair<double, std::string>> out;
        for (const char* name : {"facebookSignIn", "googleSignIn", "appleSignIn"})
            if (auto s = runner->findObject(name); s && s->isVisible)
                out.push_back({s->contentBounds().yMin, name});
        std::sort(out.begin(), out.end());
        std::vector<std::string> names;
        for (auto& [y, n] : out)
            names.push_back(n);
        return names;
    }
    std::string textOf(const char* name) {
        auto t = std::dynamic_pointer_cast<Text>(runner->findObject(name));
        return t ? t->text() : "";
    }
    void steps(const char* text) { ASSERT_TRUE(runner->run(json::parse(text))) << runner->error(); }
    std::string held;
    bool heldIsCurrent = true;
};

TEST_F(MenuSignIn, AnAndroidGuestSeesGoogleAloneAndStartStaysWhereItIs) {
    startMenu("menu_signin_android_guest");
    Menu& m = *menu();
    EXPECT_EQ(CurrentUserData::getId(), "local") << "a guest plays as the local user";
    EXPECT_FALSE(m.appleButton) << "no Apple sign-in on Android";
    EXPECT_FALSE(m.fbGroup->isVisible) << "the default mode never wants Facebook";
    until(2650);
    EXPECT_DOUBLE_EQ(m.googleButton->alpha, 0) << "Google pops in from 2700 ms";
    until(3200);
    EXPECT_DOUBLE_EQ(m.googleButton->alpha, 1);
    until(7400); // after the first beat
    EXPECT_EQ(shownStrips(), std::vector<std::string>{"googleSignIn"});
    EXPECT_FALSE(m.startMovedUp);
    EXPECT_DOUBLE_EQ(m.startButton->y, m.startBaseY) << "one strip needs no room";
    ASSERT_TRUE(game->shot((dir / "android_guest_menu.png").string()));
}

TEST_F(MenuSignIn, AnIosGuestSeesGoogleAndAppleAndStartWheelAndLogoGoUpOnce) {
    startMenu("menu_signin_ios_guest", {}, {}, {0, 0}, "ios-phone");
    Menu& m = *menu();
    ASSERT_TRUE(m.appleButton);
    const double startY = m.startBaseY, wheelY = m.wheel->y, logoY = m.imageLogoGroup->y;
    EXPECT_TRUE(m.startMovedUp);
    EXPECT_DOUBLE_EQ(m.startTargetY, startY - 60);
    until(500);
    EXPECT_DOUBLE_EQ(m.startButton->y, startY - 60);
    EXPECT_DOUBLE_EQ(m.wheel->y, wheelY - 60);
    EXPECT_DOUBLE_EQ(m.imageLogoGroup->y, logoY - 60);
    // The Apple strip holds its place under Google while it is still clear.
    until(2940);
    EXPECT_TRUE(m.appleButton->isVisible);
    EXPECT_DOUBLE_EQ(m.appleButton->alpha, 0);
    const Bounds google = m.googleButton->localBounds(), apple = m.appleButton->localBounds();
    EXPECT_NEAR(m.appleButton->y + apple.yMin, m.googleButton->y + google.yMax + 26, 0.01);
    until(3400);
    EXPECT_DOUBLE_EQ(m.appleButton->alpha, 1);
    EXPECT_DOUBLE_EQ(m.appleButton->xScale, 1);
    until(7400);
    EXPECT_EQ(shownStrips(), (std::vector<std::string>{"googleSignIn", "appleSignIn"}));
    ASSERT_TRUE(game->shot((dir / "iphone_menu_google_apple.png").string()));
    // Laid out again, the column does not lift Start a second time.
    m.placeButtons(false);
    until(8000);
    EXPECT_DOUBLE_EQ(m.startButton->y, startY - 60);
    EXPECT_DOUBLE_EQ(m.wheel->y, wheelY - 60);
}

TEST_F(MenuSignIn, EachStripPopsInAtItsTimeOfTheEntry) {
    struct Case {
        const char* what;
        const char* device;
        json remoteKeys, settings;
        const char* strip;
        double startsAt; // ms after the build; the pop-in takes 400 ms
    };
    const Case cases[] = {
        {"Facebook", "android-phone", {{"fbSignin", "always"}}, {}, "fbGroup", 2700},
        {"Google after Facebook", "android-phone", {{"fbSignin", "always"}}, {}, "google", 2900},
        {"Apple", "ios-phone", {}, {}, "apple", 2950},
        {"Apple of a stored Apple user no longer authorised",
         "ios-phone",
         {},
         {{"appleSignUserId", "apple-user-1"}},
         "apple",
         3700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startMenu("menu_signin_pop_ins", c.remoteKeys, c.settings, {540, 960}, c.device);
        Menu& m = *menu();
        const std::string s = c.strip;
        auto strip = s == "fbGroup" ? m.fbGroup : s == "google" ? m.googleButton : m.appleButton;
        ASSERT_TRUE(strip);
        until(c.startsAt - 20);
        EXPECT_DOUBLE_EQ(strip->alpha, 0);
        until(c.startsAt + 420);
        EXPECT_DOUBLE_EQ(strip->alpha, 1);
        EXPECT_DOUBLE_EQ(strip->xScale, 1);
        TearDown();
    }
    // A stored Apple user's strip is looked at only at an entry: at a return it stays clear.
    startMenu("menu_signin_pop_ins", {}, {{"appleSignUserId", "apple-user-1"}}, {540, 960},
              "ios-phone");
    steps(R"([{"wait": 4500}, {"tap": "startButton"}, {"wait": 1500}, {"key": "back"}])");
    ASSERT_FALSE(menu()->gameEntry);
    until(4000);
    EXPECT_TRUE(menu()->appleButton->isVisible) << "it keeps its place";
    EXPECT_DOUBLE_EQ(menu()->appleButton->alpha, 0);
}

TEST_F(MenuSignIn, TheFacebookStripFollowsItsRuleAtTheBuildAndWhenTheLoginChanges) {
    struct Case {
        const char* what;
        bool fbLogin;     // before the build
        const char* mode; // fbSignin
        bool signedIn;    // authenticated with the account as the current user
        bool atBuild;     // the strip shows at the build
        bool afterChange; // and once the Facebook login has turned over
    };
    const Case cases[] = {
        {"connect, a guest", false, "connect", false, false, false},
        {"connect, signed in", false, "connect", true, true, false},
        {"always, logged in, a guest", true, "always", false, true, true},
        {"always, logged in, signed in", true, "always", true, false, true},
        {"never", false, "never", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json remoteKeys = {{"fbSignin", c.mode}, {"useFbSDK", true}, {"fbCallInit", true}};
        const json settings = {{"fbUserLoggedIn", c.fbLogin}};
        held.clear();
        if (c.signedIn)
            startAuthenticated("menu_signin_fb_rule", "fbRuleAccount", remoteKeys, settings);
        else
            startMenu("menu_signin_fb_rule", remoteKeys, settings);
        until(3500);
        EXPECT_EQ(menu()->fbGroup->isVisible, c.atBuild);
        // The login turns over as the profile's Facebook switch does it.
        if (c.fbLogin) {
            platform::facebook::setAccessToken(platform::facebook::AccessToken{"t", {}});
            facebookUtils::logout([] {});
        } else {
            facebookUtils::login();
        }
        wait(1000);
        ASSERT_EQ(app_settings::get(app_settings::fbUserLoggedIn) == true, !c.fbLogin);
        EXPECT_EQ(menu()->fbGroup->isVisible, c.afterChange);
        if (c.afterChange) {
            EXPECT_DOUBLE_EQ(menu()->fbGroup->alpha, 1);
        }
        TearDown();
    }
}

TEST_F(MenuSignIn, AnAccountKeptFromAnEarlierInstallIsTakenOnByTheRemoteMode) {
    struct Case {
        const char* mode;
        bool storedAlready; // the setting userId already names the account
        bool signedOut;     // the authentication service was signed out
        bool toast;
        bool profilePopup; // 3100 ms after the build
    };
    const Case cases[] = {
        {"notify", false, false, true, true},   {"signin", false, false, true, false},
        {"signout", false, true, false, false}, {"off", false, false, false, false},
        {"notify", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.storedAlready ? ", stored" : ""));
        startAuthenticated("menu_signin_reinstall", "keptAccount", {{"reinstallSignMode", c.mode}},
                           {}, "android-phone", c.storedAlready);
        Menu& m = *menu();
        EXPECT_FALSE(m.googleButton->isVisible) << "authenticated: no Google strip";
        wait(100);
        EXPECT_EQ(Toast::showing(), c.toast ? 1 : 0);
        EXPECT_EQ(platform::auth::isSignedIn(), !c.signedOut);
        if (!c.signedOut) {
            EXPECT_EQ(CurrentUserData::getId(), "keptAccount");
        }
        until(3050);
        EXPECT_FALSE(popup_PlayerProfile::close());
        until(3200);
        EXPECT_EQ(popup_PlayerProfile::close(), c.profilePopup);
        TearDown();
    }
}

TEST_F(MenuSignIn, TheWelcomeBackQuestionComesByAutoRestore) {
    struct Case {
        const char* autoRestore;
        int maxSolved;
        bool atEntry;  // 3200 ms after the launch
        bool atReturn; // 600 ms after the return from the shelf
    };
    const Case cases[] = {
        {"never", 0, false, false},  {"once", 0, true, false},  {"always", 1, true, true},
        {"always", 2, false, false}, {"once", 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.autoRestore) + " at level " + std::to_string(c.maxSolved + 1));
        startMenu("menu_signin_welcome/" + std::string(c.autoRestore) +
                      std::to_string(c.maxSolved + 1),
                  {{"autoRestore", c.autoRestore}}, {{"maxSolvedLevelKey", c.maxSolved}});
        until(3150);
        EXPECT_EQ(textOf("popupTitle"), "");
        until(3300);
        if (!c.atEntry) {
            EXPECT_EQ(textOf("popupTitle"), "");
        } else {
            EXPECT_EQ(textOf("popupTitle"), "أهلا بك ! من جديد؟");
            EXPECT_EQ(textOf("popupText"), "اذا لعبت فندريكس من قبل, يمكنك محاولة استرجاع تقدمك "
                                           "باللعبة!!\nهل تريد أن تستعيد تقدمك؟");
            EXPECT_EQ(textOf("positiveLabel"), "نعم");
            EXPECT_EQ(textOf("negativeLabel"), "لا");
            wait(600);
            if (c.atReturn) {
                ASSERT_TRUE(game->shot((dir / "welcome_back.png").string()));
            }
            steps(R"([{"tap": "popupButton_negative"}, {"wait": 600}])");
        }
        steps(R"([{"wait": 1500}, {"tap": "startButton"}, {"wait": 1500}, {"key": "back"}])");
        ASSERT_FALSE(menu()->gameEntry)
            << Composer::get().currentSceneName() << " " << textOf("popupTitle");
        until(550);
        EXPECT_EQ(textOf("popupTitle"), "");
        until(700);
        EXPECT_EQ(textOf("popupTitle") == "أهلا بك ! من جديد؟", c.atReturn);
        if (c.atReturn) {
            // Yes starts the restore, told that it came from here.
            steps(R"([{"wait": 600}, {"tap": "popupButton_positive"}, {"wait": 600}])");
            EXPECT_TRUE(ProgressLoader::results().autoRestore);
        }
        TearDown();
    }
}

TEST_F(MenuSignIn, TheCloudPromptOffersTheLevelKeptInTheDeviceCloud) {
    struct Case {
        const char* stored;
        const char* answer; // "positive", "negative", or none: no prompt
        const char* yes = "";
    };
    const Case cases[] = {
        {"8", "positive", "نعم(مرحلة 9)"},
        {"8", "negative", "نعم(مرحلة 9)"},
        {"\"12\"", "positive", "نعم(مرحلة 13)"},
        {"7", nullptr},
        {"8.5", nullptr},
        {"-3", nullptr},
        {"400", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        startMenu("menu_signin_cloud/" + std::to_string(++n), {}, {{"maxSolvedLevelKey", 2}},
                  {540, 960}, "ios-phone");
        run(json::array({{{"device_cloud", {{"put", {{"maxSolved", c.stored}}}}}}}));
        until(2550);
        EXPECT_EQ(textOf("popupTitle"), "");
        until(2700);
        if (!c.answer) {
            EXPECT_EQ(textOf("popupTitle"), "") << "no prompt";
            EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 2);
            TearDown();
            continue;
        }
        EXPECT_EQ(textOf("popupTitle"), "إستعادة التقدم");
        EXPECT_EQ(textOf("positiveLabel"), c.yes);
        EXPECT_EQ(textOf("negativeLabel"), "لا (مرحلة 3)");
        if (std::string(c.stored) == "8") {
            EXPECT_EQ(textOf("popupText"), "\nيبدو أن حساب الايفون مسجّل في اللعبة\nووصل مرحلة "
                                           "9\n\nهل تريد الإنتقال للمرحلة 9؟\n");
            if (std::string(c.answer) == "positive") {
                wait(500);
                ASSERT_TRUE(game->shot((dir / "cloud_prompt.png").string()));
            }
        }
        // Not closeable: the back key leaves it.
        steps(R"([{"key": "back"}, {"wait": 500}])");
        EXPECT_EQ(textOf("popupTitle"), "إستعادة التقدم");
        run(json::array({{{"tap", std::string("popupButton_") + c.answer}}, {{"wait", 600}}}));
        const auto cloud = platform::scriptableDeviceCloud()->dump();
        if (std::string(c.answer) == "positive") {
            json want = std::string(c.stored) == "8" ? 8 : 12;
            EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), want);
        } else {
            EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 2);
            EXPECT_EQ(cloud["values"]["maxSolved"], "2") << cloud.dump();
        }
        TearDown();
    }
    // Nor for an authenticated player, nor off iOS.
    startAuthenticated("menu_signin_cloud/authenticated", "cloudAccount", {},
                       {{"maxSolvedLevelKey", 2}}, "ios-phone");
    run(json::array({{{"device_cloud", {{"put", {{"maxSolved", "8"}}}}}}}));
    until(3000);
    EXPECT_EQ(textOf("popupTitle"), "");
}

TEST_F(MenuSignIn, ThePromptsOfAMenuLeftEarlyStillComeOverTheShelf) {
    startMenu("menu_signin_left", {{"autoRestore", "always"}},
              {{"maxSolvedLevelKey", 1}, {"appleSignUserId", "apple-x"}}, {540, 960}, "ios-phone");
    run(json::array({{{"device_cloud", {{"put", {{"maxSolved", "9"}}}}}}}));
    std::weak_ptr<Scene> built = Composer::get().getScene(scene_main_menu::kName);
    wait(300);
    menu()->onStartTap();
    wait(1000);
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_books");
    EXPECT_TRUE(built.expired()) << "nothing the column scheduled keeps the menu alive";
    // The cloud prompt at 2600 ms, the welcome-back question at 3200 ms, over the shelf.
    wait(1400);
    EXPECT_EQ(textOf("popupTitle"), "إستعادة التقدم");
    steps(R"([{"wait": 300}, {"tap": "popupButton_negative"}, {"wait": 500}])");
    EXPECT_EQ(textOf("popupTitle"), "أهلا بك ! من جديد؟");
    ASSERT_TRUE(runner->waitMs(2000)) << runner->error();
}

} // namespace
