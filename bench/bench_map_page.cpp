// The map page at 1080x1920 in the headless game: one frame with the spots at rest (the current
// spot pulsing, the walking fill mark running) and one frame in the middle of page turns, drawn
// through the page masks.
// Run: build/bench/bench_map_page
#include <benchmark/benchmark.h>

#include "headless_game.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "screens/scene_page.h"

using namespace vendrix;

namespace {

// The game on the map page, 24 levels solved.
struct MapGame : bench::HeadlessGame {
    bool start(benchmark::State& state) {
        if (!HeadlessGame::start(state, "map_page")) return false;
        app_settings::set(app_settings::maxSolvedLevelKey, 24);
        engine::Composer::get().gotoScene(scene_page::kName);
        runner->waitMs(3000);
        return true;
    }
};

void BM_MapPageFrameAtRest(benchmark::State& state) {
    MapGame m;
    if (!m.start(state)) return;
    for (auto _ : state) {
        m.runner->frame();
        m.game->renderFrame();
    }
}
BENCHMARK(BM_MapPageFrameAtRest)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MapPageFrameTurning(benchmark::State& state) {
    MapGame m;
    if (!m.start(state)) return;
    auto page = scene_page::current();
    for (auto _ : state) {
        if (!page->turning()) {
            state.PauseTiming();
            // Back and forth between the home page and the next.
            if (!page->nextPage()) page->prevPage();
            state.ResumeTiming();
        }
        m.runner->frame();
        m.game->renderFrame();
    }
}
BENCHMARK(BM_MapPageFrameTurning)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
