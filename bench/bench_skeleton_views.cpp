// Frame cost of the game's skeleton views on its own button files: 40 resting buttons (an idle
// view only advances its state and skips the recompute and redraw) and 10 buttons playing a
// looping animation. The per-frame work (state, pose, meshes) and the drawing of a 1080x1920
// frame are measured apart; the 40 resting buttons' drawing beside a raw GL draw of the same
// triangles (raw_gl.h). Prints the ratios: the resting drawing to the raw draw, the resting work
// to the animating work, and the animating work to its drawing.
// Run: build/bench/bench_skeleton_views
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/clock.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"
#include "ui/SpineButton.h"

using namespace vendrix;
using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

struct Buttons {
    std::vector<SpineButtonPtr> views;
    Buttons(Group* parent, int count, bool animating) {
        setBaseDir(BaseDir::Resource, std::filesystem::path(VENDRIX_ASSET_DIR));
        const char* colours[] = {"green", "red", "blue"};
        const double widths[] = {216, 332, 418, 576};
        for (int i = 0; i < count; ++i) {
            SpineButtonOptions o;
            o.color = colours[i % 3];
            o.width = widths[i % 4];
            o.mix = 0;
            o.parent = parent;
            auto b = SpineButton::create(o);
            b->x = 140 + (i % 4) * 260;
            b->y = 100 + (i / 4) * 170;
            if (animating) b->addAnimation("idle", true);
            views.push_back(b);
        }
    }
    ~Buttons() {
        for (auto& v : views)
            v->despose();
    }
    uint64_t redraws() const {
        uint64_t n = 0;
        for (auto& v : views)
            n += v->redraws();
        return n;
    }
};

void frames(benchmark::State& state, int count, bool animating) {
    resetEngine();
    auto root = Group::create();
    Buttons b(root.get(), count, animating);
    Runtime::get().stepVirtual(2);
    uint64_t before = b.redraws();
    for (auto _ : state)
        Runtime::get().stepVirtual(1);
    state.counters["redrawsPerFrame"] =
        benchmark::Counter(double(b.redraws() - before) / double(state.iterations()));
}

void BM_Frame40IdleButtons(benchmark::State& state) {
    frames(state, 40, false);
}
BENCHMARK(BM_Frame40IdleButtons)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Frame10AnimatingButtons(benchmark::State& state) {
    frames(state, 10, true);
}
BENCHMARK(BM_Frame10AnimatingButtons)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// raw: the same frame's triangles drawn raw (raw_gl.h), the reference.
void draw(benchmark::State& state, int count, bool animating, bool raw = false) {
    GlStage s;
    if (!s.ready(state)) return;
    resetEngine();
    Buttons b(s.display->scenes().get(), count, animating);
    Runtime::get().stepVirtual(2);
    s.drawFrame();
    if (raw) return vendrix::bench::timeRawFrames(state, *s.display);
    for (auto _ : state)
        s.drawFrame();
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
}

void BM_Draw40IdleButtons(benchmark::State& state) {
    draw(state, 40, false);
}
BENCHMARK(BM_Draw40IdleButtons)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_Draw40IdleButtonsRawGl(benchmark::State& state) {
    draw(state, 40, false, true);
}
BENCHMARK(BM_Draw40IdleButtonsRawGl)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_Draw10AnimatingButtons(benchmark::State& state) {
    draw(state, 10, true);
}
BENCHMARK(BM_Draw10AnimatingButtons)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_Draw40IdleButtons",
          "BM_Draw40IdleButtonsRawGl",
          "a raw GL draw of the same triangles",
          0,
          false,
          "",
          {"drawCalls"}},
         {"BM_Frame40IdleButtons", "BM_Frame10AnimatingButtons",
          "ten animating buttons' frame work"},
         {"BM_Frame10AnimatingButtons", "BM_Draw10AnimatingButtons",
          "drawing the same ten buttons"}});
}
