// A headless game for scenario tests that play levels: a fresh output folder, the runner, remote
// values the test sets, a restart on the same documents, and the player's moves (waiting, taps on
// named objects, opening a level as the map page does, dragging every answer to the win) with
// dumps and pictures on the way.
#pragma once
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/runner.h"
#include "board/FillPuzzle.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "platform/analytics.h"
#include "screens/scene_board.h"
#include "support/remote_values.h"
#include "support/scenario.h"

namespace vendrix::testing {

// The device profiles that the menu, shelf and map suites run on, each at its own pixel size,
// and the test-name suffix of one ("android_phone").
inline std::vector<std::string> everyDevice() {
    return engine::deviceProfileIds();
}
inline std::string deviceSuffix(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

class LevelPlay : public ::testing::Test {
  protected:
    // The game on a device of w x h pixels (0: the device's own size), its documents, dumps and
    // pictures in scenario-out/<folder>.
    void start(const std::string& folder, const char* device = "android-phone", int w = 540,
               int h = 960) {
        dir = outDir(folder);
        deviceName = device;
        screenSize = {w, h};
        boot();
        // The analytics record outlives a game in this process.
        platform::resetReportRecord();
    }
    // The game started (again) on the same documents folder and device, as after a kill.
    void boot() {
        runner.reset();
        game.reset();
        remote.reset();
        auto o = headlessOptions(dir, screenSize.first, screenSize.second);
        o.device = deviceName;
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        // After the start-up, which puts the game's own remote service in place on a first run.
        remote = std::make_unique<testing_support::RemoteValues>();
        runner = std::make_unique<app::Runner>(*game);
    }
    void TearDown() override {
        runner.reset();
        game.reset();
        remote.reset();
    }
    void wait(double ms) { ASSERT_TRUE(runner->waitMs(ms)) << runner->takeErrors(); }
    void run(const nlohmann::json& steps) { ASSERT_TRUE(runner->run(steps)) << runner->error(); }
    nlohmann::json dump(const std::string& name) {
        auto path = dir / (name + ".json");
        run(nlohmann::json::array({{{"dump", path.string()}}}));
        return readJson(path);
    }
    void shot(const std::string& name) {
        run(nlohmann::json::array({{{"shot", (dir / (name + ".png")).string()}}}));
    }
    void tapObject(const std::string& name) {
        auto o = runner->findObject(name);
        ASSERT_TRUE(o) << name;
        auto b = o->contentBounds();
        run(nlohmann::json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}));
    }
    // Opens the level straight, as the map page does.
    scene_board::SceneBoard* open(const nlohmann::json& params, double waitMs = 1500,
                                  const std::string& effect = "slideLeft") {
        engine::SceneOptions o;
        o.effect = effect;
        o.params = params;
        EXPECT_TRUE(engine::Composer::get().gotoScene("scene_board", o));
        wait(waitMs);
        return scene_board::current();
    }
    // Marks the board's walkthrough, notes and hint tutorials as explained, so levels play
    // without them.
    void skipTutorials() {
        using namespace app_settings;
        set(gameExplained, true);
        set(hintExplained, nlohmann::json::array({true, true, true, true}));
        for (auto k : {paintShExp, cardScaleExp, proverbExp})
            set(k, true);
    }
    // Drags every answer of the open level as a player would, and stops on the frame the board
    // reports the level finished.
    void playToWin(scene_board::SceneBoard& s) {
        run(nlohmann::json::array({{{"play_level", nlohmann::json::object()}}}));
        awaitWin(s);
    }
    // Runs frames until the board reports the level finished.
    void awaitWin(scene_board::SceneBoard& s) {
        for (int i = 0; i < 400 && !s.winRecorded; ++i)
            ASSERT_TRUE(runner->frame());
        ASSERT_TRUE(s.winRecorded) << "the board never reported the win";
    }
    static std::string testName() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    std::filesystem::path dir;
    std::string deviceName = "android-phone";
    std::pair<int, int> screenSize{540, 960};
    std::unique_ptr<testing_support::RemoteValues> remote;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

} // namespace vendrix::testing
