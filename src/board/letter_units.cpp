#include "board/letter_units.h"

namespace vendrix {

bool isDiacritic(std::string_view c) {
    return c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xD9 &&
           static_cast<unsigned char>(c[1]) >= 0x8B && static_cast<unsigned char>(c[1]) <= 0x92;
}

std::vector<std::string> splitLetters(std::string_view text, bool keepSpaces) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            if (keepSpaces) out.emplace_back(" ");
            ++i;
            continue;
        }
        std::string_view unit = text.substr(i, 2);
        // A diacritic with no letter before it becomes a unit of its own rather than vanishing.
        if (isDiacritic(unit) && !out.empty())
            out.back() += unit;
        else
            out.emplace_back(unit);
        i += unit.size();
    }
    return out;
}

int letterCount(std::string_view text) {
    return static_cast<int>(splitLetters(text, false).size());
}

} // namespace vendrix
