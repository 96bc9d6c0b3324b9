// The whole game on the loopback peers, as a player plays it: a device is a data folder of its
// own, opened with the deployment's settings (any of them changed for the run), signed in on the
// menu's Google strip, a level played through Start, the shelf and the map, and the runner's
// network wait to wait for the replies in real time. A device is closed and started again as a
// player quits and comes back.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/coinsManager.h"
#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "social/NotificationCenter.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/remote_values.h"
#include "support/scenario.h"

namespace vendrix::testing {

// A player who has seen every explanation, at a level, with some coins.
inline json seenEverything(long long maxSolved) {
    return {{"maxSolvedLevelKey", maxSolved},
            {"mapShowProg", maxSolved},
            {"lastPlayedLevel", maxSolved},
            {"allBooksShown", 1},
            {"gameExplained", true},
            {"hintExplained", {true, true, true, true}},
            {"paintShExp", true},
            {"cardScaleExp", true},
            {"proverbExp", true}};
}

class OnlinePlay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        root = outDir(std::string("online_") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        platform::signin::reset();
    }
    void TearDown() override {
        close();
        platform::signin::reset();
        platform::auth::resetForNewRun();
        engine::setCurrentDevice(engine::defaultDeviceProfile());
    }
    static const Peers& peers() { return Peers::get(); }

    // A device: its data folder, with the settings and coins it starts with.
    std::filesystem::path device(const std::string& name, long long maxSolved, long long coins) {
        auto dir = root / name;
        std::filesystem::create_directories(dir / "data");
        EXPECT_TRUE(
            engine::writeFileAtomic(dir / "data" / "settings2", seenEverything(maxSolved).dump()));
        EXPECT_TRUE(engine::writeFileAtomic(dir / "data" / coinsManager::kFileName,
                                            json{{coinsManager::kCoinsKey, coins}}.dump()));
        return dir;
    }
    // The game opened on a device, as a player opens it: the deployment's settings (with the
    // changes given), start-up, the application's start event.
    void start(const std::filesystem::path& dir, const std::string& profile = "android-phone",
               const json& changes = json::object()) {
        close();
        const bool tablet = profile == "android-tablet" || profile == "ipad";
        auto o = headlessOptions(dir, tablet ? 768 : 540, tablet ? 1024 : 960);
        o.device = profile;
        json settings = peers().deployment();
        for (const auto& [k, v] : changes.items())
            settings[k] = v;
        o.configFile = (dir / "deployment.json").string();
        ASSERT_TRUE(engine::writeFileAtomic(o.configFile, settings.dump()));
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        // Every level won is worth an upload, whatever the player's friends and country.
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("forcedPolicy", 1);
        // The notification pre-prompt of the start stays away: the scripts sign in on the menu.
        remote->set("notiAskOpenLevels", json::array());
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
    }
    // The player quits: the game ends wherever it stood.
    void close() {
        runner.reset();
        game.reset();
        remote.reset();
    }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }

    // The menu's Google strip, for the account of that subject, and the replies waited for.
    static json signInSteps(const std::string& subject, const std::string& name = "ليلى") {
        return json::array({{{"wait", 6000}},
                            {{"signin", {{"google", {{"subject", subject}, {"name", name}}}}}},
                            {{"tap", "googleSignIn"}},
                            {{"wait_network", json::object()}}});
    }
    // From the menu: Start, the first book, the level's spot on the map, the level played to its
    // win, and the replies the win sent waited for.
    json playLevelSteps(int level) const {
        auto arrive = [](const char* scene, double settleMs) {
            return json::array(
                {{{"wait_until", {{"scene", scene}}}, {"timeout", 8000}}, {{"wait", settleMs}}});
        };
        // The menu's buttons settle a few seconds after it shows.
        json s = json::array({{{"wait", 3500}}, {{"tap", "startButton"}}});
        for (auto& x : arrive("scene_books", 3000))
            s.push_back(x);
        s.push_back({{"tap", "bookTap1"}});
        for (auto& x : arrive("scene_page", 2500))
            s.push_back(x);
        s.push_back({{"shot", (root / ("map_" + std::to_string(level) + ".png")).string()}});
        s.push_back({{"tap", "tapArea_" + std::to_string(level)}});
        for (auto& x : arrive("scene_board", 1500))
            s.push_back(x);
        s.push_back({{"play_level", json::object()}});
        s.push_back({{"wait_until", {{"object", "levelDoneNext"}}}, {"timeout", 6000}});
        s.push_back({{"wait_network", json::object()}});
        return s;
    }

    // The player's row as the server holds it.
    static json row(const std::string& uid) {
        auto r = peers().parseMaster("GET", "/classes/QZ_User?where=" +
                                                urlEncode(json{{"userId", uid}}.dump()));
        auto rows = r.json().value("results", json::array());
        EXPECT_EQ(rows.size(), 1u) << r.body;
        return rows.empty() ? json::object() : rows[0];
    }
    static std::vector<std::string> friendsOf(const std::string& uid) {
        return peers().friendsOf(uid);
    }
    json stored(const std::filesystem::path& dir, const std::string& file) const {
        return readJson(dir / "data" / file);
    }
    json userStore(const std::filesystem::path& dir, const std::string& uid) const {
        return readJson(dir / "data" / "users" / ("ud_state" + uid));
    }
    // Another player, on another device, asking this device's player to be friends.
    Account askToBeFriends(const std::string& tag, const std::string& toUid) {
        auto asker = peers().askToBeFriends(tag, "بدر", toUid);
        EXPECT_EQ(asker.failure, "");
        return asker.account;
    }
    // Frames at the real pace until a banner shows (the listener's stream is real time).
    static bool bannerShows(int ms) {
        return waitReal(
            [] {
                auto b = NotificationCenter::current();
                return b && b->isShown;
            },
            ms);
    }

    std::filesystem::path root;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    std::unique_ptr<testing_support::RemoteValues> remote;
};

} // namespace vendrix::testing
