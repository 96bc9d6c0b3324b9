// The win of a level at 1080x1920 in the headless game: the time of one frame (stepped, drawn and
// finished) during the first 3.5 s after the board reports the level finished, while the
// level-done popup opens with its turning glow, the title typed in, the stamp, the fireworks and
// the button. Each first win is recorded again: between rounds the level leaves and the highest
// solved level goes back to 11. The same level's frames without the win are the baseline; prints
// the ratio of the two.
// Run: build/bench/bench_win_flow
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "headless_game.h"
#include "ratios.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "screens/scene_board.h"

using namespace vendrix;

namespace {

// withWin false: the same level's frames with nothing finished, the baseline.
void winFlowFrames(benchmark::State& state, bool withWin) {
    bench::HeadlessGame h;
    if (!h.start(state, "win_flow")) return;
    auto& game = *h.game;
    auto& runner = *h.runner;
    auto& c = engine::Composer::get();
    double elapsed = 0;
    auto begin = [&] {
        app_settings::set(app_settings::maxSolvedLevelKey, 11);
        c.gotoScene(scene_board::kName, {.time = 0, .params = {{"puzzleIndex", 12}}});
        runner.waitMs(1500);
        auto* s = scene_board::current();
        if (!s || !s->board) return false;
        if (withWin) s->puzzleFinished(500, 0, false);
        elapsed = 0;
        return true;
    };
    if (!begin()) {
        state.SkipWithError("the board did not open");
        return;
    }
    long long frames = 0;
    for (auto _ : state) {
        runner.frame();
        game.renderFrame();
        glFinish();
        state.PauseTiming();
        ++frames;
        elapsed += engine::Clock::kVirtualFrameMs;
        if (elapsed > 3500) {
            c.gotoScene("scene_reference", {.time = 0});
            runner.waitMs(100);
            if (!begin()) state.SkipWithError("the board did not open");
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
}
void BM_WinFlowFrame(benchmark::State& state) {
    winFlowFrames(state, true);
}
void BM_BoardFrameWithoutWin(benchmark::State& state) {
    winFlowFrames(state, false);
}
BENCHMARK(BM_WinFlowFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_BoardFrameWithoutWin)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_WinFlowFrame", "BM_BoardFrameWithoutWin", "the same level's frame without the win"}});
}
