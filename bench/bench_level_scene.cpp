// The level scene at 1080x1920 in the headless game: the time from gotoScene("scene_board") to
// the first frame drawn with the board in it (puzzle model, background, header, footer, deck and
// grid built, one frame stepped and drawn), for a 4-card level; between runs the game goes to an
// empty scene and lets the level leave.
// Run: build/bench/bench_level_scene
#include <benchmark/benchmark.h>

#include "headless_game.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "screens/scene_board.h"

using namespace vendrix;

namespace {

void BM_GotoSceneToFirstBoardFrame(benchmark::State& state) {
    bench::HeadlessGame h;
    if (!h.start(state, "level_scene")) return;
    auto& game = *h.game;
    auto& runner = *h.runner;
    app_settings::set(app_settings::maxSolvedLevelKey, 11);
    auto& c = engine::Composer::get();
    for (auto _ : state) {
        c.gotoScene(scene_board::kName, {.params = {{"puzzleIndex", 12}}});
        runner.frame();
        game.renderFrame();
        state.PauseTiming();
        if (!scene_board::current() || !scene_board::current()->board)
            state.SkipWithError("the board did not open");
        c.gotoScene("scene_reference", {.time = 0});
        runner.waitMs(100);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GotoSceneToFirstBoardFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
