// Headless runs that script the notification and device-cloud stand-ins and the current user:
// a "new release" push shows the update alert whose "نعم" opens the store page; a guest's
// device-cloud copy is read on iOS; a user set by the script has his own store.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/clock.h"
#include "engine/renderer.h"
#include "platform/notifications.h"
#include "social/notifications_handler.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the game headless with the script; the exit status.
int run(const fs::path& dir, const json& script, const std::string& device = "android-phone") {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "script.json") << script.dump();
    std::ofstream(dir / "deployment.json")
        << json({{"appPageLink", "https://store.example/vendrix"}}).dump();
    std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 540x960 --device " + device +
                      " --data-dir " + (dir / "data").string() + " --config " +
                      (dir / "deployment.json").string() + " --script " +
                      (dir / "script.json").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    return std::system(cmd.c_str());
}

TEST(PlayerServicesScenario, NewReleasePushOffersTheUpdate) {
    auto dir = vendrix::testing::outDir("player_push");
    json script = json::array({
        {{"wait", 100}},
        {{"notifications", {{"deliver", {{"type", "new release"}, {"releaseNumber", "999"}}}}}},
        {{"wait", 300}},
        {{"shot", (dir / "update_alert.png").string()}},
        {{"dump", (dir / "before.json").string()}},
        {{"tap", "alertButton2"}},
        {{"wait", 100}},
        {{"dump", (dir / "after.json").string()}},
    });
    ASSERT_EQ(run(dir, script), 0) << vendrix::engine::readFile(dir / "log.txt").value_or("");
    auto before = vendrix::testing::readJson(dir / "before.json");
    auto* alert = vendrix::testing::findNamed(before["tree"], "alertTitle");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(before["urls"], json::array());
    auto after = vendrix::testing::readJson(dir / "after.json");
    EXPECT_EQ(after["urls"], json::array({"https://store.example/vendrix"}));
    EXPECT_TRUE(after["notifications"]["pending"].is_array());
}

TEST(PlayerServicesScenario, UsersAndTheDeviceCloud) {
    auto dir = vendrix::testing::outDir("player_user");
    json script = json::array({
        {{"device_cloud", {{"put", {{"coinsKey", "250"}}}}}},
        {{"user", "u1"}},
        {{"dump", (dir / "signed_in.json").string()}},
        {{"user", nullptr}},
        {{"dump", (dir / "signed_out.json").string()}},
    });
    ASSERT_EQ(run(dir, script, "ios-phone"), 0)
        << vendrix::engine::readFile(dir / "log.txt").value_or("");
    auto in = vendrix::testing::readJson(dir / "signed_in.json");
    EXPECT_EQ(in["user"],
              json({{"id", "u1"}, {"valid", true}, {"name", "ضيف"}, {"store", "ud_stateu1"}}));
    EXPECT_EQ(in["device_cloud"]["values"]["coinsKey"], "250");
    auto out = vendrix::testing::readJson(dir / "signed_out.json");
    EXPECT_EQ(out["user"]["id"], "local");
    EXPECT_EQ(out["settings"].value("userId", json()), json());

    // A malformed id and a device without a device cloud stop the script with a message.
    EXPECT_NE(run(dir, json::array({{{"user", "../settings2"}}})), 0);
    EXPECT_NE(run(dir, json::array({{{"device_cloud", {{"identity", "x"}}}}})), 0);
}

// The refusal of Android's permission request leaves the player a toast pointing to the settings.
TEST(PlayerServicesScenario, RefusedPermissionShowsTheToast) {
    auto dir = vendrix::testing::outDir("player_permission");
    vendrix::engine::Clock::get().reset();
    auto game =
        std::make_unique<vendrix::app::App>(vendrix::testing::headlessOptions(dir, 540, 960));
    ASSERT_TRUE(game->init());
    auto* noti = vendrix::platform::scriptedNotifications();
    ASSERT_NE(noti, nullptr);
    noti->scriptPermission(false);
    std::optional<bool> answer = false;
    vendrix::notifications_handler::setupNotifications(
        "level", [&answer](std::optional<bool> v) { answer = v; });
    for (int i = 0; i < 20; ++i)
        game->frame();
    EXPECT_EQ(answer, std::nullopt) << "refused: the callback gets nothing";
    game->renderFrame();
    ASSERT_TRUE(game->renderer()->savePng(dir / "refused_toast.png"));
    std::string tree = game->display().root().dump().dump();
    EXPECT_NE(tree.find("لتجربة أفضل قم بتفعيل الإشعارات من الإعدادات"), std::string::npos);
    game.reset();
}

} // namespace
