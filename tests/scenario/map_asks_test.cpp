// The map page's asks after a won level and its sign-in targets, headless on the virtual clock:
// each ask acting once a threshold is reached; at most one ask a return, and an ad that leaves
// only the push ask; the made-up players after level 15 played from the map by a signed-out
// player, with their popup leading to the login popup; the login popup's strips by the Facebook
// mode and the platform, its size and its "popupClosed"; the friends list for a signed-in player
// from the button and from the sign-in ask; and the heads drawn again after a rename in the
// profile dialog or a friend request accepted from the banner. Pictures: the made-up players'
// popup and the login popup on the map.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "platform/analytics.h"
#include "platform/auth_service.h"
#include "screens/scene_page.h"
#include "social/FriendsManager.h"
#include "social/FriendsUI.h"
#include "social/NotificationManager.h"
#include "support/map_play.h"
#include "ui/Bg3Parts.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using scene_page::ScenePage;

namespace {

class MapAsks : public vendrix::testing::MapPlay {
  protected:
    void SetUp() override {
        scene_page::forgetUpdateRule();
        start("map_asks_" + testName());
        skipTutorials();
    }
    void TearDown() override {
        FriendsManager::setBackend(nullptr);
        platform::auth::resetForNewRun();
        LevelPlay::TearDown();
    }
    // Back on the map from level L - 1 won on the board.
    std::shared_ptr<ScenePage> returnAt(long long level, bool showingAd = false,
                                        double waitMs = 1500) {
        progress({{"maxSolvedLevelKey", level - 1}, {"mapShowProg", level}});
        return enter({{"fromScene", "scene_board"}, {"showingAd", showingAd}}, waitMs);
    }
    // A signed-in player whose friends board the backend answers with these records.
    void signIn(const std::string& uid, const json& friends = json::array()) {
        platform::auth::setAccount(uid, "refresh-" + uid);
        run(json::array({{{"user", uid}}}));
        FriendsManager::setBackend(
            [friends](const std::string&, const std::vector<std::string>&,
                      std::function<void(const json&)> done) { done(friends); });
    }
    // Closes the in-place popups that show (the push pre-prompt, the rating, the login popup).
    void closePopups() {
        for (int i = 0; i < 3; ++i)
            run(json::parse(R"([{"key": "back"}, {"wait": 700}])"));
    }
    std::string textOf(const std::string& name) {
        auto t = std::dynamic_pointer_cast<Text>(runner->findObject(name));
        return t ? t->text() : "";
    }
    static json setting(std::string_view key) { return app_settings::get(key); }
    static int screens(const std::string& name) {
        int n = 0;
        for (const auto& e : platform::reportRecord().events)
            n += e.dump().find("\"" + name + "\"") != std::string::npos;
        return n;
    }
    static json friend_(const std::string& id, const std::string& name, long long level) {
        return {{"userId", id}, {"name", name}, {"level", level}, {"country", "egypt"}};
    }
};

TEST_F(MapAsks, EachAskActsOnceAThresholdIsPassed) {
    const long long returns[] = {4, 5, 6, 7, 9, 10};
    const long long wanted[] = {4, 4, 4, 4, 9, 9}; // the level the ask last acted at
    struct Ask {
        const char* thresholds;
        std::string_view remembers;
        const char* shows; // the object that shows when it acts
    };
    const Ask asks[] = {
        {"notiAskPageLevels", app_settings::notiAskPageLastLevel, "pushPrePrompt"},
        {"askSigninLevels", app_settings::askSigninLastLevel, "loginPopup"},
        {"ratingLevels", app_settings::rateShownLevel, "ratePopup"},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.thresholds);
        for (const char* k : {"notiAskPageLevels", "askSigninLevels", "ratingLevels"})
            remote->set(k, std::string(k) == a.thresholds ? json{4, 8} : json::array());
        for (size_t i = 0; i < std::size(returns); ++i) {
            SCOPED_TRACE("level " + std::to_string(returns[i]));
            // Each push ask finds the permission still to be asked.
            app_settings::set(app_settings::notiAsked, nullptr);
            returnAt(returns[i]);
            EXPECT_EQ(setting(a.remembers), wanted[i]);
            const bool acted = i == 0 || i == 4;
            EXPECT_EQ(runner->findObject(a.shows) != nullptr, acted);
            closePopups();
        }
        for (const char* k : {"notiAskPageLastLevel", "askSigninLastLevel", "rateShownLevel"})
            app_settings::set(k, nullptr);
    }
    EXPECT_EQ(NotificationManager::asks().size(), 2u);
}

TEST_F(MapAsks, OneAskAReturnAndAnAdLeavesOnlyThePushAsk) {
    // The push ask was made at 8: at 15 a signed-out player gets the made-up players, no rating.
    app_settings::set(app_settings::notiAskPageLastLevel, 8);
    auto p = returnAt(15, false, 300);
    EXPECT_TRUE(p->fakeShowRunning) << "the made-up players drop in";
    EXPECT_EQ(setting(app_settings::askSigninLastLevel), 15);
    EXPECT_TRUE(setting(app_settings::rateShownLevel).is_null()) << "no rating at this return";
    EXPECT_FALSE(runner->findObject("ratePopup"));

    // Under an ad at 15 the sign-in ask waits; at 16 without one a signed-out player gets the
    // login popup, as 16 has no made-up players.
    app_settings::set(app_settings::askSigninLastLevel, nullptr);
    p = returnAt(15, true);
    EXPECT_FALSE(p->fakeShowRunning);
    EXPECT_FALSE(p->loginPopup);
    EXPECT_TRUE(setting(app_settings::askSigninLastLevel).is_null());
    EXPECT_TRUE(setting(app_settings::rateShownLevel).is_null()) << "nor a rating under an ad";
    p = returnAt(16);
    ASSERT_TRUE(p->loginPopup);
    EXPECT_TRUE(p->loginPopup->isOpen());
    EXPECT_EQ(setting(app_settings::askSigninLastLevel), 16);
    closePopups();

    // The push ask is made under an ad too.
    app_settings::set(app_settings::notiAsked, nullptr);
    app_settings::set(app_settings::notiAskPageLastLevel, nullptr);
    returnAt(4, true);
    EXPECT_EQ(setting(app_settings::notiAskPageLastLevel), 4);
    EXPECT_TRUE(runner->findObject("pushPrePrompt"));
    closePopups();

    // A player who agreed to rate twice is never asked again; one who did not is, at 20.
    for (int times : {2, 1}) {
        SCOPED_TRACE("rateTimes " + std::to_string(times));
        app_settings::set(app_settings::rateTimes, times);
        app_settings::set(app_settings::rateShownLevel, nullptr);
        returnAt(20);
        EXPECT_EQ(runner->findObject("ratePopup") != nullptr, times < 2);
        EXPECT_EQ(setting(app_settings::rateShownLevel), times < 2 ? json(20) : json());
        closePopups();
    }
}

TEST_F(MapAsks, BackAtLevel15SignedOutTheMadeUpPlayersComeThenTheLoginPopup) {
    app_settings::set(app_settings::notiAskPageLastLevel, 8);
    // The page's secret was found before, so a tap on the current spot opens its level.
    progress({{"maxSolvedLevelKey", 13}, {"mapShowProg", 13}, {"secretRevealed", {1}}});
    // An interstitial showed a minute ago, so none comes on the way back (under one the
    // sign-in ask would wait).
    comm_eventRecorder::record("fullscreenAdShown");
    enter({}, 1500);
    tapLevel(14);
    run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                         {"wait": 1500}, {"play_level": {"msPerCell": 50}},
                         {"wait_until": {"object": "levelDoneNext"}, "timeout": 4000},
                         {"wait": 2800}, {"tap": "levelDoneNext"},
                         {"wait_until": {"scene": "scene_page"}, "timeout": 4000}])"));
    auto p = scene_page::current();
    ASSERT_TRUE(p);
    ASSERT_TRUE(frameUntil([&] { return p->fakeShowRunning; }, 2000))
        << "the sign-in ask at 15: " << p->params.dump() << " "
        << setting(app_settings::askSigninLastLevel) << " "
        << setting(app_settings::maxSolvedLevelKey);
    EXPECT_EQ(setting(app_settings::askSigninLastLevel), 15);
    ASSERT_TRUE(frameUntil([&] { return textOf("popupTitle") == "لا تتركني وحيداً"; }, 8000));
    wait(700);
    shot("made_up_players_popup");
    // Its button leads a signed-out player to the login popup.
    run(json::parse(R"([{"tap": "popupButton_positive"}, {"wait": 900}])"));
    ASSERT_TRUE(p->loginPopup);
    EXPECT_TRUE(p->loginPopup->isOpen());
    shot("login_popup");
}

TEST_F(MapAsks, TheLoginPopupOffersTheStripsOfTheModeAndThePlatform) {
    struct Case {
        const char* device;
        const char* fbSignin;
        std::vector<std::string> strips; // top down
    };
    const Case cases[] = {
        {"android-phone", "never", {"googleSignIn"}},
        {"android-phone", "connect", {"facebookSignIn", "googleSignIn"}},
        {"ios-phone", "never", {"googleSignIn", "appleSignIn"}},
        {"ios-phone", "always", {"facebookSignIn", "googleSignIn", "appleSignIn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.fbSignin);
        start(std::string("map_asks_login_") + c.device + "_" + c.fbSignin, c.device, 540, 960);
        skipTutorials();
        remote->set("fbSignin", c.fbSignin);
        int closed = 0;
        Runtime::get().addEventListener("SignEvent", [&closed](Event& e) {
            closed += e.data.value("phase", "") == "popupClosed";
            return false;
        });
        auto p = enter({}, 1500);
        tapObject("friendsButton");
        wait(900);
        ASSERT_TRUE(p->loginPopup) << "a guest's friends button opens the login popup";
        auto stack = runner->findObject("loginButtons");
        ASSERT_TRUE(stack);
        std::vector<std::pair<double, DisplayObjectPtr>> strips;
        for (const char* name : {"facebookSignIn", "googleSignIn", "appleSignIn"})
            if (auto s = runner->findObject(name)) strips.push_back({s->contentBounds().yMin, s});
        std::sort(strips.begin(), strips.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> names;
        for (auto& [y, s] : strips)
            names.push_back(s->name);
        EXPECT_EQ(names, c.strips);
        // 481 wide at 1.15, Google and Apple 81 high, 60 apart; the popup is 800 wide and the
        // stack's height and 330 high, the stack 160 below the middle.
        const auto& content = *p->loginPopup->content;
        double stackTop = 1e9, stackBottom = -1e9, lastBottom = 0, firstHeight = 0;
        for (size_t i = 0; i < strips.size(); ++i) {
            auto strip = std::dynamic_pointer_cast<Bg3Parts>(
                std::dynamic_pointer_cast<Group>(strips[i].second)->findByName("strip"));
            ASSERT_TRUE(strip && strip->center);
            EXPECT_NEAR(strip->contentBounds().width(), 481 * 1.15, 0.5);
            const Bounds b = strip->center->contentBounds(); // the picture, not its label
            if (strips[i].second->name != "facebookSignIn") {
                EXPECT_NEAR(b.height(), 81 * 1.15, 0.5);
            }
            if (i > 0) {
                EXPECT_NEAR(b.yMin - lastBottom, 60, 0.5);
            }
            if (i == 0) firstHeight = b.height();
            lastBottom = b.yMax;
            stackTop = std::min(stackTop, b.yMin);
            stackBottom = std::max(stackBottom, b.yMax);
        }
        const double stackH = stackBottom - stackTop;
        ASSERT_TRUE(content.bg && content.bg->frame);
        EXPECT_NEAR(content.bg->frame->panelHeight(), stackH + 330, 0.5);
        // Its first strip's middle half the stack's height above the middle, then 160 lower;
        // the last strip well inside the frame.
        const double middle = content.localToContent(0, 0).y;
        EXPECT_NEAR(stackTop + firstHeight / 2 - middle, -stackH / 2 + 160, 0.5);
        EXPECT_LT(stackBottom, middle + (stackH + 330) / 2 - 40);
        EXPECT_EQ(textOf("popupTitle"), "قم بتسجيل الدخول \n وإلعب مع الأصدقاء");
        if (c.strips.size() == 2 && std::string(c.device) == "ios-phone")
            shot("login_popup_on_the_map");
        // Closed by the back key, it says so.
        run(json::parse(R"([{"key": "back"}, {"wait": 900}])"));
        EXPECT_FALSE(p->loginPopup && p->loginPopup->isOpen());
        EXPECT_EQ(closed, 1);
        TearDown();
    }
}

TEST_F(MapAsks, ASignedInPlayerGetsTheFriendsListFromTheButtonAndTheAsk) {
    signIn("u_asks", json::array({friend_("f_asks", "هالة", 3)}));
    auto p = enter({}, 1500);
    const int before = screens("scene_friends");
    tapObject("friendsButton");
    wait(900);
    ASSERT_TRUE(FriendsUI::current());
    EXPECT_TRUE(p->friendsIsVisible);
    EXPECT_EQ(screens("scene_friends") - before, 1);
    run(json::parse(R"([{"key": "back"}, {"wait": 900}])"));
    EXPECT_FALSE(FriendsUI::current());
    EXPECT_FALSE(p->friendsIsVisible);

    // At the sign-in ask's level.
    app_settings::set(app_settings::notiAskPageLastLevel, 8);
    p = returnAt(15);
    EXPECT_TRUE(FriendsUI::current());
    EXPECT_TRUE(p->friendsIsVisible);
    EXPECT_FALSE(p->fakeShowRunning) << "made-up players are for signed-out players";
    EXPECT_EQ(setting(app_settings::askSigninLastLevel), 15);
}

TEST_F(MapAsks, TheHeadsComeAgainAfterARenameAndAnAcceptedFriendRequest) {
    signIn("u_heads", json::array({friend_("f_heads", "هالة", 3)}));
    auto p = enter({}, 1500);
    ASSERT_TRUE(p->pageGroup->heads);
    auto heads = [&] { return p->pageGroup->heads.get(); };
    struct Case {
        const char* what;
        const char* event;
        json data;
        bool friendsOpen;
        bool redrawn;
    };
    const Case cases[] = {
        {"the profile dialog closed after a rename",
         "SignEvent",
         {{"phase", "popupClosed"}, {"data", {{"nameChanged", true}, {"photoChanged", false}}}},
         false,
         true},
        {"the profile dialog closed unchanged",
         "SignEvent",
         {{"phase", "popupClosed"}, {"data", {{"nameChanged", false}, {"photoChanged", false}}}},
         false,
         false},
        {"a request accepted from the banner",
         "NotificationAction",
         {{"action", "acceptFR"}},
         false,
         true},
        {"a request rejected from the banner",
         "NotificationAction",
         {{"action", "rejectFR"}},
         false,
         false},
        {"accepted while the friends list is open",
         "NotificationAction",
         {{"action", "acceptFR"}},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.friendsOpen) p->showFriends();
        auto* was = heads();
        // What the profile dialog and the friend-request banner announce.
        Runtime::get().dispatchEvent(c.event, c.data);
        wait(300);
        EXPECT_EQ(heads() != was, c.redrawn);
        if (c.friendsOpen) run(json::parse(R"([{"key": "back"}, {"wait": 900}])"));
    }
}

} // namespace
