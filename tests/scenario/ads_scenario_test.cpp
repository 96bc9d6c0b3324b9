// A headless run with the ad network stand-in: a banner, an interstitial held open on screen and
// closed early, then a rewarded video watched to the end that pays a hint through the start-up's
// reward handler. The screenshots of the banner and the placeholder ad are kept for a look.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(AdsScenario, BannerInterstitialAndAPaidVideo) {
    auto root = fs::path(VENDRIX_BINARY_DIR) / "scenario-out" / "ads";
    fs::remove_all(root);
    fs::create_directories(root / "docs");
    json steps = json::array({
        {{"wait", 300}},
        {{"ads", {{"load", "enterance"}, {"banner", "show"}}}},
        {{"wait", 300}},
        {{"shot", (root / "banner.png").string()}},
        {{"platform", {{"ads", {{"watch", "hold"}}}}}},
        {{"ads", {{"show", "enterance"}}}},
        {{"wait", 200}},
        {{"shot", (root / "interstitial.png").string()}},
        {{"dump", (root / "open.json").string()}},
        {{"platform", {{"ads", {{"finish", "early"}, {"watch", "end"}}}}}},
        {{"wait", 200}},
        {{"ads", {{"show", "video"}}}},
        {{"wait", 300}},
    });
    std::ofstream(root / "script.json") << steps.dump();
    auto dump = root / "dump.json";
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --data-dir " +
                      (root / "docs").string() + " --script " + (root / "script.json").string() +
                      " --dump " + dump.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    auto read = [](const fs::path& p) {
        return json::parse(vendrix::engine::readFile(p).value_or("null"), nullptr, false);
    };
    auto open = read(root / "open.json");
    ASSERT_TRUE(open.is_object());
    EXPECT_EQ(open["platform"]["ads"]["open"]["kind"], "interstitial");
    EXPECT_TRUE(open["platform"]["ads"]["banner"].is_string());

    auto d = read(dump);
    ASSERT_TRUE(d.is_object());
    EXPECT_TRUE(d["platform"]["ads"]["open"].is_null()) << "the interstitial was closed";
    EXPECT_EQ(d["platform"]["ads"]["shows"]["rewardedVideo"], 1);
    EXPECT_EQ(d["platform"]["ads"]["inits"], 1);
    EXPECT_EQ(d["ads"]["enterance"], "loaded") << "loaded again at the close";
    EXPECT_TRUE(d["ads"]["videoAvailable"]) << "the next video is asked for after the reward";
    // "VidwatchedFor" starts as "hint": the video pays one flash hint.
    ASSERT_EQ(d["wallet"]["events"].size(), 1u) << d["wallet"].dump();
    EXPECT_EQ(d["wallet"]["events"][0]["src"], "video");
    EXPECT_EQ(d["wallet"]["events"][0]["change"], json({{"flash", 1}}));
    EXPECT_TRUE(fs::exists(root / "banner.png"));
    EXPECT_TRUE(fs::exists(root / "interstitial.png"));
}

} // namespace
