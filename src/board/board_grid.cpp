/*
 * Builds the letter grid, places it in the play area and times its opening and closing waves.
 * buildGrid sizes the cells, creates the tiles, lays them out and then lets placeGridInArea set
 * the height. The name it leaves on the grid later decides which opening plan showUpGrid plays.
 * Both waves are worked out first as plain cell lists, by showUpPlan and finishWalks, and then
 * applied to the tiles that exist, so holes need no special care in the lists.
 */
#include "board/board_grid.h"

#include <algorithm>

#include "board/FillPuzzle.h"
#include "cards/TileColors.h"
#include "board/letterTile.h"
#include "core/comm/comm_device.h"
#include "engine/display.h"
#include "engine/resources.h"

namespace vendrix::board_grid {

namespace {

constexpr double kRowGap = 4, kColGap = 2;
constexpr std::string_view kKasratan = "\xD9\x8D"; // U+064D

// Null when the cell holds no letterTile, as with a hole; callers test for it.
LetterTilePtr tileAt(const grid::Grid& g, int index) {
    return std::dynamic_pointer_cast<letterTile>(g.getTileAtIndex(index));
}

} // namespace

GridOptions fromPuzzle(const FillPuzzle& p, int levelNumber, double width) {
    GridOptions o;
    o.rows = p.rows;
    o.cols = p.cols;
    o.gridName = p.gridName;
    o.removed = p.removed;
    o.letters = p.letters;
    o.puzzleIndex = levelNumber;
    o.width = width;
    o.hasTimerTiles = !p.timers.is_null() && !p.timers.empty();
    return o;
}

double tileFontSize(int cols, bool isTall) {
    // Seven columns give 80, or 73.6 on a tall screen; eight give 75 or 69.
    double size = cols <= 3 ? 100 : cols == 4 ? 80 : cols == 5 ? 85 : cols <= 7 ? 80 : 75;
    if (isTall && cols >= 7) size *= 0.92;
    return size;
}

std::optional<std::string> displayedLetter(const std::optional<std::string>& letter) {
    if (!letter) return std::nullopt;
    // A space becomes an empty text, not an absent letter, so the tile is still a letter tile and
    // not a decorative one.
    if (*letter == " ") return std::string();
    // A letter with kasratan may not end a word: it shows bare, followed by "-".
    if (letter->size() >= kKasratan.size() && letter->ends_with(kKasratan))
        return letter->substr(0, letter->size() - kKasratan.size()) + "-";
    return *letter;
}

double textOffset(double cellHeight, bool hasTimerTiles) {
    // The shift is a share of the cell height: a cell 200 high gets -13 with timer tiles and -3.8
    // without.
    return (hasTimerTiles ? -0.065 : -0.019) * cellHeight;
}

std::shared_ptr<grid::Grid> buildGrid(engine::Group& board, const GridOptions& o, double areaTop,
                                      double areaBottom) {
    const double h = areaBottom - areaTop, centreY = areaTop + h / 2;
    const auto& display = engine::Display::get();
    double maxCell = grid::largestCellWidth(display.contentWidth(), comm_device::facts().isTablet);
    auto dim = grid::calcCellDimension(h, o.width, o.rows, o.cols, kRowGap, kColGap, 0, 0,
                                       grid::kPictureWidth, grid::kPictureHeight, maxCell);
    grid::GridLayout::Options lo;
    lo.cellScale = dim.cellWidth / grid::kPictureWidth;
    lo.interRowPad = 0;
    lo.interColPad = 0;
    lo.dontResizeChild = true;
    lo.storePositions = true;
    auto g = grid::Grid::create(display.contentWidth() / 2, centreY, o.rows, o.cols, dim.cellWidth,
                                dim.cellHeight, dim.rowGap, dim.colGap, lo);
    g->name = "grid";
    // Inserted first: the tiles put their shadows into the grid's parent-facing group.
    board.insert(g);

    const double fsize = tileFontSize(o.cols, comm_device::isTall());
    const std::string font = o.font.empty() ? engine::fontForRole("tileFont").value_or("") : o.font;
    const double offset = textOffset(dim.cellHeight, o.hasTimerTiles);
    // Row by row; in a row the even columns first, so the lower odd tiles lie over them.
    for (int row = 1; row <= o.rows; ++row)
        for (int parity : {0, 1})
            for (int col = 1; col <= o.cols; ++col) {
                if (col % 2 != parity) continue;
                int index = grid::rowColToIndex(row, col, o.cols);
                // A removed cell gets no tile at all, while a cell merely missing from letters
                // gets one without a letter.
                if (o.removed.count(index)) continue;
                auto it = o.letters.find(index);
                std::optional<std::string> letter;
                if (it != o.letters.end()) letter = it->second;
                auto tile = letterTile::create({.parent = g.get(),
                                                .letter = displayedLetter(letter),
                                                .width = dim.cellWidth,
                                                .height = dim.cellHeight,
                                                .fsize = fsize,
                                                .font = font,
                                                .tileColor = TileColors::WHITE,
                                                .textOffset = offset,
                                                .shadowColor = o.shadowColor,
                                                .bookName = o.bookName});
                tile->name = "tile" + std::to_string(index);
                tile->isVisible = true;
                g->setTileAtIndex(tile, index);
            }
    g->layoutCells();
    // Must follow layoutCells, since it hands each tile the position it was just given, through
    // the tile's own setXY.
    for (auto& [index, obj] : g->cells())
        if (auto t = std::dynamic_pointer_cast<letterTile>(obj)) t->setXY(t->x, t->y);
    g->gridName = o.gridName;
    placeGridInArea(*g, areaTop, areaBottom, o.puzzleIndex);
    return g;
}

void placeGridInArea(grid::Grid& g, double areaTop, double areaBottom, int levelNumber) {
    const double areaH = areaBottom - areaTop, H = g.getHeight();
    const double spare = areaH - H;
    // A grid that fits gets 55% of the spare height above it: 800 in an area of 1000 starts 110
    // below areaTop and leaves 90 under it. One that doesn't fit is centred at first.
    double top = spare <= 0 ? areaTop + spare / 2 : areaTop + 0.55 * spare;
    g.y = top + H / 2;
    // Tiles reaching below the nominal bottom lift the grid by half their overhang.
    g.y -= (g.geometry().maxY - H / 2) / 2;
    // The top edge may not rise above areaTop, so a grid too tall for the area runs over at the
    // bottom instead.
    if (g.y - H / 2 < areaTop) g.y = areaTop + H / 2;
    // Added after the limit above, so these levels get the full shift.
    if (levelNumber == 1) g.y += 40;
    if (levelNumber == 6 || levelNumber == 7) g.y += 60;
}

ShowUpPlan showUpPlan(const std::string& gridName, int rows, int cols, double start) {
    ShowUpPlan plan;
    if (gridName == "g8_4_5") {
        plan.riseUnits = 10, plan.riseMs = 267;
        double t = start;
        // The order is a path over the cells, one every 50 ms with a longer pause before cell 14;
        // the last, 13, comes at start + 750.
        for (int index : {10, 9, 3, 7, 6, 11, 17, 18, 19, 15, 14, 8, 12, 13}) {
            t += index == 14 ? 100 : 50;
            plan.times.emplace_back(index, t);
        }
        plan.end = t;
    } else if (gridName == "g6_5_5") {
        plan.riseUnits = 15, plan.riseMs = 300;
        // Times count down along this list: cell 13 gets start + 1152 and cell 10, the last entry,
        // start + 184.
        double t = start + 1200;
        int entry = 0;
        for (int index : {13, 19, 18, 17, 12, 8, 14, 15, 20, 24, 23, 22, 16, 11, 6, 7, 3, 9, 10}) {
            ++entry;
            t -= entry == 2 || entry == 8 ? 100 : 48;
            plan.times.emplace_back(index, t);
        }
        plan.end = t;
    } else {
        double t = start;
        for (int row = 1; row <= rows; ++row)
            for (int parity : {0, 1}) {
                // Each row takes two beats of 67 ms, even columns on the first and odd ones on the
                // second. Five rows thus end at start + 670, the time of the last beat.
                t += 67;
                for (int col = 1; col <= cols; ++col)
                    if (col % 2 == parity) plan.times.emplace_back((row - 1) * cols + col, t);
            }
        plan.end = start + 134.0 * rows;
    }
    return plan;
}

double showUpGrid(grid::Grid& g, double start) {
    ShowUpPlan plan = showUpPlan(g.gridName, g.rows(), g.cols(), start);
    for (auto [index, t] : plan.times)
        if (auto tile = tileAt(g, index)) tile->showUp(plan.riseUnits, plan.riseMs, t);
    return plan.end;
}

// Walks start at each row of the first column, top to bottom, then at the odd columns of the
// bottom row from 3 on. Together they meet each cell of the grid once.
std::vector<std::vector<Cell>> finishWalks(int rows, int cols) {
    std::vector<Cell> starts;
    for (int r = 1; r <= rows; ++r)
        starts.push_back({r, 1});
    for (int c = 3; c <= cols; c += 2)
        starts.push_back({rows, c});
    std::vector<std::vector<Cell>> walks;
    for (Cell c : starts) {
        std::vector<Cell> walk;
        for (int steps = 0; steps <= cols && c.row >= 1 && c.col <= cols; ++steps) {
            walk.push_back(c);
            // From an odd column the walk goes straight right, from an even one right and a row
            // up. In 3 rows and 4 columns, (3,1) leads to (3,2), (2,3) and (2,4).
            if (c.col % 2 == 1)
                c = {c.row, c.col + 1};
            else
                c = {c.row - 1, c.col + 1};
        }
        walks.push_back(std::move(walk));
    }
    return walks;
}

void finishWave(grid::Grid& g, double start) {
    double t = start;
    for (const auto& walk : finishWalks(g.rows(), g.cols())) {
        for (Cell c : walk) {
            auto tile = std::dynamic_pointer_cast<letterTile>(g.getTileAtRC(c.row, c.col));
            // The walks know nothing of holes, so cells without a tile are passed over here.
            if (!tile) continue;
            tile->MarkedMoveAnim(-15, 267, t);
            tile->shadowBlink(0, 267, t);
            if (tile->markRect) tile->markRect->setExposure(0.5, 267, 0);
        }
        // The tiles of one walk move together, and the next walk follows 70 ms later even if this
        // one met only holes.
        t += 70;
    }
}

} // namespace vendrix::board_grid
