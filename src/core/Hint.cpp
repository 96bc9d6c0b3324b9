/*
 * Maps a hint number to its name, coin price, animation file and help line, and a name back to its
 * number. Each lookup by number passes the same range check first, so its table can be indexed
 * with the number minus one. Prices come from the configuration; the other texts are fixed here.
 */
#include "core/Hint.h"

#include "core/app_configuration.h"
#include "engine/numbers.h"

namespace vendrix::Hint {

namespace {
// The optional is tested before it is read, so an empty one is refused like a number out of range.
bool valid(std::optional<int> k) {
    return k && *k >= FLASH && *k <= PAINT;
}
} // namespace

std::optional<std::string> toString(std::optional<int> kind) {
    static const char* names[] = {"flash", "bulb", "paint"};
    if (!valid(kind)) return std::nullopt;
    return names[*kind - 1];
}

std::optional<int> fromString(std::string_view name) {
    if (name == "flash") return FLASH;
    if (name == "bulb") return BULB;
    if (name == "paint") return PAINT;
    return std::nullopt;
}

std::optional<int> price(std::optional<int> kind) {
    if (!valid(kind)) return std::nullopt;
    namespace cfg = app_configuration;
    // Kinds count from 1 and the list from 0: BULB, which is 2, reads element 1.
    size_t i = static_cast<size_t>(*kind - 1);
    // A remote list too short or with a non-whole price falls back to the default's price.
    for (const auto& list : {cfg::getList(cfg::hintPirce), cfg::defaultOf(cfg::hintPirce.name)})
        if (list && list->is_array() && i < list->size())
            if (auto n = engine::jsonInteger<int>((*list)[i])) return n;
    // Reached when neither list has a whole number at that place.
    return std::nullopt;
}

std::optional<int> price(std::string_view name) {
    auto kind = fromString(name);
    if (!kind) return std::nullopt;
    return price(kind);
}

std::optional<std::string> spineFile(std::optional<int> kind) {
    static const char* files[] = {"buttonFlashlight.json", "buttonBulb.json",
                                  "buttonPaintbrush.json"};
    if (!valid(kind)) return std::nullopt;
    return files[*kind - 1];
}

std::optional<std::string> helpText(std::optional<int> kind) {
    static const char* texts[] = {"الحرف الأول من الإجابة", "عدد حروف الإجابة (5)",
                                  "الحرف ملوّن بلون البطاقة الملائمة"};
    if (!valid(kind)) return std::nullopt;
    return texts[*kind - 1];
}

} // namespace vendrix::Hint
