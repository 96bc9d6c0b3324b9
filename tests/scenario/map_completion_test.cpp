// The map page's return from a won level, headless on the virtual clock: a completed page (level 10
// played on the board, signed in with a friend and as a guest) with its notice to friends, its
// popup 500 ms in, the turn and the player's head carried to spot 11; a completed book ending on
// the shelf; which pages are announced by the remote rule; the overtaken friend; the made-up
// players at level 15 and their records; the turn when the next arrow is disabled; a heads refresh
// during the popup's wait; a relaunch while the board's win popup was open; the popups' share
// buttons and their achievement; and pictures of the heads' ring, the popups and the made-up
// players falling.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "platform/analytics.h"
#include "platform/share_service.h"
#include "screens/popup_bookCompleted.h"
#include "screens/popup_pageCompleted.h"
#include "screens/scene_books.h"
#include "screens/scene_page.h"
#include "social/FriendsManager.h"
#include "social/Leaderboard.h"
#include "social/UserDataCache.h"
#include "social/popup_defeatFriend.h"
#include "support/map_play.h"
#include "ui/popup_scene.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using scene_page::ScenePage;

namespace {

// Shared steps for the tests below: start a run, set the saved progress, enter the map as if back
// from the board, then step the virtual clock. Settings, reported events and the friends backend
// last for the whole test, so a test that enters the map several times has to reset the keys it
// relies on itself.
class MapCompletion : public vendrix::testing::MapPlay {
  protected:
    void SetUp() override {
        scene_page::forgetUpdateRule();
        start("map_completion_" + testName());
        skipTutorials();
        platform::share_service::reset();
        noAsks();
    }
    // The asks after a won level stay away: the push, the sign-in (for the levels given) and the
    // rating have their own scenarios.
    void noAsks(const json& signInLevels = json::array()) {
        // A list holds the levels at which an ask may act. An empty one keeps that ask silent
        // whatever level the test returns at, so no ask's popup covers the page's own popup or
        // takes a tap meant for it.
        remote->set("notiAskPageLevels", json::array());
        remote->set("askSigninLevels", signInLevels);
        remote->set("ratingLevels", json::array());
    }
    // Back from a won level at the sign-in ask's level L: the made-up players drop in with the
    // page's show. Returns the map and leaves the clock on the frame they started.
    std::shared_ptr<ScenePage> backForMadeUpPlayers() {
        // The caller must first list the level with noAsks, set the progress to match and leave
        // askSigninLastLevel null, or the show never starts. The entry waits 0 ms so that the
        // frames are stepped here and the first one with the show running is caught; tests take
        // that moment as their time zero. A timeout records a failure but still returns the
        // current page.
        auto p = enter({{"fromScene", "scene_board"}, {"showingAd", false}}, 0);
        EXPECT_TRUE(frameUntil(
            [] {
                auto q = scene_page::current();
                return q && q->fakeShowRunning;
            },
            1000));
        return scene_page::current();
    }
    void TearDown() override {
        // The backend is static and would otherwise go on answering the next test with this test's
        // friends.
        FriendsManager::setBackend(nullptr);
        platform::share_service::reset();
        LevelPlay::TearDown();
    }
    // A signed-in player whose friends the backend answers with these records.
    void signIn(const std::string& uid, const json& friends) {
        run(json::array({{{"user", uid}}}));
        // The records are captured by value, since the callers pass temporaries that are gone by
        // the time the backend is asked. It answers at once and ignores which user and ids were
        // asked for.
        FriendsManager::setBackend(
            [friends](const std::string&, const std::vector<std::string>&,
                      std::function<void(const json&)> done) { done(friends); });
    }
    // Frames until the clock reaches `at` (ms of the frame clock).
    void stepTo(double at) {
        // Stops on the first frame at or after the given time, so it can overshoot by part of a
        // frame. The small tolerance keeps rounding in the summed frame times from costing an
        // extra frame. A failed ASSERT here leaves only this helper, not the test that called it.
        while (Clock::get().nowMs() < at - 1e-6)
            ASSERT_TRUE(runner->frame());
    }
    // The map from its spot: the level played on the board to its win, the win popup's button,
    // and the frame the map page is built again. Returns that frame's time.
    double playFromMap(long long level) {
        // ADD_FAILURE with a return of 0 stands in for an ASSERT, which GoogleTest allows only in
        // functions returning void.
        if (!runner->findObject("tapArea_" + std::to_string(level))) {
            ADD_FAILURE() << "no tap area on spot " << level;
            return 0;
        }
        tapLevel(level);
        run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                             {"wait": 1500}, {"play_level": {"msPerCell": 50}},
                             {"wait_until": {"object": "levelDoneNext"}, "timeout": 4000},
                             {"wait": 2800}, {"tap": "levelDoneNext"}])"));
        // The scene name alone is not enough: the new page must not be hiding and must carry
        // "scene_board" as its origin. The page the level was tapped on was entered without an
        // origin, so it cannot be mistaken for the new one.
        EXPECT_TRUE(frameUntil(
            [] {
                auto p = scene_page::current();
                return p && !p->isHiding && p->params.value("fromScene", "") == "scene_board";
            },
            3000));
        return Clock::get().nowMs();
    }
    static int events(const std::string& name) {
        // Counts over the whole record, which is not cleared between two entries of one test.
        // Callers either expect the running total or subtract a count taken before.
        int n = 0;
        for (const auto& e : platform::reportRecord().events)
            n += e.value("name", "") == name;
        return n;
    }
    static std::string overlayTitle() {
        // Gives an empty string alike for no overlay, an overlay that is not a popup scene and a
        // popup without a title.
        auto ps = std::dynamic_pointer_cast<popup::PopupScene>(Composer::get().overlay());
        if (!ps || !ps->params().p.title) return "";
        return *ps->params().p.title;
    }
    void closeCompletionPopup() {
        // These 600 ms are part of each call, so a test that measures time across it must allow
        // for them or work from absolute times.
        wait(600);
        tapObject("popupCloseArea");
    }
    static json fakeRecords() {
        // Lists the made-up players whose record is in the user cache at this moment. The tests
        // use it to see the records come with the show and leave with it.
        json out = json::array();
        for (const auto& f : scene_page::kFakePlayers)
            if (UserDataCache::getInstance().getData(f.id, true)) out.push_back(f.id);
        return out;
    }
    static json friend_(const std::string& id, const std::string& name, long long level) {
        return {{"userId", id}, {"name", name}, {"level", level}, {"country", "egypt"}};
    }
};

// Both passes run in one started game, the signed-in one first. Progress goes back to 9 and the
// pushes are forgotten each time, so the guest pass plays the same level again from the same
// state.
TEST_F(MapCompletion, Level10TurnsToPage2AndCarriesTheHeadToSpot11) {
    const std::string title = std::string(*bookData::getBookTitle(1));
    for (bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in with a friend" : "a guest");
        if (signedIn) {
            signIn("u_level10", json::array({friend_("f_level10", "هالة", 4)}));
        } else {
            run(json::array({{{"user", nullptr}}}));
        }
        scene_page::forgetPushes();
        progress({{"maxSolvedLevelKey", 9}, {"mapShowProg", 9}, {"defeatedCheckMaxLevel", 1}});
        enter({}, 1500);
        const double t0 = playFromMap(10);
        auto p = scene_page::current();
        ASSERT_TRUE(p);
        EXPECT_EQ(app_settings::get("justCompletePage"), 1);
        EXPECT_EQ(p->curLevel, 10) << "the won level is current while its page is celebrated";
        EXPECT_EQ(p->currPageNumber, 1);
        // The notice to friends, at once.
        if (signedIn) {
            ASSERT_EQ(scene_page::pushes().size(), 1u);
            const json& push = scene_page::pushes()[0];
            EXPECT_EQ(push["function"], "QZ_sendPushToFriends");
            EXPECT_EQ(push["data"]["island"], "الصفحة الأولى من كتاب " + title);
            EXPECT_EQ(push["data"]["senderId"], "u_level10");
        } else {
            EXPECT_TRUE(scene_page::pushes().empty());
        }
        // The player's head on spot 10, the popup 500 ms after the page was built.
        ASSERT_TRUE(p->pageGroup->heads);
        auto mine = p->pageGroup->heads->getMyHead();
        ASSERT_TRUE(mine);
        EXPECT_EQ(p->pageGroup->heads->getPlayers(10)->ring.back(), mine);
        // The popup is bracketed from both sides: none at 450 ms, then at most 120 ms more to find
        // it, and the time found must be 500 within 17 ms, about one frame at 60 a second.
        stepTo(t0 + 450);
        EXPECT_FALSE(p->completionPopup) << "not before 500 ms";
        frameUntil([&] { return p->completionPopup != nullptr; }, 120);
        EXPECT_TRUE(p->completionPopup);
        EXPECT_NEAR(Clock::get().nowMs() - t0, 500, 17);
        // The event record is not cleared between the passes, so the guest's popup is the second
        // one counted.
        EXPECT_EQ(events("popup_page"), signedIn ? 1 : 2);
        EXPECT_TRUE(
            std::dynamic_pointer_cast<popup_pageCompleted::Popup>(p->completionPopup->content()));

        // Closed: the head is lifted into the scene, the page turns, the head flies to spot 11.
        closeCompletionPopup();
        // The carried head is the same object that stood on spot 10, now a child of the scene's
        // view. That keeps it on screen while the page it belonged to is replaced.
        ASSERT_TRUE(frameUntil([&] { return p->myHead != nullptr; }, 1500));
        EXPECT_EQ(p->myHead, mine);
        EXPECT_EQ(mine->parent(), p->view().get());
        EXPECT_EQ(app_settings::get("justCompletePage"), nullptr);
        EXPECT_TRUE(p->turning());
        EXPECT_EQ(p->currPageNumber, 2);
        wait(400);
        ASSERT_TRUE(p->pageGroup->heads);
        // Page 2 draws a head of its own for the player. It stays hidden until the carried one
        // lands, otherwise two heads of the same player would show. On landing the carried head is
        // removed, this one appears and only then does the current level go from 10 to 11.
        auto arrived = p->pageGroup->heads->getMyHead();
        ASSERT_TRUE(arrived);
        EXPECT_FALSE(arrived->isVisible) << "hidden while the carried head flies in";
        EXPECT_EQ(app_settings::get("justStartPage"), nullptr) << "cleared by the new heads";
        EXPECT_EQ(p->curLevel, 10);
        ASSERT_TRUE(frameUntil([&] { return p->myHead == nullptr; }, 3000));
        EXPECT_TRUE(arrived->isVisible);
        EXPECT_TRUE(mine->isRemoved());
        EXPECT_EQ(p->curLevel, 11);
        EXPECT_EQ(p->myCurrPage, 2);
        wait(300);
        auto spot11 = runner->findObject("level_11");
        ASSERT_TRUE(spot11);
        EXPECT_TRUE(std::static_pointer_cast<scene_page::LevelSpot>(spot11)->walking);
        EXPECT_EQ(p->pageGroup->pulsing, spot11);
        EXPECT_TRUE(runner->findObject("tapArea_11"));
        EXPECT_EQ(app_settings::get("mapShowProg"), 11);
        EXPECT_EQ(app_settings::get("justCompletePage"), nullptr);
        EXPECT_EQ(app_settings::get("justStartPage"), nullptr);
        // Spot 11 opens level 11.
        tapLevel(11);
        wait(300);
        EXPECT_EQ(scene_board::lastParams()["puzzleIndex"], 11);
        // Waits for the board to be there, so that the next pass does not set its progress in the
        // middle of a scene change.
        run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000}])"));
    }
}

TEST_F(MapCompletion, Level100EndsOnTheShelfWithTheBookBadge) {
    const std::string title = std::string(*bookData::getBookTitle(1));
    for (bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in with a friend" : "a guest");
        if (signedIn)
            signIn("u_level100", json::array({friend_("f_level100", "هالة", 40)}));
        else
            run(json::array({{{"user", nullptr}}}));
        scene_page::forgetPushes();
        // The finished book is written straight into the settings instead of being played.
        // solvedBookAnim is cleared first, so the badge seen on the shelf can only come from this
        // return.
        progress({{"maxSolvedLevelKey", 100},
                  {"mapShowProg", 100},
                  {"justCompleteBook", 1},
                  {"solvedBookAnim", nullptr}});
        auto p = enter({{"fromScene", "scene_board"}, {"showingAd", false}}, 600);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->curLevel, 100);
        // Ten levels fill a page: level 10 is on page 1, 11 on page 2, and 100 closes page 10, the
        // book's last.
        EXPECT_EQ(p->currPageNumber, 10);
        if (signedIn) {
            ASSERT_EQ(scene_page::pushes().size(), 1u);
            const std::string island = scene_page::pushes()[0]["data"]["island"];
            EXPECT_EQ(island, "الكتــاب الأول - " + title + " - ");
            EXPECT_TRUE(island.ends_with(" - "));
        } else {
            EXPECT_TRUE(scene_page::pushes().empty());
        }
        // The entry waited 600 ms, which is past the 500 ms at which the completion popup is due.
        ASSERT_TRUE(p->completionPopup);
        EXPECT_TRUE(
            std::dynamic_pointer_cast<popup_bookCompleted::Popup>(p->completionPopup->content()));
        closeCompletionPopup();
        run(json::parse(R"([{"wait_until": {"scene": "scene_books"}, "timeout": 3000},
                             {"wait": 600}])"));
        // The shelf played the completed book's badge and let the key go.
        auto shelf = std::dynamic_pointer_cast<scene_books::SceneBooks>(
            Composer::get().getScene("scene_books"));
        ASSERT_TRUE(shelf);
        ASSERT_FALSE(shelf->books.empty());
        EXPECT_TRUE(shelf->books[0]->newlySolved);
        EXPECT_EQ(app_settings::get("solvedBookAnim"), nullptr);
        EXPECT_EQ(app_settings::get("justCompleteBook"), nullptr);
        EXPECT_EQ(Composer::get().previousSceneName(), "scene_page");
    }
}

// With a start of 2 and a frequency of 3 the announced pages are 2, 5, 8 and so on: page 1 lies
// before the start, page 3 is one past it, page 5 is three past it and so announced, and page 9 is
// seven past it and so not.
TEST_F(MapCompletion, TheRemoteRuleDecidesWhichPagesAreAnnounced) {
    signIn("u_rule", json::array({friend_("f_rule", "هالة", 3)}));
    remote->set("notifyPageStart", 2);
    remote->set("notifyPageFreq", 3);
    remote->set("notifyBookFreq", 0);
    struct Case {
        long long solved;
        int page;
        bool announced;
    };
    const Case cases[] = {{10, 1, false}, {20, 2, true}, {30, 3, false},
                          {50, 5, true},  {80, 8, true}, {90, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        scene_page::forgetPushes();
        progress({{"maxSolvedLevelKey", c.solved},
                  {"mapShowProg", c.solved},
                  {"justCompletePage", c.page}});
        auto p = enter({{"fromScene", "scene_board"}}, 100);
        EXPECT_EQ(scene_page::pushes().size(), c.announced ? 1u : 0u);
        // The popup is never closed here, so nothing else takes the key away. Left in place, it
        // would still mark a completed page when the book is tested after the loop.
        progress({{"justCompletePage", nullptr}});
    }
    // A book frequency of 0 announces only the start book (1 by default): book 1 is.
    scene_page::forgetPushes();
    progress({{"maxSolvedLevelKey", 100}, {"justCompleteBook", 1}});
    enter({{"fromScene", "scene_board"}}, 100);
    EXPECT_EQ(scene_page::pushes().size(), 1u);
}

TEST_F(MapCompletion, AFriendOvertakenIsToldOncePerLevel) {
    signIn("u_overtake", json::array({friend_("f_nour", "نور", 11), friend_("f_far", "سامي", 30)}));
    // With level 11 solved the player stands at 12, just past نور at 11 and far below سامي at 30.
    // The last level checked starts at 1, so this return is new to the check.
    progress({{"maxSolvedLevelKey", 11}, {"mapShowProg", 11}, {"defeatedCheckMaxLevel", 1}});
    auto p = enter({{"fromScene", "scene_board"}}, 100);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->curLevel, 12);
    EXPECT_FALSE(p->defeatPopup) << "only once the player's head has walked in";
    ASSERT_TRUE(frameUntil([&] { return p->defeatPopup != nullptr; }, 3000));
    auto popup = std::dynamic_pointer_cast<popup_defeatFriend::Popup>(p->defeatPopup->content());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->params.loser->getId(), "f_nour");
    EXPECT_EQ(popup->loserName->text(), "نور");
    EXPECT_EQ(popup->params.me->getId(), "u_overtake");
    EXPECT_EQ(popup->params.levelNum, 12);
    // f_far stands above the player.
    EXPECT_EQ(popup->params.myRank, 2);
    // The board by level is سامي 30, the player 12, نور 11, which gives ranks 1, 2 and 3.
    EXPECT_EQ(popup->params.loserRank, 3);
    EXPECT_EQ(app_settings::get("defeatedCheckMaxLevel"), 12);
    wait(1000);
    shot("overtaken_friend");
    run(json::parse(R"([{"key": "back"}, {"wait": 900}])"));

    // The same level again: nothing.
    p = enter({{"bookIndex", 1}}, 3500);
    // The check has already been recorded for level 12 and the player has not moved. The 3500 ms
    // are longer than the 3000 ms within which the first popup had to come, so its absence means
    // something.
    EXPECT_FALSE(p->defeatPopup);

    // A friend whose record is not on the device is named by nothing.
    // The board moves the player on the friends board as it records a win.
    progress({{"maxSolvedLevelKey", 30}, {"mapShowProg", 31}});
    // Progress is set here without playing, so the friends board has to be moved by hand. At 31
    // the player passes سامي at 30 and takes rank 1.
    Leaderboard::getInstance().updateUserScore("u_overtake", 31);
    p = enter({{"fromScene", "scene_board"}}, 200);
    // Removed after the page was entered but before the head has walked in, so the popup is built
    // with an id and no record behind it.
    UserDataCache::getInstance().removeData("f_far");
    ASSERT_TRUE(frameUntil([&] { return p->defeatPopup != nullptr; }, 3000));
    popup = std::dynamic_pointer_cast<popup_defeatFriend::Popup>(p->defeatPopup->content());
    EXPECT_EQ(popup->params.loser->getId(), "f_far");
    EXPECT_EQ(popup->loserName->text(), "");
    EXPECT_EQ(popup->params.myRank, 1);

    // Guests are never told.
    run(json::array({{{"user", nullptr}}}));
    progress({{"maxSolvedLevelKey", 40}, {"mapShowProg", 41}});
    p = enter({{"fromScene", "scene_board"}}, 3000);
    EXPECT_FALSE(p->defeatPopup);
    // Still 31 from the signed-in player's last popup, although the guest stands at 41: a guest's
    // return does not move the mark.
    EXPECT_EQ(app_settings::get("defeatedCheckMaxLevel"), 31);
}

TEST_F(MapCompletion, MadeUpPlayersDropInBumpAndFallAtLevel15) {
    // json{15} makes the one-element list [15], not the number 15.
    noAsks(json{15});
    progress({{"maxSolvedLevelKey", 14}, {"mapShowProg", 15}});
    auto p = backForMadeUpPlayers();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->curLevel, 15);
    const double t0 = Clock::get().nowMs();
    EXPECT_TRUE(p->arrowNext->disabled);
    EXPECT_TRUE(p->arrowPrev->disabled);
    EXPECT_FALSE(p->showFakeFriends) << "due once";
    auto d = dump("show_start");
    // Heads are keyed by spot on the page, not by level. Level 15 is the fifth of page 2, so the
    // player is under "5", with the made-up players around at 2, 7 and 9.
    EXPECT_EQ(d["map"]["heads"],
              json::parse(R"({"2": ["LOCAL_OMAR_ID"], "5": ["local"], "7": ["LOCAL_SARA_ID"],
                              "9": ["LOCAL_YOUSEF_ID"]})"));
    EXPECT_EQ(fakeRecords().size(), 3u);
    auto heads = p->pageGroup->heads;
    auto omar = heads->getPlayers(2)->ring.front();
    EXPECT_EQ(omar->player->getName(), "عمر ⚽");
    EXPECT_FALSE(omar->nameLabel->isVisible);
    // Waits are worked out from the start of the show, so the time used by earlier steps does not
    // push later checks off: name and badges are looked at by 2150 ms, the fall at 4950 and the
    // popup at 5700.
    wait(t0 + 2150 - Clock::get().nowMs());
    EXPECT_TRUE(omar->nameLabel->isVisible);
    ASSERT_TRUE(omar->circlesGroup) << "the badges once it has landed";
    EXPECT_DOUBLE_EQ(omar->circlesGroup->xScale, 1.2);
    EXPECT_TRUE(omar->circlesGroup->findByName("flag"));
    EXPECT_FALSE(heads->getMyHead()->circlesGroup);
    wait(t0 + 4950 - Clock::get().nowMs());
    shot("made_up_players_falling");
    wait(t0 + 5700 - Clock::get().nowMs());
    // The test holds its own reference to the head, so it can still be asked after the page has
    // dropped it.
    EXPECT_TRUE(omar->isRemoved());
    EXPECT_TRUE(fakeRecords().empty()) << "the records leave as the heads fall";
    EXPECT_EQ(overlayTitle(), "لا تتركني وحيداً");
    auto ps = std::dynamic_pointer_cast<popup::PopupScene>(Composer::get().overlay());
    ASSERT_TRUE(ps);
    // Not closeable is what makes the back key below leave the popup standing; only its button
    // ends it.
    EXPECT_FALSE(ps->params().p.closeable);
    ASSERT_TRUE(ps->params().p.contentGroup);
    EXPECT_TRUE(ps->params().p.contentGroup->findByName("myHead")) << "the player's head, alone";
    EXPECT_FALSE(p->arrowPrev->disabled);
    EXPECT_FALSE(p->arrowNext->disabled);
    wait(700);
    shot("made_up_players_popup");
    d = dump("show_end");
    EXPECT_EQ(d["map"]["heads"], json::parse(R"({"5": ["local"]})")) << "the board is the player";
    bool warned = false;
    for (const auto& s : d["sounds"])
        warned = warned || s.dump().find("warning.mp3") != std::string::npos;
    EXPECT_TRUE(warned);
    // The back key does not close it; its button does.
    run(json::parse(R"([{"key": "back"}, {"wait": 500}])"));
    EXPECT_EQ(overlayTitle(), "لا تتركني وحيداً");
    run(json::parse(R"([{"tap": "popupButton_positive"}, {"wait": 500}])"));
    EXPECT_EQ(Composer::get().overlay(), nullptr);

    // The page left in the middle of the show takes the records with it.
    app_settings::set(app_settings::askSigninLastLevel, nullptr);
    // The ask remembers that it acted at 15 and would stay silent on a second return there, which
    // is why its last level is cleared before this call.
    p = backForMadeUpPlayers();
    wait(2000);
    EXPECT_EQ(fakeRecords().size(), 3u);
    // A change with no transition time takes the page away at once, so 50 ms are enough to see the
    // records gone.
    ASSERT_TRUE(Composer::get().gotoScene("scene_reference", {.time = 0}));
    wait(50);
    EXPECT_TRUE(fakeRecords().empty());
    // Together with the 2000 ms before it this goes past the 5700 ms by which the popup had come
    // in the first show, so a timer that outlived the page would be noticed.
    wait(5000);
    EXPECT_EQ(Composer::get().overlay(), nullptr) << "no popup after the page has gone";
}

// Closing the completion popup must turn the page by itself. A disabled next arrow only stops the
// player's own taps, whether the remote setting or the made-up players' show disabled it.
TEST_F(MapCompletion, ThePageTurnsAlsoWhenTheNextArrowIsDisabled) {
    struct Case {
        const char* what;
        json ahead;
        bool fake;
    };
    const Case cases[] = {{"no pages ahead", 0, false},
                          {"the made-up players disabled the arrows", nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remote->set("showPagesAhead", c.ahead);
        // Back at 11, the sign-in ask's level here, a signed-out player gets the made-up players.
        noAsks(c.fake ? json{11} : json::array());
        // Level 11 has to be in both lists for the second case: the sign-in ask must be due there,
        // and the level must be one with made-up players. Otherwise a signed-out player would get
        // the login popup.
        remote->set("showFakeLevels", json{11});
        app_settings::set(app_settings::askSigninLastLevel, nullptr);
        progress({{"maxSolvedLevelKey", 10}, {"mapShowProg", 10}, {"justCompletePage", 1}});
        auto p = enter({{"fromScene", "scene_board"}}, 100);
        if (c.fake) {
            EXPECT_TRUE(p->fakeShowRunning);
            // On the page of level 10 itself: 2, 7 and 9.
            EXPECT_EQ(dump("fake_on_page_1")["map"]["heads"].size(), 4u);
        }
        wait(500);
        ASSERT_TRUE(p->completionPopup);
        EXPECT_TRUE(p->arrowNext->disabled);
        // The show is still running when the popup is closed in the second case, so the turn and
        // the head's flight happen alongside it.
        closeCompletionPopup();
        ASSERT_TRUE(frameUntil([&] { return p->currPageNumber == 2; }, 1500));
        ASSERT_TRUE(frameUntil([&] { return p->curLevel == 11; }, 3500));
        EXPECT_EQ(p->myCurrPage, 2);
        EXPECT_TRUE(runner->findObject("tapArea_11"));
        // Long enough for a show that began on entry to run to its end, so that both the records'
        // removal and the closing popup can be checked.
        wait(6000);
        EXPECT_TRUE(fakeRecords().empty());
        if (c.fake) {
            EXPECT_EQ(overlayTitle(), "لا تتركني وحيداً");
            run(json::parse(R"([{"tap": "popupButton_positive"}, {"wait": 500}])"));
        }
    }
}

TEST_F(MapCompletion, ARefreshDuringTheWaitNeitherRepeatsTheNoticeNorThePopup) {
    signIn("u_refresh", json::array({friend_("f_refresh", "هالة", 4)}));
    progress({{"maxSolvedLevelKey", 10}, {"mapShowProg", 10}, {"justCompletePage", 1}});
    scene_page::forgetPushes();
    const int before = events("popup_page");
    // The entry stops at 200 ms and the refreshes come at about 200 and 300, all before the
    // popup's 500. If redrawing the heads started the completion again, a second push or a second
    // popup event would be counted by the end.
    auto p = enter({{"fromScene", "scene_board"}}, 200);
    run(json::parse(R"([{"map": {"refreshHeads": true}}, {"wait": 100},
                        {"map": {"refreshHeads": true}}, {"wait": 1200}])"));
    EXPECT_EQ(scene_page::pushes().size(), 1u);
    EXPECT_EQ(events("popup_page") - before, 1);
    EXPECT_TRUE(p->completionPopup);
    EXPECT_TRUE(p->pageGroup->heads->getMyHead()) << "the heads were drawn again";
}

TEST_F(MapCompletion, ARelaunchWhileTheWinPopupWasOpenShowsTheCompletionNextTime) {
    progress({{"maxSolvedLevelKey", 9}, {"mapShowProg", 9}, {"allBooksShown", 1}});
    enter({}, 1500);
    tapLevel(10);
    run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                        {"wait": 1500}, {"play_level": {"msPerCell": 50}},
                        {"wait_until": {"object": "levelDoneNext"}, "timeout": 4000}])"));
    // The key is saved with the win itself, before the popup's button is pressed. That is what
    // lets the completion survive the game being killed at this point.
    EXPECT_EQ(app_settings::get("justCompletePage"), 1);
    // The game is killed with the win popup on screen and started again: menu, shelf, book 1.
    boot();
    ASSERT_TRUE(game->enterGame());
    run(json::parse(R"([{"wait": 3500}])"));
    // The start may ask for notifications first: the player says no.
    if (runner->findObject("popupButton_negative")) {
        tapObject("popupButton_negative");
        wait(800);
    }
    run(json::parse(R"([{"tap": "startButton"},
                        {"wait_until": {"scene": "scene_books"}, "timeout": 8000}, {"wait": 3000},
                        {"tap": "bookTap1"},
                        {"wait_until": {"scene": "scene_page"}, "timeout": 8000}])"));
    auto p = scene_page::current();
    ASSERT_TRUE(p);
    // The page is opened from the shelf with no origin, so the saved key alone must bring the
    // celebration back and hold the current level at 10.
    EXPECT_EQ(p->params, json({{"bookIndex", 1}}));
    EXPECT_EQ(p->curLevel, 10);
    ASSERT_TRUE(frameUntil([&] { return p->completionPopup != nullptr; }, 1000));
    closeCompletionPopup();
    ASSERT_TRUE(frameUntil([&] { return p->curLevel == 11; }, 5000));
    EXPECT_EQ(p->currPageNumber, 2);
    EXPECT_EQ(app_settings::get("justCompletePage"), nullptr);
    wait(500);
    EXPECT_TRUE(runner->findObject("tapArea_11"));
}

TEST_F(MapCompletion, ShareButtonsOfThePagePopupAndTheirAchievement) {
    progress({{"maxSolvedLevelKey", 10}, {"mapShowProg", 10}, {"justCompletePage", 1}});
    auto p = enter({{"fromScene", "scene_board"}}, 4500);
    ASSERT_TRUE(p->completionPopup);
    // Only differences from this count are tested, so unlocks from before the first tap do not
    // matter.
    const int base = popup_pageCompleted::shareUnlocks();
    remote->set("dlgNetworkProb", json{0, 0, 0, 0});
    const double t0 = Clock::get().nowMs();
    tapObject("share_other");
    wait(4000);
    tapObject("share_other");
    wait(1000);
    tapObject("share_other"); // the last share has ended: taken
    ASSERT_EQ(platform::share_service::shares().size(), 2u) << "the picture goes 50 ms later";
    wait(100);
    ASSERT_EQ(platform::share_service::shares().size(), 3u);
    // The share sheet gets the popup's picture alone, the same file both times.
    const json first = platform::share_service::shares()[0];
    EXPECT_FALSE(first.contains("text"));
    ASSERT_TRUE(first.contains("image"));
    EXPECT_TRUE(first["image"].get<std::string>().ends_with("page_comp.jpg"));
    EXPECT_EQ(platform::share_service::shares()[1]["image"], first["image"]);
    // Closed long before the achievements come.
    closeCompletionPopup();
    // Each achievement comes 18 seconds after its own tap. The taps are at 0, 4000 and 5000 ms, so
    // the unlocks fall at 18000, 22000 and 23000, and the checks stand 100 ms to either side of
    // the first and 100 ms after the others.
    wait(t0 + 17900 - Clock::get().nowMs());
    EXPECT_EQ(popup_pageCompleted::shareUnlocks() - base, 0);
    wait(t0 + 18100 - Clock::get().nowMs());
    EXPECT_EQ(popup_pageCompleted::shareUnlocks() - base, 1);
    wait(t0 + 22100 - Clock::get().nowMs());
    EXPECT_EQ(popup_pageCompleted::shareUnlocks() - base, 2);
    wait(t0 + 23100 - Clock::get().nowMs());
    EXPECT_EQ(popup_pageCompleted::shareUnlocks() - base, 3);
    // Three taps give three unlocks; the extra wait shows that no further one follows.
    wait(3000);
    EXPECT_EQ(popup_pageCompleted::shareUnlocks() - base, 3);
}

TEST_F(MapCompletion, Screenshots) {
    // Five friends on spot 5 and the player on spot 6, mid-ring.
    signIn("u_shots", json::array({friend_("f_s1", "هالة", 5), friend_("f_s2", "كريم", 5),
                                   friend_("f_s3", "منى", 5), friend_("f_s4", "طارق", 5),
                                   friend_("f_s5", "ريم", 5)}));
    // The last level checked is put at 100, far above the player's 6. The five friends at 5 have
    // just been passed, and an overtaken-friend popup would cover the heads in the pictures.
    progress({{"maxSolvedLevelKey", 5}, {"mapShowProg", 6}, {"defeatedCheckMaxLevel", 100}});
    enter({}, 1000 + 250);
    shot("five_heads_mid_ring");
    wait(800);
    shot("five_heads_open");
    wait(2500);
    shot("five_heads_resting");
    // The two popups, once their parts are in.
    run(json::array({{{"user", nullptr}}}));
    progress({{"maxSolvedLevelKey", 30}, {"mapShowProg", 30}, {"justCompletePage", 3}});
    enter({{"fromScene", "scene_board"}}, 4500);
    shot("popup_page");
    closeCompletionPopup();
    // Gives the turn to page 4 and the head's flight time to finish before the next entry.
    wait(4000);
    progress({{"maxSolvedLevelKey", 100}, {"mapShowProg", 100}, {"justCompleteBook", 1}});
    enter({{"fromScene", "scene_board"}}, 4000);
    shot("popup_book");
}

// Replaces the base SetUp entirely, because the screen size has to be given to the one start call.
// The share service is not reset here, but the inherited TearDown does it after each test.
class NarrowScreen : public MapCompletion {
  protected:
    void SetUp() override {
        scene_page::forgetUpdateRule();
        // 300 x 960 pixels: a content area 600 units wide.
        start("map_completion_narrow", "android-phone", 300, 960);
        skipTutorials();
        noAsks();
    }
};

TEST_F(NarrowScreen, ThePopupsShrinkOnA600WideScreen) {
    ASSERT_NEAR(Display::get().contentWidth(), 600, 1);
    progress({{"maxSolvedLevelKey", 20}, {"mapShowProg", 20}, {"justCompletePage", 2}});
    auto p = enter({{"fromScene", "scene_board"}}, 4500);
    ASSERT_TRUE(p->completionPopup);
    auto content = p->completionPopup->content();
    // The popup is designed 800 wide and may take 95% of the screen: 0.95 * 600 / 800 = 0.7125,
    // which makes it 570 units wide on the 600 available.
    EXPECT_NEAR(content->xScale, 0.95 * 600 / 800, 1e-3);
    auto b = content->contentBounds();
    EXPECT_GE(b.xMin, -1);
    EXPECT_LE(b.xMax, Display::get().contentWidth() + 1) << "the popup fits across the screen";
    shot("popup_page_600_wide");
}

} // namespace

namespace {

// Like the narrow fixture, it starts the game once with its own device and size instead of calling
// the base SetUp.
class TabletShots : public MapCompletion {
  protected:
    void SetUp() override {
        scene_page::forgetUpdateRule();
        start("map_completion_tablet", "ipad", 768, 1024);
        skipTutorials();
        noAsks();
    }
};

TEST_F(TabletShots, HeadsAndPopupsOnATablet) {
    signIn("u_tablet", json::array({friend_("f_t1", "هالة", 5), friend_("f_t2", "كريم", 5),
                                    friend_("f_t3", "منى", 5)}));
    progress({{"maxSolvedLevelKey", 5}, {"mapShowProg", 6}, {"defeatedCheckMaxLevel", 100}});
    enter({}, 1500);
    shot("heads_ring_tablet");
    run(json::array({{{"user", nullptr}}}));
    progress({{"maxSolvedLevelKey", 10}, {"mapShowProg", 10}, {"justCompletePage", 1}});
    auto p = enter({{"fromScene", "scene_board"}}, 4500);
    ASSERT_TRUE(p->completionPopup);
    shot("popup_page_tablet");
    // The page popup was only pictured, never closed, so its key is still set. It is cleared here
    // so that the next entry celebrates the book alone; justCompleteBook is cleared below for the
    // same reason.
    progress({{"maxSolvedLevelKey", 100},
              {"mapShowProg", 100},
              {"justCompleteBook", 1},
              {"justCompletePage", nullptr}});
    p = enter({{"fromScene", "scene_board"}}, 4000);
    ASSERT_TRUE(p->completionPopup);
    shot("popup_book_tablet");
    noAsks(json{15});
    progress({{"maxSolvedLevelKey", 14}, {"mapShowProg", 15}, {"justCompleteBook", nullptr}});
    backForMadeUpPlayers();
    // Between the landing, seen by 2150 ms, and the fall at about 4950, so the made-up players are
    // standing on their spots in the picture.
    wait(2600);
    shot("made_up_players_tablet");
}

} // namespace
