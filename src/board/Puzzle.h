// A level as the content ships it: a PuzzleRecord is one JSON object (id, gName or
// rows/cols/removed, type, title, flags, timers and the clue entries). This module resolves a
// record's grid and turns the record into the puzzle model; the level kinds are in PuzzleType.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/PuzzleType.h"

namespace vendrix {

class FillPuzzle;

namespace Puzzle {

// The grid a record resolves to: its own rows/cols/removed over the shape named by gName.
struct ResolvedGrid {
    int rows = 0;
    int cols = 0;
    std::vector<int> removed;
};
// Nothing when the record names an unknown shape or gives neither a shape nor rows and cols.
std::optional<ResolvedGrid> resolveGrid(const PuzzleRecord& record, std::string* error = nullptr);

struct BuildResult {
    std::unique_ptr<FillPuzzle> puzzle; // null on failure
    std::string error;
};
// The puzzle model of a record (forwards to FillPuzzle::create).
BuildResult create(const PuzzleRecord& record, bool alreadyHasStars = false);

} // namespace Puzzle
} // namespace vendrix
