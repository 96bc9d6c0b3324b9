// Every shipped level played to its win in the real level scene, headless on the virtual clock:
// each level is opened as the map page opens it, its answers are dragged one by one in the
// deck's order by the runner's play step (tutorials off by their settings), and the win must be
// recorded as the new highest solved level with the page and book hand-over keys on the last
// level of a page or book; the level-done popup's button then leads back to the map page, from
// which the next level opens. The list is split into ranges of about twenty levels that run side
// by side.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "board/FillPuzzle.h"
#include "board/puzzles.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "screens/scene_board.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

constexpr int kRanges = 16;

// Book and page of a level, as the map page lays the book out: 100 levels a book, 10 a page.
int bookOf(int n) {
    return (n + 99) / 100;
}
int pageOf(int n) {
    return ((n - 1) % 100 + 10) / 10;
}

// What the settings must hold after the first win of level n, the hand-over keys having been
// empty before it.
json expectedKeys(int n) {
    json keys = {{"maxSolvedLevelKey", n},
                 {"mapShowProg", n},
                 {"justCompletePage", nullptr},
                 {"justCompleteBook", nullptr}};
    if (bookOf(n) != bookOf(n + 1))
        keys["justCompleteBook"] = bookOf(n);
    else if (pageOf(n) != pageOf(n + 1))
        keys["justCompletePage"] = pageOf(n);
    return keys;
}

class EveryLevel : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        dir = vendrix::testing::outDir("every_level_" + std::to_string(GetParam()));
        game = std::make_unique<app::App>(vendrix::testing::headlessOptions(dir, 540, 960));
        ASSERT_TRUE(game->init());
        runner = std::make_unique<app::Runner>(*game);
    }
    void TearDown() override {
        runner.reset();
        game.reset();
    }
    bool run(const json& steps) {
        const bool ok = runner->run(steps);
        EXPECT_TRUE(ok) << runner->error();
        return ok;
    }
    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

TEST_P(EveryLevel, IsWonByDraggingEachAnswer) {
    const int count = puzzles::count();
    ASSERT_GE(count, 100);
    const int first = GetParam() * count / kRanges + 1;
    const int last = (GetParam() + 1) * count / kRanges;
    // The walkthrough, the hint and card explanations count as seen; the player has solved every
    // level before this range.
    ASSERT_TRUE(run(json::array({{{"set",
                                   {{"gameExplained", true},
                                    {"hintExplained", {true, true, true, true}},
                                    {"paintShExp", true},
                                    {"cardScaleExp", true},
                                    {"proverbExp", true},
                                    {"maxSolvedLevelKey", first - 1},
                                    {"mapShowProg", first - 1}}}}})));
    for (int n = first; n <= last; ++n) {
        SCOPED_TRACE("level " + std::to_string(n) + " (" + puzzles::get(n)->value("id", "") + ")");
        // The map page empties its hand-over keys once it has shown them; it is left at once here.
        app_settings::set(app_settings::justCompletePage, nullptr);
        app_settings::set(app_settings::justCompleteBook, nullptr);
        // From the map page, as a tap on the level's spot opens it (the first level from an
        // empty stage).
        if (n == first &&
            !run(json::array({{{"goto", "board_harness_away"}, {"time", 0}}, {{"wait", 50}}})))
            return;
        if (!run(json::array({{{"goto", "scene_board"},
                               {"effect", "slideLeft"},
                               {"params", {{"puzzleIndex", n}}}},
                              {{"wait_until", {{"scene", "scene_board"}}}},
                              {{"wait", 1500}},
                              {{"play_level", {{"msPerCell", 50}}}}})))
            return;
        auto* scene = scene_board::current();
        ASSERT_TRUE(scene);
        ASSERT_EQ(scene->level, n);
        ASSERT_TRUE(scene->board);
        EXPECT_TRUE(scene->board->finishedShown()) << "the board handed the win to its scene";
        // The win is recorded as the board reports it, before the popup opens.
        const json keys = expectedKeys(n);
        for (const auto& [key, value] : keys.items())
            EXPECT_EQ(app_settings::get(key), value) << key;
        // The level-done popup's button leads back to the map page.
        if (!run(json::array({{{"wait_until", {{"object", "levelDoneNext"}}}, {"timeout", 4000}},
                              {{"wait", 2800}},
                              {{"tap", "levelDoneNext"}},
                              {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 4000}}})))
            return;
        EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), n);
    }
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), last);
}

INSTANTIATE_TEST_SUITE_P(Book, EveryLevel, ::testing::Range(0, kRanges),
                         [](const auto& info) { return "Range" + std::to_string(info.param + 1); });

} // namespace
