// The board's letter grid: built for the play area between the card deck and the hint footer,
// one letter tile per cell (a decorative tile where a cell has no letter, none in a hole), placed
// in that area, brought in by a show-up wave when the level opens, and swept by the wave that
// ends a solved level.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/cell.h"
#include "board/grid.h"

namespace vendrix {
class FillPuzzle;
}

namespace vendrix::board_grid {

// What the grid is built from: the level's shape and letters and the board's options.
struct GridOptions {
    int rows = 0, cols = 0;
    std::string gridName;
    std::set<int> removed;              // holes: no tile
    std::map<int, std::string> letters; // cell index -> letter; absent: a decorative tile
    int puzzleIndex = 0;                // the level number
    double width = 1036;                // width available to the grid
    std::string bookName, shadowColor = "#1e2c95";
    bool hasTimerTiles = false;
    std::string font; // empty: the tile font
};
GridOptions fromPuzzle(const FillPuzzle& puzzle, int levelNumber, double width);

// Font size of the letters for the column count (92% of it for 7 or more columns on a tall screen).
double tileFontSize(int cols, bool isTall);
// The letter a tile shows, or nothing for a decorative tile.
std::optional<std::string> displayedLetter(const std::optional<std::string>& letter);
double textOffset(double cellHeight, bool hasTimerTiles);

// Builds the grid into the board for the area from areaTop to areaBottom and places it.
std::shared_ptr<grid::Grid> buildGrid(engine::Group& board, const GridOptions& options,
                                      double areaTop, double areaBottom);
// Sets the grid's vertical centre in the area (level 1 and levels 6 and 7 lower it a little).
void placeGridInArea(grid::Grid& grid, double areaTop, double areaBottom, int levelNumber = 0);

// Show-up times: (cell index, ms from the call) in the order tiles appear, and the end time.
struct ShowUpPlan {
    std::vector<std::pair<int, double>> times;
    double riseUnits = 50, riseMs = 267;
    double end = 0;
};
ShowUpPlan showUpPlan(const std::string& gridName, int rows, int cols, double start);
// Brings the tiles in; returns the reference end time (the board starts its cards from it).
double showUpGrid(grid::Grid& grid, double start);

// The walks of the finishing wave: cells met, walk by walk (a walk every 70 ms).
std::vector<std::vector<Cell>> finishWalks(int rows, int cols);
void finishWave(grid::Grid& grid, double start);

} // namespace vendrix::board_grid
