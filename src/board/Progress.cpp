/*
 * Keeps the progress of levels as JSON in one store and gives the player counts. saveLevel writes
 * at the top of the file under the level number as text, while all found words share a single
 * object under "foundWords" with the same kind of keys.
 */
#include "board/Progress.h"

#include <string>

#include "engine/clock.h"

namespace vendrix {

namespace Progress {

namespace {
// An entry per level number and the found words of each.
DataSaver::Rules fileRules() {
    return {.keys = {{"foundWords", DataSaver::Kind::Object}}};
}
} // namespace

DataSaver& saver() {
    static DataSaver s(kFileName, fileRules());
    return s;
}

void reloadSaver() {
    saver() = DataSaver(kFileName, fileRules());
}

std::optional<nlohmann::json> loadLevel(int level) {
    auto v = saver().get(std::to_string(level));
    if (v.is_null()) return std::nullopt;
    return v;
}

void saveLevel(int level, const nlohmann::json& value) {
    saver().set(std::to_string(level), value);
}

nlohmann::json getFoundWords(int level) {
    auto all = saver().get("foundWords");
    if (all.is_object())
        if (auto it = all.find(std::to_string(level)); it != all.end()) return *it;
    return nlohmann::json::array();
}

void setFoundWords(int level, const nlohmann::json& words) {
    // The whole object is read, changed and written back, so the other levels' words stay. A
    // stored value that is not an object is replaced by an empty one.
    auto all = saver().get("foundWords", nlohmann::json::object());
    if (!all.is_object()) all = nlohmann::json::object();
    all[std::to_string(level)] = words;
    saver().set("foundWords", all);
}

} // namespace Progress

namespace PlayersProgress {

int getBookPlayers(int) {
    return static_cast<int>(engine::Clock::get().randomInt(3000, 20000));
}

int getPagePlayers(int) {
    return 10;
}

} // namespace PlayersProgress

} // namespace vendrix
