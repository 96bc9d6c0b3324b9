// Signing in from the map page and from the menu, end to end on the loopback peers. On the map a
// guest opens the login popup with the friends button and signs in with its Google strip; the
// account's progress, taken by the login merge, moves the map: on the same page the spots open
// up to it and the friends list opens, two pages on in the same book the page turns there, in
// another book the shelf comes. On an iPhone's menu the Google strip that signed the player in
// shrinks away at once and the Apple strip follows when the account is in, Start staying where
// the two strips lifted it. The scripts wait for the replies in real time.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "screens/scene_main_menu.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/FriendsUI.h"
#include "support/peers.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

const vt::Peers& peers() {
    return vt::Peers::get();
}

class MapSignIn : public ::testing::Test {
  protected:
    void TearDown() override {
        runner.reset();
        game.reset();
        remote.reset();
        platform::signin::reset();
        platform::auth::resetForNewRun();
    }
    // The game against the peers on a device, with the account's row at cloud level `level`;
    // the player, a guest, has solved `solved` levels and seen every explanation.
    void start(const std::string& folder, long long solved, long long level,
               const char* device = "android-phone") {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        subject = vt::uniqueId(folder);
        auto account = peers().signIn(subject);
        ASSERT_FALSE(account.uid.empty());
        uid = account.uid;
        auto r = peers().parseAs(account, "POST", "/classes/QZ_User",
                                 {{"userId", uid}, {"name", "ليلى"}, {"level", level}});
        ASSERT_EQ(r.status, 201) << r.body;
        auto dir = vt::outDir(folder);
        shots = dir;
        auto options = vt::headlessOptions(dir, 540, 960);
        options.device = device;
        options.configFile = (dir / "deployment.json").string();
        ASSERT_TRUE(engine::writeFileAtomic(options.configFile, peers().deployment().dump()));
        platform::signin::reset();
        game = std::make_unique<app::App>(options);
        ASSERT_TRUE(game->init());
        remote = std::make_unique<testing_support::RemoteValues>();
        // The start's push pre-prompt stays away, and the merge takes the account's progress
        // without asking however far it lies.
        remote->set("notiAskOpenLevels", json::array());
        remote->set("maxDiffAutoSync", 1000);
        runner = std::make_unique<app::Runner>(*game);
        const json settings = {{"maxSolvedLevelKey", solved},
                               {"mapShowProg", solved + 1},
                               {"lastPlayedLevel", solved},
                               {"gameExplained", true},
                               {"hintExplained", {true, true, true, true}},
                               {"paintShExp", true},
                               {"cardScaleExp", true},
                               {"proverbExp", true}};
        for (const auto& [k, v] : settings.items())
            app_settings::set(k, v);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
        steps(json::array({{{"platform", {{"ads", {{"fill", "nofill"}}}}}},
                           {{"signin", {{"google", {{"subject", subject}, {"name", "ليلى"}}}}}}}));
    }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }
    // From the menu through the shelf to book 1's map, and the login popup's Google strip.
    std::shared_ptr<scene_page::ScenePage> signInFromTheMap() {
        steps(json::parse(R"([{"wait": 5000}, {"tap": "startButton"},
                              {"wait_until": {"scene": "scene_books"}, "timeout": 8000},
                              {"wait": 4000}, {"tap": "bookTap1"},
                              {"wait_until": {"scene": "scene_page"}, "timeout": 8000},
                              {"wait": 1500}, {"tap": "friendsButton"}, {"wait": 900}])"));
        auto p = scene_page::current();
        EXPECT_TRUE(p && p->loginPopup && p->loginPopup->isOpen())
            << "a guest gets the login popup";
        steps(json::parse(R"([{"tap": "googleSignIn"}, {"wait_network": {}}, {"wait": 1500}])"));
        EXPECT_EQ(CurrentUserData::getId(), uid);
        EXPECT_FALSE(p && p->loginPopup) << "a sign-in from it closes the login popup";
        return p;
    }

    std::string subject, uid;
    std::filesystem::path shots;
    std::unique_ptr<testing_support::RemoteValues> remote;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

TEST_F(MapSignIn, OnTheSamePageTheSpotsOpenAndTheFriendsListComes) {
    start("map_signin_same_page", 21, 25);
    auto p = signInFromTheMap();
    ASSERT_TRUE(p);
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 24);
    EXPECT_EQ(p->currPageNumber, 3);
    EXPECT_EQ(p->curLevel, 25);
    EXPECT_EQ(p->pageGroup->pulsing ? p->pageGroup->pulsing->level : 0, 25);
    EXPECT_TRUE(runner->findObject("tapArea_25")) << "the account's level can be played";
    auto list = FriendsUI::current();
    EXPECT_TRUE(list);
    EXPECT_TRUE(p->friendsIsVisible);
    // The account has no avatar: the profile dialog asks for one over the list. Closing it after
    // the choice moves the map again (the picture counts as a sign-in), which finds the list
    // still open and leaves it as it is.
    ASSERT_TRUE(runner->findObject("avatarPicker"));
    steps(vt::firstAvatarSteps());
    EXPECT_FALSE(runner->findObject("profileDialog"));
    EXPECT_TRUE(CurrentUserData::getImage().has_value());
    EXPECT_EQ(FriendsUI::current(), list) << "the same list, not a second one";
    EXPECT_TRUE(p->friendsIsVisible);
    EXPECT_EQ(p->curLevel, 25);
    steps(json::parse(R"([{"key": "back"}, {"wait": 1000}])"));
    EXPECT_FALSE(FriendsUI::current());
    EXPECT_FALSE(p->friendsIsVisible);
    EXPECT_EQ(engine::Composer::get().currentSceneName(), "scene_page");
}

TEST_F(MapSignIn, TwoPagesOnInTheSameBookThePageTurnsThere) {
    start("map_signin_two_pages", 21, 42);
    auto p = signInFromTheMap();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->currPageNumber, 5);
    EXPECT_EQ(p->myCurrPage, 5);
    EXPECT_EQ(p->curLevel, 42);
    EXPECT_EQ(p->pageGroup->pulsing ? p->pageGroup->pulsing->level : 0, 42)
        << "the new current spot is set";
    EXPECT_FALSE(FriendsUI::current());
    ASSERT_TRUE(game->shot((shots / "page_5.png").string()));
}

TEST_F(MapSignIn, InAnotherBookTheShelfComes) {
    start("map_signin_other_book", 21, 150);
    signInFromTheMap();
    steps(json::parse(R"([{"wait_until": {"scene": "scene_books"}, "timeout": 3000}])"));
    EXPECT_EQ(engine::Composer::get().currentSceneName(), "scene_books");
}

TEST_F(MapSignIn, OnAnIphoneMenuGoogleShrinksAwayAndThenApple) {
    start("menu_signin_google", 2, 3, "ios-phone");
    steps(json::parse(R"([{"wait": 7400}])"));
    auto* m = dynamic_cast<scene_main_menu::Menu*>(
        engine::Composer::get().getScene(scene_main_menu::kName).get());
    ASSERT_TRUE(m && m->appleButton);
    const double startY = m->startButton->y;
    ASSERT_TRUE(m->startMovedUp);
    // When the account is in, the Google strip is already on its way and Apple still shows.
    double googleAtSignIn = -1, appleAtSignIn = -1;
    engine::Runtime::get().addEventListener("SignEvent", [&](engine::Event& e) {
        if (e.data.value("phase", "") != "signedIn") return false;
        googleAtSignIn = m->googleButton->alpha;
        appleAtSignIn = m->appleButton->alpha;
        return false;
    });
    steps(json::parse(R"([{"tap": "googleSignIn"}, {"wait_network": {}}, {"wait": 900}])"));
    ASSERT_TRUE(CurrentUserData::isValid());
    // Google is on its way (its ease backs a little before it falls), Apple not yet.
    EXPECT_NE(googleAtSignIn, 1);
    EXPECT_DOUBLE_EQ(appleAtSignIn, 1);
    EXPECT_FALSE(m->googleButton->isVisible);
    EXPECT_FALSE(m->appleButton->isVisible);
    EXPECT_DOUBLE_EQ(m->startButton->y, startY) << "Start stays where it was lifted to";
    ASSERT_TRUE(game->shot((shots / "signed_in.png").string()));
}

} // namespace
