/*
 * Decodes UTF-8 by hand and groups the characters into units, which the other functions then
 * count, index or shuffle. strToArr does the splitting for them all, so lengths, positions and
 * shuffles agree on what one unit is.
 */
#include "core/stringUtils.h"

#include "engine/clock.h"

namespace vendrix::stringUtils {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at s[i] and its code point; 0 when the bytes there
// are not one (overlong forms, surrogates and values past U+10FFFF included).
size_t decode(std::string_view s, size_t i, char32_t& cp) {
    // Reads the first byte before any length check, so i must lie inside s. cp is meaningful only
    // when the result is not 0. The bytes D9 8E give 0x19 shifted by 6, plus 0x0E, which is
    // U+064E.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has the right shape but decodes to 0,
    // which belongs in one byte.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

bool isDiacriticCode(char32_t cp) {
    return cp >= 0x064B && cp <= 0x0652;
}

} // namespace

std::vector<std::string> strToArr(std::string_view text, bool keepSpaces) {
    std::vector<std::string> units;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            if (keepSpaces) units.emplace_back(" ");
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = decode(text, i, cp);
        std::string_view piece = n ? text.substr(i, n) : kReplacement;
        // After a bad byte the scan moves on by one, so it finds the next valid character again;
        // each bad byte yields its own U+FFFD.
        i += n ? n : 1;
        // A diacritic joins the unit before it; one with nothing before it stands alone.
        if (n && isDiacriticCode(cp) && !units.empty())
            units.back() += piece;
        else
            units.emplace_back(piece);
    }
    return units;
}

bool isDiacritic(std::string_view character) {
    if (character.empty()) return false;
    char32_t cp = 0;
    size_t n = decode(character, 0, cp);
    // An invalid sequence gives n = 0, which cannot equal the size of a text that is not empty.
    return n == character.size() && isDiacriticCode(cp);
}

size_t strLen(std::string_view text) {
    return strToArr(text).size();
}

std::optional<std::string> charAt(std::string_view text, long long i) {
    auto units = strToArr(text);
    // Testing i < 1 first keeps a negative i from turning into a huge unsigned number. The text is
    // split anew on each call, so a loop over all units is cheaper on strToArr.
    if (i < 1 || static_cast<unsigned long long>(i) > units.size()) return std::nullopt;
    return units[static_cast<size_t>(i - 1)];
}

std::vector<std::string> shuffle(std::string_view text) {
    auto left = strToArr(text);
    std::vector<std::string> out;
    out.reserve(left.size());
    auto& clock = engine::Clock::get();
    while (!left.empty()) {
        // Draws among the units still left, both ends included, and erases the chosen one, so none
        // is repeated or lost.
        auto k = static_cast<size_t>(clock.randomInt(0, static_cast<long long>(left.size()) - 1));
        out.push_back(std::move(left[k]));
        left.erase(left.begin() + static_cast<long>(k));
    }
    return out;
}

} // namespace vendrix::stringUtils
