// The colour numbers shared by the grid tiles, the board and the card deck, the two palettes that
// answers take their colours from, the names that picture names are built from, and the text
// colour of a letter standing on a tile of each colour.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/color.h"

namespace vendrix::TileColors {

// MAGNETA is spelt as the game spells it; WHITE marks an unsolved cell.
enum Colors : int {
    TRANSPARENT = 0,
    WHITE = 1,
    RED = 2,
    MAGNETA = 3,
    PURPLE = 4,
    BLUE2 = 5,
    BLUE = 6,
    TURQ = 7,
    GREEN = 8,
    LIME = 9,
    YELLOW = 10,
    ORANGE = 11,
};

// Indexed by colour number 1 to 11 (entry 0 is empty).
inline constexpr std::array<std::string_view, 12> ColorNames = {
    "",     "White", "Red",   "Magenta", "Purple", "Blue2",
    "Blue", "Turq",  "Green", "Lime",    "Yellow", "Orange"};
inline constexpr std::array<int, 10> ColorsPalette10 = {RED,  MAGNETA, PURPLE, BLUE2,  BLUE,
                                                        TURQ, GREEN,   LIME,   YELLOW, ORANGE};
inline constexpr std::array<int, 7> ColorsPalette7 = {ORANGE, PURPLE, BLUE,  MAGNETA,
                                                      TURQ,   GREEN,  YELLOW};

// "#rrggbb" of the letter on a tile of that colour; nothing for TRANSPARENT or any other number.
std::optional<std::string> textColor(int colour);
// The upper-case name for 1 to 11, "LAST" for 12, nothing otherwise.
std::optional<std::string> tostring(int colour);

// "#rrggbb" (or "rrggbb") to a colour; black for a text that is not one.
engine::Color hexColor(std::string_view hex, float alpha = 1);

} // namespace vendrix::TileColors
