// Geometry of the hexagonal letter grid: cells in columns, each odd column half a cell lower than
// its even neighbours, so every cell touches six others. Sizing to an area, cell centres, the hit
// test and the per-cell touch reporting live here as plain logic; the display group that draws the
// tiles uses them.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "ui/cell.h"
#include "board/userInputHandler.h"
#include "engine/display_object.h"
#include "ui/HowToPlay.h"

namespace vendrix::grid {

// The cell picture is 151 x 138 units; a column starts (1 - 28/151) cell widths after the last,
// and odd columns drop by 70/138 of a cell height.
inline constexpr double kOverlap = 28.0 / 151.0;
inline constexpr double kDrop = 70.0 / 138.0;
inline constexpr double kPictureWidth = 151.0;
inline constexpr double kPictureHeight = 138.0;

bool isNeighbour(int row1, int col1, int row2, int col2);
// In-range neighbour indexes, trying row offsets -1, 0, 1 and for each column offsets -1, 0, 1.
std::vector<int> getNeighbors(int index, int rows, int cols);
// Cell {row, col} to index and back, given the column count.
using vendrix::cellToIndex;
using vendrix::indexToCell;
inline int rowColToIndex(int row, int col, int cols) {
    return (row - 1) * cols + col;
}
inline std::pair<int, int> indexToRowCol(int index, int cols) {
    return {(index - 1) / cols + 1, (index - 1) % cols + 1};
}

// The widest a cell may be: content width / 8 on a tablet, / 6.45 otherwise.
double largestCellWidth(double contentWidth, bool isTablet);

struct CellDimension {
    double cellWidth = 0, cellHeight = 0, gridWidth = 0, gridHeight = 0;
    double rowGap = 0, colGap = 0; // scaled gaps
};
CellDimension calcCellDimension(double areaHeight, double areaWidth, int rows, int cols,
                                double rowGap, double colGap, double innerRowPad,
                                double innerColPad, double pictureWidth, double pictureHeight,
                                double maxCellWidth);

struct Point {
    double x = 0, y = 0;
};

struct TouchReport {
    int index = 0; // 0 when the touch is on no cell
    std::string phase;
    int row = -1, col = -1;
};

// The grid's layout and touch bookkeeping in grid coordinates (origin at the grid's centre).
class GridLayout {
  public:
    struct Options {
        double cellScale = 1;
        double interRowPad = 0, interColPad = 0;
        bool dontResizeChild = false;
        bool storePositions = true;
    };
    GridLayout(int rows, int cols, double cellWidth, double cellHeight, double rowPad,
               double colPad, Options options);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    double gridWidth() const { return m_gridWidth; }
    double gridHeight() const { return m_gridHeight; }
    double hitRadius() const { return m_hitRadius; }
    const Options& options() const { return m_options; }
    double minX = 10000, maxX = -10000, minY = 10000, maxY = -10000;

    // Size of the tile in a cell, or nothing for a cell without a tile (a hole).
    using TileSize = std::function<std::optional<std::pair<double, double>>(int index)>;
    // Computes every cell's centre (and the tile bounds); returns index -> tile centre for tiles.
    std::map<int, Point> layoutCells(const TileSize& tileSize);
    // Stored centre of a cell (tiles at their drop; cells without a tile without it).
    std::optional<Point> getCellPosition(int index) const;
    // The hit test: the last cell hit first, then the lowest index whose centre is close enough.
    std::optional<int> getTileIndexAtPos(double x, double y);

    // One touch event in grid coordinates. Nothing when it is to be ignored: the same point and
    // phase again, the same cell and phase again, a touch from another finger while one drags, or
    // any touch after the grid was removed.
    std::optional<TouchReport> reportTouch(double x, double y, const std::string& phase,
                                           int touchId = 0);
    void markRemoved() { m_removed = true; }
    // The finger whose touches are reported (the others are ignored until it ends), and a way to
    // forget it when its end was delivered elsewhere.
    std::optional<int> activeTouch() const { return m_activeTouch; }
    void releaseTouch() { m_activeTouch.reset(); }

  private:
    int m_rows, m_cols;
    double m_cellWidth, m_cellHeight, m_rowPad, m_colPad;
    Options m_options;
    double m_gridWidth = 0, m_gridHeight = 0, m_hitRadius = 0;
    std::map<int, Point> m_posMap;
    std::optional<int> m_lastHit;
    bool m_removed = false;
    bool m_hasLastPoint = false;
    long m_lastX = 0, m_lastY = 0;
    std::string m_lastPointPhase;
    int m_lastPointIndex = 0;
    bool m_hasLastReport = false;
    int m_lastReportIndex = 0;
    std::string m_lastReportPhase;
    std::optional<int> m_activeTouch;
};

// The letter grid on the display: a group whose origin is the grid's centre, holding the tiles
// of its cells. It lays them out, finds the cell under a touch and reports touches cell by cell to
// one per-touch function (the drag handler's), listening to the global touch events.
class Grid : public engine::Group,
             public userInputHandler::TouchSource,
             public HowToPlay::TileGrid {
  public:
    static std::shared_ptr<Grid> create(double x, double y, int rows, int cols, double cellWidth,
                                        double cellHeight, double rowPad, double colPad,
                                        GridLayout::Options options = {},
                                        engine::Group* parent = nullptr);
    std::string_view typeName() const override { return "Grid"; }

    GridLayout& geometry() { return m_layout; }
    const GridLayout& geometry() const { return m_layout; }
    int rows() const { return m_layout.rows(); }
    int cols() const { return m_layout.cols(); }
    double cellScale() const { return m_cellScale; }
    // The shape's name, copied from the puzzle by the board (it picks the show-up order).
    std::string gridName;

    // Stores the tile under the index and inserts it into the group.
    void addTileAtIndex(const engine::DisplayObjectPtr& tile, int index);
    // The tile of that cell, or nullptr (holes have none).
    engine::DisplayObjectPtr getTileAtIndex(int index) const;
    engine::DisplayObjectPtr getTileAt(Cell c) const { return getTileAtRC(c.row, c.col); }
    engine::DisplayObjectPtr getTileAtRC(int row, int col) const;
    int cellIndex(int row, int col) const { return rowColToIndex(row, col, cols()); }
    double getCellWidth() const { return m_layout.cellWidth(); }
    double getCellHight() const { return m_layout.cellHeight(); }
    const std::map<int, engine::DisplayObjectPtr>& cells() const { return m_cells; }

    // Places every tile at its cell's centre (sized to the cell unless dontResizeChild) and
    // stores the centres.
    void layoutCells();
    std::optional<int> getTileIndexAtPos(double x, double y) {
        return m_layout.getTileIndexAtPos(x, y);
    }
    // The stored centre in grid coordinates; without stored positions, from the tile.
    std::optional<Point> getCellPosition(Cell c) const;

    // Keeps the function and starts listening to the global touch events. The function hears
    // (has a tile, phase, row, col), row and col -1 for a touch on no cell.
    void setTouchListener(PerTouch fn) override;
    void removeListener() override;
    // Takes (or releases) the touch focus for the touch being reported.
    void setFocus(bool taken) override;

    double getWidth() const { return m_layout.gridWidth(); }
    double getHeight() const { return m_layout.gridHeight(); }
    double left() const { return -m_layout.gridWidth() / 2; }
    double top() const { return -m_layout.gridHeight() / 2; }
    double bottom() const { return m_layout.gridHeight() / 2; }

    // Bookkeeping of the cells: append (next index), store by position, store without inserting
    // into the group, move an entry, clear an entry.
    void addTile(const engine::DisplayObjectPtr& tile);
    void addTileAtPos(const engine::DisplayObjectPtr& tile, int row, int col);
    void setTileAtIndex(const engine::DisplayObjectPtr& tile, int index);
    void moveTile(Cell from, Cell to);
    void removeTile(Cell c);
    // Stops listening, then leaves the display.
    void myRemove();

    // What the tutorial hand walks over.
    engine::Group& tileGroup() override { return *this; }
    engine::DisplayObjectPtr tileOf(Cell c) const override { return getTileAt(c); }
    double tileCellWidth() const override { return getCellWidth(); }
    double tileCellHeight() const override { return getCellHight(); }
    std::optional<engine::Point> cellCentre(Cell c) const override {
        auto p = getCellPosition(c);
        if (!p) return std::nullopt;
        return engine::Point{p->x, p->y};
    }

  private:
    Grid(int rows, int cols, double cellWidth, double cellHeight, double rowPad, double colPad,
         GridLayout::Options options);
    bool onTouchEvent(engine::Event& e);

    GridLayout m_layout;
    double m_cellScale = 1;
    std::map<int, engine::DisplayObjectPtr> m_cells;
    PerTouch m_touchListener;
    engine::ListenerId m_globalListener = 0;
    engine::ListenerId m_ownListener = 0;
    int m_touchId = 0; // the touch being reported
};

} // namespace vendrix::grid
