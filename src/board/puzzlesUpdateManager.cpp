/*
 * Builds the swap table for a player partway through the version-1 level order.
 * getPuzzleTypeCounts turns the solved counter into a number of levels per kind.
 * buildPuzzleMapping collects the special positions inside the solved range, then walks the list
 * beyond it for ordinary levels whose number within their kind falls inside those counts, and
 * pairs the two in order.
 */
#include "board/puzzlesUpdateManager.h"

#include <algorithm>

#include "core/app_settings.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::puzzlesUpdateManager {

namespace {
using T = Puzzle::Type;
constexpr T kFirst20[20] = {T::Regular, T::Regular, T::Regular, T::Regular, T::Images,
                            T::Group,   T::Group,   T::Regular, T::Regular, T::Fill,
                            T::Regular, T::Regular, T::Group,   T::Regular, T::Images,
                            T::Proverb, T::Proverb, T::Regular, T::Regular, T::Fill};
// Each later block of 20: the first ten and the next ten.
constexpr T kBlock[20] = {T::Regular, T::Regular, T::Group, T::Regular, T::Complete,
                          T::Regular, T::Images,  T::Group, T::Regular, T::Fill,
                          T::Regular, T::Regular, T::Group, T::Regular, T::Proverb,
                          T::Regular, T::Images,  T::Group, T::Regular, T::Fill};

std::string idOf(const PuzzleRecord& r) {
    auto it = r.find("id");
    if (it == r.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return it->dump(); // its digits, exactly
    return {};
}
} // namespace

Puzzle::Type versionOneType(int n) {
    if (n < 1) return T::Count; // before the first level: no kind
    if (n <= 20) return kFirst20[n - 1];
    // Level 21 starts the repeating block, so 21 and 41 both give kBlock[0], and 40 gives
    // kBlock[19].
    return kBlock[(n - 21) % 20];
}

TypeCounts getPuzzleTypeCounts(int n) {
    TypeCounts counts{};
    auto add = [&counts](T t, int times) {
        counts[static_cast<size_t>(static_cast<int>(t) - 1)] += times;
    };
    // The first 20, then whole blocks counted at once: a stored level number near the top of
    // the int range must not take billions of steps.
    for (int i = 1; i <= std::min(n, 20); ++i)
        add(kFirst20[i - 1], 1);
    if (n <= 20) return counts;
    // For n = 45, blocks is 1 and rest is 5, so the first five entries of kBlock count twice and
    // the others once.
    int blocks = (n - 20) / 20, rest = (n - 20) % 20;
    for (int i = 0; i < 20; ++i)
        add(kBlock[i], blocks + (i < rest ? 1 : 0));
    return counts;
}

std::map<int, int> buildPuzzleMapping(const std::vector<PuzzleRecord>& list, int solved) {
    std::map<int, int> pairing;
    int n = static_cast<int>(list.size());
    std::vector<int> special;
    for (int pos = 1; pos <= std::min(solved, n); ++pos)
        if (Puzzle::isSpecialId(idOf(list[static_cast<size_t>(pos - 1)]))) special.push_back(pos);
    auto counts = getPuzzleTypeCounts(solved);
    app_settings::set(app_settings::puzzVer1TypeCount, nlohmann::json(counts));
    if (special.empty()) return pairing;
    size_t next = 0;
    // The clamp starts the walk at 1 for a negative counter and past the end for one beyond the
    // list, and keeps the + 1 from overflowing.
    for (int pos = std::clamp(solved, 0, n) + 1; pos <= n && next < special.size(); ++pos) {
        const auto& r = list[static_cast<size_t>(pos - 1)];
        std::string id = idOf(r);
        if (id.empty() || Puzzle::isSpecialId(id)) continue;
        int kind = static_cast<int>(Puzzle::typeOf(r));
        if (kind < 1 || kind > 6) continue;
        // The number after the id's first character is compared with the count for its kind. With
        // 20 solved, three Group levels count, so Group number 3 can pair and number 4 cannot;
        // text that does not parse becomes 0 and fails too.
        int ordinal = engine::parseInteger<int>(std::string_view(id).substr(1)).value_or(0);
        if (ordinal >= 1 && ordinal <= counts[static_cast<size_t>(kind - 1)])
            pairing[pos] = special[next++];
    }
    if (next < special.size()) engine::logLine("Not all sp levels mapped");
    return pairing;
}

} // namespace vendrix::puzzlesUpdateManager
