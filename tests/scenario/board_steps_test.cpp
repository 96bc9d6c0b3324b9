// The board's runner steps driven through the runner's API: the ways a board step fails (with no
// board showing, with cells or answers the level lacks, with bad arguments), and the harness
// forwarding the application's life cycle to its board and dropping the board when it is left.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "board/board_harness.h"
#include "board/puzzles.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::testing;
using nlohmann::json;

namespace {

// Every test here gets its own App, built headless before the body and destroyed after it, and
// drives it through one or more Runners that borrow it by reference. A Runner must therefore not
// outlive the test body.
class BoardSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder per test: ctest runs them side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        game = std::make_unique<app::App>(headlessOptions(outDir("board_steps_" + name), 540, 960));
        // A fatal failure here makes gtest skip the test body, so the tests may dereference game
        // without checking it. TearDown still runs.
        ASSERT_TRUE(game->init());
    }
    void TearDown() override { game.reset(); }
    std::unique_ptr<app::App> game;
};

// Builds one step, not a script. The JSON library reads a list of pairs that start with a string
// as an object, so open(2) is {"goto": "board_harness", "params": {"puzzleIndex": 2}}. Callers put
// it first in an array of steps.
json open(int level) {
    return {{"goto", "board_harness"}, {"params", {{"puzzleIndex", level}}}};
}

} // namespace

TEST_F(BoardSteps, FailuresNameTheStep) {
    struct Case {
        json script;
        const char* message;
    };
    // Steps count from 1, so a script without open() fails at step 1 and one that opens level 2
    // first fails at step 2. The empty values are written as json::array() and json::object()
    // because a bare {} would turn into null and test another mistake.
    const Case cases[] = {
        {{{{"drag_answer", 1}}}, "step 1 (drag_answer): no board is showing"},
        {{{{"drag_cells", {{1, 1}}}}}, "step 1 (drag_cells): no board is showing"},
        {{open(2), {{"drag_answer", 9}}}, "step 2 (drag_answer): the level has no answer 9"},
        {{open(2), {{"drag_answer", 1}, {"cells", 0}}},
         "step 2 (drag_answer): cells is a count of at least 1"},
        {{open(2), {{"drag_cells", {{9, 9}}}}},
         "step 2 (drag_cells): cell [9, 9] is not on the grid"},
        {{open(2), {{"drag_cells", {{1.5, 1}}}}},
         "step 2 (drag_cells): a cell is [row, col] in whole numbers"},
        {{open(2), {{"drag_cells", json::array()}}},
         "step 2 (drag_cells): wants at least one cell"},
        {{open(2), {{"drag_answer", 1}, {"end", "later"}}},
         "step 2 (drag_answer): end is \"ended\", \"cancelled\" or \"none\""},
        {{open(2), {{"board", {{"lift", "ended"}}}}},
         "step 2 (board): no drag is holding the finger down"},
        {{open(2), {{"board", {{"shuffle", true}}}}}, "step 2 (board): unknown key \"shuffle\""},
        {{open(2), {{"board", {{"recordAnswer", 0}}}}},
         "step 2 (board): the level has no answer 0"},
        {{{{"play_level", json::object()}}}, "step 1 (play_level): no board is showing"},
        {{open(2), {{"play_level", {{"answers", 0}}}}},
         "step 2 (play_level): answers is a count of at least 1"},
        {{open(2), {{"play_level", {{"fast", true}}}}},
         "step 2 (play_level): unknown key \"fast\""},
        {{open(2), {{"play_level", true}}}, "step 2 (play_level): wants an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.dump());
        app::Runner r(*game);
        EXPECT_FALSE(r.run(c.script));
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test: the error may go on after the expected message, but nothing may stand before it.
        EXPECT_EQ(r.error().rfind(c.message, 0), 0u) << r.error();
        // Leaves the board after each case. Without this, the later play_level case that expects
        // no board would find the one opened by the case before it. The assertion is fatal because
        // a board left standing would spoil the cases that follow.
        app::Runner away(*game);
        ASSERT_TRUE(away.run({{{"goto", "board_harness_away"}}, {{"wait", 100}}})) << away.error();
    }
}

TEST_F(BoardSteps, PlayingALevelGoesAnswerByAnswerAndNamesTheDeckThatNeverGetsReady) {
    app::Runner r(*game);
    ASSERT_TRUE(r.run({open(6), {{"wait", 2500}}, {{"play_level", {{"answers", 2}}}}}))
        << r.error();
    auto* h = board_harness::current();
    ASSERT_TRUE(h && h->puzzle());
    EXPECT_EQ(h->puzzle()->foundWords.size(), 2u);
    EXPECT_FALSE(h->board()->onCorrectAnim) << "the step waits for the second answer's sequence";
    // Both sides are cell lists, so equality at index 0 means the first answer played was also the
    // first in the level's own order.
    EXPECT_EQ(h->puzzle()->foundWords[0], h->puzzle()->answersCells[0]) << "the showing card first";

    // A deck that never finishes the next answer's sequence: the step gives up after its time.
    ASSERT_TRUE(r.run({{{"board", {{"holdDeck", true}}}}}));
    // The second run carries on with the same board, two answers in. The error is then checked in
    // pieces, which leaves the level's id and the answer's text open.
    EXPECT_FALSE(r.run({{{"play_level", {{"timeout", 400}}}}}));
    EXPECT_NE(r.error().find("level 6 ("), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("the deck's answer sequence did not end within 400 ms"),
              std::string::npos)
        << r.error();
    // The hold is lifted and the held sequence released in one step, before play_level runs again.
    // With no answers count it plays on to the end of the level. No goto has happened since h was
    // fetched, so h still points to the live harness.
    ASSERT_TRUE(r.run({{{"board", {{"holdDeck", false}, {"releaseDeck", true}}}},
                       {{"play_level", json::object()}}}))
        << r.error();
    EXPECT_TRUE(h->puzzle()->finished());
    EXPECT_TRUE(h->board()->finishedShown());
}

TEST_F(BoardSteps, APlayedDragThatSomethingOverTheBoardTakesIsTriedAgain) {
    app::Runner r(*game);
    ASSERT_TRUE(r.run({open(6), {{"wait", 2500}}})) << r.error();
    auto* h = board_harness::current();
    ASSERT_TRUE(h && h->puzzle());
    // A dimmer over the whole screen that swallows every touch, as a reminder's does.
    auto& d = engine::Display::get();
    // Three times the content size around its centre, so areas of the screen beyond the content's
    // edges are covered too.
    auto dimmer = engine::Rect::create(d.contentCenterX(), d.contentCenterY(), 3 * d.contentWidth(),
                                       3 * d.contentHeight(), d.top().get());
    dimmer->addEventListener("touch", [](engine::Event&) { return true; });
    EXPECT_FALSE(r.run({{{"play_level", {{"answers", 1}, {"timeout", 600}}}}}));
    EXPECT_NE(r.error().find("answer 1 \""), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("the board took no touch in 2 drags over 600 ms"), std::string::npos)
        << r.error();
    EXPECT_TRUE(h->puzzle()->foundWords.empty());
    // Gone in the middle of the step: the next try finds the board.
    engine::performWithDelay(700, [dimmer] { dimmer->removeSelf(); });
    ASSERT_TRUE(r.run({{{"play_level", {{"answers", 1}}}}})) << r.error();
    EXPECT_EQ(h->puzzle()->foundWords.size(), 1u);
}

TEST_F(BoardSteps, ALevelThatCannotBeWonIsNamed) {
    // Two cards share one answer: the board knows it over the cells of one of them only, so the
    // level never has all its answers found.
    auto level = json::parse(R"({"clues": [
        {"a": "شمس", "p": [9, 3, 8], "q": "تشرق كل صباح وتغيب كل مساء"},
        {"a": "شمس", "p": [7, 6, 11], "q": "نجم النهار"},
        {"a": "أسد", "p": [18, 13, 12], "q": "حيوان قوي يلقب بملك الغابة"},
        {"a": "كتاب", "p": [14, 10, 15, 19], "q": "نقرأ صفحاته ونتعلم منه"}],
        "gName": "g8_4_5", "id": "r1"})");
    // Replaces the list with this single level, which is why open(1) below reaches it.
    puzzles::setListForTests({level});
    app::Runner r(*game);
    const bool ok = r.run({open(1), {{"wait", 2500}}, {{"play_level", json::object()}}});
    // The real list is put back before any assertion, so a fatal failure cannot leave the
    // one-level list in place for another test.
    puzzles::resetForTests();
    ASSERT_FALSE(ok);
    // The shared word can be found once and the other two words once each, which gives the 3 of 4.
    // The whole text is compared here, not a prefix.
    EXPECT_EQ(r.error(), "step 3 (play_level): level 1 (r1): no answer left to drag on the "
                         "showing card 1 though 3 of 4 answers are found");
}

TEST_F(BoardSteps, TheHarnessForwardsTheLifeCycleAndLetsGoOfItsBoard) {
    app::Runner r(*game);
    ASSERT_TRUE(r.run({open(18),
                       {{"wait", 2500}},
                       {{"event", "applicationSuspend"}},
                       {{"event", "applicationResume"}},
                       {{"event", "applicationExit"}}}))
        << r.error();
    auto* h = board_harness::current();
    ASSERT_TRUE(h && h->board());
    const json record = h->record();
    json types = json::array();
    // Keeps only the life cycle entries of the record, in the order they arrived, so other
    // recorded calls do not disturb the comparison but a swapped or doubled event does.
    for (const auto& c : record["calls"])
        if (c["call"] == "system") types.push_back(c["type"]);
    EXPECT_EQ(types, json({"applicationSuspend", "applicationResume", "applicationExit"}));

    // A weak pointer lets the test watch the board without keeping it alive itself. The plain
    // pointer h must not be used after the goto below.
    std::weak_ptr<FillWord> board = h->boardPtr();
    ASSERT_TRUE(r.run({{{"goto", "board_harness_away"}}, {{"wait", 600}}})) << r.error();
    EXPECT_EQ(board_harness::current(), nullptr);
    EXPECT_TRUE(board.expired()) << "nothing keeps the board alive once its level is left";
    EXPECT_TRUE(app::makeDump()["board_harness"].is_null());
}
