// Start-up to the first frame of the main menu, headless at 1080x1920.
// BM_ProcessStartToFirstMenuFrame starts the game's own process, which builds the menu, runs one
// frame, draws it into a picture and ends: the time counts from the process start to its end, so
// it also holds the exit. BM_InProcessStartToFirstMenuFrame times the same inside one process,
// from making the game to the drawn first menu frame, without the process's own start and exit.
// Run: build/bench/bench_startup
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "engine/composer.h"
#include "screens/scene_main_menu.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path scratch(const char* name) {
    auto dir = fs::path(VENDRIX_BINARY_DIR) / "bench-out" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void headlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void BM_ProcessStartToFirstMenuFrame(benchmark::State& state) {
    headlessEnvironment();
    const auto dir = scratch("startup_process");
    const std::string cmd = std::string(VENDRIX_BINARY_DIR) +
                            "/vendrix --headless --size 1080x1920" + " --data-dir " +
                            (dir / "data").string() + " --frames 1" + " --screenshot " +
                            (dir / "menu.png").string() + " > /dev/null 2>&1";
    for (auto _ : state) {
        auto t0 = Clock::now();
        int rc = std::system(cmd.c_str());
        auto t1 = Clock::now();
        if (rc != 0) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_ProcessStartToFirstMenuFrame)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_InProcessStartToFirstMenuFrame(benchmark::State& state) {
    headlessEnvironment();
    const auto dir = scratch("startup_in_process");
    vendrix::app::Options o;
    o.headless = true;
    o.size = std::make_pair(1080, 1920);
    o.dataDir = (dir / "data").string();
    for (auto _ : state) {
        auto t0 = Clock::now();
        vendrix::app::App game(o);
        if (!game.init() || !game.enterGame()) {
            state.SkipWithError("the game did not start");
            return;
        }
        game.frame();
        // Reading the picture back waits until the frame is really drawn.
        game.shot((dir / "menu.png").string());
        auto t1 = Clock::now();
        if (vendrix::engine::Composer::get().currentSceneName() !=
            vendrix::scene_main_menu::kName) {
            state.SkipWithError("the first scene is not the menu");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_InProcessStartToFirstMenuFrame)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
