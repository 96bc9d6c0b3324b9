// A headless run over a documents folder with a saved wallet: the dump shows the wallet, the
// analytics and crash reports and the sounds of the run, and the wallet file keeps its values.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace {

namespace fs = std::filesystem;

TEST(WalletScenario, DumpShowsTheWalletAndTheReports) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "wallet_dump";
    auto docs = root / "docs";
    fs::remove_all(root);
    fs::create_directories(docs);
    std::ofstream(docs / "fans") << R"({"D2Ol1":340,"HFEw432":2})";
    auto dump = root / "dump.json";
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 360x640 --data-dir " +
                      docs.string() + " --dump " + dump.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto d =
        nlohmann::json::parse(vendrix::engine::readFile(dump).value_or("null"), nullptr, false);
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["wallet"]["file"], nlohmann::json({{"D2Ol1", 340}, {"HFEw432", 2}}));
    EXPECT_EQ(d["wallet"]["events"], nlohmann::json::array());
    EXPECT_TRUE(d["analytics"]["events"].is_array());
    EXPECT_EQ(d["analytics"]["analyticsInits"], 1) << "fbAnalyInit loads analytics at start-up";
    EXPECT_EQ(d["analytics"]["crashService"], "android-crash");
    EXPECT_TRUE(d["sounds"].is_array());
}

} // namespace
