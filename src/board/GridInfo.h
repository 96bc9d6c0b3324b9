// The table of grid shapes that levels name in `gName`: a rectangle of hexagonal cells (rows x
// cols) minus a list of holes, each a 1-based cell index counted row by row from the top. Shapes
// are shared and read-only; the table is built once.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix {

struct GridShape {
    std::string name;
    int rows = 0;
    int cols = 0;
    std::vector<int> removed; // ascending; empty for a shape without holes
};

namespace GridInfo {

// The shape with that name, or nullptr when the table has none. The pointer stays valid for the
// run.
const GridShape* getGridInfo(std::string_view name);
// The name of the shape with the same size and the same holes in the same order, or nothing.
std::optional<std::string> getGridName(int rows, int cols, const std::vector<int>& removed);
// Every shape, in table order (sizes ascending, variants from 1).
const std::vector<GridShape>& allShapes();

} // namespace GridInfo
} // namespace vendrix
