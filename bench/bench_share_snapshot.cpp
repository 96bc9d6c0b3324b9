// The picture of a share: the overtake popup's content fitted into a 1000-pixel square, captured
// on the headless GL renderer and written as a JPEG of quality 0.8, beside the same capture
// written as a PNG (the screenshots' writer) as the reference. Each iteration does both; the
// counters give their times and the ratio JPEG / PNG, printed after the table.
// Run: build/bench/bench_share_snapshot
#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "core/comm/PopupContainer.h"
#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "headless_game.h"
#include "ratios.h"
#include "social/popup_defeatFriend.h"

using namespace vendrix;
using Clock = std::chrono::steady_clock;

namespace {

void BM_ShareSnapshotJpegBesidePng(benchmark::State& state) {
    bench::HeadlessGame g;
    if (!g.start(state, "share_snapshot")) return;
    auto me = std::make_shared<Player>(nlohmann::json{{"id", "u_me"}, {"name", "ليلى"}});
    auto mate = std::make_shared<Player>(nlohmann::json{{"id", "u_mate"}, {"name", "نور"}});
    auto p = popup_defeatFriend::create({.me = me, .loser = mate, .levelNum = 12});
    comm_utils::showPopup(p, {.noSound = true});
    engine::Runtime::get().runVirtualFor(5000);
    auto* renderer = engine::Renderer::current();
    const auto& d = engine::Display::get();
    const double ppu = d.pixelWidth() / d.contentWidth();
    const auto b = p->content->contentBounds();
    const double fit = std::min(1000 / (b.width() * ppu), 1000 / (b.height() * ppu));
    p->content->xScale *= fit;
    p->content->yScale *= fit;
    const auto dir = std::filesystem::path(VENDRIX_BINARY_DIR) / "bench-out" / "share_snapshot";
    double jpegMs = 0, pngMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool ok = renderer->saveObjectJpeg(*p->content, dir / "vic.jpg", 0.8, ppu);
        auto t1 = Clock::now();
        ok = renderer->saveObjectPng(*p->content, dir / "vic.png", ppu) && ok;
        auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("the snapshot was not written");
            return;
        }
        jpegMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        pngMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["jpeg_ms"] = jpegMs / n;
    state.counters["png_ms"] = pngMs / n;
    state.counters["ratio"] = pngMs > 0 ? jpegMs / pngMs : 0;
    state.counters["jpeg_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "vic.jpg"));
}
BENCHMARK(BM_ShareSnapshotJpegBesidePng)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv, {{"BM_ShareSnapshotJpegBesidePng", "", "the same capture written as a PNG"}});
}
