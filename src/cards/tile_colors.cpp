/*
 * Looks up colour words and dot tints by tile number, answering an empty view for numbers outside
 * each table.
 */
#include "cards/tile_colors.h"

#include <array>

namespace vendrix::tile_colors {

namespace {
constexpr std::array<std::string_view, 11> kNames = {"White", "Red",    "Magenta", "Purple",
                                                     "Blue2", "Blue",   "Turq",    "Green",
                                                     "Lime",  "Yellow", "Orange"};
// Starts at colour 2, since white has no dot, so it is one entry shorter than kNames and its index
// is color - 2: red, 2, reads entry 0.
constexpr std::array<std::string_view, 10> kDots = {"#e94f31", "#e64dc7", "#a451f5", "#7b83ff",
                                                    "#5ac3f5", "#38eacb", "#83dc4f", "#c8e647",
                                                    "#edd641", "#fda036"};
} // namespace

std::string_view colorName(int color) {
    if (color < 1 || color > 11) return {};
    return kNames[color - 1];
}

std::string_view dotTint(int color) {
    if (color < 2 || color > 11) return {};
    return kDots[color - 2];
}

} // namespace vendrix::tile_colors
