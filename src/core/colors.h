// The game's palette and the conversion of its colour texts. Colours travel through the program as
// texts "#rrggbb" and become channel values (0..1) only where they are applied; a text that is not
// "#" followed by six hexadecimal digits is a programming error, raised as a script error.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/color.h"

namespace vendrix::colors {

inline constexpr std::string_view kHexError = "The hex value must be passed in the form of #XXXXXX";

// red, green and blue of the text, and the given alpha. Repeated texts are answered from memory.
// Throws engine::ScriptError with kHexError for any text other than "#" plus six hex digits (a
// seven-character text with a non-hex digit included): a caller never gets a made-up colour.
engine::Color toRGB(std::string_view hex, double alpha = 1);
// The three channels without alpha.
std::array<double, 3> toRGBasTable(std::string_view hex);
// "#" and the integer part of each channel x 255 (channels clamped to 0..1) in lower-case hex.
std::string fromRGB(double r, double g, double b);

// Fixed colours. header and mainButtons are three channels (alpha 1 in the returned colour).
engine::Color header();
engine::Color mainButtons();
engine::Color mainButtonsPressed();
engine::Color headerTextColor();
engine::Color gameBgColor();
engine::Color gameFgColor();
engine::Color mapBg();

// The palette, names spelt as the callers use them.
inline constexpr std::string_view ultraDarkYellow = "#935600";
inline constexpr std::string_view ultraDarkBlue = "#1e6974";
inline constexpr std::string_view veryDarkBlue = "#4f7783";
inline constexpr std::string_view darkBlue = "#427483";
inline constexpr std::string_view toggleBgText = "#385b84";
inline constexpr std::string_view lightBlue = "#afd4df";
inline constexpr std::string_view light2Blue = "#3999e1";
inline constexpr std::string_view lightTextColor = "#a3b0bf";
inline constexpr std::string_view midBlue = "#528595";
inline constexpr std::string_view mid2Blue = "#3590de";
inline constexpr std::string_view textDrakBlue = "#49749a";
inline constexpr std::string_view grayColor = "#a8c5d5";
inline constexpr std::string_view cardBg = "#f0f1f2";
inline constexpr std::string_view bronze = "#b27200";
inline constexpr std::string_view textBlue = "#587aa3";
inline constexpr std::string_view oceanColor = "#319fb8";
inline constexpr std::string_view darkOcean = "#296a7a";
inline constexpr std::string_view lightGreen = "#8eed3c";
inline constexpr std::string_view hintTextColor = lightGreen;
inline constexpr std::string_view cellTextDefault = "#000000";
inline constexpr std::string_view hintCounter = "#a30c50";
inline constexpr std::string_view green = "#43b320";
inline constexpr std::string_view darkGreen = "#3baa1e";
inline constexpr std::string_view redDark = "#c14b59";
inline constexpr std::string_view darkerBlue = "#174f69";
inline constexpr std::string_view purple = "#b656cf";
inline constexpr std::string_view yellow = "#ffde46";
inline constexpr std::string_view white = "#ffffff";
inline constexpr std::string_view simiWhite = "#eff1f2";
inline constexpr std::string_view black = "#000000";
inline constexpr std::string_view textBrown = "#ad6825";
inline constexpr std::string_view headerBg = "#001116";
inline constexpr std::string_view headerBg2 = "#004356";
inline constexpr std::string_view orange = "#f7872d";
inline constexpr std::string_view mainMenuBackgroundColor = "#F7B600";
inline constexpr std::string_view darkTextColor = "#282828";
inline constexpr std::string_view finishedLevelColor = "#99CC00";
inline constexpr std::string_view loserColor = "#CB0000";
inline constexpr std::string_view winnerColor = "#39ac6b";
inline constexpr std::string_view bgColor = "#1ABCBD";
inline constexpr std::string_view textColor = "#484848";
inline constexpr std::string_view brownText = "#b16800";
inline constexpr std::string_view LevelBrown = "#835435";
inline constexpr std::string_view LevelLightBrown = "#d8b77a";
inline constexpr std::string_view upGreen = "#8AB942";
inline constexpr std::string_view downRed = "#c14b59";
inline constexpr std::string_view red = "#e14b59";
inline constexpr std::string_view levelComplted = red;

} // namespace vendrix::colors
