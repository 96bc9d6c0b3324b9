// Layered-text costs on the headless GL renderer: a frame with a coin counter whose text changes
// every frame at an unchanged measure (the shadow is only rendered again), the same with a new
// shadow snapshot every frame (a changed size), and a frame of 40 settled layered texts.
// Run: build/bench/bench_dtext
#include <benchmark/benchmark.h>

#include "gl_stage.h"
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
BENCHMARK(BM_CounterSameMeasure)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_CounterNewSnapshotEachFrame)->Unit(benchmark::kMillisecond);

void BM_FortySettledTexts(benchmark::State& state) {
    GlStage stage;
    if (!stage.ready(state)) return;
    for (int k = 0; k < 40; ++k) {
        auto t = counter(stage.display->root(), "المستوى " + std::to_string(k));
        t->x = 140 + (k % 4) * 260;
        t->y = 100 + (k / 4) * 180;
    }
    stage.drawFrame();
    for (auto _ : state)
        stage.drawFrame();
}
BENCHMARK(BM_FortySettledTexts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
