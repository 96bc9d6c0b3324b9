// A paint hint and a drag over the same answer in the real level scene, in both orders: the paint
// landing completes the answer under a finger that is still held on it, and a drag finds the
// answer while the paint trails to it still fly. Either way the answer is found once (one card
// answer, one payment of its coin tiles, one solved-question note, one entry in the level save),
// its tiles keep their colour when the finger lifts, and the paint button and the back key come
// back. On a timed level an answer completed by paint wins its timer tile's star once.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "cards/TileColors.h"
#include "board/letterTile.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "rewards/dailyStat.h"
#include "screens/scene_board.h"
#include "social/NotificationManager.h"
#include "support/level_play.h"
#include "ui/SpineButton.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class PaintMeetsDrag : public vendrix::testing::LevelPlay {
  protected:
    // Level n opened as the next level to play, every answer cell a coin tile.
    scene_board::SceneBoard* openLevel(int n) {
        LevelPlay::start("paint_drag_" + testName());
        skipTutorials();
        app_settings::set(app_settings::maxSolvedLevelKey, n - 1);
        coinsManager::setValues({.coins = 100, .flash = 0, .bulb = 0, .paint = 5});
        remote->set("coinsLevel", json::array({"c", 1000}));
        auto* s = open({{"puzzleIndex", n}}, 2500);
        EXPECT_TRUE(s && s->board && s->footer);
        return s;
    }
    // The paint hint as the footer's button gives it; then the first answer (by its number in the
    // level) that got a painted letter, with its cells in answer order.
    struct Target {
        int number = 0;
        Word cells;
    };
    Target paintAndPick(scene_board::SceneBoard& s) {
        s.hintClicked(3);
        Target t;
        const auto& p = *s.puzzle;
        for (const auto& [written, entry] : p.cluePaint) {
            auto cells = p.getAnswersCells(written);
            if (!cells || entry.positions.empty()) continue;
            auto at = std::find(p.answersCells.begin(), p.answersCells.end(), *cells);
            const int k = static_cast<int>(at - p.answersCells.begin()) + 1;
            if (t.number == 0 || k < t.number) t = {k, *cells};
        }
        return t;
    }
    // Runs frames for ms; on each one the back key is disabled while an answer animates on the
    // deck or the paint use is still in flight (its button disabled). Returns the frames that broke
    // it.
    int waitKeepingTheBackKey(scene_board::SceneBoard& s, double ms) {
        int broken = 0;
        const double until = Clock::get().nowMs() + ms;
        while (Clock::get().nowMs() < until) {
            EXPECT_TRUE(runner->frame());
            if (!s.board || !s.footer || !s.footer->paintButton) break;
            const bool busy = s.board->onCorrectAnim || s.footer->paintButton->disabled;
            broken += busy && !Composer::get().backDisabled;
        }
        return broken;
    }
    static int plays(const json& d, const std::string& sound) {
        int n = 0;
        for (const auto& p : d["sounds"])
            n += p.value("name", "") == sound;
        return n;
    }
    static int coinTilePayments(const json& d) {
        int n = 0;
        for (const auto& e : d["wallet"]["events"])
            n += e.value("src", "") == "coinTile";
        return n;
    }
    static int distinct(const Word& w) {
        std::set<std::pair<int, int>> cells;
        for (Cell c : w)
            cells.insert({c.row, c.col});
        return static_cast<int>(cells.size());
    }
    // Every check of "found once" on the dump taken when everything has settled.
    void expectFoundOnce(scene_board::SceneBoard& s, const Target& t, int notesBefore,
                         const json& d) {
        EXPECT_TRUE(s.puzzle->isFoundWord(t.cells));
        EXPECT_EQ(s.puzzle->FoundAnswersCount(), 1);
        EXPECT_EQ(plays(d, "correctWord"), 1) << d["sounds"].dump();
        EXPECT_EQ(coinTilePayments(d), distinct(t.cells)) << d["wallet"].dump();
        EXPECT_EQ(d["wallet"]["file"][coinsManager::kCoinsKey], 100 + distinct(t.cells));
        EXPECT_EQ(NotificationManager::state().answersFound - notesBefore, 1);
        const json& found = d[FillPuzzle::kStatsFile]["foundwords"][s.puzzle->puzzleId];
        EXPECT_EQ(found, json::array({t.number})) << d[FillPuzzle::kStatsFile].dump();
        EXPECT_EQ(d["wallet"]["file"][coinsManager::kPaintKey], 4) << "one paint charged";
        // The answer's tiles keep the colour of the found answer.
        for (Cell c : t.cells) {
            auto tile = s.board->tileAt(c);
            ASSERT_TRUE(tile);
            EXPECT_NE(tile->tileColor, TileColors::WHITE) << c.row << "," << c.col;
        }
        EXPECT_FALSE(s.board->onCorrectAnim);
        EXPECT_FALSE(Composer::get().backDisabled) << "the back key comes back";
        ASSERT_TRUE(s.footer->paintButton);
        EXPECT_FALSE(s.footer->paintButton->disabled) << "the paint button comes back";
        EXPECT_TRUE(d["win"].empty()) << d["win"].dump();
    }
};

TEST_F(PaintMeetsDrag, PaintCompletesTheAnswerUnderAHeldDrag) {
    auto* s = openLevel(12);
    ASSERT_TRUE(s);
    const int notes = NotificationManager::state().answersFound;
    const auto t = paintAndPick(*s);
    ASSERT_GT(t.number, 0) << "the paint coloured no answer";
    // The finger goes over the whole answer before the first trail lands, and stays down.
    run(json::array({{{"drag_answer", t.number}, {"msPerCell", 40}, {"end", "none"}}}));
    EXPECT_FALSE(s->puzzle->isFoundWord(t.cells)) << "not yet: the trails still fly";
    EXPECT_EQ(waitKeepingTheBackKey(*s, 1500 + 3 * 300), 0);
    EXPECT_TRUE(s->puzzle->isFoundWord(t.cells)) << "the landing left no white tile";
    shot("held");
    EXPECT_EQ(waitKeepingTheBackKey(*s, 3000), 0);
    run(json::array({{{"board", {{"lift", "ended"}}}}}));
    wait(1500);
    shot("lifted");
    expectFoundOnce(*s, t, notes, dump("settled"));
}

TEST_F(PaintMeetsDrag, ADragFindsTheAnswerWhileTheTrailsFly) {
    auto* s = openLevel(12);
    ASSERT_TRUE(s);
    const int notes = NotificationManager::state().answersFound;
    const auto t = paintAndPick(*s);
    ASSERT_GT(t.number, 0) << "the paint coloured no answer";
    run(json::array({{{"drag_answer", t.number}, {"msPerCell", 40}}}));
    EXPECT_TRUE(s->puzzle->isFoundWord(t.cells)) << "the drag takes it at once";
    EXPECT_TRUE(Composer::get().backDisabled);
    EXPECT_EQ(waitKeepingTheBackKey(*s, 5000), 0);
    shot("settled");
    expectFoundOnce(*s, t, notes, dump("settled"));
}

TEST_F(PaintMeetsDrag, ATimerTileCompletedByPaintWinsItsStarOnce) {
    // Level 25 counts down on one tile; every other answer is dragged first, so the paint has only
    // the timed answer's letters left to colour and completes it on its second use.
    auto* s = openLevel(25);
    ASSERT_TRUE(s);
    const auto& p = *s->puzzle;
    ASSERT_TRUE(p.timers.is_object() && p.timers.size() == 1) << p.timers.dump();
    const int timed = std::stoi(p.timers.begin().key());
    const Cell timedCell = indexToCell(timed, p.cols);
    auto holds = [&](const Word& w) { return std::find(w.begin(), w.end(), timedCell) != w.end(); };
    int target = 0;
    for (size_t k = 0; k < p.answersCells.size(); ++k) {
        if (holds(p.answersCells[k])) {
            target = static_cast<int>(k) + 1;
            continue;
        }
        run(json::array({{{"drag_answer", static_cast<int>(k) + 1}}}));
        wait(2500);
        ASSERT_TRUE(p.isFoundWord(p.answersCells[k])) << "answer " << k + 1;
    }
    ASSERT_GT(target, 0);
    EXPECT_EQ(dump("dragged")["stars"]["starsCount"], 0);
    // The win clears the level's save for a replay; the board's record of the win stays.
    for (int use = 0; use < 3 && !s->winRecorded; ++use) {
        s->hintClicked(3);
        wait(5000);
    }
    ASSERT_TRUE(s->winRecorded) << "the paint completed the last answer";
    wait(3000);
    shot("won");
    auto d = dump("won");
    EXPECT_EQ(d["stars"]["starsCount"], 1) << d["stars"].dump();
    EXPECT_EQ(d["stars"]["strip"], 1);
    // The stored timers keep the tile as won, so a replay counts the star at once.
    EXPECT_EQ(d[dailyStat::kFileName][p.puzzleId][std::to_string(timed)], -1)
        << d[dailyStat::kFileName].dump();
    int scores = 0;
    for (const auto& c : d["win"])
        scores += c.value("call", "") == "updateUserScore";
    EXPECT_EQ(scores, 1) << "the win is recorded once: " << d["win"].dump();
    EXPECT_EQ(plays(d, "starFail"), 0);
    EXPECT_EQ(plays(d, "correctWord"), static_cast<int>(p.answersCells.size()));
}

} // namespace
