// Every rule a shipped level must keep so it can be built and solved: the grid resolves, the first
// entry opens a card, each answer has exactly one cell per letter on a path of neighbouring free
// cells, no two answers share a cell or a normalised form, ids follow the kind-and-ordinal scheme.
// The build runs these checks over the shipped list (tools/levelcheck).
#pragma once
#include <string>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::level_check {

struct Violation {
    std::string levelId; // the record's id, or "#N" (its position) when it has none
    int entry = 0;       // 1-based entry of `clues`, 0 for the record itself
    std::string rule;    // a short stable name, one per rule
    std::string detail;
};

std::vector<Violation> checkLevels(const std::vector<PuzzleRecord>& levels);
// One line per violation: "<id> entry <n>: <rule>: <detail>".
std::string format(const Violation& v);

} // namespace vendrix::level_check
