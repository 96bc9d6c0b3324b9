// Layered-text costs on the headless GL renderer: a frame with a coin counter whose text changes
// every frame at an unchanged measure (the shadow is only rendered again) and the same with a new
// shadow snapshot every frame (a changed size), each beside the counter left unchanged; and a
// frame of 40 settled layered texts beside a raw GL draw of the same triangles (raw_gl.h).
// Prints the three ratios. Run: build/bench/bench_dtext
#include <benchmark/benchmark.h>

#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"
#include "ui/DText.h"

using namespace vendrix;
using vendrix::engine::bench::GlStage;

namespace {

DTextPtr counter(engine::Group& parent, const std::string& text) {
    DTextOptions o;
    o.text = text;
    o.fontSize = 80;
    o.parent = &parent;
    auto t = newDText(o);
    t->x = 540;
    t->y = 960;
    return t;
}

void BM_CounterSameMeasure(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    auto t = counter(stage.display->root(), "100");
    int i = 0;
    for (auto _ : state) {
        t->setText(i++ % 2 ? "100" : "101");
        stage.drawFrame();
    }
}
BENCHMARK(BM_CounterSameMeasure)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference of both counters: the same counter, its text unchanged.
void BM_CounterUnchanged(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    auto t = counter(stage.display->root(), "100");
    for (auto _ : state) {
        t->setText("100");
        stage.drawFrame();
    }
}
BENCHMARK(BM_CounterUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_CounterNewSnapshotEachFrame(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    auto t = counter(stage.display->root(), "100");
    int i = 0;
    for (auto _ : state) {
        t->setText(i++ % 2 ? "100" : "10000");
        stage.drawFrame();
    }
}
BENCHMARK(BM_CounterNewSnapshotEachFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);

void fortyTexts(GlStage& stage) {
    for (int k = 0; k < 40; ++k) {
        auto t = counter(stage.display->root(), "المستوى " + std::to_string(k));
        t->x = 140 + (k % 4) * 260;
        t->y = 100 + (k / 4) * 180;
    }
    stage.drawFrame();
}

void BM_FortySettledTexts(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    fortyTexts(stage);
    for (auto _ : state)
        stage.drawFrame();
    state.counters["drawCalls"] = stage.renderer->stats().drawCalls;
}
BENCHMARK(BM_FortySettledTexts)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_FortyTextsRawGl(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    fortyTexts(stage);
    vendrix::bench::timeRawFrames(state, *stage.display);
}
BENCHMARK(BM_FortyTextsRawGl)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_CounterSameMeasure", "BM_CounterUnchanged", "the counter unchanged"},
         {"BM_CounterNewSnapshotEachFrame", "BM_CounterUnchanged", "the counter unchanged"},
         {"BM_FortySettledTexts",
          "BM_FortyTextsRawGl",
          "a raw GL draw of the same triangles",
          0,
          false,
          "",
          {"drawCalls"}}});
}
