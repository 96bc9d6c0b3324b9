// The level scene at 1080x1920 in the headless game. BM_GotoSceneToFirstBoardFrame: the time from
// gotoScene("scene_board") to the first frame drawn with the board in it (puzzle model,
// background, header, footer, deck and grid built, one frame stepped and drawn), for a 4-card
// level; between runs the game goes to an empty scene and lets the level leave.
// BM_LevelSceneFrameAtRest: the whole scene once it has come in and settled (board, deck, header,
// footer, banner), drawn and finished, beside BM_LevelSceneRawGl, a raw GL draw of the same
// triangles (raw_gl.h) in the same run; the frame goes to bench-out/level_scene_rest/scene.png.
// Prints the ratios: the frame at rest to the raw draw
// (target 1.1 or less, with both draw-call counts) and the opening to the frame at rest.
// Run: build/bench/bench_level_scene
#include <filesystem>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/renderer.h"
#include "headless_game.h"
#include "ratios.h"
#include "raw_gl.h"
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
        glFinish();
        state.PauseTiming();
        if (!scene_board::current() || !scene_board::current()->board)
            state.SkipWithError("the board did not open");
        c.gotoScene("scene_reference", {.time = 0});
        runner.waitMs(100);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GotoSceneToFirstBoardFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5);

// Level 12 open with its walkthrough and notes already explained, everything come in and
// settled, drawn once so its textures are uploaded.
bool settledLevel(bench::HeadlessGame& h, benchmark::State& state, const char* name) {
    if (!h.start(state, name)) return false;
    using namespace app_settings;
    set(maxSolvedLevelKey, 11);
    set(gameExplained, true);
    set(hintExplained, nlohmann::json::array({true, true, true, true}));
    for (auto k : {paintShExp, cardScaleExp, proverbExp})
        set(k, true);
    engine::Composer::get().gotoScene(scene_board::kName, {.params = {{"puzzleIndex", 12}}});
    h.runner->waitMs(5000);
    if (!scene_board::current() || !scene_board::current()->board) {
        state.SkipWithError("the board did not open");
        return false;
    }
    h.game->renderFrame();
    glFinish();
    // The frame measured, to look at.
    h.game->renderer()->savePng(std::filesystem::path(VENDRIX_BINARY_DIR) / "bench-out" / name /
                                "scene.png");
    return true;
}

void BM_LevelSceneFrameAtRest(benchmark::State& state) {
    bench::HeadlessGame h;
    if (!settledLevel(h, state, "level_scene_rest")) return;
    for (auto _ : state) {
        h.game->renderFrame();
        glFinish();
    }
    state.counters["drawCalls"] = h.game->renderer()->stats().drawCalls;
    state.counters["triangles"] = h.game->renderer()->stats().triangles;
}
BENCHMARK(BM_LevelSceneFrameAtRest)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_LevelSceneRawGl(benchmark::State& state) {
    bench::HeadlessGame h;
    if (!settledLevel(h, state, "level_scene_raw")) return;
    bench::timeRawFrames(state, engine::Display::get());
}
BENCHMARK(BM_LevelSceneRawGl)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"BM_LevelSceneFrameAtRest",
                                  "BM_LevelSceneRawGl",
                                  "a raw GL draw of the same triangles",
                                  1.1,
                                  false,
                                  "",
                                  {"drawCalls"}},
                                 {"BM_GotoSceneToFirstBoardFrame", "BM_LevelSceneFrameAtRest",
                                  "the scene's frame at rest: frames an opening costs"}});
}
