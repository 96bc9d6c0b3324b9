// Splits an Arabic text into the letter units that fill one grid cell each: a character with the
// diacritics (U+064B..U+0652) that follow it, or with keepSpaces a single " ". Only U+0020 is a
// space. Every unit is whole, valid UTF-8: a byte that is not part of a valid character becomes
// U+FFFD.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::stringUtils {

std::vector<std::string> strToArr(std::string_view text, bool keepSpaces = false);
// True when the text is exactly one of the diacritics U+064B..U+0652 that join their letter.
bool isDiacritic(std::string_view character);
// The number of units, spaces dropped.
size_t strLen(std::string_view text);
// Unit i (from 1, spaces dropped); nothing for i below 1 or past the end.
std::optional<std::string> charAt(std::string_view text, long long i);
// The units (spaces dropped) in a uniformly random order, drawn from the engine's generator.
std::vector<std::string> shuffle(std::string_view text);

} // namespace vendrix::stringUtils
