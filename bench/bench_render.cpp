// Frame time and draw calls of 1,000 pictures from one texture plus 100 shapes at 1080x1920 on
// the headless GL renderer (llvmpipe here), beside a raw GL draw of the same triangles
// (raw_gl.h). Prints the ratio of the two. Run: build/bench/bench_render
#include <benchmark/benchmark.h>

#include "engine/image.h"
#include "engine/shapes.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"

using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

// Fills 64x64 RGBA pixels with a gradient, red rising by column and green by row. Both stop at 63
// * 4 = 252, so they fit a byte; pixel 130 is column 2, row 2, giving red 8 and green 8.
TexturePtr makeTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        px[i * 4 + 0] = static_cast<uint8_t>(i % 64 * 4);
        px[i * 4 + 1] = static_cast<uint8_t>(i / 64 * 4);
        px[i * 4 + 2] = 128;
        px[i * 4 + 3] = 255;
    }
    return std::make_shared<Texture>(64, 64, std::move(px));
}

// Adds the same objects in the same order on each call, with nothing random, so the engine's frame
// and the raw reference start from equal scenes.
void build(GlStage& s, const TexturePtr& tex) {
    auto g = Group::create(s.display->scenes().get());
    for (int i = 0; i < 1000; ++i) {
        auto img = Image::fromTexture(tex, 48, 48, g.get());
        // Thirty columns 34 apart hold pictures 48 wide, so neighbours overlap. The last, i = 999,
        // is column 9 of row 33, at x 336, y 1845.
        img->x = 30 + (i % 30) * 34;
        img->y = 30 + (i / 30) * 55;
        img->rotation = i % 7 * 5;
    }
    for (int i = 0; i < 100; ++i) {
        // Odd i gives a circle and even i a rounded rectangle, so the kinds alternate along each
        // row of ten.
        std::shared_ptr<Shape> shape;
        if (i % 2)
            shape = Circle::create(50 + (i % 10) * 100, 1400 + (i / 10) * 50, 20, g.get());
        else
            shape =
                RoundedRect::create(50 + (i % 10) * 100, 1400 + (i / 10) * 50, 60, 30, 8, g.get());
        // Red takes five values from 0.2 to 0.8; alpha 0.9 leaves every shape slightly
        // see-through.
        shape->setFillColor(0.2f + i % 5 * 0.15f, 0.5f, 0.8f, 0.9f);
    }
}

void BM_Frame1000ImagesAnd100Shapes(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    auto tex = makeTexture();
    build(s, tex);
    for (auto _ : state)
        s.drawFrame();
    // Read after the loop, so filling the counters adds nothing to the timed frames.
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
}
BENCHMARK(BM_Frame1000ImagesAnd100Shapes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5);

void BM_RawGlSameTriangles(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    auto tex = makeTexture();
    build(s, tex);
    // This frame is drawn outside the timing; the loop over the state runs inside timeRawFrames.
    s.drawFrame();
    vendrix::bench::timeRawFrames(state, *s.display);
}
BENCHMARK(BM_RawGlSameTriangles)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // The benchmarks and the counter are named by strings here, so renaming a function or
    // "drawCalls" above means changing them too.
    return vendrix::bench::runWithRatios(argc, argv,
                                         {{"BM_Frame1000ImagesAnd100Shapes",
                                           "BM_RawGlSameTriangles",
                                           "a raw GL draw of the same triangles",
                                           0,
                                           false,
                                           "",
                                           {"drawCalls"}}});
}
