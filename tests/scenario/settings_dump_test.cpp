// A headless run over a documents folder with saved settings: the dump carries them, and a damaged
// settings file is read from its previous copy.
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

TEST(SettingsScenario, DumpShowsTheStoredSettings) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "settings_dump";
    auto docs = root / "docs";
    fs::remove_all(root);
    fs::create_directories(docs);
    std::ofstream(docs / "settings2") << R"({"soundKey":false,"maxSolvedLevelKey":12})";
    std::ofstream(docs / "settings2.bak") << R"({"soundKey":false,"maxSolvedLevelKey":11})";
    auto d = runAndDump(docs);
    EXPECT_EQ(d["settings"], nlohmann::json({{"soundKey", false}, {"maxSolvedLevelKey", 12}}));

    std::ofstream(docs / "settings2", std::ios::trunc) << R"({"soundKey":fal)";
    d = runAndDump(docs, "--config " + (root / "absent.json").string());
    EXPECT_EQ(d["settings"], nlohmann::json({{"soundKey", false}, {"maxSolvedLevelKey", 11}}));
}

// The runner's set step names keys by field or stored key, removes a key set to null, and writes
// "settings2" before the next step; a set step that is not an object fails the run.
TEST(SettingsScenario, SetStepStoresAndTheDumpShowsIt) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "settings_set";
    auto docs = root / "docs";
    fs::remove_all(root);
    fs::create_directories(docs);
    std::ofstream(docs / "settings2") << R"({"maxSolvedLevelKey":12,"volume":0.3})";
    auto script = root / "script.json";
    std::ofstream(script) << nlohmann::json::array(
        {{{"set",
           {{"soundOn", false}, {"hintExp", {3, false, false, false}}, {"volume", nullptr}}}},
         {{"wait", 20}}});
    auto d = runAndDump(docs, "--script " + script.string());
    const nlohmann::json expected = {
        {"maxSolvedLevelKey", 12}, {"soundKey", false}, {"hintExp", {3, false, false, false}}};
    EXPECT_EQ(d["settings"], expected);
    EXPECT_EQ(nlohmann::json::parse(vendrix::engine::readFile(docs / "settings2").value_or("")),
              expected);

    std::ofstream(script, std::ios::trunc) << R"([{"set": 5}])";
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 360x640 --data-dir " +
                      docs.string() + " --script " + script.string() + " > /dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
