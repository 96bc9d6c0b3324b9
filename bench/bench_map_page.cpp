// The map page at 1080x1920 in the headless game: one frame with the spots at rest (the current
// spot pulsing, the walking fill mark running) and one frame in the middle of page turns, drawn
// through the page masks; and the frame at rest with 30 friends' heads on the page (6 on each of
// five spots, their rings closed) beside the same page with the player's head alone, both measured
// in one run, with the ratio of their CPU time per frame; and the page with its items, reading
// scroll, hint bubble and chest, at rest and turning, beside the same frames with the items and
// the bubble hidden (the page as it was drawn before it had them), with their ratios.
// Run: build/bench/bench_map_page
#include <benchmark/benchmark.h>

#include <ctime>

#include <GLES2/gl2.h>

#include "headless_game.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "screens/scene_page.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"

using namespace vendrix;

namespace {

// The game on the map page, 24 levels solved.
struct MapGame : bench::HeadlessGame {
    bool start(benchmark::State& state) {
        if (!HeadlessGame::start(state, "map_page")) return false;
        app_settings::set(app_settings::maxSolvedLevelKey, 24);
        engine::Composer::get().gotoScene(scene_page::kName);
        runner->waitMs(3000);
        return true;
    }
};

void BM_MapPageFrameAtRest(benchmark::State& state) {
    MapGame m;
    if (!m.start(state)) return;
    for (auto _ : state) {
        m.runner->frame();
        m.game->renderFrame();
    }
}
BENCHMARK(BM_MapPageFrameAtRest)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MapPageFrameTurning(benchmark::State& state) {
    MapGame m;
    if (!m.start(state)) return;
    auto page = scene_page::current();
    for (auto _ : state) {
        if (!page->turning()) {
            state.PauseTiming();
            // Back and forth between the home page and the next.
            if (!page->nextPage()) page->prevPage();
            state.ResumeTiming();
        }
        m.runner->frame();
        m.game->renderFrame();
    }
}
BENCHMARK(BM_MapPageFrameTurning)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// CPU seconds of the whole process (the software renderer's threads included).
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU ms per frame at rest on the page of levels 21 to 30, the player on level 25; with friends,
// six of them on each of the levels 26 to 30.
double restFrameCpuMs(benchmark::State& state, bool friends, int frames, size_t* heads) {
    bench::HeadlessGame g;
    if (!g.start(state, friends ? "map_page_heads" : "map_page_alone")) return 0;
    app_settings::set(app_settings::maxSolvedLevelKey, 24);
    app_settings::set(app_settings::mapShowProg, 25);
    if (friends) {
        CurrentUserData::setUser("benchPlayer");
        nlohmann::json records = nlohmann::json::array();
        for (int level = 26; level <= 30; ++level)
            for (int k = 1; k <= 6; ++k)
                records.push_back(
                    {{"userId", "f" + std::to_string(level) + "_" + std::to_string(k)},
                     {"name", "صديق " + std::to_string(k)},
                     {"level", level},
                     {"country", "egypt"}});
        FriendsManager::setBackend(
            [records](const std::string&, const std::vector<std::string>&,
                      std::function<void(const nlohmann::json&)> done) { done(records); });
    }
    engine::Composer::get().gotoScene(scene_page::kName);
    // Past the rings' first opening and closing (1000 + 400 + 1500 + 400 ms).
    g.runner->waitMs(5000);
    if (auto page = scene_page::current(); page && page->pageGroup && page->pageGroup->heads)
        *heads = page->pageGroup->heads->getAllHeads().size();
    const double t0 = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
        g.runner->frame();
        g.game->renderFrame();
        // The software renderer draws lazily; each frame is finished so its drawing is counted.
        glFinish();
    }
    const double ms = (cpuSeconds() - t0) * 1000 / frames;
    FriendsManager::setBackend(nullptr);
    return ms;
}

// The page's items and the bubble over the scroll out of sight, on the page shown and the one
// being covered.
void hideItems(scene_page::ScenePage& page) {
    if (!page.pageGroup) return;
    for (auto& item : page.pageGroup->items)
        if (item) item->isVisible = false;
    if (page.pageGroup->readHint) page.pageGroup->readHint->isVisible = false;
}

// CPU ms per frame of the whole process on the page of levels 21 to 30, the player on 25 (item 1
// opens there with its scroll and the hint bubble), at rest or turning back and forth.
double itemsFrameCpuMs(benchmark::State& state, bool items, bool turning, int frames) {
    bench::HeadlessGame g;
    if (!g.start(state, items ? "map_page_items" : "map_page_bare")) return 0;
    app_settings::set(app_settings::maxSolvedLevelKey, 24);
    app_settings::set(app_settings::mapShowProg, 25);
    engine::Composer::get().gotoScene(scene_page::kName);
    g.runner->waitMs(3000);
    auto page = scene_page::current();
    if (!page) return 0;
    if (!items) hideItems(*page);
    const double t0 = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
        if (turning && !page->turning()) {
            if (!page->nextPage()) page->prevPage();
            if (!items) hideItems(*page);
        }
        g.runner->frame();
        g.game->renderFrame();
        glFinish();
    }
    return (cpuSeconds() - t0) * 1000 / frames;
}

void BM_MapPageItemsVsBare(benchmark::State& state) {
    const bool turning = state.range(0) == 1;
    const int frames = 240;
    double bare = 0, items = 0;
    for (auto _ : state) {
        bare = itemsFrameCpuMs(state, false, turning, frames);
        items = itemsFrameCpuMs(state, true, turning, frames);
        state.SetIterationTime(items / 1000);
    }
    state.counters["bare_cpu_ms"] = bare;
    state.counters["items_cpu_ms"] = items;
    state.counters["ratio"] = bare > 0 ? items / bare : 0;
}
// 0: at rest; 1: turning.
BENCHMARK(BM_MapPageItemsVsBare)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_MapPageAtRestWith30HeadsVsAlone(benchmark::State& state) {
    const int frames = 240;
    double alone = 0, heads = 0;
    size_t headsAlone = 0, headsFriends = 0;
    for (auto _ : state) {
        alone = restFrameCpuMs(state, false, frames, &headsAlone);
        heads = restFrameCpuMs(state, true, frames, &headsFriends);
        state.SetIterationTime(heads / 1000);
    }
    state.counters["alone_cpu_ms"] = alone;
    state.counters["heads_cpu_ms"] = heads;
    state.counters["ratio"] = alone > 0 ? heads / alone : 0;
    state.counters["heads_shown"] = static_cast<double>(headsFriends);
    state.counters["heads_alone"] = static_cast<double>(headsAlone);
}
BENCHMARK(BM_MapPageAtRestWith30HeadsVsAlone)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
