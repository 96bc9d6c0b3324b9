// Tile colour numbers as the cards receive them (TRANSPARENT 0, WHITE 1, RED 2 ... ORANGE 11), the
// colour words that name their pictures in the card image sheet, and the tint of a deck dot.
#pragma once
#include <string>
#include <string_view>

namespace vendrix::tile_colors {

inline constexpr int WHITE = 1, RED = 2, MAGNETA = 3, PURPLE = 4, BLUE2 = 5, BLUE = 6, TURQ = 7,
                     GREEN = 8, LIME = 9, YELLOW = 10, ORANGE = 11;

// "White", "Red", ... "Orange" for 1..11; empty for any other number.
std::string_view colorName(int color);
// "#e94f31" ... for the card colours 2..11; empty for any other number.
std::string_view dotTint(int color);

} // namespace vendrix::tile_colors
