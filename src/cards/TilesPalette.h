// The card colours of one level: which colour the first, second, third ... answer takes. The walk
// through the palette starts at a start index, drawn at random the first time the level is built
// and then kept in the level's save, so the colours are the same on every visit.
#pragma once
#include <optional>
#include <vector>

namespace vendrix {

class TilesPalette {
  public:
    struct Options {
        int count = 0;                      // answers of the level
        std::optional<int> startColorIndex; // the saved start, or nothing
    };
    explicit TilesPalette(const Options& options);

    // The colour of answer i (from 1), cycling through the assignment.
    int getClueColor(int i) const;
    // The start index the walk began at (1-based position in the palette).
    int getColorIndex() const { return currColorIndex; }

    std::vector<int> colorAssignArr;
    int currColorIndex = 1;
};

} // namespace vendrix
