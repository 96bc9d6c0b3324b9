// Loading and checking a full 310-level list beside parsing its text as JSON alone, and matching
// drags against a level beside looking the same drags up in a set of the answers. Prints both
// ratios. Run: build/bench/bench_levels
#include <algorithm>
#include <memory>
#include <utility>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "board/FillPuzzle.h"
#include "board/level_check.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "engine/files.h"
#include "ratios.h"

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
BENCHMARK(BM_LoadAndCheck310Levels)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference: the same text parsed as JSON and nothing more.
static void BM_ParseTheListTextAlone(benchmark::State& state) {
    const auto& text = listText();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_ParseTheListTextAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);

namespace {
// Level 12 of a synthesised list, and every answer's cells forwards and backwards, plus the first
// two cells of each (no match).
struct Drags {
    std::unique_ptr<FillPuzzle> puzzle;
    std::vector<Word> drags;
    Drags() {
        auto docs = std::filesystem::temp_directory_path() / "vendrix-bench-docs";
        std::filesystem::create_directories(docs);
        engine::setBaseDir(engine::BaseDir::Documents, docs);
        FillPuzzle::reloadSaver();
        auto list = level_layout::synthesize(20, 5, {});
        puzzle = FillPuzzle::create(list[11]).puzzle;
        for (const auto& w : puzzle->answersCells) {
            drags.push_back(w);
            drags.emplace_back(w.rbegin(), w.rend());
            drags.emplace_back(w.begin(), w.begin() + 2);
        }
    }
};
} // namespace

static void BM_Match10000Drags(benchmark::State& state) {
    Drags d;
    auto& p = *d.puzzle;
    const auto& drags = d.drags;
    for (auto _ : state) {
        int matches = 0;
        for (int k = 0; k < 10000; ++k)
            matches += p.isWord(drags[static_cast<size_t>(k) % drags.size()]).has_value();
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Match10000Drags)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference: the same drags looked up in an ordered set of the answers' cells and their
// reversals.
static void BM_SetLookUpOf10000Drags(benchmark::State& state) {
    Drags d;
    auto byCells = [](const Word& a, const Word& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](Cell x, Cell y) { return std::pair(x.row, x.col) < std::pair(y.row, y.col); });
    };
    std::set<Word, decltype(byCells)> answers(byCells);
    for (const auto& w : d.puzzle->answersCells) {
        answers.insert(w);
        answers.insert(Word(w.rbegin(), w.rend()));
    }
    for (auto _ : state) {
        int matches = 0;
        for (int k = 0; k < 10000; ++k)
            matches += answers.count(d.drags[static_cast<size_t>(k) % d.drags.size()]) > 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SetLookUpOf10000Drags)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_LoadAndCheck310Levels", "BM_ParseTheListTextAlone",
          "parsing the same text as JSON alone"},
         {"BM_Match10000Drags", "BM_SetLookUpOf10000Drags", "set look-ups of the same drags"}});
}
