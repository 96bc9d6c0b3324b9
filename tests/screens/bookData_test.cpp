// The book list and the level arithmetic: the table of telling levels, the rules over every level
// of the ten books, and the progress value the map and the shelf lay pages out from.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/app_consts.h"
#include "social/bookData.h"

namespace vendrix::test {
namespace {

using namespace bookData;

struct LevelCase {
    long long level;
    int book, page, spot, written, globalPage;
};

TEST(BookData, TellingLevelsFallOnTheirBookPageAndSpot) {
    const LevelCase cases[] = {
        {1, 1, 1, 1, 1, 1},        {10, 1, 1, 10, 10, 1},        {11, 1, 2, 1, 11, 2},
        {100, 1, 10, 10, 100, 10}, {101, 2, 1, 1, 1, 11},        {310, 4, 1, 10, 10, 31},
        {311, 4, 2, 1, 11, 32},    {1000, 10, 10, 10, 100, 100}, {1001, 11, 1, 1, 1, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(levelToBookAndPage(c.level), (BookAndPage{c.book, c.page}));
        EXPECT_EQ(levelToBookNum(c.level), c.book);
        EXPECT_EQ(currPage(c.level), c.page);
        EXPECT_EQ(levelSpot(c.level), c.spot);
        EXPECT_EQ(writtenNumber(c.level), c.written);
        EXPECT_EQ(levelToGlobalPage(c.level), c.globalPage);
    }
    // Book 11 has no record: no name, title or record, so a badge shows no cover.
    EXPECT_EQ(getBook(11), nullptr);
    EXPECT_FALSE(getBookName(levelToBookNum(1001)));
    EXPECT_FALSE(getBookTitle(11));
    EXPECT_EQ(totalPageNum(4, 2), levelToGlobalPage(311));
    EXPECT_EQ(totalPageNum(4, 2), 32);
}

TEST(BookData, EveryLevelOfTheTenBooksKeepsTheNumberingRules) {
    for (long long L = 1; L <= 1000; ++L) {
        auto [book, page] = levelToBookAndPage(L);
        int spot = levelSpot(L);
        ASSERT_TRUE(book >= 1 && book <= 10 && page >= 1 && page <= 10 && spot >= 1 && spot <= 10)
            << L;
        ASSERT_EQ(firstLevel(book, page) + spot - 1, L);
        ASSERT_EQ(lastLevel(book, page), firstLevel(book, page) + 9);
        ASSERT_EQ(totalPageNum(book, page), (L + 9) / 10) << L;
        ASSERT_EQ(writtenNumber(L), (page - 1) * 10 + spot) << L;
        ASSERT_NE(getBookName(book), std::nullopt) << L;
        // The board's completion hand-over: a different book after L exactly at multiples of
        // 100, else a different page exactly at multiples of 10.
        auto next = levelToBookAndPage(L + 1);
        ASSERT_EQ(next.book != book, L % 100 == 0) << L;
        ASSERT_EQ(next.book == book && next.page != page, L % 10 == 0 && L % 100 != 0) << L;
    }
}

TEST(BookData, TheTenBooksAndTheirCovers) {
    EXPECT_EQ(getBooksCount(), 10);
    const std::string_view names[] = {Names::Rune,  Names::Crystals, Names::Nature,   Names::Mech,
                                      Names::Islam, Names::Cake,     Names::Military, Names::Purse,
                                      Names::Tech,  Names::Fantasy};
    for (int b = 1; b <= 10; ++b) {
        ASSERT_NE(getBook(b), nullptr);
        EXPECT_EQ(getBook(b)->id, b);
        EXPECT_EQ(getBookName(b), names[b - 1]);
        EXPECT_EQ(getBookTitle(b), getBook(b)->title);
    }
    EXPECT_EQ(getBook(0), nullptr);
    EXPECT_EQ(getBook(-3), nullptr);
    EXPECT_EQ(getBookTitle(1), "الغموض");
    EXPECT_EQ(getBookTitle(10), "الأساطير");
    const auto& rune = getBook(1)->textColor;
    EXPECT_EQ(rune.color, "#fff4ba");
    EXPECT_TRUE(rune.shadow);
    EXPECT_EQ(rune.x, -71);
    EXPECT_EQ(rune.y, 390);
    // Two books draw their cover number without a shadow.
    EXPECT_FALSE(getBook(5)->textColor.shadow);
    EXPECT_FALSE(getBook(10)->textColor.shadow);
    EXPECT_EQ(getBook(7)->textColor.x, 5);
    for (int b : {-1, 0, 1, 4, 11, 1000})
        EXPECT_EQ(lastPage(b), 10) << b;
}

// A stored progress of any shape lays out pages inside the game: at worst the page after the
// last level, never a book beyond the tenth.
TEST(BookData, TheStoredProgressIsHeldInsideTheLevelList) {
    const long long last = app_consts::levelsCount;
    const std::pair<nlohmann::json, long long> cases[] = {
        {0, 0},
        {24, 24},
        {310, 310},
        {311, last},
        {999, last},
        {5000000000LL, last},
        {std::numeric_limits<unsigned long long>::max(), last},
        {-4, 0},
        {12.0, 12},
        {12.5, 0},
        {std::nan(""), 0},
        {1e300, last},
        {"40", 0},
        {nullptr, 0},
        {nlohmann::json::array({3}), 0},
    };
    for (const auto& [stored, solved] : cases) {
        SCOPED_TRACE(stored.dump());
        EXPECT_EQ(layoutSolvedLevel(stored), solved);
        long long current = layoutCurrentLevel(stored);
        EXPECT_EQ(current, solved + 1);
        EXPECT_LE(levelToBookNum(current), 4);
        EXPECT_GE(levelToBookNum(current), 1);
    }
    // Everything solved: the page after the last level, book 4 page 2.
    EXPECT_EQ(levelToBookAndPage(layoutCurrentLevel(100000)), (BookAndPage{4, 2}));
}

} // namespace
} // namespace vendrix::test
