// The book shelf with seven books at 540x960, headless: one frame stepped, drawn and finished
// while the carousel rescales every item each frame (as during the intro scrolls), beside the
// frame at rest (after it). Prints the ratio. Run: build/bench/bench_shelf
#include <filesystem>

#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "ratios.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "screens/scene_books.h"

using namespace vendrix;

namespace {

void shelfFrames(benchmark::State& state, bool forced) {
    auto dir = std::filesystem::temp_directory_path() / "vendrix-bench-shelf";
    std::filesystem::remove_all(dir);
    app::Options o;
    o.headless = true;
    o.size = std::make_pair(540, 960);
    o.dataDir = (dir / "data").string();
    o.now = "2026-03-01T10:00:00";
    app::App game(o);
    if (!game.init()) {
        state.SkipWithError("no GL context");
        return;
    }
    app_settings::set(app_settings::maxSolvedLevelKey, 310);
    engine::Composer::get().gotoScene(scene_books::kName);
    engine::Runtime::get().runVirtualFor(4000); // past the intro
    auto shelf =
        std::dynamic_pointer_cast<scene_books::SceneBooks>(engine::Composer::get().currentScene());
    if (!shelf || !shelf->itemsSlider) {
        state.SkipWithError("no shelf");
        return;
    }
    shelf->itemsSlider->setForceUpdate(forced);
    for (auto _ : state) {
        engine::Runtime::get().stepVirtual();
        game.renderFrame();
        glFinish();
    }
    std::filesystem::remove_all(dir);
}

void BM_ShelfFrameRescaling(benchmark::State& state) {
    shelfFrames(state, true);
}
void BM_ShelfFrameAtRest(benchmark::State& state) {
    shelfFrames(state, false);
}
BENCHMARK(BM_ShelfFrameRescaling)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_ShelfFrameAtRest)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_ShelfFrameRescaling", "BM_ShelfFrameAtRest", "the shelf's frame at rest"}});
}
