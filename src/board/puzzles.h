// The shipped level list: element N (1-based) is level N. It is read from the resource file
// "levels/levels.json" on first use and handed to puzzles_config::onPuzzleLoad once, before anyone
// sees it, so the level-set remapping can swap records in place.
#pragma once
#include <string>
#include <vector>
#include "board/Puzzle.h"

namespace vendrix::puzzles {

inline constexpr const char* kLevelsFile = "levels/levels.json";

// The list (loaded on the first call). A missing or broken file gives an empty list and a log line.
const std::vector<PuzzleRecord>& list();
int count();
// Record of level n (1-based), or nullptr past the end.
const PuzzleRecord* get(int n);

// Reads a JSON list of level records from text; false with a message on a broken list.
bool parseList(const std::string& text, std::vector<PuzzleRecord>& out, std::string& error);

// Forget the loaded list so the next use loads (and remaps) again (tests).
void resetForTests();
// Use this list instead of the file; it still passes through onPuzzleLoad at first use (tests).
void setListForTests(std::vector<PuzzleRecord> records);

} // namespace vendrix::puzzles
