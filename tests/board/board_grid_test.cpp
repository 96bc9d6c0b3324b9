// The board's letter grid: font sizes and letters shown, the grid built on the smallest and the
// largest shapes on every device profile (tiles inside the area, hexagonal centres, holes and
// decorative cells), its placement in the area, and the timing of both waves.
#include <gtest/gtest.h>

#include "device_stage.h"

#include "board/GridInfo.h"
#include "board/board_grid.h"
#include "board/letterTile.h"
#include "core/comm/comm_device.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/runtime.h"

using namespace vendrix;
using namespace vendrix::board_grid;

namespace {

class BoardGridTest : public vendrix::testing::DeviceStageTest {
  protected:
    // A level on a shape: cell n holds a letter, except the cells given as decorative.
    GridOptions level(const std::string& shape, std::set<int> decorative = {}) {
        const GridShape* s = GridInfo::getGridInfo(shape);
        EXPECT_TRUE(s) << shape;
        GridOptions o;
        o.rows = s->rows;
        o.cols = s->cols;
        o.gridName = shape;
        o.removed = {s->removed.begin(), s->removed.end()};
        const char* letters[] = {"ا", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز"};
        for (int i = 1; i <= o.rows * o.cols; ++i)
            if (!decorative.count(i)) o.letters[i] = letters[i % 11];
        o.puzzleIndex = 12;
        bool tablet = comm_device::facts().isTablet;
        o.width = display->contentWidth() * (tablet ? 0.75 : 0.96);
        return o;
    }
    engine::GroupPtr& board = stage;
};

} // namespace

TEST_F(BoardGridTest, FontSizesAndTheLettersTilesShow) {
    struct Size {
        int cols;
        bool tall;
        double size;
    };
    for (auto [cols, tall, size] :
         {Size{3, false, 100}, Size{4, false, 80}, Size{5, true, 85}, Size{6, true, 80},
          Size{7, false, 80}, Size{7, true, 73.6}, Size{8, true, 69}, Size{9, false, 75}})
        EXPECT_NEAR(tileFontSize(cols, tall), size, 1e-9) << cols << " " << tall;

    EXPECT_EQ(displayedLetter(std::string("ب")), "ب");
    EXPECT_EQ(displayedLetter(std::string(" ")), "");
    EXPECT_EQ(displayedLetter(std::string("ب\xD9\x8D")), "ب-"); // with kasratan
    EXPECT_EQ(displayedLetter(std::nullopt), std::nullopt);
    EXPECT_NEAR(textOffset(100, false), -1.9, 1e-9);
    EXPECT_NEAR(textOffset(100, true), -6.5, 1e-9);
}

TEST_F(BoardGridTest, SmallestAndLargestShapesFitTheAreaOnEveryDevice) {
    for (const std::string& profile : engine::deviceProfileIds())
        for (const std::string shape : {"g1_3_4", "g2_3_4", "g1_7_9", "g6_5_5"}) {
            SCOPED_TRACE(profile + " " + shape);
            use(profile);
            const double H = display->contentHeight();
            const double top = 0.42 * H, bottom = 0.88 * H;
            auto opts = level(shape, {7});
            auto g = buildGrid(*board, opts, top, bottom);
            ASSERT_TRUE(g);
            EXPECT_EQ(g->parent(), board.get());
            EXPECT_DOUBLE_EQ(g->x, display->contentWidth() / 2);
            const double w = g->getCellWidth(), h = g->getCellHight();
            // The gaps of 2 and 4 units scale with the cell (per 201 and 194 units of picture).
            const double step = w * (1 - 28.0 / 151) + 2 * w / 201;
            const double rowStep = h + 4 * h / 194;
            EXPECT_LE(
                w, grid::largestCellWidth(display->contentWidth(), comm_device::facts().isTablet) +
                       1e-9);
            double minX = 1e9, maxX = -1e9;
            int tiles = 0;
            for (int r = 1; r <= opts.rows; ++r)
                for (int c = 1; c <= opts.cols; ++c) {
                    int i = grid::rowColToIndex(r, c, opts.cols);
                    auto t = std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(i));
                    if (opts.removed.count(i)) {
                        EXPECT_FALSE(t) << "a hole has no tile";
                        continue;
                    }
                    ASSERT_TRUE(t) << i;
                    ++tiles;
                    EXPECT_EQ(t->isDecorative(), i == 7);
                    // Inside the area, in content units.
                    auto centre = t->localToContent(0, 0);
                    minX = std::min(minX, centre.x - w / 2);
                    maxX = std::max(maxX, centre.x + w / 2);
                    EXPECT_GE(centre.y - h / 2, top - 1e-6);
                    EXPECT_LE(centre.y + h / 2, bottom + 1e-6);
                    // Hexagonal centres: a column step to the right, odd columns lower by
                    // 70/138 of a cell, rows a cell plus the gap apart.
                    auto at = [&](int rr, int cc) {
                        return g->getCellPosition(Cell{rr, cc}).value();
                    };
                    auto p = at(r, c);
                    EXPECT_NEAR(t->x, p.x, 1e-9);
                    EXPECT_NEAR(t->y, p.y, 1e-9);
                    if (c > 1 && !opts.removed.count(i - 1)) {
                        EXPECT_NEAR(p.x - at(r, c - 1).x, step, 1e-6);
                        double drop = h * 70 / 138 * (c % 2 == 1 ? 1 : -1);
                        EXPECT_NEAR(p.y - at(r, c - 1).y, drop, 1e-6);
                    }
                    if (r > 1 && !opts.removed.count(i - opts.cols)) {
                        EXPECT_NEAR(p.y - at(r - 1, c).y, rowStep, 1e-6);
                    }
                }
            EXPECT_EQ(tiles, opts.rows * opts.cols - static_cast<int>(opts.removed.size()));
            EXPECT_GE(minX, display->contentWidth() / 2 - opts.width / 2 - 1e-6);
            EXPECT_LE(maxX, display->contentWidth() / 2 + opts.width / 2 + 1e-6);
            EXPECT_EQ(g->gridName, shape);
        }
}

TEST_F(BoardGridTest, PlacementSharesTheSpareRoomAndHangsATallGridFromTheTop) {
    auto opts = level("g1_7_9");
    auto g = buildGrid(*board, opts, 800, 1700);
    const double H = g->getHeight(), lift = (g->geometry().maxY - H / 2) / 2;
    const double spare = 900 - H;
    ASSERT_GT(spare, 0);
    EXPECT_NEAR(g->y, 800 + 0.55 * spare + H / 2 - lift, 1e-9);
    // Squeezed into an area shorter than the grid: it would overflow evenly, but its top may not
    // rise above the area's top.
    placeGridInArea(*g, 800, 800 + H - 200);
    EXPECT_NEAR(g->y - H / 2, 800, 1e-9);
    // Level 1 sits 40 lower, levels 6 and 7 sit 60 lower.
    placeGridInArea(*g, 800, 1700, 1);
    EXPECT_NEAR(g->y, 800 + 0.55 * spare + H / 2 - lift + 40, 1e-9);
    placeGridInArea(*g, 800, 1700, 7);
    EXPECT_NEAR(g->y, 800 + 0.55 * spare + H / 2 - lift + 60, 1e-9);
}

TEST_F(BoardGridTest, ShowUpOrdersAndTimes) {
    auto first = showUpPlan("g8_4_5", 4, 5, 1000);
    ASSERT_EQ(first.times.size(), 14u);
    EXPECT_EQ(first.times.front(), std::make_pair(10, 1050.0));
    EXPECT_EQ(first.times[10], std::make_pair(14, 1000 + 10 * 50.0 + 100));
    EXPECT_DOUBLE_EQ(first.end, 1750);
    EXPECT_EQ(first.riseUnits, 10);

    auto spiral = showUpPlan("g6_5_5", 5, 5, 0);
    ASSERT_EQ(spiral.times.size(), 19u);
    EXPECT_EQ(spiral.times.front(), std::make_pair(13, 1152.0)) << "the centre comes last";
    EXPECT_EQ(spiral.times.back(), std::make_pair(10, 184.0));
    EXPECT_DOUBLE_EQ(spiral.end, 184);

    auto gen = showUpPlan("g1_3_4", 3, 4, 0);
    EXPECT_DOUBLE_EQ(gen.end, 402);
    EXPECT_EQ(gen.times[0], std::make_pair(2, 67.0)); // even columns of row 1 first
    EXPECT_EQ(gen.times[1], std::make_pair(4, 67.0));
    EXPECT_EQ(gen.times[2], std::make_pair(1, 134.0));
    EXPECT_EQ(gen.riseUnits, 50);

    // A listed cell without a tile is skipped; the wave runs to its end on the clock.
    auto opts = level("g8_4_5");
    auto g = buildGrid(*board, opts, 800, 1700);
    auto t10 = std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(10));
    double restY = t10->y;
    EXPECT_DOUBLE_EQ(showUpGrid(*g, 0), 750);
    EXPECT_DOUBLE_EQ(t10->alpha, 0) << "waiting below its place";
    EXPECT_DOUBLE_EQ(t10->y, restY + 10);
    engine::Runtime::get().runVirtualFor(1100);
    EXPECT_DOUBLE_EQ(t10->alpha, 1);
    EXPECT_DOUBLE_EQ(t10->y, restY);
}

TEST_F(BoardGridTest, FinishWaveWalksDiagonallyUpTheGrid) {
    auto walks = finishWalks(5, 7);
    ASSERT_EQ(walks.size(), 5u + 3u) << "a walk from each row, then from columns 3, 5 and 7";
    EXPECT_EQ(walks[4].front(), (Cell{5, 1}));
    EXPECT_EQ(walks[4],
              (std::vector<Cell>{{5, 1}, {5, 2}, {4, 3}, {4, 4}, {3, 5}, {3, 6}, {2, 7}}));
    EXPECT_EQ(walks[0], (std::vector<Cell>{{1, 1}, {1, 2}})) << "leaves the grid at the top";
    EXPECT_EQ(walks.back(), (std::vector<Cell>{{5, 7}}));
    for (auto& w : walks)
        EXPECT_LE(w.size(), 7u);

    auto opts = level("g1_3_4");
    auto g = buildGrid(*board, opts, 800, 1700);
    auto t = std::dynamic_pointer_cast<letterTile>(g->getTileAtRC(3, 1));
    double y0 = t->y;
    finishWave(*g, 0);
    engine::Runtime::get().runVirtualFor(2 * 70 + 267); // its walk is the third
    EXPECT_NEAR(t->y, y0 - 15, 1);
    engine::Runtime::get().runVirtualFor(400);
    EXPECT_DOUBLE_EQ(t->y, y0);
}
