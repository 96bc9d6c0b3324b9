/*
 * Sizes the hexagonal letter grid, places its cells and turns raw touches into reports of a
 * changed cell or phase. GridLayout holds the arithmetic and the touch state, while Grid maps cell
 * indexes to display tiles and feeds it sizes and events. layoutCells has to run before a hit test
 * can succeed, since it stores the centres and sets the hit radius. An event passes through one of
 * Grid's two listeners to onTouchEvent, is converted to grid coordinates, filtered by reportTouch
 * and handed to the registered function. Indexes run row by row from 1, leaving 0 for no cell.
 */
#include "board/grid.h"

#include <cmath>

#include "engine/runtime.h"

namespace vendrix::grid {

// Neighbours share a column or a row, or meet diagonally where the half-cell drop brings them
// together. So (1,1) touches (2,2), but (2,1) does not touch (1,2). A cell is not its own
// neighbour.
bool isNeighbour(int r1, int c1, int r2, int c2) {
    auto one = [](int d) { return d == 1 || d == -1; };
    if (c1 == c2 && one(r1 - r2)) return true;
    if (r1 == r2 && one(c1 - c2)) return true;
    if (!one(c1 - c2)) return false;
    // The odd column sits lower: its cell touches the row below in the even columns beside it.
    if (c1 % 2 == 1 && r2 == r1 + 1) return true;
    if (c1 % 2 == 0 && r1 == r2 + 1) return true;
    if (c2 % 2 == 1 && r1 == r2 + 1) return true;
    if (c2 % 2 == 0 && r2 == r1 + 1) return true;
    return false;
}

// The cell itself needs no special case because isNeighbour rejects it. In a 3 x 3 grid index 5 is
// (2,2), and the result is 1, 2, 3, 4, 6, 8: the even column reaches up to both sides, not down.
std::vector<int> getNeighbors(int index, int rows, int cols) {
    std::vector<int> out;
    auto [r, c] = indexToRowCol(index, cols);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            int r2 = r + dr, c2 = c + dc;
            if (r2 < 1 || r2 > rows || c2 < 1 || c2 > cols) continue;
            if (isNeighbour(r, c, r2, c2)) out.push_back(rowColToIndex(r2, c2, cols));
        }
    return out;
}

double largestCellWidth(double contentWidth, bool isTablet) {
    return isTablet ? contentWidth / 8.0 : contentWidth / 6.45;
}

CellDimension calcCellDimension(double areaHeight, double areaWidth, int rows, int cols,
                                double rowGap, double colGap, double innerRowPad,
                                double innerColPad, double pictureWidth, double pictureHeight,
                                double maxCellWidth) {
    double ratio = pictureHeight / pictureWidth;
    // Both limits solve the grid's total size for one cell. With 2 rows, 3 columns and no gaps, an
    // area of 397 x 346 gives 397 / (3 - 2 * 28/151) = 151 wide and 346 / (2 + 70/138) = 138 high.
    double widthLimited = (areaWidth - (cols - 1) * colGap) / (cols - (cols - 1) * kOverlap);
    double heightLimited = (areaHeight - (rows - 1) * rowGap) / (rows + kDrop);
    CellDimension d;
    // The tighter limit decides and the other side follows from the picture's ratio, so the cell
    // is never stretched.
    if (heightLimited <= widthLimited * ratio) {
        d.cellHeight = heightLimited;
        d.cellWidth = heightLimited / ratio;
    } else {
        d.cellWidth = widthLimited;
        d.cellHeight = widthLimited * ratio;
    }
    // Capping the width must rescale the height as well, or the ratio just established would be
    // lost.
    if (d.cellWidth > maxCellWidth) {
        d.cellWidth = maxCellWidth;
        d.cellHeight = maxCellWidth * ratio;
    }
    d.gridWidth = cols * d.cellWidth + (cols - 1) * colGap - kOverlap * d.cellWidth * (cols - 1);
    d.gridHeight = rows * d.cellHeight + (rows - 1) * rowGap;
    // The gaps are scaled last, from the capped cell size, and become 0 when the gap equals the
    // inner padding.
    d.rowGap = (rowGap - innerRowPad) * d.cellHeight / 194.0;
    d.colGap = (colGap - innerColPad) * d.cellWidth / 201.0;
    return d;
}

GridLayout::GridLayout(int rows, int cols, double cellWidth, double cellHeight, double rowPad,
                       double colPad, Options options)
    : m_rows(rows), m_cols(cols), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_rowPad(rowPad), m_colPad(colPad), m_options(options) {
    // This total has to match the column step in layoutCells: starting at -gridWidth / 2, the last
    // column then ends exactly at +gridWidth / 2. Change the overlap or padding in both places.
    m_gridWidth = cols * cellWidth - (cols - 1) * cellWidth * kOverlap + (cols - 1) * colPad;
    m_gridHeight = rows * cellHeight + (rows - 1) * rowPad;
    // Only an odd number of rows adds the drop; the board centres the grid on maxY as well.
    if (rows % 2 == 1) m_gridHeight += cellHeight * kDrop;
}

// Walks the cells from the top left corner. The bounds minX to maxY are widened from their present
// values, not reset, so a second call yields the union of both layouts. An empty tileSize function
// treats every cell as a hole.
std::map<int, Point> GridLayout::layoutCells(const TileSize& tileSize) {
    std::map<int, Point> tiles;
    double top = -m_gridHeight / 2;
    for (int row = 1; row <= m_rows; ++row) {
        double left = -m_gridWidth / 2;
        for (int col = 1; col <= m_cols; ++col) {
            int i = rowColToIndex(row, col, m_cols);
            Point plain{left + m_cellWidth / 2, top + m_cellHeight / 2};
            Point centre = plain;
            if (col % 2 == 1) centre.y += m_cellHeight * kDrop;
            auto size = tileSize ? tileSize(i) : std::nullopt;
            if (size) {
                double w = m_options.dontResizeChild ? size->first : m_cellWidth;
                double h = m_options.dontResizeChild ? size->second : m_cellHeight;
                minX = std::min(minX, centre.x - w / 2);
                maxX = std::max(maxX, centre.x + w / 2);
                minY = std::min(minY, centre.y - h / 2);
                maxY = std::max(maxY, centre.y + h / 2);
                tiles[i] = centre;
            }
            if (m_options.storePositions) m_posMap[i] = size ? centre : plain;
            // Columns advance by less than a cell width because their slanted sides interlock: a
            // width of 151 without padding steps by 123.
            left += m_cellWidth * (1 - kOverlap) + m_colPad;
        }
        top += m_cellHeight + m_rowPad;
    }
    // The radius is 5% over half the padded height, for example 72.45 for a height of 138 and no
    // padding. Circles of close neighbours can therefore overlap, which getTileIndexAtPos settles
    // by preferring the last hit.
    m_hitRadius = 1.05 * (m_cellHeight - m_options.interRowPad) / 2;
    return tiles;
}

std::optional<Point> GridLayout::getCellPosition(int index) const {
    auto it = m_posMap.find(index);
    if (it == m_posMap.end()) return std::nullopt;
    return it->second;
}

std::optional<int> GridLayout::getTileIndexAtPos(double x, double y) {
    auto within = [&](const Point& p) {
        double dx = x - p.x, dy = y - p.y;
        return dx * dx + dy * dy <= m_hitRadius * m_hitRadius;
    };
    // Staying with the last cell while the point is still inside its circle keeps a finger on a
    // border from flickering between two cells. A miss does not clear m_lastHit.
    if (m_lastHit) {
        auto it = m_posMap.find(*m_lastHit);
        if (it != m_posMap.end() && within(it->second)) return m_lastHit;
    }
    for (const auto& [i, p] : m_posMap)
        if (within(p)) {
            m_lastHit = i;
            return i;
        }
    return std::nullopt;
}

// Filters in order: removed grid, foreign finger, repeated point, repeated cell. The active finger
// is claimed or released before the repeat checks, so an event that yields no report still has
// that effect.
std::optional<TouchReport> GridLayout::reportTouch(double x, double y, const std::string& phase,
                                                   int touchId) {
    if (m_removed) return std::nullopt;
    // One finger at a time: a second finger's touches are ignored while the first one drags.
    if (m_activeTouch && *m_activeTouch != touchId) return std::nullopt;
    if (phase == "began")
        m_activeTouch = touchId;
    else if (phase == "ended" || phase == "cancelled")
        m_activeTouch.reset();

    // Rounding to whole units makes tiny jitter count as the same point. A "moved" at (10.2, 5.1)
    // followed by one at (9.8, 5.3) both become (10, 5), and the second is dropped.
    long px = std::lround(x), py = std::lround(y);
    int index = 0;
    if (m_hasLastPoint && px == m_lastX && py == m_lastY) {
        if (phase == m_lastPointPhase) return std::nullopt;
        // Same point but a new phase, such as lifting the finger in place: the cell is known, so
        // the hit test is skipped.
        index = m_lastPointIndex;
    } else {
        index = getTileIndexAtPos(static_cast<double>(px), static_cast<double>(py)).value_or(0);
    }
    m_hasLastPoint = true;
    m_lastX = px;
    m_lastY = py;
    m_lastPointPhase = phase;
    m_lastPointIndex = index;
    if (m_hasLastReport && index == m_lastReportIndex && phase == m_lastReportPhase)
        return std::nullopt;
    m_hasLastReport = true;
    m_lastReportIndex = index;
    m_lastReportPhase = phase;
    TouchReport r{index, phase, -1, -1};
    // Index 0 has no row or column, so both stay -1.
    if (index > 0) std::tie(r.row, r.col) = indexToRowCol(index, m_cols);
    return r;
}

// ---- the display grid ----

Grid::Grid(int rows, int cols, double cellWidth, double cellHeight, double rowPad, double colPad,
           GridLayout::Options options)
    : m_layout(rows, cols, cellWidth, cellHeight, rowPad, colPad, options),
      m_cellScale(options.cellScale) {}

std::shared_ptr<Grid> Grid::create(double x, double y, int rows, int cols, double cellWidth,
                                   double cellHeight, double rowPad, double colPad,
                                   GridLayout::Options options, engine::Group* parent) {
    // The constructor is private, which rules out make_shared. The grid must live in a shared_ptr,
    // since setTouchListener and setFocus call shared_from_this.
    std::shared_ptr<Grid> g(new Grid(rows, cols, cellWidth, cellHeight, rowPad, colPad, options));
    g->x = x;
    g->y = y;
    if (parent) parent->insert(g);
    return g;
}

void Grid::addTileAtIndex(const engine::DisplayObjectPtr& tile, int index) {
    // Overwrites the entry without taking an earlier tile out of the group. A null tile leaves a
    // hole that still counts towards the next index in addTile.
    m_cells[index] = tile;
    if (tile) insert(tile);
}

engine::DisplayObjectPtr Grid::getTileAtIndex(int index) const {
    auto it = m_cells.find(index);
    return it == m_cells.end() ? nullptr : it->second;
}

engine::DisplayObjectPtr Grid::getTileAtRC(int row, int col) const {
    // Without the range check a column past the edge would wrap into the next row: with 4 columns,
    // (1,5) gives index 5, which is (2,1).
    if (row < 1 || col < 1 || row > rows() || col > cols()) return nullptr;
    return getTileAtIndex(cellIndex(row, col));
}

void Grid::layoutCells() {
    auto placed = m_layout.layoutCells([this](int i) -> std::optional<std::pair<double, double>> {
        auto t = getTileAtIndex(i);
        if (!t) return std::nullopt;
        return std::make_pair(t->width(), t->height());
    });
    for (const auto& [i, centre] : placed) {
        // No null check is needed, because placed holds just the indexes for which the callback
        // above found a tile.
        auto t = getTileAtIndex(i);
        if (!m_layout.options().dontResizeChild) {
            t->setWidth(m_layout.cellWidth());
            t->setHeight(m_layout.cellHeight());
        }
        t->x = centre.x;
        t->y = centre.y;
    }
}

std::optional<Point> Grid::getCellPosition(Cell c) const {
    if (m_layout.options().storePositions) return m_layout.getCellPosition(cellIndex(c.row, c.col));
    auto t = getTileAt(c);
    if (!t) return std::nullopt;
    return Point{t->x + t->width() / 2, t->y + t->height() / 2};
}

void Grid::setTouchListener(PerTouch fn) {
    m_touchListener = std::move(fn);
    // Calling this again swaps the function but keeps the existing registrations, so events are
    // not delivered twice.
    if (!m_globalListener) {
        std::weak_ptr<Grid> weak = std::static_pointer_cast<Grid>(shared_from_this());
        m_globalListener = engine::Runtime::get().addEventListener(
            "touch",
            [weak](engine::Event& e) {
                auto g = weak.lock();
                // A touch the grid holds the focus of comes through its own listener.
                return g && engine::Runtime::get().focus(e.id).get() != g.get() &&
                       g->onTouchEvent(e);
            },
            // Owned by the grid: the listener goes when the grid does.
            std::static_pointer_cast<Grid>(shared_from_this()));
    }
    // The focus test is the exact opposite of the one in the global listener, so an event that
    // reaches both is handled by one of them.
    if (!m_ownListener)
        m_ownListener = addEventListener("touch", [this](engine::Event& e) {
            return engine::Runtime::get().focus(e.id).get() == this && onTouchEvent(e);
        });
}

void Grid::removeListener() {
    if (m_globalListener) engine::Runtime::get().removeEventListener("touch", m_globalListener);
    if (m_ownListener) removeEventListener("touch", m_ownListener);
    // Zero means not registered, which lets a later setTouchListener register again.
    m_globalListener = m_ownListener = 0;
    m_touchListener = nullptr;
}

// Works on m_touchId, the finger of the last reported touch, so it is meant to be called from
// within the touch function. Releasing checks the holder first, so focus that has passed to
// another object is left alone.
void Grid::setFocus(bool taken) {
    if (taken)
        engine::Runtime::get().setFocus(shared_from_this(), m_touchId);
    else if (engine::Runtime::get().focus(m_touchId).get() == this)
        engine::Runtime::get().setFocus(nullptr, m_touchId);
}

bool Grid::onTouchEvent(engine::Event& e) {
    if (isRemoved() || !m_touchListener) return false;
    // The one finger the grid follows may have ended on another object that took its touch; a
    // finger the grid does not hold the focus of must not lock out every later one.
    auto& rt = engine::Runtime::get();
    if (auto active = m_layout.activeTouch();
        active && *active != e.id && rt.focus(*active).get() != this)
        m_layout.releaseTouch();
    auto local = contentToLocal(e.x, e.y);
    auto report = m_layout.reportTouch(local.x, local.y, e.phase, e.id);
    if (!report) return false;
    // Set before the function runs, because that function may call setFocus, which reads this id.
    m_touchId = e.id;
    // Holes have stored centres too, so a touch on one is reported with its row and column but
    // without a tile.
    bool hasTile = report->index > 0 && getTileAtIndex(report->index) != nullptr;
    auto fn = m_touchListener; // the listener may remove itself
    return fn(hasTile, report->phase, report->row, report->col);
}

void Grid::addTile(const engine::DisplayObjectPtr& tile) {
    // Appends after the highest index and does not fill gaps: with entries 1, 2 and 5 the tile
    // goes to 6.
    int next = m_cells.empty() ? 1 : m_cells.rbegin()->first + 1;
    addTileAtIndex(tile, next);
}

void Grid::addTileAtPos(const engine::DisplayObjectPtr& tile, int row, int col) {
    addTileAtIndex(tile, cellIndex(row, col));
}

void Grid::setTileAtIndex(const engine::DisplayObjectPtr& tile, int index) {
    m_cells[index] = tile;
}

// Only the map entry moves; the tile keeps its place on screen until it is laid out or moved. An
// entry already at the target is overwritten. The tile is copied out before the erase, so moving a
// cell onto itself keeps it.
void Grid::moveTile(Cell from, Cell to) {
    auto it = m_cells.find(cellIndex(from.row, from.col));
    if (it == m_cells.end()) return;
    auto tile = it->second;
    m_cells.erase(it);
    m_cells[cellIndex(to.row, to.col)] = tile;
}

void Grid::removeTile(Cell c) {
    // The tile stays a child of the group; the cell merely counts as a hole from now on.
    m_cells.erase(cellIndex(c.row, c.col));
}

void Grid::myRemove() {
    removeListener();
    removeSelf();
}

} // namespace vendrix::grid
