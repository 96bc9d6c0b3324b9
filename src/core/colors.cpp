/*
 * Turns colour texts into channel values and back. toRGB and toRGBasTable share one parse,
 * channels(), which looks the text up in a map that lives until the process ends and fills it on a
 * miss, so the two differ only in the shape they return. fromRGB works on its own and touches no
 * shared state.
 */
#include "core/colors.h"

#include <algorithm>
#include <unordered_map>

#include "engine/error.h"

namespace vendrix::colors {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every kit object converts its colours on creation, so each text is parsed once per run.
std::unordered_map<std::string, std::array<double, 3>>& memory() {
    static std::unordered_map<std::string, std::array<double, 3>> m;
    return m;
}

const std::array<double, 3>& channels(std::string_view hex) {
    auto& m = memory();
    auto it = m.find(std::string(hex));
    if (it != m.end()) return it->second;
    // The check can follow the lookup because a text enters the map only after it has parsed; a
    // bad text throws again on each call.
    if (hex.size() != 7 || hex[0] != '#') throw engine::ScriptError(std::string(kHexError));
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i) {
        int hi = hexDigit(hex[1 + 2 * i]), lo = hexDigit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0) throw engine::ScriptError(std::string(kHexError));
        // "#39A3B8" gives 3 * 16 + 9 = 57 for red, so 57 / 255, about 0.224.
        c[i] = (hi * 16 + lo) / 255.0;
    }
    // References into an unordered_map survive later insertions, so callers may hold the result
    // while other colours are added.
    return m.emplace(std::string(hex), c).first->second;
}

} // namespace

engine::Color toRGB(std::string_view hex, double alpha) {
    const auto& c = channels(hex);
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
            static_cast<float>(alpha)};
}

std::array<double, 3> toRGBasTable(std::string_view hex) {
    const auto& c = channels(hex);
    return {c[0], c[1], c[2]};
}

std::string fromRGB(double r, double g, double b) {
    static const char* digits = "0123456789abcdef";
    std::string out = "#";
    for (double ch : {r, g, b}) {
        // The cast cuts the fraction off: 0.5 * 255 = 127.5 becomes 127, written "7f". Clamping
        // first keeps v within 0..255, so both digit indexes stay within 0..15.
        int v = static_cast<int>(std::clamp(ch, 0.0, 1.0) * 255);
        out += digits[v / 16];
        out += digits[v % 16];
    }
    return out;
}

engine::Color header() {
    return {0.2f, 0.71f, 0.898f, 1};
}
engine::Color mainButtons() {
    return {0.2f, 0.71f, 0.898f, 1};
}
engine::Color mainButtonsPressed() {
    return {0, 0.6f, 0.8f, 1};
}
engine::Color headerTextColor() {
    return toRGB("#FFFFFF");
}
engine::Color gameBgColor() {
    return toRGB("#FFFFFF");
}
engine::Color gameFgColor() {
    return toRGB("#FFFFFF");
}
engine::Color mapBg() {
    return toRGB("#39A3B8");
}

} // namespace vendrix::colors
