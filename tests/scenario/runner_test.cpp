// The headless runner driven like a player's session: a test menu and board (fixtures of this
// file), a drag, a tap by name that runs a transition and changes scene with an effect, the back
// key, a life-cycle event, then a dump and a shot; plus the ways a script fails.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/error.h"
#include "engine/files.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Test fixture scene: a button that pops and leads to the board, and a knob that follows the
// finger.
struct TestMenu : Scene {
    int* moves;
    explicit TestMenu(int* m) : moves(m) {}
    void create(SceneEvent&) override {
        auto bg = Rect::create(540, 960, 1080, 1920, view().get());
        bg->name = "menuBg";
        bg->setFillColor(0.9f, 0.9f, 0.8f);
        auto button = Rect::create(540, 900, 400, 160, view().get());
        button->name = "playButton";
        button->setFillColor(0.1f, 0.6f, 0.2f);
        std::weak_ptr<Rect> weak = button;
        button->addEventListener("tap", [weak](Event&) {
            auto b = weak.lock();
            transition::to(b,
                           {.props = {{"xScale", 1.2}, {"yScale", 1.2}},
                            .time = 200,
                            .easing = "outBack",
                            .onComplete = [] {
                                Composer::get().gotoScene(
                                    "testBoard",
                                    {.effect = "slideLeft", .time = 400, .params = {{"level", 3}}});
                            }});
            return true;
        });
        auto knob = Circle::create(540, 1400, 60, view().get());
        knob->name = "knob";
        knob->setFillColor(0.8f, 0.1f, 0.1f);
        std::weak_ptr<Circle> wk = knob;
        int* count = moves;
        knob->addEventListener("touch", [wk, count](Event& e) {
            auto k = wk.lock();
            if (e.phase == "began") Runtime::get().setFocus(k);
            if (e.phase == "moved") {
                ++*count;
                k->x = e.x;
                k->y = e.y;
            }
            if (e.phase == "ended") Runtime::get().setFocus(nullptr);
            return true;
        });
        auto bomb = Rect::create(100, 100, 100, 100, view().get());
        bomb->name = "bomb";
        bomb->addEventListener("tap",
                               [](Event&) -> bool { throw ScriptError("the bomb went off"); });
    }
};

struct TestBoard : Scene {
    void create(SceneEvent&) override {
        auto title = Rect::create(540, 200, 800, 120, view().get());
        title->name = "boardTitle";
        title->setFillColor(0.2f, 0.3f, 0.9f);
    }
    void show(SceneEvent& e) override {
        if (e.phase != "did") return;
        auto& c = Composer::get();
        c.returnTo = "testMenu";
        c.returnParams = {{"fromLevel", e.params.value("level", 0)}};
    }
};

class RunnerScenario : public ::testing::Test {
  protected:
    void start(const fs::path& dir) {
        game = std::make_unique<app::App>(headlessOptions(dir, 540, 960));
        ASSERT_TRUE(game->init());
        auto& c = Composer::get();
        c.registerScene("testMenu", [this] { return std::make_shared<TestMenu>(&moves); });
        c.registerScene("testBoard", [] { return std::make_shared<TestBoard>(); });
        // The back key goes through the game's own chain, installed by init.
        Runtime::get().addEventListener("system", [this](Event& e) {
            systemEvents.push_back(e.type);
            return false;
        });
        runner = std::make_unique<app::Runner>(*game);
    }
    void TearDown() override {
        runner.reset();
        game.reset();
    }
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    int moves = 0;
    std::vector<std::string> systemEvents;
};

} // namespace

TEST_F(RunnerScenario, APlayersSession) {
    auto dir = outDir("runner_session");
    start(dir);
    json script = {
        {{"goto", "testMenu"}},
        {{"wait_until", {{"scene", "testMenu"}}}, {"timeout", 1000}},
        {{"drag", {{540, 1400}, {300, 1400}, {200, 1400}}}, {"ms", 500}},
        {{"tap", "playButton"}},
        {{"wait_until", {{"scene", "testBoard"}}}, {"timeout", 2000}},
        {{"dump", (dir / "board.json").string()}},
        {{"key", "back"}},
        {{"wait", 100}},
        {{"dump", (dir / "sliding.json").string()}},
        {{"wait_until", {{"scene", "testMenu"}}}, {"timeout", 2000}},
        {{"event", "applicationSuspend"}},
        {{"shot", (dir / "menu.png").string()}},
        {{"dump", (dir / "menu.json").string()}},
    };
    ASSERT_TRUE(runner->run(script)) << runner->error();

    // The drag: 500 ms is 30 frames, one moved each, ending on the last point.
    EXPECT_EQ(moves, 30);
    auto menu = readJson(dir / "menu.json");
    auto knob = findNamed(menu["tree"], "knob");
    ASSERT_TRUE(knob);
    EXPECT_DOUBLE_EQ((*knob)["x"].get<double>(), 200);
    EXPECT_DOUBLE_EQ((*knob)["y"].get<double>(), 1400);

    // The tap ran the button's pop transition to its end, then the slide to the board.
    auto board = readJson(dir / "board.json");
    EXPECT_EQ(board["scenes"]["current"], "testBoard");
    EXPECT_EQ(board["scenes"]["previous"], "testMenu");
    EXPECT_EQ(board["scenes"]["returnTo"], "testMenu");
    EXPECT_EQ(board["scenes"]["returnParams"]["fromLevel"], 3);
    EXPECT_EQ(board["scenes"]["changing"], false);
    ASSERT_TRUE(findNamed(board["tree"], "boardTitle"));
    auto button = findNamed(board["tree"], "playButton");
    ASSERT_TRUE(button);
    EXPECT_EQ((*button)["scale"], json::array({1.2, 1.2}));
    // The menu's view is hidden once the board has slid in.
    EXPECT_EQ(findNamed(board["tree"], "testMenu")->value("visible", true), false);

    // The back key slid back to the menu; mid-way the menu's view was coming in from the left.
    auto sliding = readJson(dir / "sliding.json");
    EXPECT_EQ(sliding["scenes"]["changing"], true);
    EXPECT_LT((*findNamed(sliding["tree"], "testMenu"))["x"].get<double>(), 0);
    EXPECT_EQ(menu["scenes"]["current"], "testMenu");
    EXPECT_EQ(menu["scenes"]["previous"], "testBoard");
    EXPECT_TRUE(menu["scenes"]["returnParams"].is_null());
    EXPECT_EQ(menu["scenes"]["hidden"], json::array({"testBoard"}));
    EXPECT_GT(menu["clock"]["nowMs"].get<double>(), 1500);

    EXPECT_EQ(systemEvents, (std::vector<std::string>{"applicationSuspend"}));
    EXPECT_TRUE(fs::exists(dir / "menu.png"));
    EXPECT_GT(fs::file_size(dir / "menu.png"), 1000u);
}

TEST_F(RunnerScenario, FailuresNameTheStep) {
    auto dir = outDir("runner_failures");
    start(dir);
    struct Case {
        json script;
        const char* message;
    };
    Case cases[] = {
        {{{{"wait", 10}}, {{"jump", 1}}}, "step 2: unknown step {\"jump\":1}"},
        {{{{"wait_until", {{"scene", "nowhere"}}}, {"timeout", 100}}},
         "step 1 (wait_until): scene \"nowhere\" not reached within 100 ms"},
        {{{{"tap", "missing"}}}, "step 1 (tap): no object named \"missing\""},
        {{{{"goto", "nowhere"}}}, "step 1 (goto): no scene named \"nowhere\""},
        {{{{"goto", "testMenu"}}, {{"tap", "bomb"}}},
         "step 2 (tap): unhandled error: the bomb went off\ntests/scenario/runner_test.cpp:"},
        {{{{"drag", {{1, 2}}}}}, "step 1 (drag): wants at least two points"},
        {json::object(), "a script is a JSON list of steps"},
    };
    for (auto& c : cases) {
        app::Runner r(*game);
        EXPECT_FALSE(r.run(c.script));
        EXPECT_EQ(r.error().rfind(c.message, 0), 0u) << r.error();
    }

    // An error while a step waits ends that step at once, and the message is the error.
    Runtime::get().addEventListener("armBomb", [](Event&) {
        performWithDelay(50, [] { throw ScriptError("the timer went off"); });
        return true;
    });
    app::Runner r(*game);
    double before = Clock::get().nowMs();
    EXPECT_FALSE(r.run(
        {{{"event", "armBomb"}}, {{"wait_until", {{"object", "never"}}}, {"timeout", 5000}}}));
    EXPECT_EQ(r.error().rfind("step 2 (wait_until): unhandled error: the timer went off", 0), 0u)
        << r.error();
    EXPECT_LT(Clock::get().nowMs() - before, 200);
}

// The game asks to close: the step that asked is the last one, no frame runs after it, and the run
// counts as finished; the dump lists what played and which addresses were opened.
TEST_F(RunnerScenario, AnExitRequestEndsTheScriptCleanly) {
    auto dir = outDir("runner_exit");
    start(dir);
    setBaseDir(BaseDir::Resource, fs::path(VENDRIX_BINARY_DIR) / "assets");
    app::registerStep("leave", [](app::Runner&, const json&) {
        audio::setMasterVolume(0.5);
        audio::play(audio::loadSound("res2/sounds/flash.mp3"));
        native::openURL("https://example.org/help");
        native::requestExit();
        return app::StepResult{};
    });
    json script = {{{"wait", 100}}, {{"leave", true}}, {{"wait", 1000}}, {{"fly", true}}};
    ASSERT_TRUE(runner->run(script)) << runner->error();
    auto frames = Runtime::get().frameCount();
    EXPECT_NEAR(Clock::get().nowMs(), 100, 1e-6);
    EXPECT_FALSE(game->frame());
    EXPECT_EQ(Runtime::get().frameCount(), frames);

    auto dump = app::makeDump();
    EXPECT_EQ(dump["urls"], json::array({"https://example.org/help"}));
    json played =
        json::object({{"file", "res2/sounds/flash.mp3"}, {"volume", 0.5}, {"timeMs", 100.0}});
    EXPECT_EQ(dump["sounds"], json::array({played}));
}

// Without a script the headless loop stops at the request too, writes its dump and exits with 0;
// the next run starts without the request.
TEST(RunnerLoop, AnExitRequestEndsTheHeadlessFrames) {
    auto dir = outDir("runner_exit_loop");
    auto o = headlessOptions(dir, 270, 480);
    o.frames = 600;
    o.dumpFile = (dir / "dump.json").string();
    for (int run = 0; run < 2; ++run) {
        app::App game(o);
        ASSERT_TRUE(game.init());
        EXPECT_FALSE(native::exitRequested());
        performWithDelay(50, [] { native::requestExit(); });
        EXPECT_EQ(game.run(), 0);
        auto dump = readJson(dir / "dump.json");
        EXPECT_EQ(dump["clock"]["frame"], 3) << run; // 50 ms is the third frame of 1000/60 ms
        EXPECT_EQ(dump["sounds"], json::array());
        EXPECT_EQ(dump["urls"], json::array());
    }
}

// The first picture of a headless run without a script (what scripts/run shows) is the menu as
// it stands once its intro is over, not a frame of its fade-in; --frames still runs exactly that
// many frames.
TEST(RunnerBinary, TheDefaultScreenshotWaitsForTheMenusIntro) {
    auto dir = outDir("runner_first_shot");
    auto run = [&](const std::string& extra) {
        std::string cmd = std::string(VENDRIX_BIN) + " --headless --data-dir " +
                          (dir / "data").string() + " --screenshot " + (dir / "shot.png").string() +
                          " --dump " + (dir / "d.json").string() + " " + extra + " > " +
                          (dir / "out.txt").string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    ASSERT_EQ(run(""), 0);
    auto d = readJson(dir / "d.json");
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["scenes"]["current"], "scene_main_menu");
    EXPECT_GE(d["clock"]["nowMs"].get<double>(), 4700) << "the app slider, the last in, arrived";
    EXPECT_LT(d["clock"]["nowMs"].get<double>(), 6000);
    auto start = findNamed(d["tree"], "startButton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->value("alpha", 1.0), 1.0);
    // The picture shows the game, not the black of its first frame.
    SDL_Surface* raw = IMG_Load((dir / "shot.png").string().c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    int lit = 0, all = 0;
    auto* px = static_cast<const uint8_t*>(img->pixels);
    for (int y = 0; y < img->h; y += 8)
        for (int x = 0; x < img->w; x += 8, ++all) {
            const uint8_t* p = px + y * img->pitch + x * 4;
            lit += p[0] + p[1] + p[2] > 150;
        }
    SDL_FreeSurface(img);
    EXPECT_GT(lit, all * 3 / 4);

    ASSERT_EQ(run("--frames 1"), 0);
    d = readJson(dir / "d.json");
    EXPECT_EQ(d["clock"]["frame"], 1);
}

TEST(RunnerBinary, ExitCodeAndMessage) {
    auto dir = outDir("runner_binary");
    auto run = [&](const json& script, const std::string& extra) {
        std::ofstream(dir / "script.json") << script.dump();
        std::string cmd = std::string(VENDRIX_BIN) + " --headless --size 270x480 --data-dir " +
                          (dir / "data").string() + " --script " + (dir / "script.json").string() +
                          " " + extra + " 2> " + (dir / "err.txt").string();
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    EXPECT_EQ(run({{{"wait", 100}}, {{"dump", (dir / "d.json").string()}}},
                  "--now 2026-05-02T08:30:00 --seed 7 --config " + (dir / "none.json").string()),
              0);
    auto d = readJson(dir / "d.json");
    EXPECT_NEAR(d["clock"]["nowMs"].get<double>(), 100, 1e-6);
    EXPECT_NEAR(d["clock"]["deviceUnixSeconds"].get<double>(), 1777710600.1, 1e-3);
    EXPECT_EQ(d["scenes"]["current"], "scene_main_menu") << "a started game opens the menu";

    EXPECT_NE(run({{{"wait", 10}}, {{"fly", true}}}, ""), 0);
    auto err = readFile(dir / "err.txt");
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("step 2: unknown step {\"fly\":true}"), std::string::npos) << *err;
}
