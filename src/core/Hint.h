// The three kinds of hint a player can spend on a level: their numbers (fixed, other modules use
// them as 1-based positions), names, coin values, board button animations and help lines.
// Any value other than the three kinds gives nothing.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::Hint {

inline constexpr int FLASH = 1;
inline constexpr int BULB = 2;
inline constexpr int PAINT = 3;

std::optional<std::string> toString(std::optional<int> kind);
// The kind named "flash", "bulb" or "paint".
std::optional<int> fromString(std::string_view name);
// Coins one hint of the kind is worth: element `kind` of the remote list "hintPirce" (10, 30, 30).
std::optional<int> price(std::optional<int> kind);
std::optional<int> price(std::string_view name);
std::optional<std::string> spineFile(std::optional<int> kind);
std::optional<std::string> helpText(std::optional<int> kind);

} // namespace vendrix::Hint
