// The win of a level, headless on the virtual clock: what a first win and a replay record (the
// highest solved level, the keys the map page reads, analytics, the friends leaderboard, progress
// sync, the device-cloud backup, the quick solve), the level-done popup's timings, and a level
// played to its win in the real scene: the popup, its button, the way back to the map page, a
// replay recorded as one, and a level whose save is already complete ending by itself.
#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "platform/analytics.h"
#include "platform/game_services.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "rewards/aches/Aches.h"
#include "screens/scene_board.h"
#include "screens/scene_board_win.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/Leaderboard.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class LevelWin : public vendrix::testing::LevelPlay {
  protected:
    void start(const char* device = "android-phone", int w = 540, int h = 960) {
        LevelPlay::start("win_" + testName(), device, w, h);
        // The friends board outlives a game in this process, as the analytics record does.
        Leaderboard::getInstance().reset();
        scene_board::clearWinCalls();
    }
    scene_board::SceneBoard* open(int level, double waitMs = 1500) {
        return LevelPlay::open({{"puzzleIndex", level}}, waitMs);
    }
    // Drags every answer of the open level in turn, waiting for each to fill its card, and
    // stops on the frame the board reports the level finished.
    void playToWin(scene_board::SceneBoard& s) {
        const int n = static_cast<int>(s.puzzle->answersCells.size());
        for (int k = 1; k <= n; ++k) {
            run(json::array({{{"drag_answer", k}}}));
            if (k < n) wait(3000);
        }
        awaitWin(s);
    }
    static int count(const json& calls, const std::string& call, const json& key = nullptr) {
        int c = 0;
        for (const auto& e : calls)
            if (e.value("call", "") == call && (key.is_null() || e.value("key", json()) == key))
                ++c;
        return c;
    }
    static int events(const json& d, const std::string& name, const json& fields = nullptr) {
        int c = 0;
        for (const auto& e : d["analytics"]["events"]) {
            if (e.value("name", "") != name) continue;
            bool match = true;
            if (fields.is_object())
                for (const auto& [k, v] : fields.items())
                    match = match && e.contains("fields") && e["fields"].value(k, json()) == v;
            if (match) ++c;
        }
        return c;
    }
};

std::optional<long long> intSetting(std::string_view key) {
    auto v = app_settings::get(key);
    if (v.is_number()) return v.get<long long>();
    return std::nullopt;
}

double now() {
    return static_cast<double>(NetworkClock::serverTimeStamp()) / 1000.0;
}

TEST_F(LevelWin, FirstWinsLeaveTheMapPageItsKeys) {
    start();
    struct Case {
        int level;
        std::optional<long long> page, book;
    };
    const Case cases[] = {
        {10, 1, std::nullopt},
        {90, 9, std::nullopt},
        {100, std::nullopt, 1},
        {99, std::nullopt, std::nullopt},
        {57, std::nullopt, std::nullopt},
        {310, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        app_settings::set(app_settings::maxSolvedLevelKey, c.level - 1);
        // A key the map page never showed does not survive a newer one.
        app_settings::set(app_settings::justCompletePage, 3);
        app_settings::set(app_settings::justCompleteBook, nullptr);
        const bool first = scene_board::recordWin({.level = c.level, .puzzleId = "r1"});
        EXPECT_TRUE(first);
        EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), c.level);
        EXPECT_EQ(intSetting(app_settings::mapShowProg), c.level);
        if (c.page || c.book) {
            EXPECT_EQ(intSetting(app_settings::justCompletePage), c.page);
            EXPECT_EQ(intSetting(app_settings::justCompleteBook), c.book);
        } else {
            EXPECT_EQ(intSetting(app_settings::justCompletePage), 3) << "left to the map page";
            EXPECT_EQ(intSetting(app_settings::justCompleteBook), std::nullopt);
        }
    }
    // Each first win is reported with its level and moves the guest on the friends board.
    auto d = dump("firsts");
    for (int n : {10, 90, 100, 99, 57})
        EXPECT_EQ(events(d, "custom_event",
                         {{"category", "Progress"},
                          {"action", "Solved"},
                          {"label", "level_" + std::to_string(n)}}),
                  1)
            << n << d["analytics"].dump();
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.at(CurrentUserData::kLocalId), 311);
}

TEST_F(LevelWin, AReplayRecordsOnlyTheDoubleCheck) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 20);
    app_settings::set(app_settings::mapShowProg, 20);
    scene_board::clearWinCalls();
    EXPECT_FALSE(scene_board::recordWin({.level = 5, .puzzleId = "sp1", .startTime = now() - 10}));
    EXPECT_EQ(scene_board::winCalls(),
              json::array({{{"call", "unlock"}, {"key", Aches::double_check}}}));
    EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), 20);
    EXPECT_EQ(intSetting(app_settings::mapShowProg), 20);
    EXPECT_TRUE(app_settings::get(app_settings::justCompletePage).is_null());
    EXPECT_TRUE(app_settings::get(app_settings::solvedSpecial).is_null() ||
                app_settings::get(app_settings::solvedSpecial).empty());
    auto d = dump("replay");
    EXPECT_EQ(events(d, "custom_event", {{"category", "Progress"}}), 0);
    EXPECT_FALSE(Leaderboard::getInstance().userToLevel.contains(CurrentUserData::kLocalId));
}

TEST_F(LevelWin, QuickSolveCountsFromFiveToTwentySevenSeconds) {
    start();
    struct Case {
        double seconds;
        bool unlocked;
    };
    const Case cases[] = {{5, false}, {5.9, false}, {6, true},
                          {27, true}, {27.9, true}, {28, false}};
    int level = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        app_settings::set(app_settings::maxSolvedLevelKey, level);
        app_settings::set(app_settings::achQuickNextLevel, level + 2);
        scene_board::clearWinCalls();
        ++level;
        scene_board::recordWin({.level = level, .puzzleId = "r1", .startTime = now() - c.seconds});
        EXPECT_EQ(count(scene_board::winCalls(), "unlock", Aches::quick_solve), c.unlocked ? 1 : 0);
        EXPECT_EQ(intSetting(app_settings::achQuickNextLevel), c.unlocked ? -1 : level + 1);
    }
    // Without the clock (it did not run on this opening) nothing is unlocked.
    scene_board::clearWinCalls();
    scene_board::recordWin({.level = ++level, .puzzleId = "r1"});
    EXPECT_EQ(count(scene_board::winCalls(), "unlock"), 0);
}

TEST_F(LevelWin, DeviceCloudBackupCommitsByTheRate) {
    start("ios-phone");
    struct Case {
        json rate;
        int level;
        bool commit;
    };
    const Case cases[] = {{5, 15, true}, {5, 16, false},      {1, 17, true},
                          {0, 18, true}, {nullptr, 20, true}, {nullptr, 21, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        remote->set("pcdLevelCommitRate", c.rate);
        app_configuration::refresh();
        app_settings::set(app_settings::maxSolvedLevelKey, c.level - 1);
        scene_board::clearWinCalls();
        scene_board::recordWin({.level = c.level, .puzzleId = "r1"});
        EXPECT_EQ(count(scene_board::winCalls(), "SetMaxSolved"), 1) << "on by default on iOS";
        for (const auto& e : scene_board::winCalls())
            if (e["call"] == "SetMaxSolved") {
                EXPECT_EQ(e["level"], c.level);
                EXPECT_EQ(e["commit"], c.commit);
            }
    }
    // The guest's highest level is in the device cloud.
    auto d = dump("cloud");
    EXPECT_NE(d["device_cloud"].dump().find("21"), std::string::npos) << d["device_cloud"].dump();
}

TEST_F(LevelWin, GuestAndSignedInPlayer) {
    start();
    remote->set("levelsLBId", "levels_board");
    app_configuration::refresh();
    app_settings::set(app_settings::maxSolvedLevelKey, 14);
    scene_board::clearWinCalls();
    scene_board::recordWin({.level = 15, .puzzleId = "r1"});
    const json& guest = scene_board::winCalls();
    EXPECT_EQ(count(guest, "syncProgress"), 0);
    EXPECT_EQ(count(guest, "SetMaxSolved"), 0) << "off by default on Android";
    EXPECT_EQ(count(guest, "isConnected"), 1);
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.at("local"), 16);
    // Game services answer later, and only a connected one gets the score.
    wait(200);
    EXPECT_EQ(count(scene_board::winCalls(), "setHighScore"), 0);

    ASSERT_TRUE(CurrentUserData::setUser("Pl4yer1d").value_or(false));
    ASSERT_TRUE(CurrentUserData::isValid());
    scene_board::clearWinCalls();
    scene_board::recordWin({.level = 16, .puzzleId = "r1"});
    EXPECT_EQ(count(scene_board::winCalls(), "syncProgress"), 1);
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.at("Pl4yer1d"), 17);

    // Signed in to the game service: the level leaderboard gets the level.
    platform::gameServicePlugin().scriptSignIn(platform::SignInOutcome::Succeed);
    comm_QuibGameCenter::getInstance().login(true);
    wait(200);
    ASSERT_TRUE(platform::gameServicePlugin().signedIn());
    scene_board::clearWinCalls();
    scene_board::recordWin({.level = 17, .puzzleId = "r1"});
    wait(200);
    EXPECT_EQ(scene_board::winCalls().back(),
              json({{"call", "setHighScore"}, {"id", "levels_board"}, {"score", 17}}));
    EXPECT_EQ(platform::gameServicePlugin().stored()["scores"].value("levels_board", json()), 17)
        << platform::gameServicePlugin().stored().dump();

    // An id of "xxx" or none asks no game service.
    for (const json& id : {json("xxx"), json("")}) {
        remote->set("levelsLBId", id);
        app_configuration::refresh();
        scene_board::clearWinCalls();
        const int n = static_cast<int>(*intSetting(app_settings::maxSolvedLevelKey)) + 1;
        scene_board::recordWin({.level = n, .puzzleId = "r1"});
        EXPECT_EQ(count(scene_board::winCalls(), "isConnected"), 0) << id;
    }
}

TEST_F(LevelWin, SpecialLevelsAreListedOnce) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 6);
    scene_board::recordWin({.level = 7, .puzzleId = "sp1"});
    scene_board::recordWin({.level = 8, .puzzleId = "g2"});
    scene_board::recordWin({.level = 14, .puzzleId = "sp2"});
    EXPECT_EQ(app_settings::get(app_settings::solvedSpecial), json::array({"sp1", "sp2"}));
    // Already listed (a level set that moved the special level): the list stays.
    scene_board::recordWin({.level = 15, .puzzleId = "sp1"});
    EXPECT_EQ(app_settings::get(app_settings::solvedSpecial), json::array({"sp1", "sp2"}));
}

TEST_F(LevelWin, ThePopupsTimeline) {
    start();
    using scene_board::LevelDonePopup;
    using Get = DisplayObjectPtr (*)(const LevelDonePopup&);
    struct Step {
        const char* what;
        Get object;
        const char* prop;
        double typedAt, grownAt, time, from, to;
        double atStart = -1; // when set, at least this just after the start
    };
    // Times from the popup's creation; a negative time: not in that variant.
    const Step steps[] = {
        {"glow", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.glow; }, "alpha", 800,
         800, 500, 0, 1},
        {"decoration", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.goldDeco; },
         "alpha", 800, 800, 400, 0, 1},
        {"number", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.number; }, "xScale",
         1050, 1000, 500, 0.1, 1},
        {"stamp", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.stamp; }, "xScale",
         1300, 800, 700, 3, 1},
        {"stamp", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.stamp; }, "alpha",
         1300, 800, 700, 0, 1, 0.7},
        {"button", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.button; }, "xScale",
         2200, 2000, 500, 0.1, 1},
        {"title", [](const LevelDonePopup& p) -> DisplayObjectPtr { return p.title; }, "xScale", -1,
         300, 500, 0.5, 1},
    };
    auto value = [](const DisplayObject& o, const std::string& prop) {
        return prop == "alpha" ? o.alpha : o.xScale;
    };
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed title" : "grown title");
        remote->set("animateLetters", typed);
        app_configuration::refresh();
        auto* s = open(12);
        ASSERT_TRUE(s);
        s->revealWellDone(std::nullopt);
        ASSERT_TRUE(s->popup);
        auto content = std::dynamic_pointer_cast<LevelDonePopup>(s->popup->content());
        ASSERT_TRUE(content);
        EXPECT_EQ(content->paperHeight, 510);
        EXPECT_EQ(static_cast<bool>(content->typing), typed);
        EXPECT_FALSE(content->closeable) << "only its button closes it";
        // Checks in time order: just before each start, the start value; just after its end,
        // the end value.
        struct Check {
            double at;
            const Step* step;
            double want;
            bool atLeast = false;
        };
        std::vector<Check> checks;
        for (const auto& st : steps) {
            const double at = typed ? st.typedAt : st.grownAt;
            if (at < 0) continue;
            checks.push_back({at - 20, &st, st.from});
            checks.push_back({at + st.time + 20, &st, st.to});
            if (st.atStart >= 0) checks.push_back({at + 20, &st, st.atStart, true});
        }
        std::sort(checks.begin(), checks.end(),
                  [](const Check& a, const Check& b) { return a.at < b.at; });
        const double t0 = Clock::get().nowMs();
        for (const auto& c : checks) {
            const double left = t0 + c.at - Clock::get().nowMs();
            if (left > 0) wait(left);
            auto o = c.step->object(*content);
            ASSERT_TRUE(o) << c.step->what;
            if (c.atLeast)
                EXPECT_GE(value(*o, c.step->prop), c.want)
                    << c.step->what << " " << c.step->prop << " at " << c.at;
            else
                EXPECT_NEAR(value(*o, c.step->prop), c.want, 1e-6)
                    << c.step->what << " " << c.step->prop << " at " << c.at;
        }
        EXPECT_TRUE(content->fireworks) << "the fireworks started";
        if (typed) {
            EXPECT_EQ(content->typing->text->text, "أنهيت المرحلة");
        }
        // The back key leaves it open, and the level with it.
        run(json::array({{{"key", "back"}}}));
        wait(600);
        EXPECT_FALSE(s->popup->closing);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_board");
        tapObject("levelDoneNext");
        wait(2500);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    }
    // A level with star timers gets the taller paper.
    auto* s = open(16);
    ASSERT_TRUE(s);
    s->revealWellDone(0);
    auto content = std::dynamic_pointer_cast<LevelDonePopup>(s->popup->content());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->paperHeight, 610);
}

TEST_F(LevelWin, ALevelPlayedToItsWinAndReplayed) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open(12, 2500);
    ASSERT_TRUE(s && s->board);
    const std::string id = s->puzzle->puzzleId;
    scene_board::clearWinCalls();
    playToWin(*s);

    // Recorded at once, before the popup.
    auto d = dump("won");
    EXPECT_EQ(d["settings"]["maxSolvedLevelKey"], 12);
    EXPECT_EQ(d["settings"]["mapShowProg"], 12);
    EXPECT_EQ(d["settings"]["showSpProg"], 12);
    EXPECT_EQ(events(d, "level_up", {{"level", 12}}), 1) << d["analytics"].dump();
    EXPECT_EQ(events(d, "level_end", {{"level_name", "12"}}), 1);
    EXPECT_EQ(events(d, "custom_event", {{"label", "level_12"}}), 1);
    EXPECT_EQ(count(d["win"], "levelSolved"), 1) << d["win"].dump();
    EXPECT_EQ(count(d["win"], "unlock", Aches::double_check), 0);
    const json& save = d[FillPuzzle::kStatsFile];
    EXPECT_FALSE(save.contains("foundwords") && save["foundwords"].contains(id))
        << "the level starts empty next time: " << save.dump();
    EXPECT_FALSE(runner->findObject("levelDonePopup")) << "not before the board's delay";

    // The popup, which the back key leaves open; its button closes it and the map page opens.
    wait(450);
    EXPECT_FALSE(runner->findObject("levelDonePopup"));
    wait(100);
    ASSERT_TRUE(runner->findObject("levelDonePopup"));
    run(json::array({{{"key", "back"}}}));
    wait(2500);
    ASSERT_TRUE(runner->findObject("levelDonePopup"));
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_board");
    tapObject("levelDoneNext");
    wait(2500);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    auto page = scene_page::current();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->params.value("fromScene", ""), "scene_board");
    EXPECT_TRUE(page->params.contains("showingAd") && page->params["showingAd"].is_boolean())
        << page->params.dump();
    // The map walks the marker on from the level won and settles the key on the next level.
    wait(4000);
    d = dump("map");
    EXPECT_EQ(d["settings"]["maxSolvedLevelKey"], 12);
    EXPECT_EQ(d["settings"]["mapShowProg"], 13);
    EXPECT_EQ(d["scenes"]["current"], "scene_page");

    // Played again: a replay, recorded as one.
    s = open(12, 2500);
    ASSERT_TRUE(s && s->board);
    EXPECT_TRUE(s->puzzle->foundWords.empty()) << "reopened empty";
    scene_board::clearWinCalls();
    playToWin(*s);
    d = dump("replayed");
    EXPECT_EQ(d["win"], json::array({{{"call", "unlock"}, {"key", Aches::double_check}}}));
    EXPECT_EQ(d["settings"]["maxSolvedLevelKey"], 12);
    EXPECT_EQ(events(d, "level_up", {{"level", 12}}), 2);
    EXPECT_EQ(events(d, "custom_event", {{"label", "level_12"}}), 1);
}

TEST_F(LevelWin, ACompleteSavedLevelEndsASecondAfterOpening) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 12);
    auto* s = open(13, 2500);
    ASSERT_TRUE(s && s->board);
    const int n = static_cast<int>(s->puzzle->answersCells.size());
    for (int k = 1; k <= n; ++k)
        run(json::array({{{"board", {{"recordAnswer", k}}}}}));
    // Left before the board saw it: the save holds every answer.
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), 12);

    scene_board::clearWinCalls();
    SceneOptions o;
    o.params = {{"puzzleIndex", 13}};
    ASSERT_TRUE(Composer::get().gotoScene("scene_board", o));
    wait(900);
    EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), 12) << "not before a second";
    wait(300);
    EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), 13);
    EXPECT_EQ(count(scene_board::winCalls(), "levelSolved"), 1);
    wait(700);
    EXPECT_TRUE(runner->findObject("levelDonePopup"));
}

TEST_F(LevelWin, ThePopupOpensAfterTheBoardsDelay) {
    start();
    struct Case {
        double given, due;
    };
    // 1700 ms is the proverb levels' delay; none given means 200 ms.
    for (const Case c : {Case{500, 500}, Case{1700, 1700}, Case{0, 200}}) {
        SCOPED_TRACE(c.given);
        app_settings::set(app_settings::maxSolvedLevelKey, 11);
        auto* s = open(12);
        ASSERT_TRUE(s);
        const double t0 = Clock::get().nowMs();
        s->puzzleFinished(c.given, 0, false);
        wait(t0 + c.due - 30 - Clock::get().nowMs());
        EXPECT_FALSE(s->popup);
        wait(60);
        EXPECT_TRUE(s->popup);
        s->popup->content()->getPopup()->close();
        wait(2500);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    }
}

TEST_F(LevelWin, ASignInAfterTheWinLeavesThePopupOpen) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open(12);
    ASSERT_TRUE(s);
    s->puzzleFinished(500, 0, false);
    wait(600);
    ASSERT_TRUE(s->popup);
    // The merge brought nothing: the level's own win does not count as moved progress.
    CurrentUserData::dispatchSignEvent(CurrentUserData::SignPhase::SignedIn);
    wait(1000);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_board");
    EXPECT_TRUE(runner->findObject("levelDonePopup"));
}

TEST_F(LevelWin, LeavingBeforeThePopupCancelsIt) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open(12, 2500);
    ASSERT_TRUE(s);
    s->puzzleFinished(500, 0, false);
    EXPECT_EQ(intSetting(app_settings::maxSolvedLevelKey), 12) << "recorded at once";
    s->puzzleFinished(500, 0, false);
    EXPECT_EQ(count(scene_board::winCalls(), "unlock", Aches::double_check), 0)
        << "a second report is not a replay";
    run(json::array({{{"key", "back"}}}));
    // The scene starts hiding at 450 ms and is still there when the popup was due.
    wait(600);
    EXPECT_EQ(Composer::get().previousSceneName(), "scene_board");
    EXPECT_FALSE(runner->findObject("levelDonePopup"));
    wait(1400);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_FALSE(runner->findObject("levelDonePopup"));
}

// Pictures of the popup at rest: the typed title on a tall phone, the grown one on a tablet.
TEST_F(LevelWin, ThePopupAtRest) {
    struct Profile {
        const char* device;
        int w, h;
        bool typed;
    };
    const auto shots = vendrix::testing::outDir("level_win_rest");
    for (const Profile p :
         {Profile{"android-phone", 540, 1170, true}, Profile{"ipad", 768, 1024, false}}) {
        SCOPED_TRACE(p.device);
        TearDown();
        start(p.device, p.w, p.h);
        remote->set("animateLetters", p.typed);
        app_configuration::refresh();
        app_settings::set(app_settings::maxSolvedLevelKey, 22);
        auto* s = open(23, 2500);
        ASSERT_TRUE(s);
        s->puzzleFinished(500, 2, false);
        // Mid-way: the stamp coming down, the fireworks going.
        wait(1700);
        run(json::array(
            {{{"shot", (shots / (std::string("popup_mid_") + p.device + ".png")).string()}}}));
        wait(1800);
        auto content = std::dynamic_pointer_cast<scene_board::LevelDonePopup>(s->popup->content());
        ASSERT_TRUE(content);
        ASSERT_EQ(static_cast<bool>(content->typing), p.typed);
        if (p.typed) {
            EXPECT_EQ(content->typing->text->text, "أنهيت المرحلة") << "typed to its end";
        }
        auto shot = shots / (std::string("popup_") + p.device + ".png");
        run(json::array({{{"shot", shot.string()}}}));
        EXPECT_TRUE(std::filesystem::exists(shot));
        // Everything of the popup lies on the screen.
        const auto& d = Display::get();
        auto b = content->contentBounds();
        EXPECT_GE(b.yMin, d.screenOriginY() - 1);
        EXPECT_LE(b.yMax, d.screenOriginY() + d.actualContentHeight() + 1);
    }
}

} // namespace
