// Loading and checking a full 310-level list, and matching drags against a level.
#include <benchmark/benchmark.h>

#include "board/FillPuzzle.h"
#include "board/level_check.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "engine/files.h"

using namespace vendrix;

namespace {
const std::string& listText() {
    static const std::string text = [] {
        auto list = level_layout::synthesize(310, 42, {7, 13, 22, 35, 48, 61});
        return nlohmann::json(list).dump();
    }();
    return text;
}
} // namespace

static void BM_LoadAndCheck310Levels(benchmark::State& state) {
    const auto& text = listText();
    for (auto _ : state) {
        std::vector<PuzzleRecord> levels;
        std::string error;
        puzzles::parseList(text, levels, error);
        auto v = level_check::checkLevels(levels);
        benchmark::DoNotOptimize(v);
    }
    state.SetLabel("310 levels");
}
BENCHMARK(BM_LoadAndCheck310Levels)->Unit(benchmark::kMillisecond);

static void BM_Match10000Drags(benchmark::State& state) {
    auto docs = std::filesystem::temp_directory_path() / "vendrix-bench-docs";
    std::filesystem::create_directories(docs);
    engine::setBaseDir(engine::BaseDir::Documents, docs);
    FillPuzzle::reloadSaver();
    auto list = level_layout::synthesize(20, 5, {});
    auto built = FillPuzzle::create(list[11]);
    auto& p = *built.puzzle;
    // Every answer forwards and backwards, plus the first cells of each (no match).
    std::vector<Word> drags;
    for (const auto& w : p.answersCells) {
        drags.push_back(w);
        drags.emplace_back(w.rbegin(), w.rend());
        drags.emplace_back(w.begin(), w.begin() + 2);
    }
    for (auto _ : state) {
        int matches = 0;
        for (int k = 0; k < 10000; ++k)
            matches += p.isWord(drags[static_cast<size_t>(k) % drags.size()]).has_value();
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Match10000Drags)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
