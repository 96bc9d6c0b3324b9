#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/grid.h"

using namespace vendrix;
using namespace vendrix::grid;

TEST(Grid, NeighboursFollowColumnParity) {
    struct Case {
        int row, col;
        std::set<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        // odd column: touches the row below beside it
        {2, 3, {{1, 3}, {3, 3}, {2, 2}, {2, 4}, {3, 2}, {3, 4}}},
        // even column: touches the row above beside it
        {2, 2, {{1, 2}, {3, 2}, {2, 1}, {2, 3}, {1, 1}, {1, 3}}},
        // corners of a 4 x 5 grid, both parities at both edges
        {1, 1, {{2, 1}, {1, 2}, {2, 2}}},
        {1, 2, {{2, 2}, {1, 1}, {1, 3}}},
        {4, 5, {{3, 5}, {4, 4}}},
        {4, 4, {{3, 4}, {4, 3}, {4, 5}, {3, 3}, {3, 5}}},
        {1, 5, {{2, 5}, {1, 4}, {2, 4}}},
    };
    for (const auto& c : cases) {
        std::set<std::pair<int, int>> got;
        for (int i : getNeighbors(rowColToIndex(c.row, c.col, 5), 4, 5))
            got.insert(indexToRowCol(i, 5));
        EXPECT_EQ(got, c.expected) << c.row << "," << c.col;
    }
    EXPECT_FALSE(isNeighbour(2, 3, 1, 2));
    EXPECT_FALSE(isNeighbour(2, 2, 2, 2));
}

TEST(Grid, NeighbourRuleIsSymmetricAndInteriorCellsTouchSix) {
    const int rows = 7, cols = 9;
    for (int a = 1; a <= rows * cols; ++a) {
        auto [r1, c1] = indexToRowCol(a, cols);
        auto ns = getNeighbors(a, rows, cols);
        for (int b = 1; b <= rows * cols; ++b) {
            auto [r2, c2] = indexToRowCol(b, cols);
            EXPECT_EQ(isNeighbour(r1, c1, r2, c2), isNeighbour(r2, c2, r1, c1));
            EXPECT_EQ(isNeighbour(r1, c1, r2, c2), std::find(ns.begin(), ns.end(), b) != ns.end());
        }
        if (r1 > 1 && r1 < rows && c1 > 1 && c1 < cols) {
            EXPECT_EQ(ns.size(), 6u);
        }
        EXPECT_EQ(rowColToIndex(r1, c1, cols), a);
    }
    EXPECT_EQ(indexToRowCol(7, 5), (std::pair<int, int>{2, 2}));
}

TEST(Grid, CellSizeIsCappedAndGapsScaled) {
    // A tall narrow area is width-limited; a huge one is capped by the largest cell width.
    auto phone =
        calcCellDimension(5000, 640, 4, 5, 4, 2, 0, 0, 151, 138, largestCellWidth(640, false));
    EXPECT_NEAR(phone.cellWidth, 640 / 6.45, 1e-9);
    EXPECT_NEAR(phone.cellHeight, phone.cellWidth * 138 / 151, 1e-9);
    auto tablet =
        calcCellDimension(5000, 640, 3, 4, 4, 2, 0, 0, 151, 138, largestCellWidth(640, true));
    EXPECT_NEAR(tablet.cellWidth, 80, 1e-9);
    EXPECT_NEAR(tablet.rowGap, 4 * tablet.cellHeight / 194, 1e-9);
    EXPECT_NEAR(tablet.colGap, 2 * tablet.cellWidth / 201, 1e-9);

    // A short wide area is height-limited: (area - gaps) / (rows + drop).
    auto flat = calcCellDimension(300, 2000, 4, 5, 4, 2, 0, 0, 151, 138, 1000);
    EXPECT_NEAR(flat.cellHeight, (300 - 3 * 4) / (4 + kDrop), 1e-9);
    EXPECT_NEAR(flat.gridHeight, 4 * flat.cellHeight + 3 * 4, 1e-9);
}

TEST(Grid, GridHeightAddsTheDropOnlyForOddRows) {
    EXPECT_NEAR(GridLayout(4, 5, 100, 100, 0, 0, {}).gridHeight(), 400, 1e-9);
    EXPECT_NEAR(GridLayout(5, 5, 100, 100, 0, 0, {}).gridHeight(), 500 + 100 * 70.0 / 138, 1e-9);
}

TEST(Grid, LayoutDropsOddColumnsAndStoresHolesWithoutTheDrop) {
    GridLayout g(2, 3, 151, 138, 0, 0, {});
    auto tiles = g.layoutCells([](int i) -> std::optional<std::pair<double, double>> {
        if (i == 2) return std::nullopt; // a hole
        return std::make_pair(151.0, 138.0);
    });
    double w = g.gridWidth(), h = g.gridHeight();
    EXPECT_NEAR(w, 3 * 151 - 2 * 28, 1e-9);
    auto c1 = *g.getCellPosition(1), c2 = *g.getCellPosition(2), c3 = *g.getCellPosition(3);
    EXPECT_NEAR(c1.x, -w / 2 + 75.5, 1e-9);
    EXPECT_NEAR(c1.y, -h / 2 + 69 + 70, 1e-9); // odd column: dropped
    EXPECT_NEAR(c2.y, -h / 2 + 69, 1e-9);      // the hole: no drop
    EXPECT_NEAR(c3.x - c1.x, 2 * 123, 1e-9);
    EXPECT_EQ(tiles.count(2), 0u);
    EXPECT_EQ(tiles.size(), 5u);
    EXPECT_NEAR(g.maxY, -h / 2 + 138 + 69 + 70 + 69, 1e-9);
    EXPECT_NEAR(g.hitRadius(), 1.05 * 138 / 2, 1e-9);
}

TEST(Grid, HitTestPrefersTheLastCellInsideTheOverlap) {
    GridLayout g(1, 2, 151, 138, 0, 0, {});
    g.layoutCells([](int) { return std::make_optional(std::make_pair(151.0, 138.0)); });
    auto a = *g.getCellPosition(1), b = *g.getCellPosition(2);
    double midX = (a.x + b.x) / 2, midY = (a.y + b.y) / 2;
    // Fresh scan: the lower index wins in the overlap.
    EXPECT_EQ(g.getTileIndexAtPos(midX, midY), 1);
    // Having been in cell 2, the overlap stays with cell 2.
    EXPECT_EQ(g.getTileIndexAtPos(b.x, b.y), 2);
    EXPECT_EQ(g.getTileIndexAtPos(midX, midY), 2);
    EXPECT_EQ(g.getTileIndexAtPos(5000, 5000), std::nullopt);
}

TEST(Grid, TouchReportsOnlyNewCellsOrPhases) {
    GridLayout g(1, 2, 151, 138, 0, 0, {});
    g.layoutCells([](int) { return std::make_optional(std::make_pair(151.0, 138.0)); });
    auto a = *g.getCellPosition(1), b = *g.getCellPosition(2);
    int reports = 0;
    auto touch = [&](double x, double y, const char* phase, int id = 0) {
        auto r = g.reportTouch(x, y, phase, id);
        if (r) ++reports;
        return r;
    };
    ASSERT_TRUE(touch(a.x, a.y, "began"));
    EXPECT_FALSE(touch(a.x, a.y, "began"));       // same point, same phase
    EXPECT_FALSE(touch(a.x + 0.2, a.y, "began")); // the same whole-unit point
    EXPECT_TRUE(touch(a.x + 3, a.y, "moved"));    // a new phase in the same cell: one report
    for (int k = 0; k < 10; ++k)                  // resting and moving inside the cell: nothing
        EXPECT_FALSE(touch(a.x + 4 + k, a.y, "moved"));
    EXPECT_FALSE(touch(b.x, b.y, "moved", 7)); // another finger while one drags
    auto r = touch(b.x, b.y, "moved");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->index, 2);
    EXPECT_EQ(r->col, 2);
    auto end = touch(b.x, b.y, "ended"); // same point, new phase: the cell is reused
    ASSERT_TRUE(end);
    EXPECT_EQ(end->index, 2);
    auto off = touch(9000, 9000, "began");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->index, 0);
    EXPECT_EQ(off->row, -1);
    EXPECT_EQ(reports, 5);
    g.markRemoved();
    EXPECT_FALSE(touch(a.x, a.y, "ended"));
}
