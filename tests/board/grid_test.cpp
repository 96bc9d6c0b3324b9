#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/GridInfo.h"
#include "board/grid.h"
#include "board/userInputHandler.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"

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

TEST(Grid, FreeNeighboursNextToHoles) {
    // g8_4_5 has holes 1, 2, 4, 5, 16, 20: the top middle cell and the right edge lose neighbours.
    const GridShape* s = GridInfo::getGridInfo("g8_4_5");
    ASSERT_NE(s, nullptr);
    std::set<int> holes(s->removed.begin(), s->removed.end());
    auto freeNeighbours = [&](int index) {
        std::set<int> out;
        for (int n : getNeighbors(index, s->rows, s->cols))
            if (!holes.count(n)) out.insert(n);
        return out;
    };
    EXPECT_EQ(freeNeighbours(3), (std::set<int>{7, 8, 9}));         // odd column, row 1
    EXPECT_EQ(freeNeighbours(15), (std::set<int>{10, 14, 19}));     // odd column, right edge
    EXPECT_EQ(freeNeighbours(17), (std::set<int>{12, 18, 11, 13})); // even column, bottom row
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

namespace {

struct DragLog : userInputHandler::Listener {
    std::vector<Word> updates, ends, cancels;
    void gridInputUpdate(const Word& path, const Word*) override { updates.push_back(path); }
    void gridInputEnd(Word path) override { ends.push_back(std::move(path)); }
    void gridInputCancel(Word path) override { cancels.push_back(std::move(path)); }
};

class DisplayGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::resetEngine();
        engine::Display::setCurrent(&display);
        g = Grid::create(540, 960, 2, 3, 151, 138, 0, 0, {}, display.scenes().get());
        for (int i : {1, 2, 3, 4, 6}) // cell 5 is a hole
            g->addTileAtIndex(engine::Rect::create(0, 0, 40, 40), i);
        g->layoutCells();
        drag.setListener(&owner, g.get());
    }
    void TearDown() override {
        engine::Display::setCurrent(nullptr);
        engine::resetEngine();
    }
    engine::Point at(int row, int col) {
        auto p = *g->getCellPosition({row, col});
        return g->localToContent(p.x, p.y);
    }
    void touch(const char* phase, engine::Point p, int id = 0) {
        engine::Runtime::get().injectTouch(phase, p.x, p.y, id);
    }
    engine::Display display{engine::currentDevice()};
    std::shared_ptr<Grid> g;
    userInputHandler drag;
    DragLog owner;
};

} // namespace

TEST_F(DisplayGridTest, TilesAreSizedAndPlacedAtTheirCells) {
    auto t1 = g->getTileAtRC(1, 1);
    ASSERT_TRUE(t1);
    EXPECT_DOUBLE_EQ(t1->width(), 151);
    EXPECT_DOUBLE_EQ(t1->height(), 138);
    EXPECT_DOUBLE_EQ(t1->x, g->getCellPosition({1, 1})->x);
    EXPECT_EQ(g->getTileAtIndex(5), nullptr);
    EXPECT_EQ(g->getTileAtRC(3, 1), nullptr);
    EXPECT_EQ(g->cellIndex(2, 3), 6);
    EXPECT_DOUBLE_EQ(g->bottom(), g->getHeight() / 2);
    g->moveTile({1, 1}, {2, 2});
    EXPECT_EQ(g->getTileAtIndex(5), t1);
    EXPECT_EQ(g->getTileAtIndex(1), nullptr);
    g->removeTile({2, 2});
    EXPECT_EQ(g->getTileAtIndex(5), nullptr);
}

TEST_F(DisplayGridTest, ADragKeepsItsTouchAndEndsWithItsPath) {
    // An object above the grid that takes every touch it hears.
    auto cover = engine::Rect::create(0, 0, 5000, 5000, display.overlay().get());
    cover->isVisible = false;
    int coverTouches = 0;
    cover->addEventListener("touch", [&](engine::Event&) {
        ++coverTouches;
        return true;
    });
    touch("began", at(1, 1)); // the cover is not hit-testable while invisible
    cover->isHitTestable = true;
    auto a = at(1, 1), b = at(1, 2);
    for (int k = 1; k <= 5; ++k) // moving inside the first cell: one report only
        touch("moved", {a.x + k, a.y});
    touch("moved", b);
    touch("moved", {9000, 9000}); // leaving the grid
    touch("ended", {9000, 9000});
    EXPECT_EQ(coverTouches, 0); // the grid held the touch
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_EQ(owner.ends[0], (Word{{1, 1}, {1, 2}}));
    EXPECT_EQ(owner.updates.size(), 2u);

    // Without the focus the cover takes the next touch.
    touch("began", at(1, 3));
    EXPECT_EQ(coverTouches, 1);
    cover->removeSelf();
    touch("ended", at(1, 3));
}

TEST_F(DisplayGridTest, CancelledAndRemovedGridsLeaveNoPath) {
    touch("began", at(2, 1));
    touch("moved", at(2, 2)); // (2, 2) is a hole without a tile, but the fake says available
    touch("cancelled", at(2, 2));
    ASSERT_EQ(owner.cancels.size(), 1u);
    EXPECT_TRUE(owner.ends.empty());
    EXPECT_TRUE(drag.current().empty());

    g->myRemove();
    touch("began", at(1, 1));
    touch("ended", at(1, 1));
    EXPECT_TRUE(owner.ends.empty());
    EXPECT_EQ(owner.updates.size(), 2u);
}

TEST_F(DisplayGridTest, AFingerWhoseEndWentElsewhereDoesNotLockTheGrid) {
    // Finger 1 goes down beside the grid, then ends on a card that takes its touch.
    auto card = engine::Rect::create(100, 100, 100, 100, display.overlay().get());
    card->addEventListener("touch", [](engine::Event&) { return true; });
    touch("began", {9000, 9000}, 1);
    touch("ended", {100, 100}, 1);
    // Finger 2 drags over the grid as usual.
    touch("began", at(1, 1), 2);
    touch("moved", at(1, 2), 2);
    touch("ended", at(1, 2), 2);
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_EQ(owner.ends[0], (Word{{1, 1}, {1, 2}}));
    // While finger 2 drags, a second finger is not heard.
    touch("began", at(1, 1), 2);
    touch("began", at(2, 3), 3);
    touch("moved", at(1, 3), 3);
    touch("ended", at(1, 1), 2);
    ASSERT_EQ(owner.ends.size(), 2u);
    EXPECT_EQ(owner.ends[1], (Word{{1, 1}}));
}
