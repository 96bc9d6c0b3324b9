// A level as the content ships it: a PuzzleRecord is one JSON object (id, gName or
// rows/cols/removed, type, title, flags, timers and the clue entries). This module names the level
// kinds and turns a record into the puzzle model.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace vendrix {

class FillPuzzle;
using PuzzleRecord = nlohmann::json;

namespace Puzzle {

enum class Type : int {
    Regular = 1,
    Images = 2,
    Fill = 3,
    Group = 4,
    Complete = 5,
    Proverb = 6,
    Count = 7, // end marker of the kinds; no record has it
};

// The kind of a record: Regular when `type` is absent (or not a number).
Type typeOf(const PuzzleRecord& record);
// The letter that starts the id of a level of that kind ("r", "i", "f", "g", "c", "p").
const char* idLetter(Type type);
bool isSpecialId(const std::string& id);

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
