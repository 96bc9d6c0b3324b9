// Every rule a shipped level must keep so it can be built and solved: the grid resolves, the first
// entry opens a card, each answer has exactly one cell per letter on a path of neighbouring free
// cells, no two answers share a cell or a normalised form, ids follow the kind-and-ordinal scheme.
// And the rules that keep a level fair: no answer can be dragged anywhere but on its own cells, an
// answer fits the tile row under its card on every device, no clue text gives an answer away; a
// grid with many empty cells is worth a warning. The build runs these checks over the shipped list
// (tools/levelcheck).
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::level_check {

struct Violation {
    std::string levelId; // the record's id, or "#N" (its position) when it has none
    int entry = 0;       // 1-based entry of `clues`, 0 for the record itself
    std::string rule;    // a short stable name, one per rule
    std::string detail;
    bool warning = false; // reported, but the level still ships
};

// The letters of a level's grid as a drag reads them at the start: cell index (1-based) -> the
// cell's letter with its alef form made bare; empty for holes and cells no answer names.
struct LetterGrid {
    int rows = 0, cols = 0;
    std::vector<std::string> letters; // slot 0 unused
};
// Nothing when the grid does not resolve or a cell list is malformed.
std::optional<LetterGrid> letterGrid(const PuzzleRecord& record);
// The letters of an answer as the grid holds them (one element a cell), alef forms made bare.
std::vector<std::string> answerLetters(const std::string& written);
// A path of neighbouring lettered cells that spells the letters but is not made of exactly the
// cells of `own`; empty when there is none.
std::vector<int> findDecoy(const LetterGrid& grid, const std::vector<std::string>& letters,
                           const std::vector<int>& own);

std::vector<Violation> checkLevels(const std::vector<PuzzleRecord>& levels);
// One line per violation: "<id> entry <n>: <rule>: <detail>".
std::string format(const Violation& v);

} // namespace vendrix::level_check
