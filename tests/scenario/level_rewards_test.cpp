// The level scene's timers, stars and coins played headless on the virtual clock: a timed level
// counting through a suspend and a resume and reopened after a kill, a star flying to the header's
// strip, the strip shown again from hidden, coin tiles paying on a first solve (and not on a
// replay, and not lost when the level is left mid-flight), and how many coin tiles a level gets.
// "daily_stat", the stars and the wallet are read through the runner's dump after each phase.
#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "board/board_timers.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "screens/scene_board.h"
#include "support/level_play.h"
#include "ui/countDown.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class LevelRewards : public vendrix::testing::LevelPlay {
  protected:
    void start() { LevelPlay::start("rewards_" + testName()); }
    scene_board::SceneBoard* open(int level, double waitMs = 2500) {
        return LevelPlay::open({{"puzzleIndex", level}}, waitMs);
    }
    // A finger over the k-th answer's cells, cell centre to cell centre.
    void dragAnswer(scene_board::SceneBoard& s, int k) {
        auto& b = *s.board;
        json points = json::array();
        for (Cell c : b.puzzle->answersCells.at(static_cast<size_t>(k - 1))) {
            auto p = b.grid->getCellPosition(c);
            ASSERT_TRUE(p);
            auto q = b.grid->localToContent(p->x, p->y);
            points.push_back({q.x, q.y});
        }
        run(json::array({{{"drag", points}, {"ms", 80.0 * static_cast<double>(points.size())}}}));
    }
    LetterTilePtr tileAt(scene_board::SceneBoard& s, int index) {
        return std::dynamic_pointer_cast<letterTile>(s.board->grid->getTileAtIndex(index));
    }
    int ticks(scene_board::SceneBoard& s, int index) {
        auto t = tileAt(s, index);
        return t && t->countDown ? t->countDown->remainTicks() : -100;
    }
    std::string badge(scene_board::SceneBoard& s, int index) {
        auto t = tileAt(s, index);
        return t && t->timerGroup ? t->timerGroup->text->text() : "";
    }
    // Only these tiles carry a coin.
    void coinsOn(scene_board::SceneBoard& s, const Word& cells) {
        for (auto& [index, obj] : s.board->grid->cells())
            if (auto t = std::dynamic_pointer_cast<letterTile>(obj)) t->hasCoin = false;
        for (Cell c : cells)
            s.board->tileAt(c)->hasCoin = true;
    }
    static int coinTilePayments(const json& d) {
        int n = 0;
        for (const auto& e : d["wallet"]["events"])
            n += e.value("src", "") == "coinTile";
        return n;
    }
};

// Level 16 (id "r9") has timers of 40 s on cell 10 and 60 s on cell 11.
TEST_F(LevelRewards, ATimedLevelCountsThroughASuspendAndAKill) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 15);
    auto* s = open(16);
    ASSERT_TRUE(s && s->board);
    ASSERT_EQ(s->puzzle->puzzleId, "r9");
    const int t10 = ticks(*s, 10), t11 = ticks(*s, 11);
    EXPECT_GT(t10, 30);
    EXPECT_LE(t10, 41);
    EXPECT_EQ(t11 - t10, 20);
    EXPECT_EQ(badge(*s, 10), TimerBadge::timeText(t10));
    EXPECT_EQ(badge(*s, 11).substr(0, 3), "00:");
    shot("timed_level");

    run(json::array({{{"event", "applicationSuspend"}}}));
    auto d = dump("suspended");
    EXPECT_EQ(d["daily_stat"]["r9"], json({{"10", t10}, {"11", t11}})) << "saved on the suspend";
    wait(5000);
    EXPECT_EQ(ticks(*s, 10), t10) << "nothing counts while suspended";
    run(json::array({{{"event", "applicationResume"}}}));
    wait(2000);
    EXPECT_EQ(ticks(*s, 10), t10 - 2);
    EXPECT_EQ(badge(*s, 10), TimerBadge::timeText(t10 - 2));

    // Killed while suspended: no exit event, the next run goes on from the suspend's save.
    run(json::array({{{"event", "applicationSuspend"}}}));
    d = dump("suspended2");
    EXPECT_EQ(d["daily_stat"]["r9"], json({{"10", t10 - 2}, {"11", t11 - 2}}));
    boot();
    app_settings::set(app_settings::maxSolvedLevelKey, 15);
    s = open(16, 100);
    ASSERT_TRUE(s && s->board);
    EXPECT_EQ(badge(*s, 10), TimerBadge::timeText(t10 - 1)) << "one tick more on each opening";
    EXPECT_EQ(badge(*s, 11), TimerBadge::timeText(t11 - 1));
}

TEST_F(LevelRewards, AStarFliesToTheStripAndStaysForTheNextVisit) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 15);
    auto* s = open(16, 3500);
    ASSERT_TRUE(s && s->board);
    // Answer 2 ("عسل") runs over cell 10.
    dragAnswer(*s, 2);
    ASSERT_EQ(s->puzzle->FoundAnswersCount(), 1);
    wait(450);
    EXPECT_TRUE(runner->findObject("flyingStar")) << "the big star is on its way";
    shot("star_flying");
    wait(1800);
    auto d = dump("star");
    EXPECT_EQ(d["stars"]["starsCount"], 1);
    EXPECT_EQ(d["stars"]["strip"], 1);
    EXPECT_EQ(d["stars"]["stripHidden"], false);
    EXPECT_EQ(d["daily_stat"]["r9"]["10"], -1);
    EXPECT_FALSE(runner->findObject("flyingStar"));
    shot("star_strip");

    // Back on the map and in again: the won star shows at once in the strip.
    wait(1000); // the deck's answer animation holds the back key a little longer
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    s = open(16, 1500);
    ASSERT_TRUE(s);
    d = dump("again");
    EXPECT_EQ(d["stars"]["starsCount"], 1);
    EXPECT_EQ(d["stars"]["strip"], 1);
    EXPECT_EQ(badge(*s, 10), "");
    EXPECT_FALSE(badge(*s, 11).empty());

    // Hidden, then asked for three stars: it shows again and adds them one after the other.
    s->starStrip().hide(0);
    wait(400);
    EXPECT_TRUE(s->starStrip().hidden);
    EXPECT_NEAR(s->starStrip().alpha, 0, 1e-9);
    s->starStrip().showStars(3);
    wait(200);
    EXPECT_FALSE(s->starStrip().hidden);
    EXPECT_EQ(s->starStrip().stars.size(), 2u) << "one star at a time";
    wait(3000);
    EXPECT_EQ(s->starStrip().stars.size(), 4u);
    EXPECT_NEAR(s->starStrip().alpha, 1, 1e-9) << "and it stays visible";
    // The row stays centred on the strip.
    const auto& st = s->starStrip().stars;
    EXPECT_NEAR(st.front()->x, -st.back()->x, 1e-6);
    shot("star_strip_four");

    // Two stars landing in one frame (one answer over two timer tiles) still line up evenly.
    s->starStrip().addStar();
    s->starStrip().addStar();
    wait(1200);
    ASSERT_EQ(st.size(), 6u);
    const double gap = st[1]->x - st[0]->x;
    EXPECT_GT(gap, 0);
    for (size_t i = 1; i < st.size(); ++i)
        EXPECT_NEAR(st[i]->x - st[i - 1]->x, gap, 1e-6) << i;
    EXPECT_NEAR(st.front()->x, -st.back()->x, 1e-6);
}

TEST_F(LevelRewards, CoinTilesPayOnAFirstSolveOnly) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open(12);
    ASSERT_TRUE(s && s->board);
    const Word first = s->puzzle->answersCells.at(0);
    ASSERT_GE(first.size(), 2u);
    coinsOn(*s, {first[0], first[1]});
    const long long before = coinsManager::coins();
    dragAnswer(*s, 1);
    ASSERT_EQ(s->puzzle->FoundAnswersCount(), 1);
    // Pop-ins after 150 and 300 ms, 100 ms each, 300 ms later a 900 ms flight.
    wait(700);
    shot("coins_flying");
    EXPECT_EQ(s->coinFlights.size(), 2u);
    wait(1400 - 700);
    EXPECT_EQ(coinTilePayments(dump("before")), 0);
    wait(100);
    EXPECT_EQ(coinTilePayments(dump("first")), 1);
    wait(150);
    auto d = dump("second");
    EXPECT_EQ(coinTilePayments(d), 2);
    EXPECT_EQ(coinsManager::coins(), before + 2);
    EXPECT_TRUE(s->coinFlights.empty());
    wait(300);
    EXPECT_FALSE(runner->findObject("coins_flip")) << "the coins are gone on arrival";

    // The same level once solved: its words pay nothing.
    app_settings::set(app_settings::maxSolvedLevelKey, 12);
    const Word second = s->puzzle->answersCells.at(1);
    coinsOn(*s, {second[0]});
    wait(500);
    dragAnswer(*s, 2);
    ASSERT_EQ(s->puzzle->FoundAnswersCount(), 2);
    wait(3000);
    EXPECT_EQ(coinTilePayments(dump("replay")), 2);
    EXPECT_EQ(coinsManager::coins(), before + 2);
}

TEST_F(LevelRewards, LeavingMidFlightStillPays) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto* s = open(12);
    ASSERT_TRUE(s && s->board);
    const Word first = s->puzzle->answersCells.at(0);
    coinsOn(*s, {first[0], first[1]});
    const long long before = coinsManager::coins();
    dragAnswer(*s, 1);
    wait(400);
    EXPECT_EQ(coinTilePayments(dump("flying")), 0);
    s->moveBack();
    EXPECT_EQ(coinsManager::coins(), before + 2) << "paid when the level is left";
    wait(3000);
    auto d = dump("left");
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(coinTilePayments(d), 2) << "and only once";
    EXPECT_EQ(coinsManager::coins(), before + 2);
}

TEST_F(LevelRewards, TheInGameInterstitialAndTheLastWordsLongerFlight) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    remote->set("adsFsSpanSec", 0); // every try may show
    auto* s = open(12);
    ASSERT_TRUE(s && s->board);
    auto interstitials = [&](const std::string& phase) {
        auto d = dump(phase);
        return d["platform"]["ads"]["shows"].value("interstitial", 0);
    };
    // Tried after a word that does not finish the level, from level adsFsinGameLevel - 1 on;
    // never after the last word, and on replays too.
    struct Case {
        long long inGameLevel, maxSolved;
        bool finished;
        int shows;
    };
    const Case cases[] = {{700, 11, false, 0}, // the default: far ahead
                          {12, 11, false, 1},
                          {12, 11, true, 0},
                          {13, 12, false, 1}}; // a replay
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inGameLevel);
        remote->set("adsFsinGameLevel", c.inGameLevel);
        app_settings::set(app_settings::maxSolvedLevelKey, c.maxSolved);
        run(json::array({{{"ads", {{"load", "enterance"}}}}}));
        wait(500);
        s->AddCoins({}, c.finished);
        wait(500);
        shown += c.shows;
        EXPECT_EQ(interstitials("ad"), shown);
    }

    // The word that finishes the level flies its coins in 2000 ms instead of 900.
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    remote->set("adsFsinGameLevel", 700);
    s->AddCoins({{300, 900}}, true);
    wait(150 + 100 + 300 + 2000 - 60);
    EXPECT_EQ(coinTilePayments(dump("landing")), 0);
    wait(120);
    EXPECT_EQ(coinTilePayments(dump("landed")), 1);
}

TEST_F(LevelRewards, HowManyCoinTilesALevelGets) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto coinTiles = [](scene_board::SceneBoard& s) {
        int n = 0;
        for (auto& [index, obj] : s.board->grid->cells())
            if (auto t = std::dynamic_pointer_cast<letterTile>(obj)) n += t->hasCoin;
        return n;
    };
    auto distinctAnswerCells = [](const FillPuzzle& p) {
        std::set<int> cells;
        for (const auto& w : p.answersCells)
            for (Cell c : w)
                cells.insert(p.cellToIndex(c));
        return static_cast<int>(cells.size());
    };
    // The default {"w", 1}: one draw per clue entry, a cell drawn twice being one tile. The
    // back key acts once the level's 500 ms slide is over.
    auto* s = open(12, 600);
    ASSERT_TRUE(s);
    const int entries = static_cast<int>(s->puzzle->clues.size());
    EXPECT_GE(coinTiles(*s), 1);
    EXPECT_LE(coinTiles(*s), entries);
    struct Case {
        json value;
        int expected; // -1: every answer cell
    };
    const Case cases[] = {{json::array({"c", 0}), 0},
                          {json::array({"x", 3}), 0},
                          {json::array({"c", 1000}), -1},
                          {json::array({"c", 1}), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        remote->set("coinsLevel", c.value);
        run(json::array({{{"key", "back"}}}));
        wait(1500);
        s = open(12, 600);
        ASSERT_TRUE(s);
        EXPECT_EQ(coinTiles(*s), c.expected < 0 ? distinctAnswerCells(*s->puzzle) : c.expected);
    }
}

TEST(CoinTileCount, FromTheRemoteValue) {
    struct Case {
        json value;
        int entries, rows, cols, count;
    };
    const Case cases[] = {
        {json::array({"p", 10}), 7, 5, 6, 3},  // 10 % of 30 cells
        {json::array({"p", 5}), 7, 5, 6, 2},   // 1.5 rounds up
        {json::array({"w", 1}), 7, 5, 6, 7},   // the default
        {json::array({"w", 0.5}), 5, 4, 4, 3}, // 2.5 rounds up
        {json::array({"c", 4}), 7, 5, 6, 4},
        {json::array({"c", 0}), 7, 5, 6, 0},
        {json::array({"c", -2}), 7, 5, 6, 0},
        {json::array({"x", 3}), 7, 5, 6, 0},
        {json("c"), 7, 5, 6, 7}, // not a pair: the default
        {json::array({"c", "4"}), 6, 5, 6, 6},
        {json(), 6, 5, 6, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene_board::coinTileCount(c.value, c.entries, c.rows, c.cols), c.count)
            << c.value.dump();
}

} // namespace
