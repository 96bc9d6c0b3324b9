// The wheel popup mid-spin beside the map page at rest, in one run at 1080x1920 in the headless
// game: CPU time per frame of each (stepping the game and drawing it) and the ratio of their
// medians over five interleaved repetitions (target 1.2 or less), printed after the table.
// Run: build/bench/bench_wheel_popup
#include <benchmark/benchmark.h>

#include "headless_game.h"
#include "ratios.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "rewards/FortuneWheel.h"
#include "rewards/popup_wheel.h"
#include "screens/scene_page.h"

using namespace vendrix;

namespace {

void frames(bench::HeadlessGame& g, benchmark::State& state,
            const std::function<void()>& between = {}) {
    for (auto _ : state) {
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        g.runner->frame();
        g.game->renderFrame();
    }
}

void BM_MapPageFrameAtRest(benchmark::State& state) {
    bench::HeadlessGame g;
    if (!g.start(state, "wheel_map_reference")) return;
    app_settings::set(app_settings::maxSolvedLevelKey, 24);
    engine::Composer::get().gotoScene(scene_page::kName);
    g.runner->waitMs(3000);
    frames(g, state);
}
BENCHMARK(BM_MapPageFrameAtRest)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_WheelPopupFrameMidSpin(benchmark::State& state) {
    bench::HeadlessGame g;
    if (!g.start(state, "wheel_popup")) return;
    app_settings::set(app_settings::wheelSpinned, true);
    app_settings::set(app_settings::maxSolvedLevelKey, 24);
    coinsManager::setValues({.spins = 0});
    if (!g.game->enterGame() || !g.runner->waitMs(5000) ||
        !g.runner->run(nlohmann::json::parse(R"([{"tap": "miniwheel"}, {"wait": 1500}])"))) {
        state.SkipWithError("the wheel popup did not open");
        return;
    }
    auto popup = std::dynamic_pointer_cast<popup_wheel::WheelContent>(
        engine::Display::get().root().findByName("popup_wheel"));
    if (!popup || !popup->wheel) {
        state.SkipWithError("no wheel popup");
        return;
    }
    // Turn after turn with no claim between them: the frames measured are all mid-spin.
    popup->wheel->onSpinComplete = nullptr;
    popup->wheel->spin();
    frames(g, state, [&] {
        if (!FortuneWheel::isSpinning()) popup->wheel->spin();
    });
}
BENCHMARK(BM_WheelPopupFrameMidSpin)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(argc, argv,
                                         {{"BM_WheelPopupFrameMidSpin", "BM_MapPageFrameAtRest",
                                           "the map page's frame at rest", 1.2, true}});
}
