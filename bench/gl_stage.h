// The stage the drawing benchmarks measure on: a 1080x1920 android-phone display and the headless
// GL renderer (offscreen SDL; llvmpipe here). Without a GL context the benchmark is skipped.
#pragma once
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>

#include "engine/display.h"
#include "engine/renderer.h"

namespace vendrix::engine::bench {

struct GlStage {
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;

    GlStage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        display =
            std::make_unique<Display>(deviceProfile("android-phone")->withPixelSize(1080, 1920));
        renderer = Renderer::create(1080, 1920, true);
    }
    ~GlStage() {
        renderer.reset();
        Display::setCurrent(nullptr);
    }
    // False (and the benchmark marked skipped) when there is no GL context.
    bool ready(benchmark::State& state) {
        if (!renderer) state.SkipWithError("no GL context");
        return renderer != nullptr;
    }
    // One frame drawn to its end, so the time measured includes the GPU's work.
    void drawFrame() {
        renderer->renderFrame(*display);
        glFinish();
    }
};

} // namespace vendrix::engine::bench
