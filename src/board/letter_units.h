// Cutting an Arabic text into the letters that take one grid cell each: a two-byte character with
// the diacritics that follow it, or (when asked) a single space. The level records and the puzzle
// model both count letters this way, so an answer's cells line up with its letters.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vendrix {

// Spaces are dropped unless keepSpaces; a diacritic (U+064B..U+0652) joins the letter before it.
std::vector<std::string> splitLetters(std::string_view text, bool keepSpaces = false);
// Number of letters with spaces dropped.
int letterCount(std::string_view text);
// True for the UTF-8 bytes of one of the eight diacritics.
bool isDiacritic(std::string_view twoBytes);

} // namespace vendrix
