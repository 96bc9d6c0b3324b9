/*
 * Checks the table of board shapes and the code that reads it. Cells are numbered from 1, row by
 * row, and a shape is its rows, its columns and a list of removed cells. The first tests sweep the
 * whole table for completeness, uniqueness and connectedness, or hold chosen names to known holes
 * and patterns. The last ones look shapes up by name and by content, then resolve a puzzle
 * record's grid from a name, from its own fields or from both. No test depends on another having
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "board/GridInfo.h"
#include "board/Puzzle.h"
#include "board/grid.h"

using namespace vendrix;

// The map gives the number of variants per size, and names are built from it as g, variant, rows,
// columns, so the third 4 by 5 shape is g3_4_5. Adding a shape means raising its count here and
// both totals below.
TEST(GridInfo, TableHasEveryNamedSizeAndVariantWithoutGaps) {
    const std::map<std::pair<int, int>, int> variants = {
        {{3, 4}, 3},  {{3, 5}, 5}, {{4, 4}, 2},  {{4, 5}, 9},  {{4, 6}, 6}, {{4, 7}, 9},
        {{4, 8}, 7},  {{5, 5}, 7}, {{5, 6}, 5},  {{5, 7}, 10}, {{5, 8}, 5}, {{6, 6}, 4},
        {{6, 7}, 14}, {{6, 8}, 7}, {{7, 7}, 16}, {{7, 8}, 9},  {{7, 9}, 3}};
    int total = 0;
    for (auto [size, n] : variants)
        for (int k = 1; k <= n; ++k, ++total) {
            std::string name = "g" + std::to_string(k) + "_" + std::to_string(size.first) + "_" +
                               std::to_string(size.second);
            const GridShape* s = GridInfo::getGridInfo(name);
            // Must be an ASSERT, because the pointer is dereferenced right after.
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->rows, size.first);
            EXPECT_EQ(s->cols, size.second);
            // Variant 1 of a size is the full rectangle, with no holes.
            if (k == 1) {
                EXPECT_TRUE(s->removed.empty()) << name;
            }
        }
    EXPECT_EQ(total, 121);
    // Comparing the table size with the number of names looked up exposes an entry whose name
    // falls outside the numbering.
    EXPECT_EQ(GridInfo::allShapes().size(), 121u);
}

TEST(GridInfo, NoTwoShapesAreEqualAndHolesAreSortedInsideTheGrid) {
    std::set<std::tuple<int, int, std::vector<int>>> seen;
    for (const auto& s : GridInfo::allShapes()) {
        // The insert reports false when the same rows, columns and holes were already seen. Twins
        // would make the lookup from shape to name ambiguous.
        EXPECT_TRUE(seen.insert({s.rows, s.cols, s.removed}).second) << s.name;
        // Vectors compare element by element, so {2, 1} and {1, 2} would pass as different shapes
        // if the order were not fixed.
        EXPECT_TRUE(std::is_sorted(s.removed.begin(), s.removed.end())) << s.name;
        for (int h : s.removed) {
            EXPECT_GE(h, 1) << s.name;
            EXPECT_LE(h, s.rows * s.cols) << s.name;
        }
        EXPECT_GE(s.rows, 3);
        EXPECT_LE(s.rows, 7);
        EXPECT_GE(s.cols, 4);
        EXPECT_LE(s.cols, 9);
    }
}

TEST(GridInfo, ShapesGivenInFullKeepTheirHoles) {
    const std::map<std::string, std::vector<int>> given = {
        {"g1_5_5", {}},
        {"g8_4_5", {1, 2, 4, 5, 16, 20}},
        {"g6_5_5", {1, 2, 4, 5, 21, 25}},
        {"g7_4_7", {1, 2, 6, 7, 22, 28}},
        {"g2_4_6", {2, 4, 6}},
        {"g3_4_6", {19, 21, 23}},
        {"g8_4_7", {1, 2, 6, 7, 15, 21, 22, 23, 24, 26, 27, 28}},
        {"g13_6_7", {2, 3, 4, 5, 6, 11, 38, 39, 40}},
        {"g10_7_7", {2, 3, 4, 5, 6, 11, 45, 46, 47}},
        {"g8_7_8",
         {1, 3, 5, 6, 7, 8, 9, 13, 14, 15, 21, 22, 23, 30, 33, 41, 42, 49, 51, 53, 54, 55}},
        {"g3_7_9", {55, 63}},
    };
    for (const auto& [name, holes] : given) {
        const GridShape* s = GridInfo::getGridInfo(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->removed, holes) << name;
    }
}

TEST(GridInfo, NamedPatternsHoldForTheirShapes) {
    // A gtest ASSERT cannot be used in a lambda that returns a value, so an unknown name records a
    // failure and yields an empty set.
    auto holes = [](const std::string& n) {
        const GridShape* s = GridInfo::getGridInfo(n);
        EXPECT_NE(s, nullptr) << n;
        return s ? std::set<int>(s->removed.begin(), s->removed.end()) : std::set<int>{};
    };
    auto size = [](const std::string& n) {
        const GridShape* s = GridInfo::getGridInfo(n);
        return s ? std::make_pair(s->rows, s->cols) : std::make_pair(0, 0);
    };
    // For 4 by 6 this gives 2, 4, 6.
    auto evenTop = [&](const std::string& n) {
        std::set<int> out;
        for (int c = 2; c <= size(n).second; c += 2)
            out.insert(c);
        return out;
    };
    // The bottom row starts after cols * (rows - 1) cells: for 4 by 6 that is 18, giving 19, 21,
    // 23.
    auto oddBottom = [&](const std::string& n) {
        auto [rows, cols] = size(n);
        std::set<int> out;
        for (int c = 1; c <= cols; c += 2)
            out.insert(cols * (rows - 1) + c);
        return out;
    };
    // std::includes needs both ranges sorted, which std::set guarantees.
    auto includes = [](const std::set<int>& all, const std::set<int>& part) {
        return std::includes(all.begin(), all.end(), part.begin(), part.end());
    };
    // The patterns may combine with others, so each named shape holds at least its pattern.
    for (const char* n : {"g2_3_5", "g4_4_5", "g2_4_6", "g2_4_7", "g4_5_5", "g2_5_6", "g2_5_7",
                          "g2_5_8", "g3_6_6", "g2_6_7", "g2_6_8", "g2_7_7", "g2_7_8"})
        EXPECT_TRUE(includes(holes(n), evenTop(n))) << n << ": even cells of the top row";
    for (const char* n : {"g3_3_5", "g2_4_5", "g3_4_6", "g4_4_7", "g7_4_8", "g2_5_5", "g3_5_6",
                          "g3_5_7", "g3_5_8", "g2_6_6", "g3_6_7", "g3_6_8", "g3_7_7", "g3_7_8"})
        EXPECT_TRUE(includes(holes(n), oddBottom(n))) << n << ": odd cells of the bottom row";
    // "Only" the two bottom corners.
    for (const char* n : {"g3_4_5", "g3_4_7", "g3_5_5", "g5_5_7", "g12_6_7"}) {
        auto [rows, cols] = size(n);
        // Equality, not inclusion, since these shapes may have no other hole. For 4 by 5 the
        // corners are 5 * 3 + 1 = 16 and 20.
        EXPECT_EQ(holes(n), (std::set<int>{cols * (rows - 1) + 1, cols * rows})) << n;
    }
    for (const char* n : {"g7_4_5", "g7_6_7"}) {
        int cols = size(n).second;
        EXPECT_TRUE(includes(holes(n), {1, 2, cols - 1, cols})) << n << ": top corners";
    }
    for (const char* n : {"g4_6_7", "g4_7_7"})
        EXPECT_TRUE(holes(n).count(4)) << n << ": the middle top cell";
}

// Flood fill from the first open cell of each shape, using the same neighbour function for every
// step.
TEST(GridInfo, EveryShapeIsOneConnectedPiece) {
    for (const auto& s : GridInfo::allShapes()) {
        std::set<int> holes(s.removed.begin(), s.removed.end());
        std::set<int> seen;
        std::vector<int> todo;
        for (int i = 1; i <= s.rows * s.cols && todo.empty(); ++i)
            if (!holes.count(i)) todo.push_back(i), seen.insert(i);
        while (!todo.empty()) {
            int c = todo.back();
            todo.pop_back();
            // A cell is queued only when its insert into seen succeeds, so none is visited twice
            // and the loop ends.
            for (int n : grid::getNeighbors(c, s.rows, s.cols))
                if (!holes.count(n) && seen.insert(n).second) todo.push_back(n);
        }
        // Reached cells and holes never overlap, so they add up to the full grid only if no open
        // cell was cut off. For g8_4_5 that is 14 + 6 = 20.
        EXPECT_EQ(seen.size() + holes.size(), static_cast<size_t>(s.rows * s.cols)) << s.name;
    }
}

TEST(GridInfo, LookupsByNameAndByShape) {
    const GridShape* a = GridInfo::getGridInfo("g1_3_4");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rows, 3);
    EXPECT_EQ(a->cols, 4);
    EXPECT_TRUE(a->removed.empty());
    EXPECT_EQ(&GridInfo::getGridInfo("g1_3_4")->removed, &a->removed); // the same shared list
    EXPECT_EQ(GridInfo::getGridInfo("g99_3_4"), nullptr);
    EXPECT_EQ(GridInfo::getGridInfo(""), nullptr);

    EXPECT_EQ(GridInfo::getGridName(4, 5, {1, 2, 4, 5, 16, 20}), "g8_4_5");
    // The holes must come in ascending order: the same cells with 1 and 2 swapped find no name.
    EXPECT_EQ(GridInfo::getGridName(4, 5, {2, 1, 4, 5, 16, 20}), std::nullopt);
    EXPECT_EQ(GridInfo::getGridName(4, 5, {9}), std::nullopt);
    EXPECT_EQ(GridInfo::getGridName(4, 5, {}), "g1_4_5");
}

TEST(GridInfo, RecordGridResolvesOverItsShape) {
    auto g = Puzzle::resolveGrid({{"gName", "g8_4_5"}});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->rows, 4);
    EXPECT_EQ(g->cols, 5);
    EXPECT_EQ(g->removed, (std::vector<int>{1, 2, 4, 5, 16, 20}));

    // A field in the record overrides the named shape's value, but the hole numbers are kept as
    // they are. Cell 16 therefore moves from row 4, column 1 to row 3, column 4 when the grid is 6
    // wide.
    auto wider = Puzzle::resolveGrid({{"gName", "g8_4_5"}, {"cols", 6}});
    ASSERT_TRUE(wider);
    EXPECT_EQ(wider->cols, 6);
    EXPECT_EQ(wider->rows, 4);
    EXPECT_EQ(wider->removed, g->removed);

    // Holes may be written as strings or numbers; both come out as integers.
    auto own = Puzzle::resolveGrid({{"rows", 3}, {"cols", 4}, {"removed", {"2", 5}}});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->removed, (std::vector<int>{2, 5}));

    std::string error;
    EXPECT_FALSE(Puzzle::resolveGrid({{"gName", "g0_1_1"}}, &error));
    EXPECT_NE(error.find("unknown grid shape"), std::string::npos);
    // Without a shape name, rows alone are not enough to resolve a grid.
    EXPECT_FALSE(Puzzle::resolveGrid({{"rows", 4}}, &error));
    EXPECT_EQ(Puzzle::typeOf({{"id", "r1"}}), Puzzle::Type::Regular);
}
