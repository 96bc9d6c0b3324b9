#include "board/puzzles_config.h"

#include <cstdlib>

#include "board/core_access.h"
#include "board/puzzlesUpdateManager.h"

namespace vendrix::puzzles_config {

namespace {
int wholeSetting(const char* key, int def) {
    auto v = core_access::setting(key);
    return v.is_number_integer() ? v.get<int>() : def;
}
} // namespace

void onStartUp() {
    if (!core_access::setting("currPuzzVersion").is_null()) return;
    int version = wholeSetting("maxSolvedLevelKey", 0) + 1 < 15 ? 2 : 1;
    core_access::setSetting("currPuzzVersion", version);
    core_access::setSetting("firstPuzzVersion", version);
}

void onPuzzleLoad(std::vector<PuzzleRecord>& list) {
    auto modeValue = core_access::remoteOr("puzzleVerMapMode", 2);
    int mode = modeValue.is_number() ? modeValue.get<int>() : 2;
    if (mode == 0) return;
    nlohmann::json pairing;
    if (mode == 2 && wholeSetting("currPuzzVersion", 0) == 1) {
        auto built =
            puzzlesUpdateManager::buildPuzzleMapping(list, wholeSetting("maxSolvedLevelKey", 0));
        pairing = nlohmann::json::object();
        // The settings file keeps object keys as text.
        for (auto [pos, partner] : built)
            pairing[std::to_string(pos)] = partner;
        core_access::setSetting("puzzleMapping", pairing);
        core_access::setSetting("currPuzzVersion", 2);
    } else {
        pairing = core_access::setting("puzzleMapping");
    }
    if (!pairing.is_object()) return;
    int n = static_cast<int>(list.size());
    for (const auto& [key, value] : pairing.items()) {
        char* end = nullptr;
        long pos = std::strtol(key.c_str(), &end, 10);
        if (end == key.c_str() || *end != '\0' || !value.is_number_integer()) continue;
        int partner = value.get<int>();
        // A stored pairing from a longer list must not reach past this one.
        if (pos < 1 || pos > n || partner < 1 || partner > n) continue;
        std::swap(list[static_cast<size_t>(pos - 1)], list[static_cast<size_t>(partner - 1)]);
    }
}

} // namespace vendrix::puzzles_config
