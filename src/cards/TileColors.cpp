/*
 * Looks colour numbers up in fixed tables after a range check, and turns hex text into colour
 * channels from 0 to 1.
 */
#include "cards/TileColors.h"

namespace vendrix::TileColors {

namespace {
// Indexed by colour number; the empty entry 0 only keeps the positions aligned, as textColor turns
// 0 away.
constexpr std::array<std::string_view, 12> kTextColors = {
    "",        "#587aa3", "#980e01", "#962073", "#522aa5", "#3e31a1",
    "#3557a6", "#1d9683", "#1f943d", "#6a9a01", "#b58209", "#be4900"};
constexpr std::array<std::string_view, 13> kUpperNames = {
    "",     "WHITE", "RED",  "MAGNETA", "PURPLE", "BLUE2", "BLUE",
    "TURQ", "GREEN", "LIME", "YELLOW",  "ORANGE", "LAST"};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> textColor(int colour) {
    if (colour < WHITE || colour > ORANGE) return std::nullopt;
    return std::string(kTextColors[static_cast<size_t>(colour)]);
}

std::optional<std::string> tostring(int colour) {
    // 12 is no member of Colors but has the name "LAST", so the limit here is one higher than in
    // textColor.
    if (colour < WHITE || colour > 12) return std::nullopt;
    return std::string(kUpperNames[static_cast<size_t>(colour)]);
}

engine::Color hexColor(std::string_view hex, float alpha) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    // Short forms such as "#fff" also end here as black; the given alpha is kept.
    if (hex.size() != 6) return {0, 0, 0, alpha};
    float ch[3];
    for (int i = 0; i < 3; ++i) {
        int hi = hexDigit(hex[static_cast<size_t>(i * 2)]),
            lo = hexDigit(hex[static_cast<size_t>(i * 2 + 1)]);
        if (hi < 0 || lo < 0) return {0, 0, 0, alpha};
        // "58" gives 5 * 16 + 8 = 88, so about 0.345.
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    return {ch[0], ch[1], ch[2], alpha};
}

} // namespace vendrix::TileColors
