#include "board/grid.h"

#include <cmath>

namespace vendrix::grid {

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
    double widthLimited = (areaWidth - (cols - 1) * colGap) / (cols - (cols - 1) * kOverlap);
    double heightLimited = (areaHeight - (rows - 1) * rowGap) / (rows + kDrop);
    CellDimension d;
    if (heightLimited <= widthLimited * ratio) {
        d.cellHeight = heightLimited;
        d.cellWidth = heightLimited / ratio;
    } else {
        d.cellWidth = widthLimited;
        d.cellHeight = widthLimited * ratio;
    }
    if (d.cellWidth > maxCellWidth) {
        d.cellWidth = maxCellWidth;
        d.cellHeight = maxCellWidth * ratio;
    }
    d.gridWidth = cols * d.cellWidth + (cols - 1) * colGap - kOverlap * d.cellWidth * (cols - 1);
    d.gridHeight = rows * d.cellHeight + (rows - 1) * rowGap;
    d.rowGap = (rowGap - innerRowPad) * d.cellHeight / 194.0;
    d.colGap = (colGap - innerColPad) * d.cellWidth / 201.0;
    return d;
}

GridLayout::GridLayout(int rows, int cols, double cellWidth, double cellHeight, double rowPad,
                       double colPad, Options options)
    : m_rows(rows), m_cols(cols), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_rowPad(rowPad), m_colPad(colPad), m_options(options) {
    m_gridWidth = cols * cellWidth - (cols - 1) * cellWidth * kOverlap + (cols - 1) * colPad;
    m_gridHeight = rows * cellHeight + (rows - 1) * rowPad;
    // Only an odd number of rows adds the drop; the board centres the grid on maxY as well.
    if (rows % 2 == 1) m_gridHeight += cellHeight * kDrop;
}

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
            left += m_cellWidth * (1 - kOverlap) + m_colPad;
        }
        top += m_cellHeight + m_rowPad;
    }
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

std::optional<TouchReport> GridLayout::reportTouch(double x, double y, const std::string& phase,
                                                   int touchId) {
    if (m_removed) return std::nullopt;
    // One finger at a time: a second finger's touches are ignored while the first one drags.
    if (m_activeTouch && *m_activeTouch != touchId) return std::nullopt;
    if (phase == "began")
        m_activeTouch = touchId;
    else if (phase == "ended" || phase == "cancelled")
        m_activeTouch.reset();

    long px = std::lround(x), py = std::lround(y);
    int index = 0;
    if (m_hasLastPoint && px == m_lastX && py == m_lastY) {
        if (phase == m_lastPointPhase) return std::nullopt;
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
    if (index > 0) std::tie(r.row, r.col) = indexToRowCol(index, m_cols);
    return r;
}

} // namespace vendrix::grid
