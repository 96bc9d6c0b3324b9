// Text and blur costs: shaping one Arabic word, shaping plus rasterising it (glyphs cached and
// not), a frame of 200 cached text objects beside a raw GL draw of the same triangles
// (raw_gl.h), and a Gaussian blur of a card-sized snapshot on the headless GL renderer beside the
// same two passes with one tap. Prints the ratios: rasterising to shaping alone, cold glyphs to
// cached ones, the frame to the raw draw, the blur to its one-tap passes.
// Run: build/bench/bench_text
#include <benchmark/benchmark.h>

#include "engine/shapes.h"
#include "engine/snapshot.h"
#include "engine/text.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"

using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

const std::string kNaskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const std::string kWord = "المستوى";

TextStyle style(double size) {
    TextStyle s;
    s.font = kNaskh;
    s.size = size;
    return s;
}

void BM_ShapeArabicWord(benchmark::State& state) {
    auto st = style(48);
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutText(kWord, st));
}
BENCHMARK(BM_ShapeArabicWord)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_ShapeAndRasterizeWordCachedGlyphs(benchmark::State& state) {
    auto st = style(48);
    for (auto _ : state) {
        auto L = layoutText(kWord, st);
        benchmark::DoNotOptimize(rasterizeLayout(L, 1.0));
    }
}
BENCHMARK(BM_ShapeAndRasterizeWordCachedGlyphs)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_ShapeAndRasterizeWordColdGlyphs(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // A new size every time, so no glyph bitmap is in the cache.
        auto L = layoutText(kWord, style(40 + (i++ % 4000) / 100.0));
        benchmark::DoNotOptimize(rasterizeLayout(L, 1.0));
    }
}
BENCHMARK(BM_ShapeAndRasterizeWordColdGlyphs)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void twoHundredTexts(GlStage& s) {
    auto g = Group::create(s.display->scenes().get());
    for (int i = 0; i < 200; ++i)
        Text::create({"المستوى " + std::to_string(i), 100.0 + (i % 5) * 200, 40.0 + (i / 5) * 46, 0,
                      0, kNaskh, 36},
                     g.get());
    s.drawFrame(); // rasterise once
}

void BM_FrameOf200CachedTexts(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    twoHundredTexts(s);
    for (auto _ : state)
        s.drawFrame();
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
}
BENCHMARK(BM_FrameOf200CachedTexts)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_FrameOf200TextsRawGl(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    twoHundredTexts(s);
    vendrix::bench::timeRawFrames(state, *s.display);
}
BENCHMARK(BM_FrameOf200TextsRawGl)->Unit(benchmark::kMillisecond)->Repetitions(5);

// DText's shadow: blur size 9, sigma 128 over a 900x252 card; size 0 (one tap a pass, the two
// passes copying) is the reference.
void blurCard(benchmark::State& state, double size) {
    GlStage s;
    if (!s.ready(state)) return;
    auto snap = Snapshot::create(900, 252, s.display->scenes().get());
    snap->x = 540;
    snap->y = 400;
    auto card = RoundedRect::create(0, 0, 860, 220, 30, &snap->group());
    card->setFillColor(0.9f, 0.8f, 0.5f);
    Text::create({"بطاقة الدليل الأولى", 0, 0, 0, 0, kNaskh, 60}, &snap->group());
    s.renderer->renderFrame(*s.display);
    auto blurred = Texture::makeRenderTarget(snap->texture()->width(), snap->texture()->height());
    for (auto _ : state) {
        s.renderer->blurTexture(*snap->texture(), *blurred, size, 128, size, 128);
        glFinish();
    }
}

void BM_GaussianBlurCardSnapshot(benchmark::State& state) {
    blurCard(state, 9);
}
BENCHMARK(BM_GaussianBlurCardSnapshot)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_OneTapPassesOfCardSnapshot(benchmark::State& state) {
    blurCard(state, 0);
}
BENCHMARK(BM_OneTapPassesOfCardSnapshot)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_ShapeAndRasterizeWordCachedGlyphs", "BM_ShapeArabicWord", "shaping alone"},
         {"BM_ShapeAndRasterizeWordColdGlyphs", "BM_ShapeAndRasterizeWordCachedGlyphs",
          "the same with its glyphs cached"},
         {"BM_FrameOf200CachedTexts",
          "BM_FrameOf200TextsRawGl",
          "a raw GL draw of the same triangles",
          0,
          false,
          "",
          {"drawCalls"}},
         {"BM_GaussianBlurCardSnapshot", "BM_OneTapPassesOfCardSnapshot",
          "the same two passes of one tap"}});
}
