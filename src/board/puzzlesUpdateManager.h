// The pairing that moves special levels out of the range a version-1 player has already solved:
// each special level behind the counter swaps with a level ahead that the player played under the
// old order. Also counts the kinds of the first n levels of the version-1 order.
#pragma once
#include <array>
#include <map>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::puzzlesUpdateManager {

// Counts by kind, index 0 = Regular ... 5 = Proverb.
using TypeCounts = std::array<int, 6>;

// The kind of level n (1-based) in the version-1 order; Count for n below 1.
Puzzle::Type versionOneType(int n);
TypeCounts getPuzzleTypeCounts(int n);
// Position (1-based) -> position of the special level to swap with; stores "puzzVer1TypeCount".
std::map<int, int> buildPuzzleMapping(const std::vector<PuzzleRecord>& list, int solved);

} // namespace vendrix::puzzlesUpdateManager
