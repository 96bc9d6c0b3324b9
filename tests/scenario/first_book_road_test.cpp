// The first book played from a fresh start as a player plays it: the menu's Start to the shelf,
// book 1 to its map, and then level after level the current spot tapped on the map, the level
// played to its win on the board, the win popup's button back to the map; after each tenth level
// the page-completed popup is closed, the page turns and the player's head is carried to the next
// page's first spot, which is tapped next; after level 100 the book-completed popup is closed and
// the shelf shows book 1 completed. Ads stay away (no fill), the explanations count as seen.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "screens/scene_board.h"
#include "screens/scene_books.h"
#include "screens/scene_page.h"
#include "support/map_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class FirstBookRoad : public vendrix::testing::MapPlay {
  protected:
    void SetUp() override { start("first_book_road"); }
};

TEST_F(FirstBookRoad, ANewPlayerWinsLevels1To100ThroughTheMap) {
    skipTutorials();
    run(json::parse(R"([{"platform": {"ads": {"fill": "nofill"}}}])"));
    ASSERT_TRUE(game->enterGame());
    run(json::parse(R"([{"wait": 3500}, {"tap": "startButton"},
                        {"wait_until": {"scene": "scene_books"}, "timeout": 8000}, {"wait": 4000},
                        {"tap": "bookTap1"},
                        {"wait_until": {"scene": "scene_page"}, "timeout": 8000},
                        {"wait": 1500}])"));
    int turns = 0;
    for (long long n = 1; n <= 100; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        auto page = scene_page::current();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->curLevel, n) << "the map shows the level to play as the current one";
        ASSERT_EQ(page->pageGroup->pulsing ? page->pageGroup->pulsing->level : 0, n);
        // The current spot, tapped as a player taps it.
        tapLevel(n);
        run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                            {"wait": 1500}, {"play_level": {"msPerCell": 40}},
                            {"wait_until": {"object": "levelDoneNext"}, "timeout": 6000},
                            {"wait": 2800}, {"tap": "levelDoneNext"},
                            {"wait_until": {"scene": "scene_page"}, "timeout": 4000}])"));
        ASSERT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), n);
        page = scene_page::current();
        ASSERT_TRUE(page);
        if (n % 10 != 0) {
            wait(1500);
            continue;
        }
        // A page or the book completed: its popup comes, and is closed.
        ASSERT_TRUE(frameUntil([&] { return page->completionPopup != nullptr; }, 1500));
        run(json::parse(R"([{"wait": 1000}, {"tap": "popupCloseArea"}])"));
        if (n == 100) break;
        const int from = page->currPageNumber;
        ASSERT_TRUE(frameUntil([&] { return page->curLevel == n + 1 && !page->turning(); }, 6000))
            << "the page turns and the head lands on the next page";
        EXPECT_EQ(page->currPageNumber, from + 1);
        EXPECT_EQ(page->myCurrPage, from + 1);
        turns += page->currPageNumber == from + 1;
        wait(800);
    }
    EXPECT_EQ(turns, 9) << "every page turn of the book was taken";
    run(json::parse(R"([{"wait_until": {"scene": "scene_books"}, "timeout": 4000},
                        {"wait": 3000}])"));
    auto shelf =
        std::dynamic_pointer_cast<scene_books::SceneBooks>(Composer::get().getScene("scene_books"));
    ASSERT_TRUE(shelf);
    ASSERT_GE(shelf->books.size(), 2u);
    EXPECT_TRUE(shelf->books[0]->isSolved) << "book 1 completed";
    EXPECT_TRUE(shelf->books[0]->newlySolved) << "its badge played on the way back";
    EXPECT_TRUE(shelf->books[1]->isOpened);
    EXPECT_EQ(shelf->myCurrBook, 2);
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 100);
    for (auto key : {app_settings::justCompletePage, app_settings::justCompleteBook,
                     app_settings::justStartPage, app_settings::solvedBookAnim})
        EXPECT_EQ(app_settings::get(key), nullptr) << key;
    shot("shelf_book1_completed");
}

} // namespace
