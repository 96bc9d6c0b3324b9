// The kinds of level a record names, and the letters their ids start with. A PuzzleRecord is one
// level as the content ships it, a JSON object; board/Puzzle turns it into the puzzle model.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix {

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

} // namespace Puzzle
} // namespace vendrix
