// What the scenario tests share: a fresh output folder per scenario, the options of a headless run
// at a pixel size, reading a written dump, and finding a named object in a dump's tree.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/files.h"
#include "rewards/aches/Aches.h"

namespace vendrix::testing {

// build/scenario-out/<name>, emptied.
inline std::filesystem::path outDir(const std::string& name) {
    auto dir = std::filesystem::path(VENDRIX_BINARY_DIR) / "scenario-out" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A headless android-phone run of w x h pixels (the profile's own size when w is 0) keeping its
// documents in dir/data.
inline app::Options headlessOptions(const std::filesystem::path& dir, int w, int h) {
    app::Options o;
    o.headless = true;
    o.device = "android-phone";
    if (w > 0) o.size = std::make_pair(w, h);
    o.dataDir = (dir / "data").string();
    return o;
}

// The file's JSON: null when it cannot be read, discarded when it does not parse.
inline nlohmann::json readJson(const std::filesystem::path& p) {
    auto text = engine::readFile(p);
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

// The first object of a dumped tree with this name, depth first; nullptr when none has it.
inline const nlohmann::json* findNamed(const nlohmann::json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
        for (auto& c : node["children"])
            if (auto f = findNamed(c, name)) return f;
    return nullptr;
}

// After a first sign-in the profile dialog asks for an avatar: a player picks the second one,
// saves it and closes the dialog (the name field it then opens goes with it).
inline nlohmann::json firstAvatarSteps() {
    return nlohmann::json::array({{{"tap", "avatarTile2"}},
                                  {{"wait", 300}},
                                  {{"tap", "avatarSave"}},
                                  {{"wait", 1500}},
                                  {{"key", "back"}},
                                  {{"wait", 1000}}});
}

// How far an achievement has come: the larger amount sent to the game services or waiting for
// them; 0 when it was never reported.
inline double achievementProgress(const std::string& key) {
    double best = 0;
    for (const char* record : {"achToSubmit", "achSubmitted"}) {
        auto r = Aches::store().get(record, nlohmann::json::object());
        if (r.is_object() && r.contains(key) && r[key].is_number())
            best = std::max(best, r[key].get<double>());
    }
    return best;
}

} // namespace vendrix::testing
