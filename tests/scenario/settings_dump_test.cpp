// A headless run over a documents folder with saved settings: the dump carries them, a damaged
// settings file is read from its previous copy, and a player seen for the first time is placed on
// a level order at start-up.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json runAndDump(const fs::path& docs, const std::string& extra = "") {
    auto dump = docs.parent_path() / "dump.json";
    fs::remove(dump);
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 360x640 --data-dir " +
                      docs.string() + " --dump " + dump.string() + " " + extra +
                      " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return nlohmann::json::parse(vendrix::engine::readFile(dump).value_or("null"), nullptr, false);
}

// What the first start of a player at level maxSolved + 1 stores besides: the day check of
// 2026-03-01 (day 60 of the year, a first open), the notification ask at the level reached, and
// the guest the menu makes the current user. Below the last threshold of the ask its pre-prompt
// shows, so the system is not asked yet.
nlohmann::json withFirstStart(nlohmann::json s, int maxSolved) {
    s["userId"] = "local";
    s["wheelDaily"] = 60;
    s["lastOpenedDay"] = 60;
    s["aggregateOpens"] = 0;
    s["firstOpenDay"] = "2026-03-01";
    s["notiAskOpenLastLevel"] = maxSolved + 1;
    return s;
}

TEST(SettingsScenario, DumpShowsTheStoredSettings) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "settings_dump";
    auto docs = root / "docs";
    fs::remove_all(root);
    fs::create_directories(docs);
    // A player already placed on a level order: start-up writes only its day check and ask.
    const nlohmann::json placed = {{"currPuzzVersion", 2}, {"firstPuzzVersion", 2}};
    auto stored = [&](int solved) {
        auto s = placed;
        s["soundKey"] = false;
        s["maxSolvedLevelKey"] = solved;
        return s;
    };
    std::ofstream(docs / "settings2") << stored(12).dump();
    std::ofstream(docs / "settings2.bak") << stored(11).dump();
    auto d = runAndDump(docs);
    EXPECT_EQ(d["settings"], withFirstStart(stored(12), 12));

    // The run's own writes kept a previous copy of their own: the older one is put back.
    std::ofstream(docs / "settings2.bak", std::ios::trunc) << stored(11).dump();
    std::ofstream(docs / "settings2", std::ios::trunc) << R"({"soundKey":fal)";
    d = runAndDump(docs, "--config " + (root / "absent.json").string());
    EXPECT_EQ(d["settings"], withFirstStart(stored(11), 11));
}

TEST(SettingsScenario, StartUpPlacesANewPlayerOnALevelOrder) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "settings_start";
    struct Case {
        const char* settings;
        int version;
    };
    for (auto c : {Case{nullptr, 2}, Case{R"({"maxSolvedLevelKey":20})", 1}}) {
        auto docs = root / "docs";
        fs::remove_all(root);
        fs::create_directories(docs);
        if (c.settings) std::ofstream(docs / "settings2") << c.settings;
        auto d = runAndDump(docs);
        EXPECT_EQ(d["settings"]["firstPuzzVersion"], c.version) << (c.settings ? c.settings : "");
        // At level 21 the ask for notifications is forced and granted; the first reminders read
        // the level list, whose first load moves a player of the first order onto the second
        // with a pairing of the levels.
        EXPECT_EQ(d["settings"]["currPuzzVersion"], 2);
        EXPECT_EQ(d["settings"].contains("puzzleMapping"), c.version == 1);
    }
}

// The runner's set step names keys by field or stored key, removes a key set to null, and writes
// "settings2" before the next step; a set step that is not an object fails the run.
TEST(SettingsScenario, SetStepStoresAndTheDumpShowsIt) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "settings_set";
    auto docs = root / "docs";
    fs::remove_all(root);
    fs::create_directories(docs);
    // The level-set versions are already stored, so start-up itself writes only its day check
    // and ask.
    std::ofstream(docs / "settings2")
        << R"({"maxSolvedLevelKey":12,"volume":0.3,"currPuzzVersion":2,"firstPuzzVersion":2})";
    auto script = root / "script.json";
    std::ofstream(script) << nlohmann::json::array(
        {{{"set",
           {{"soundOn", false}, {"hintExp", {3, false, false, false}}, {"volume", nullptr}}}},
         {{"wait", 20}}});
    auto d = runAndDump(docs, "--script " + script.string());
    const nlohmann::json expected = withFirstStart({{"maxSolvedLevelKey", 12},
                                                    {"currPuzzVersion", 2},
                                                    {"firstPuzzVersion", 2},
                                                    {"soundKey", false},
                                                    {"hintExp", {3, false, false, false}}},
                                                   12);
    EXPECT_EQ(d["settings"], expected);
    EXPECT_EQ(nlohmann::json::parse(vendrix::engine::readFile(docs / "settings2").value_or("")),
              expected);

    std::ofstream(script, std::ios::trunc) << R"([{"set": 5}])";
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 360x640 --data-dir " +
                      docs.string() + " --script " + script.string() + " > /dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
