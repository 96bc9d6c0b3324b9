// The books played from a fresh start as a player plays them: the menu's Start to the shelf,
// book 1 to its map, and then level after level the current spot tapped on the map, the level
// played to its win on the board, the win popup's button back to the map; after each tenth level
// the page-completed popup is closed, the page turns and the player's head is carried to the next
// page's first spot, which is tapped next; after each hundredth level the book-completed popup is
// closed and the shelf shows the book completed, and the next book, opened on the shelf, goes on.
// The first road ends on the shelf after book 1; the second wins every level of the list and ends
// on the spot past the last level, whose tap tells that new levels are coming. Ads stay away (no
// fill), the explanations count as seen, and the map's asks after a level are answered no.
#include <gtest/gtest.h>

#include "core/app_consts.h"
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

class BooksRoad : public vendrix::testing::MapPlay {
  protected:
    // A new player from the menu: Start to the shelf, book 1 to its map page.
    void enterTheFirstBook(const std::string& folder) {
        start(folder);
        skipTutorials();
        run(json::parse(R"([{"platform": {"ads": {"fill": "nofill"}}}])"));
        ASSERT_TRUE(game->enterGame());
        run(json::parse(R"([{"wait": 3500}, {"tap": "startButton"},
                            {"wait_until": {"scene": "scene_books"}, "timeout": 8000},
                            {"wait": 4000}, {"tap": "bookTap1"},
                            {"wait_until": {"scene": "scene_page"}, "timeout": 8000},
                            {"wait": 1500}])"));
    }
    // Level n from its spot on the map, current there, to its win and back to the map.
    void winFromTheMap(long long n) {
        auto page = scene_page::current();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->curLevel, n) << "the map shows the level to play as the current one";
        ASSERT_EQ(page->pageGroup->pulsing ? page->pageGroup->pulsing->level : 0, n);
        // The current spot, tapped as a player taps it.
        tapLevelToPlay(n);
        run(json::parse(R"([{"wait_until": {"scene": "scene_board"}, "timeout": 4000},
                            {"wait": 1500}, {"play_level": {"msPerCell": 40}},
                            {"wait_until": {"object": "levelDoneNext"}, "timeout": 6000},
                            {"wait": 2800}, {"tap": "levelDoneNext"},
                            {"wait_until": {"scene": "scene_page"}, "timeout": 4000}])"));
        ASSERT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), n);
        ASSERT_TRUE(scene_page::current());
        answerTheAsk();
    }
    // An ask after the level (the push permission; under the interstitial that the board
    // counts on, no other) is answered no, as a player in a hurry does.
    void answerTheAsk() {
        wait(100);
        if (!runner->findObject("pushPrePrompt")) return;
        ++asks;
        run(json::parse(R"([{"wait": 700}, {"tap": "popupButton_negative"}, {"wait": 700}])"));
        EXPECT_FALSE(runner->findObject("pushPrePrompt"));
    }
    // Level n won from the map; after a tenth level its completion popup comes and is closed.
    // True when n ended a page.
    bool winAndCloseItsPopup(long long n) {
        winFromTheMap(n);
        if (HasFatalFailure()) return false;
        if (n % 10 != 0) {
            wait(1500);
            return false;
        }
        auto page = scene_page::current();
        EXPECT_TRUE(page && frameUntil([&] { return page->completionPopup != nullptr; }, 1500));
        run(json::parse(R"([{"wait": 1000}, {"tap": "popupCloseArea"}])"));
        return true;
    }
    // After a page's popup: the page turns and the head lands on the next page's first spot.
    void turnsToTheNextPage(long long n) {
        auto page = scene_page::current();
        const int from = page->currPageNumber;
        ASSERT_TRUE(frameUntil([&] { return page->curLevel == n + 1 && !page->turning(); }, 6000))
            << "the page turns and the head lands on the next page";
        EXPECT_EQ(page->currPageNumber, from + 1);
        EXPECT_EQ(page->myCurrPage, from + 1);
        turns += page->currPageNumber == from + 1;
        wait(800);
    }
    // After a book's popup: the shelf, once its scroll has ended, with the book completed and
    // the next one open and current, every hand-over key used up.
    std::shared_ptr<scene_books::SceneBooks> shelfAfterBook(int book) {
        run(json::parse(R"([{"wait_until": {"scene": "scene_books"}, "timeout": 4000}])"));
        auto shelf = std::dynamic_pointer_cast<scene_books::SceneBooks>(
            Composer::get().getScene("scene_books"));
        EXPECT_TRUE(shelf);
        if (!shelf) return nullptr;
        EXPECT_TRUE(frameUntil([&] { return shelf->showUpCompleted; }, 12000))
            << "the shelf's scroll to the current book ends";
        EXPECT_GT(shelf->books.size(), static_cast<size_t>(book));
        if (shelf->books.size() <= static_cast<size_t>(book)) return nullptr;
        EXPECT_TRUE(shelf->books[book - 1]->isSolved) << "book " << book << " completed";
        EXPECT_TRUE(shelf->books[book - 1]->newlySolved) << "its badge played on the way back";
        EXPECT_TRUE(shelf->books[book]->isOpened);
        EXPECT_FALSE(shelf->books[book]->locked) << "no opening date holds the next book";
        EXPECT_EQ(shelf->myCurrBook, book + 1);
        for (auto key : {app_settings::justCompletePage, app_settings::justCompleteBook,
                         app_settings::justStartPage, app_settings::solvedBookAnim})
            EXPECT_EQ(app_settings::get(key), nullptr) << key;
        return shelf;
    }

    int turns = 0;
    int asks = 0;
};

TEST_F(BooksRoad, ANewPlayerWinsLevels1To100ThroughTheMap) {
    enterTheFirstBook("first_book_road");
    if (HasFatalFailure()) return;
    for (long long n = 1; n <= 100; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        if (winAndCloseItsPopup(n) && n < 100) turnsToTheNextPage(n);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(turns, 9) << "every page turn of the book was taken";
    EXPECT_EQ(asks, 2) << "the push permission asked back at levels 4 and 8";
    shelfAfterBook(1);
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 100);
    shot("shelf_book1_completed");
}

// Every level of the list in order, through the three full books and the first page of book 4:
// each book opened from the shelf its completion leads to, the last page turned to the spot past
// the list.
TEST_F(BooksRoad, ANewPlayerWinsEveryLevelAndEndsOnTheComingSoonSpot) {
    enterTheFirstBook("books_road");
    if (HasFatalFailure()) return;
    const long long last = app_consts::levelsCount;
    for (long long n = 1; n <= last; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const bool pageDone = winAndCloseItsPopup(n);
        if (HasFatalFailure()) return;
        if (!pageDone) continue;
        if (n % 100 != 0) {
            turnsToTheNextPage(n);
            if (HasFatalFailure()) return;
            continue;
        }
        const int book = static_cast<int>(n / 100);
        auto shelf = shelfAfterBook(book);
        ASSERT_TRUE(shelf);
        wait(1000);
        EXPECT_EQ(shelf->labelIndex, book + 1) << "the label names the book now in the middle";
        shot("shelf_book" + std::to_string(book) + "_completed");
        // The next book, opened as a player opens it, starts on its first page.
        run(json::array({{{"tap", "bookTap" + std::to_string(book + 1)}},
                         {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 8000}},
                         {{"wait", 1500}}}));
        auto page = scene_page::current();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->myCurrBook, book + 1);
        EXPECT_EQ(page->currPageNumber, 1);
    }
    EXPECT_EQ(turns, 9 + 9 + 9 + 1) << "every page turn the books offer was taken";
    // The head stands on the spot past the list: book 4, page 2, spot 1.
    auto page = scene_page::current();
    ASSERT_TRUE(page);
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), last);
    EXPECT_EQ(page->curLevel, last + 1);
    EXPECT_EQ(page->myCurrBook, 4);
    EXPECT_EQ(page->currPageNumber, 2);
    EXPECT_EQ(scene_page::spotState(last + 1, page->curLevel), scene_page::SpotState::ComingSoon);
    tapLevel(last + 1);
    ASSERT_TRUE(frameUntil([&] { return page->comingSoon && !page->comingSoon->closed; }, 2000))
        << "the spot past the list tells that new levels are coming";
    wait(1000);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page") << "no level opens";
    shot("coming_soon_spot");
}

} // namespace
