#include "board/puzzles_config.h"

#include <cstdlib>

#include "board/puzzlesUpdateManager.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/numbers.h"

namespace vendrix::puzzles_config {

namespace {
// A stored whole number an int holds; def for anything else.
int wholeSetting(std::string_view key, int def) {
    return engine::jsonInteger<int>(app_settings::get(key)).value_or(def);
}
} // namespace

void onStartUp() {
    // The level-set versions have no default, so null means this player was never placed.
    if (!app_settings::get(app_settings::currPuzzVersion).is_null()) return;
    int version = wholeSetting(app_settings::maxSolvedLevelKey, 0) < 14 ? 2 : 1;
    app_settings::set(app_settings::currPuzzVersion, version);
    app_settings::set(app_settings::firstPuzzVersion, version);
}

void onPuzzleLoad(std::vector<PuzzleRecord>& list) {
    auto mode = app_configuration::getInt(app_configuration::puzzleVerMapMode).value_or(2);
    if (mode == 0) return;
    nlohmann::json pairing;
    if (mode == 2 && wholeSetting(app_settings::currPuzzVersion, 0) == 1) {
        auto built = puzzlesUpdateManager::buildPuzzleMapping(
            list, wholeSetting(app_settings::maxSolvedLevelKey, 0));
        pairing = nlohmann::json::object();
        // The settings file keeps object keys as text.
        for (auto [pos, partner] : built)
            pairing[std::to_string(pos)] = partner;
        app_settings::set(app_settings::puzzleMapping, pairing);
        app_settings::set(app_settings::currPuzzVersion, 2);
    } else {
        pairing = app_settings::get(app_settings::puzzleMapping);
    }
    if (!pairing.is_object()) return;
    int n = static_cast<int>(list.size());
    for (const auto& [key, value] : pairing.items()) {
        char* end = nullptr;
        long pos = std::strtol(key.c_str(), &end, 10);
        auto partner = engine::jsonInteger<int>(value);
        if (end == key.c_str() || *end != '\0' || !partner) continue;
        // A stored pairing from a longer list must not reach past this one.
        if (pos < 1 || pos > n || *partner < 1 || *partner > n) continue;
        std::swap(list[static_cast<size_t>(pos - 1)], list[static_cast<size_t>(*partner - 1)]);
    }
}

} // namespace vendrix::puzzles_config
