// One frame with a 300-particle emitter on the headless GL renderer at 1080x1920 (llvmpipe here):
// simulation plus drawing beside a raw GL draw of one frame's particles (raw_gl.h), and the
// simulation alone against that frame. Prints both ratios. Run: build/bench/bench_emitter
#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/clock.h"
#include "engine/emitter.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"

using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

// A soft round dot like the game's particle pictures.
TexturePtr makeDot() {
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sampling at the pixel centre maps 0..31 onto -1..1 symmetrically: x = 0 gives 0.5 /
            // 32 * 2 - 1 = -0.96875 and x = 31 gives +0.96875.
            double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
            // Opacity falls linearly with distance from the centre. Corners lie about 1.37 away,
            // so without the clamp the value would be negative, and converting that to uint8_t is
            // undefined. The four middle pixels are about 0.044 away and get 243, so no pixel
            // reaches 255.
            double a = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy));
            auto v = static_cast<uint8_t>(a * 255);
            // Rows are tightly packed at four bytes a pixel: x = 1, y = 2 starts at byte (2 * 32 +
            // 1) * 4 = 260.
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = p[1] = p[2] = p[3] = v; // premultiplied white
        }
    return std::make_shared<Texture>(n, n, std::move(px));
}

nlohmann::json fireworks() {
    return {{"emitterType", 0},
            {"maxParticles", 300},
            {"particleLifespan", 1.2},
            {"particleLifespanVariance", 0.4},
            {"angle", 90},
            {"angleVariance", 180},
            {"speed", 400},
            {"speedVariance", 120},
            {"gravityy", -600},
            {"startParticleSize", 48},
            {"startParticleSizeVariance", 16},
            {"finishParticleSize", 8},
            {"rotationEnd", 360},
            {"startColorRed", 1},
            {"startColorGreen", 0.8},
            {"startColorBlue", 0.2},
            {"startColorVarianceBlue", 0.2},
            {"finishColorAlpha", 0},
            {"blendFuncSource", 770},
            {"blendFuncDestination", 1}};
}

// Fills the emitter to its steady state before measuring.
EmitterPtr warmEmitter(Group* parent) {
    auto e = Emitter::create(fireworks(), BaseDir::Resource, parent);
    e->setTexture(makeDot());
    e->x = 540;
    e->y = 1200;
    for (int i = 0; i < 180; ++i) {
        // update() takes no time step, so the clock has to move before each call.
        Clock::get().advanceBy(Clock::kVirtualFrameMs);
        e->update();
    }
    return e;
}

void BM_Emitter300Simulate(benchmark::State& state) {
    // The clock is shared by the whole process, so each run resets it before the warm-up and does
    // not inherit the time left by an earlier benchmark or repetition.
    Clock::get().reset();
    // A bare group stands in for the stage: no renderer is created, so drawing stays out of this
    // figure.
    auto root = Group::create();
    auto e = warmEmitter(root.get());
    for (auto _ : state) {
        Clock::get().advanceBy(Clock::kVirtualFrameMs);
        e->update();
    }
    state.counters["particles"] = e->particleCount();
}
BENCHMARK(BM_Emitter300Simulate)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Emitter300Frame(benchmark::State& state) {
    Clock::get().reset();
    GlStage s;
    if (!s.ready(state)) return;
    auto e = warmEmitter(s.display->scenes().get());
    for (auto _ : state) {
        // Only the clock is moved by hand here; calling update() as well, as the warm-up does,
        // would add work to the frame being timed.
        Clock::get().advanceBy(Clock::kVirtualFrameMs);
        s.drawFrame();
    }
    state.counters["particles"] = e->particleCount();
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
}
BENCHMARK(BM_Emitter300Frame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// One frame of the emitter's particles, recorded and drawn raw (raw_gl.h): the reference.
void BM_Emitter300RawGl(benchmark::State& state) {
    Clock::get().reset();
    GlStage s;
    if (!s.ready(state)) return;
    auto e = warmEmitter(s.display->scenes().get());
    // The clock stays where the warm-up left it, so this frame shows the emitter at its full
    // population.
    s.drawFrame();
    vendrix::bench::timeRawFrames(state, *s.display);
}
BENCHMARK(BM_Emitter300RawGl)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // Entries refer to benchmarks by their registered names, so renaming a function means changing
    // its string here too. In the second pair the frame is the reference: a ratio of 0.25 would
    // mean a quarter of the frame goes to simulation.
    return vendrix::bench::runWithRatios(argc, argv,
                                         {{"BM_Emitter300Frame",
                                           "BM_Emitter300RawGl",
                                           "a raw GL draw of one frame's triangles",
                                           0,
                                           false,
                                           "",
                                           {"drawCalls"}},
                                          {"BM_Emitter300Simulate", "BM_Emitter300Frame",
                                           "the whole frame: the simulation's share"}});
}
