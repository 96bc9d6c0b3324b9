// Card colours of a level: the palette by answer count, the walk from a start index, cycling, a
// start beyond the palette, and the letter colour of each tile colour.
#include <set>

#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "cards/TileColors.h"
#include "board/puzzles.h"
#include "test_docs.h"
#include "cards/TilesPalette.h"
#include "engine/clock.h"

using namespace vendrix;
using namespace vendrix::TileColors;

TEST(TilesPaletteTest, AnswerCountPicksThePaletteAndTheStartSetsTheWalk) {
    struct Case {
        int count;
        int start;
        std::vector<int> positions; // in the palette the count picks
    };
    const Case cases[] = {
        {1, 1, {1, 5, 2, 6, 3, 7, 4}},
        {7, 1, {1, 5, 2, 6, 3, 7, 4}},
        {7, 3, {3, 7, 4, 1, 5, 2, 6}},
        {8, 1, {1, 5, 9, 3, 7, 2, 6, 10, 4, 8}},
        {30, 4, {4, 8, 2, 6, 10, 5, 9, 3, 7, 1}},
    };
    for (const auto& c : cases) {
        TilesPalette p({c.count, c.start});
        EXPECT_EQ(p.getColorIndex(), c.start);
        std::vector<int> want;
        for (int pos : c.positions)
            want.push_back(c.count > 7 ? ColorsPalette10[static_cast<size_t>(pos - 1)]
                                       : ColorsPalette7[static_cast<size_t>(pos - 1)]);
        EXPECT_EQ(p.colorAssignArr, want) << c.count << " from " << c.start;
        const int n = static_cast<int>(p.colorAssignArr.size());
        EXPECT_EQ(p.getClueColor(n + 1), p.getClueColor(1));
        EXPECT_EQ(p.getClueColor(2 * n + 3), p.getClueColor(3));
    }
    // The two worked examples by name.
    EXPECT_EQ(TilesPalette({7, 1}).colorAssignArr,
              (std::vector<int>{ORANGE, TURQ, PURPLE, GREEN, BLUE, YELLOW, MAGNETA}));
    EXPECT_EQ(
        TilesPalette({8, 1}).colorAssignArr,
        (std::vector<int>{RED, BLUE, YELLOW, PURPLE, GREEN, MAGNETA, TURQ, ORANGE, BLUE2, LIME}));
}

TEST(TilesPaletteTest, EveryStartGivesEachColourOnceAndNeverWhite) {
    for (int count : {3, 7, 8, 12})
        for (int start = 1; start <= (count > 7 ? 10 : 7); ++start) {
            TilesPalette p({count, start});
            std::vector<int> sorted = p.colorAssignArr;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
            EXPECT_EQ(sorted.size(), count > 7 ? 10u : 7u);
            EXPECT_EQ(p.colorAssignArr.front(),
                      (count > 7 ? ColorsPalette10[static_cast<size_t>(start - 1)]
                                 : ColorsPalette7[static_cast<size_t>(start - 1)]));
            for (int c : sorted) {
                EXPECT_NE(c, WHITE);
                EXPECT_NE(c, TRANSPARENT);
            }
        }
}

// A start saved while the level had more than 7 answers, used after it has 7 or fewer: it names
// no colour of its own, the walk goes on from it and one colour is left out.
TEST(TilesPaletteTest, AStartBeyondThePaletteLeavesOneColourOut) {
    for (int start : {8, 9, 10, 0}) {
        TilesPalette p({5, start});
        EXPECT_EQ(p.getColorIndex(), start);
        ASSERT_EQ(p.colorAssignArr.size(), 6u) << start;
        std::vector<int> sorted = p.colorAssignArr;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        EXPECT_EQ(p.getClueColor(7), p.getClueColor(1));
    }
    // From 9: ((9 - 1 + 4) mod 7) + 1 = 6, then 3, 7, 4, 1, 5.
    TilesPalette nine({5, 9});
    std::vector<int> want;
    for (int pos : {6, 3, 7, 4, 1, 5})
        want.push_back(ColorsPalette7[static_cast<size_t>(pos - 1)]);
    EXPECT_EQ(nine.colorAssignArr, want);
}

TEST(TilesPaletteTest, WithoutASavedStartOneIsDrawnAndTheSameStartGivesTheSameColours) {
    engine::Clock::get().seed(7);
    TilesPalette drawn({4, std::nullopt});
    EXPECT_GE(drawn.getColorIndex(), 1);
    EXPECT_LE(drawn.getColorIndex(), 7);
    TilesPalette again({4, drawn.getColorIndex()});
    EXPECT_EQ(again.colorAssignArr, drawn.colorAssignArr);
}

TEST(TileColorsTest, TextColoursNamesAndHex) {
    EXPECT_EQ(textColor(WHITE), "#587aa3");
    EXPECT_EQ(textColor(ORANGE), "#be4900");
    EXPECT_EQ(textColor(MAGNETA), "#962073");
    EXPECT_FALSE(textColor(TRANSPARENT));
    EXPECT_FALSE(textColor(12));
    EXPECT_EQ(tostring(BLUE2), "BLUE2");
    EXPECT_EQ(tostring(12), "LAST");
    EXPECT_FALSE(tostring(0));
    EXPECT_EQ(ColorNames[MAGNETA], "Magenta");
    auto c = hexColor("#1e2c95");
    EXPECT_NEAR(c.r, 0x1e / 255.0, 1e-6);
    EXPECT_NEAR(c.b, 0x95 / 255.0, 1e-6);
    auto bad = hexColor("#12zz56");
    EXPECT_EQ(bad.r + bad.g + bad.b, 0);
}

// The first shipped level of each kind, built as the board builds it: a level without a saved
// start saves the one it drew, and the next visit gets the same colours from it.
TEST(TilesPaletteTest, LevelsOfEachKindKeepTheirColoursFromVisitToVisit) {
    testing_support::TempDocs docs;
    std::set<Puzzle::Type> seen;
    for (int n = 1; n <= puzzles::count(); ++n) {
        const PuzzleRecord* r = puzzles::get(n);
        ASSERT_TRUE(r);
        if (!seen.insert(Puzzle::typeOf(*r)).second) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        auto visit = [&] {
            auto built = FillPuzzle::create(*r);
            EXPECT_TRUE(built.puzzle) << built.error;
            auto& p = *built.puzzle;
            TilesPalette palette({static_cast<int>(p.answers.size()), p.getStartColorIndex()});
            if (!p.getStartColorIndex()) p.setStartColorIndex(palette.getColorIndex());
            std::vector<int> colours;
            for (size_t i = 1; i <= p.answers.size(); ++i)
                colours.push_back(palette.getClueColor(static_cast<int>(i)));
            return std::make_pair(palette.colorAssignArr.size(), colours);
        };
        auto first = visit();
        auto again = visit();
        EXPECT_EQ(first, again);
        const size_t answers = first.second.size();
        EXPECT_EQ(first.first, answers > 7 ? 10u : 7u);
        for (size_t i = 0; i < answers; ++i) {
            EXPECT_NE(first.second[i], WHITE);
            if (i > 0 && answers <= first.first) {
                EXPECT_NE(first.second[i], first.second[i - 1]);
            }
        }
    }
    EXPECT_GE(seen.size(), 3u) << "the list holds levels of several kinds";
}
