// A grid cell as the puzzle model and the drag handler see it: 1-based row and column.
// A word is an answer's cells in the order of its letters.
#pragma once
#include <vector>

namespace vendrix {

struct Cell {
    int row = 0;
    int col = 0;
    bool operator==(const Cell&) const = default;
};

using Word = std::vector<Cell>;

inline int cellToIndex(Cell c, int cols) {
    return cols * (c.row - 1) + c.col;
}
inline Cell indexToCell(int index, int cols) {
    return Cell{(index - 1) / cols + 1, (index - 1) % cols + 1};
}

} // namespace vendrix
