// The star timers of a timed level on a small fixture: the badge counting down with its beats and
// ticks, the run-out, a star won however its answer was found, the map kept in "daily_stat" on a
// stop and on a suspend, and the level reopened from that map.
#include <gtest/gtest.h>

#include "board_fixture.h"

#include "board/BravoText.h"
#include "board/FillWord.h"
#include "board/board_harness.h"
#include "board/board_timers.h"
#include "engine/audio.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "rewards/dailyStat.h"
#include "social/NotificationManager.h"
#include "ui/Toast.h"
#include "ui/countDown.h"

using namespace vendrix;
using dailyStat::TimerMap;
using nlohmann::json;
using vendrix::testing::cellsOf;

namespace {

// The small level ("باب" on 1 2 3, "نور" on 5 6 7 and "دار" on 9 10 11, "سم" on 4 8) with
// timers of 30 s on cell 2, 3 s on cell 7 and 12 s on cell 10.
json fixture() {
    auto r = vendrix::testing::smallLevel();
    r["timers"] = {{"2", 30}, {"7", 3}, {"10", 12}};
    return r;
}

class StarScene : public BoardScene {
  public:
    void showStars(int n) override { shown.push_back(n); }
    void AddStar(engine::Point at) override { stars.push_back(at); }
    void puzzleFinished(double, int s, bool) override { finishedStars = s; }
    void AddCoins(const std::vector<engine::Point>&, bool) override {}
    void wordFound(const std::string&) override {}
    void animateHintButton() override {}
    engine::Group* header() override { return nullptr; }
    engine::Group* view() override { return nullptr; }

    std::vector<int> shown;
    std::vector<engine::Point> stars;
    std::optional<int> finishedStars;
};

class BoardTimersTest : public vendrix::testing::BoardTest<StarScene> {
  public:
    void SetUp() override {
        BoardTest::SetUp();
        dailyStat::reload();
    }
    // Opens the level afresh, as the scene does on each visit (the old board is left first).
    void open(const json& record = fixture()) {
        leave();
        scene = StarScene();
        dailyStat::reload();
        if (!load(record)) return;
        auto o = boardOptions(20);
        o.deckFactory = [](const BoardDeck::Options& d) {
            return board_harness::DeckDouble::create(d);
        };
        board = FillWord::create(o);
    }
    LetterTilePtr tile(int index) { return board->tileAt(indexToCell(index, 4)); }
    std::string badgeText(int index) {
        auto t = tile(index);
        return t && t->timerGroup ? t->timerGroup->text->text() : "<no badge>";
    }
    std::optional<TimerMap> stored() { return dailyStat::getTimers("t1"); }
};

} // namespace

TEST(TimerBadgeText, MinutesAndSeconds) {
    const std::pair<int, const char*> cases[] = {{31, "00:31"}, {1, "00:01"},  {0, "00:00"},
                                                 {60, "01:00"}, {61, "01:01"}, {754, "12:34"}};
    for (auto [ticks, text] : cases)
        EXPECT_EQ(TimerBadge::timeText(ticks), text) << ticks;
}

TEST_F(BoardTimersTest, ABadgeCountsDownTicksAtTheEndAndRunsOut) {
    open();
    EXPECT_EQ(badgeText(2), "00:31") << "a 30 s timer shows one tick more first";
    EXPECT_EQ(badgeText(7), "00:04");
    EXPECT_EQ(badgeText(10), "00:13");
    EXPECT_EQ(badgeText(1), "<no badge>");
    auto badge = tile(2)->timerGroup;
    EXPECT_GT(badge->y, 0) << "at the bottom of its tile";
    EXPECT_NEAR(badge->y, tile(2)->cellHeight / 2 - badge->height / 2, 1e-9);

    // The 3 s timer: 00:04 00:03 00:02 00:01, a tick sound on each of the last three, then out.
    // (Checks fall 100 ms after a tick.)
    wait(100);
    const std::pair<double, const char*> steps[] = {
        {1000, "00:03"}, {1000, "00:02"}, {1000, "00:01"}};
    for (auto [ms, text] : steps) {
        wait(ms);
        EXPECT_EQ(badgeText(7), text);
    }
    EXPECT_EQ(sounds("wheelTick"), 3);
    EXPECT_EQ(sounds("starFail"), 0);
    auto seven = tile(7)->timerGroup;
    wait(1000);
    EXPECT_EQ(badgeText(7), "<no badge>") << "the tile forgets its badge at once";
    EXPECT_EQ(seven->text->text(), "00:00");
    EXPECT_FALSE(tile(7)->countDown);
    EXPECT_FALSE(tile(7)->granted);
    EXPECT_EQ(sounds("starFail"), 1);
    // Saved without the tile that ran out (the others as they stood at that moment).
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->size(), 2u);
    EXPECT_FALSE(stored()->count(7));
    // Its star loses its colour, then turns grey and shrinks away with the badge.
    ASSERT_TRUE(seven->star->effect.stage(engine::FilterKind::Desaturate));
    wait(350);
    EXPECT_TRUE(seven->star->effect.stage(engine::FilterKind::Greyscale));
    wait(1150);
    EXPECT_TRUE(seven->isRemoved()) << "the badge fades out and goes";

    // The 30 s timer reads 00:01 after thirty seconds and runs out one second later.
    wait(30000 - 5600 + 100);
    EXPECT_EQ(badgeText(2), "00:01");
    wait(1000);
    EXPECT_EQ(badgeText(2), "<no badge>");
    EXPECT_EQ(sounds("starFail"), 3) << "the 12 s timer ran out on the way";
    EXPECT_EQ(stored(), TimerMap{}) << "every timer ran out";
    EXPECT_TRUE(scene.stars.empty());
}

TEST_F(BoardTimersTest, OnlyTheLastFourSecondsBeat) {
    open();
    // A tick's beat starts 800 ms after it and lasts 300 ms each way.
    wait(950);
    EXPECT_GT(tile(7)->timerGroup->text->xScale, 1) << "00:04 beats";
    EXPECT_EQ(tile(2)->timerGroup->text->xScale, 1) << "00:31 does not";
    EXPECT_EQ(tile(10)->timerGroup->text->xScale, 1);
    wait(9000);
    EXPECT_GT(tile(10)->timerGroup->text->xScale, 1) << "00:04 of the 12 s timer";
}

TEST_F(BoardTimersTest, AStarIsWonHoweverItsAnswerIsFound) {
    const Word bab = cellsOf({1, 2, 3});
    for (const std::string how : {"drag", "flash", "paint"}) {
        SCOPED_TRACE(how);
        leave();
        docs = std::make_unique<testing_support::TempDocs>();
        engine::audio::clearPlays();
        open();
        if (how == "paint") {
            // Two letters painted earlier: the paint's first pick, cell 1, completes the answer.
            puzzle->paintLetter("باب", 2, TileColors::GREEN);
            puzzle->paintLetter("باب", 3, TileColors::GREEN);
            open();
        }
        wait(2100);
        auto badge = tile(2)->timerGroup;
        ASSERT_TRUE(badge);
        if (how == "drag") {
            drag(bab);
        } else if (how == "flash") {
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(board->exposeNext());
        } else {
            auto button = engine::Rect::create(500, 1800, 100, 100, stage.get());
            ASSERT_TRUE(board->exposePaints(button, true));
            wait(4000);
        }
        ASSERT_TRUE(puzzle->isFoundWord(bab));
        ASSERT_EQ(scene.stars.size(), 1u) << "one star flies to the header";
        // From the badge's star: the cell's place in the grid plus the star's and badge's offsets.
        auto cell = *board->grid->getCellPosition(bab[1]);
        EXPECT_NEAR(scene.stars[0].x, cell.x + board->grid->x + badge->star->x, 1e-6);
        EXPECT_NEAR(scene.stars[0].y, cell.y + board->grid->y + badge->restY, 1e-6);
        EXPECT_EQ(board->starsCount, 1);
        EXPECT_TRUE(tile(2)->granted);
        EXPECT_FALSE(tile(2)->countDown);
        ASSERT_TRUE(stored());
        EXPECT_EQ(stored()->at(2), -1);
        if (how != "paint") {
            EXPECT_EQ(stored(), (TimerMap{{2, -1}, {7, 2}, {10, 11}}));
        }
        wait(400);
        EXPECT_TRUE(badge->isRemoved());
        wait(40000);
        EXPECT_EQ(sounds("starFail"), 2) << "only the two other timers run out";
        EXPECT_EQ(scene.stars.size(), 1u);
    }
}

TEST_F(BoardTimersTest, AStoppedLevelReopensWhereItWasWithOneTickMore) {
    open();
    wait(1100);
    EXPECT_EQ(badgeText(10), "00:12");
    drag(cellsOf({1, 2, 3}));
    board->stop();
    EXPECT_EQ(stored(), (TimerMap{{2, -1}, {7, 3}, {10, 12}}));
    EXPECT_FALSE(tile(10)->countDown) << "stopped countdowns are dropped";
    wait(5000);
    EXPECT_EQ(sounds("starFail"), 0);
    board->save();
    EXPECT_EQ(stored(), (TimerMap{{2, -1}, {7, 3}, {10, 12}}))
        << "a save after the stop keeps the ticks that were taken";

    open();
    EXPECT_EQ(badgeText(10), "00:13");
    EXPECT_EQ(badgeText(7), "00:04");
    EXPECT_EQ(badgeText(2), "<no badge>");
    EXPECT_TRUE(tile(2)->granted);
    EXPECT_EQ(scene.shown, std::vector<int>{1}) << "a star already won shows at once";
    EXPECT_TRUE(scene.stars.empty()) << "and does not fly again";
    EXPECT_EQ(board->starsCount, 1);
}

TEST_F(BoardTimersTest, ASuspendPausesAndSavesAndResumeGoesOn) {
    open();
    wait(2100);
    board->pause();
    EXPECT_EQ(stored(), (TimerMap{{2, 29}, {7, 2}, {10, 11}})) << "kept at once on a suspend";
    wait(10000);
    EXPECT_EQ(badgeText(10), "00:11") << "nothing counts while suspended";
    EXPECT_EQ(sounds("starFail"), 0);
    board->resume();
    wait(1000);
    EXPECT_EQ(badgeText(10), "00:10");
    EXPECT_EQ(badgeText(7), "00:01");

    // A kill while suspended: the next opening goes on from the suspend's save.
    board->pause();
    board->removeSelf();
    board.reset();
    puzzle.reset();
    open();
    EXPECT_EQ(badgeText(10), "00:11");
    EXPECT_EQ(badgeText(7), "00:02");
}

TEST_F(BoardTimersTest, RestoredAndFinishedLevels) {
    // A found answer whose timer was still stored as running (an old save) wins at the build and
    // is shown with the others, without a flight.
    open();
    wait(2000);
    drag(cellsOf({1, 2, 3}));
    leave();
    dailyStat::setTimers("t1", TimerMap{{2, 20}, {7, -1}, {10, 5}});
    open();
    EXPECT_TRUE(tile(2)->granted);
    EXPECT_TRUE(tile(7)->granted);
    EXPECT_EQ(scene.shown, std::vector<int>{2});
    EXPECT_TRUE(scene.stars.empty());
    // The star's save at the build already holds the restart's extra tick.
    EXPECT_EQ(stored(), (TimerMap{{2, -1}, {7, -1}, {10, 6}}));

    // Damaged values put no timer; a stored map replaces the record's.
    leave();
    dailyStat::setTimers("t1", TimerMap{{2, -7}, {10, 0}, {40, 5}});
    open();
    EXPECT_EQ(badgeText(2), "<no badge>");
    EXPECT_FALSE(tile(2)->granted);
    EXPECT_EQ(badgeText(7), "<no badge>");
    EXPECT_EQ(badgeText(10), "00:01");

    // Won, the level hands its stars over and stores no more; the map stays for a replay.
    leave();
    dailyStat::setTimers("t1", TimerMap{{2, 20}, {7, 20}, {10, 20}});
    open();
    wait(2000);
    for (const Word& w : {cellsOf({5, 6, 7}), cellsOf({9, 10, 11}), cellsOf({4, 8})}) {
        drag(w);
        wait(1200);
    }
    ASSERT_TRUE(puzzle->finished());
    EXPECT_EQ(scene.finishedStars, 3);
    board->stop();
    EXPECT_EQ(stored(), (TimerMap{{2, -1}, {7, -1}, {10, -1}}));

    // Played again (the win empties the level save): the stars stand from the start.
    puzzle->resetStatus();
    open();
    EXPECT_FALSE(puzzle->finished());
    EXPECT_EQ(scene.shown, std::vector<int>{3});
    for (int index : {2, 7, 10})
        EXPECT_EQ(badgeText(index), "<no badge>") << index;
}

TEST_F(BoardTimersTest, ADragOverATimerTileShrinksItsBadgeUntilLetGo) {
    open();
    wait(2000);
    auto badge = tile(7)->timerGroup;
    ASSERT_TRUE(badge);
    const double letterY = tile(7)->letterText->y, letterSize = tile(7)->letterText->size();
    drag(cellsOf({5, 6, 7, 11}), false);
    wait(200);
    EXPECT_NEAR(badge->xScale, 0.72, 1e-9);
    EXPECT_NEAR(badge->alpha, 0.55, 1e-9);
    EXPECT_NEAR(badge->y, badge->restY + 4, 1e-9);
    EXPECT_NEAR(tile(7)->letterText->y, letterY + 6, 1e-9);
    EXPECT_NEAR(tile(7)->letterText->size(), letterSize + 3, 1e-9);
    board->gridInputEnd(cellsOf({5, 6, 7, 11}));
    wait(400);
    EXPECT_NEAR(badge->xScale, 1, 1e-9);
    EXPECT_NEAR(badge->alpha, 1, 1e-9);
    EXPECT_NEAR(badge->y, badge->restY, 1e-9);
    EXPECT_NEAR(tile(7)->letterText->y, letterY, 1e-9);
    EXPECT_NEAR(tile(7)->letterText->size(), letterSize, 1e-9);
}
