// Which level order the player is on, and the swaps that keep a version-1 player's progress
// meaningful on the version-2 order. The pairing is built once and kept in the settings; every run
// applies it to the list in memory when the list is first loaded.
#pragma once
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::puzzles_config {

// Called once at start-up before the level list is first loaded: places a new player on order 2,
// one with 14 or more solved levels on order 1.
void onStartUp();
// Called by the level list with the whole list at its first load; swaps records in place.
void onPuzzleLoad(std::vector<PuzzleRecord>& list);

} // namespace vendrix::puzzles_config
