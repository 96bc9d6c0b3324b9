/*
 * Checks text against three word lists, each with its own way of matching. inappropriateText
 * lowers the text, derives a letters-only copy from that, and returns at the first hit among the
 * classes in the mask. The lists live in one shared optional, filled on first use from the data
 * file or by setWordLists; both ways store the words in lower case, which the comparisons rely on.
 * Neighbouring characters are decoded from UTF-8, so the tests see code points and not bytes.
 */
#include "backend/LocalModeration.h"

#include <optional>

#include "core/comm/ioUtils.h"
#include "engine/log.h"

namespace vendrix::LocalModeration {

namespace {

// Empty means not loaded yet. A failed load is stored as empty lists, so the file is not tried
// again until a reset.
std::optional<WordLists>& current() {
    static std::optional<WordLists> lists;
    return lists;
}

// The code point that starts at i, and its length in bytes (a stray byte is one character).
char32_t decodeAt(std::string_view s, size_t i, size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: for C3 A9, C3 >> 5 is 6, so n is 2, and (3 << 6) | 0x29
    // yields U+00E9.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text counts as a single byte, which keeps the loop
    // below in range.
    if (i + n > s.size()) n = 1;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xc0) != 0x80) {
            len = 1;
            return b;
        }
        c = (c << 6) | (cb & 0x3f);
    }
    len = static_cast<size_t>(n);
    return c;
}

// Where the character that ends just before byte i starts.
size_t startBefore(std::string_view s, size_t i) {
    // Needs i > 0. Steps back over continuation bytes, at most four bytes in all, the longest
    // UTF-8 sequence.
    size_t j = i - 1;
    while (j > 0 && i - j < 4 && (static_cast<unsigned char>(s[j]) & 0xc0) == 0x80)
        --j;
    return j;
}

bool asciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class Script { Latin, Arabic, Other };

Script scriptOf(std::optional<char32_t> c) {
    if (!c) return Script::Other;
    if (asciiLetter(*c)) return Script::Latin;
    if (*c >= 0x0600 && *c <= 0x06ff) return Script::Arabic;
    return Script::Other;
}

// Letters, digits and the underscore make a word; everything else bounds one.
bool wordChar(char32_t c) {
    return asciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c > 0x7f;
}

std::vector<std::string> readList(const nlohmann::json& data, const char* key) {
    std::vector<std::string> out;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    // Entries that are not strings are skipped, and so are empty ones, since standsAlone decodes
    // the first byte of a word.
    for (const auto& w : *it)
        if (w.is_string() && !w.get<std::string>().empty())
            out.push_back(lowered(w.get<std::string>()));
    return out;
}

WordLists load() {
    WordLists lists;
    auto text = ioUtils::readFile(kWordsFile, engine::BaseDir::Resource);
    auto data = text ? ioUtils::decode(*text) : std::nullopt;
    if (!data || !data->is_object()) {
        engine::logLine(std::string("moderation: the word lists ") + kWordsFile +
                        " are missing or unreadable; the offline check finds nothing");
        return lists;
    }
    lists.strict = readList(*data, "strict");
    lists.standAlone = readList(*data, "standAlone");
    lists.inappropriate = readList(*data, "inappropriate");
    return lists;
}

// Both neighbours of the first occurrence of word in text are of another script than the
// word's first character.
bool standsAlone(std::string_view text, std::string_view word) {
    size_t at = text.find(word);
    if (at == std::string_view::npos) return false;
    size_t len = 0;
    Script own = scriptOf(decodeAt(word, 0, len));
    std::optional<char32_t> before, after;
    if (at > 0) before = decodeAt(text, startBefore(text, at), len);
    if (at + word.size() < text.size()) after = decodeAt(text, at + word.size(), len);
    // For "cat", the text "1cat2" matches because digits are of no script, while "scat" does not
    // because of the Latin s.
    return scriptOf(before) != own && scriptOf(after) != own;
}

bool wholeWordIn(std::string_view text, std::string_view word) {
    // Going on from at + 1 lets a later occurrence count: in "cats cat" the first fails on the s,
    // the second passes.
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        size_t len = 0;
        bool openBefore = at == 0 || !wordChar(decodeAt(text, startBefore(text, at), len));
        bool openAfter =
            at + word.size() >= text.size() || !wordChar(decodeAt(text, at + word.size(), len));
        if (openBefore && openAfter) return true;
    }
    return false;
}

} // namespace

std::string lowered(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte characters are all above 0x7f, so they stay intact and the length does
    // not change.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string squeezed(std::string_view text) {
    std::string out;
    for (size_t i = 0, len = 0; i < text.size(); i += len) {
        // decodeAt sets len, which the loop then steps by, so characters are kept or dropped
        // whole: "c.a t5" becomes "cat".
        char32_t c = decodeAt(text, i, len);
        if (c > 0x7f || asciiLetter(c)) out.append(text.substr(i, len));
    }
    return out;
}

const WordLists& wordLists() {
    if (!current()) current() = load();
    return *current();
}

void setWordLists(WordLists lists) {
    for (auto* list : {&lists.strict, &lists.standAlone, &lists.inappropriate})
        for (auto& w : *list)
            w = lowered(w);
    current() = std::move(lists);
}

// References obtained from wordLists must not be used after this.
void resetForNewRun() {
    current().reset();
}

bool inappropriateText(std::string_view text, unsigned mask) {
    const auto& lists = wordLists();
    const std::string low = lowered(text);
    const std::string flat = squeezed(low);
    if (mask & Strict)
        for (const auto& w : lists.strict) {
            const std::string word = squeezed(w);
            // A listed word without letters, such as "123", squeezes to nothing, and an empty
            // string would be found in every name.
            if (!word.empty() && flat.find(word) != std::string::npos) return true;
        }
    if (mask & StandAlone)
        for (const auto& w : lists.standAlone)
            if (standsAlone(low, w)) return true;
    if (mask & Inappropriate)
        for (const auto& w : lists.inappropriate)
            if (wholeWordIn(flat, w) || wholeWordIn(low, w)) return true;
    return false;
}

bool inappropriateValue(const nlohmann::json& value, unsigned mask) {
    return value.is_string() &&
           inappropriateText(std::string_view(value.get_ref<const std::string&>()), mask);
}

} // namespace vendrix::LocalModeration
