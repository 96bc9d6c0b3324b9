// The friends dialog with 60 friends at 1080x1920 in the headless game (the backend answers in
// process, tests/support/friends_backend.h; the friends wear the built-in avatars, so no picture
// is downloaded):
// - its opening up to its first frame drawn and finished by the software renderer, the board and
//   the records answered at once as from the device's copy (real time), beside a frame of the map
//   page behind it drawn and finished alone;
// - a frame while the grid glides from one end of the list to the other, its rows drawn and
//   dropped on the way, beside the map page's frame at rest measured in the same run: the game's
//   own CPU time a frame (the main thread), and the process' CPU time with each frame finished
//   (the software renderer's threads included), with the ratios.
// Run: build/bench/bench_friends_dialog
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include <GLES2/gl2.h>

#include "core/app_settings.h"
#include "engine/composer.h"
#include "headless_game.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/FriendsUI.h"
#include "support/friends_backend.h"

using namespace vendrix;

namespace {

constexpr int kFriends = 60;

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The game on the map page, signed in, with 60 friends on the backend.
struct FriendsGame : bench::HeadlessGame {
    testing::FriendsBackend backend;

    bool start(benchmark::State& state, const std::string& name) {
        if (!HeadlessGame::start(state, name)) return false;
        app_settings::set(app_settings::maxSolvedLevelKey, 24);
        // The friend on the level below has been overtaken before: no overtake popup on the map.
        app_settings::set(app_settings::defeatedCheckMaxLevel, 25);
        backend.install();
        backend.player("me", "أنا", 25, "eg");
        const char* countries[] = {"sa", "eg", "jo", "ma", "ae", ""};
        const char* avatars[] = {"a1.png", "a32.png", "b24.png"};
        for (int i = 1; i <= kFriends; ++i) {
            std::string id = "f" + std::to_string(i);
            backend.player(id, "صديق " + std::to_string(i), 3 * i, countries[i % 6]);
            backend.records[id]["img"] = avatars[i % 3];
            backend.befriend("me", id);
        }
        CurrentUserData::setUser("me");
        CurrentUserData::setName("أنا");
        engine::Composer::get().gotoScene(scene_page::kName);
        runner->waitMs(3000);
        return true;
    }
    ~FriendsGame() { testing::FriendsBackend::uninstall(); }
    void drawnFrame() {
        runner->frame();
        game->renderFrame();
        glFinish();
    }
    // Opens the dialog and lets its opening play out.
    FriendsUI::DialogPtr open() {
        FriendsUI::create();
        runner->waitMs(1200);
        return FriendsUI::current();
    }
};

void BM_FriendsDialogOpenToFirstFrame(benchmark::State& state) {
    FriendsGame m;
    if (!m.start(state, "friends_dialog_open")) return;
    // A first opening fetches the board; the ones measured read the device's copy.
    m.open();
    double mainCpu = 0, mapWall = 0;
    for (auto _ : state) {
        if (auto d = FriendsUI::current()) {
            d->getPopup()->close();
            m.runner->waitMs(1500);
        }
        m.drawnFrame();
        const auto m0 = std::chrono::steady_clock::now();
        m.drawnFrame();
        mapWall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m0)
                       .count();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        FriendsUI::create();
        m.drawnFrame();
        mainCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - c0;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["main_cpu_ms"] = mainCpu / static_cast<double>(state.iterations());
    // A frame of the map page behind it, drawn and finished alone, for scale.
    state.counters["map_frame_ms"] = mapWall / static_cast<double>(state.iterations());
    state.counters["rows"] = FriendsUI::current() ? FriendsUI::current()->rows().size() : 0;
}
BENCHMARK(BM_FriendsDialogOpenToFirstFrame)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

struct FrameCost {
    double mainMs = 0, processMs = 0;
};

// The cost of a frame, averaged over frames; step runs before each.
template <class Step> FrameCost measure(FriendsGame& m, int frames, Step step) {
    FrameCost c;
    for (int i = 0; i < frames; ++i) {
        step();
        const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        m.runner->frame();
        m.game->renderFrame();
        c.mainMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0;
        // The software renderer draws lazily; each frame is finished so its drawing is counted.
        glFinish();
        c.processMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0;
    }
    c.mainMs /= frames;
    c.processMs /= frames;
    return c;
}

void BM_FriendsDialogScrollFrameBesideMapAtRest(benchmark::State& state) {
    const int frames = 240;
    FrameCost map, scroll;
    int drawnRows = 0;
    for (auto _ : state) {
        FriendsGame m;
        if (!m.start(state, "friends_dialog_scroll")) return;
        map = measure(m, frames, [] {});
        auto d = m.open();
        if (!d) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        auto& grid = *d->grid;
        bool down = true;
        scroll = measure(m, frames, [&] {
            if (grid.isScrolling()) return;
            grid.scrollToY({.y = down ? grid.minContentY() : grid.maxContentY(), .time = 1500});
            down = !down;
        });
        drawnRows = 0;
        for (const auto& r : grid.rows())
            drawnRows += r.isDrawn();
        state.SetIterationTime(scroll.mainMs / 1000);
    }
    state.counters["map_main_ms"] = map.mainMs;
    state.counters["scroll_main_ms"] = scroll.mainMs;
    state.counters["main_ratio"] = map.mainMs > 0 ? scroll.mainMs / map.mainMs : 0;
    state.counters["map_process_ms"] = map.processMs;
    state.counters["scroll_process_ms"] = scroll.processMs;
    state.counters["process_ratio"] = map.processMs > 0 ? scroll.processMs / map.processMs : 0;
    state.counters["drawn_rows"] = drawnRows;
}
BENCHMARK(BM_FriendsDialogScrollFrameBesideMapAtRest)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
