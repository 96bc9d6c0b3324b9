// A deck of 8 question cards during a swipe at 1080x1920: each frame the carousel's content moves
// on as under a finger, the engine steps one frame (the carousel rescales every card by its
// distance from the centre) and the frame is drawn; beside it the same deck at rest. Prints the
// ratio of the swipe frame to the frame at rest.
// Run: build/bench/bench_deck
#include <benchmark/benchmark.h>

#include "cards/TilesPalette.h"
#include "cards/CardsManager.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/runtime.h"
#include "gl_stage.h"
#include "ratios.h"

using namespace vendrix;
using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

// swipe false: the same deck at rest, the reference.
void deckFrames(benchmark::State& state, bool swipe) {
    GlStage s;
    if (!s.ready(state)) return;
    setCurrentDevice(s.display->device());
    comm_device::recompute();
    comm_utils::init();
    std::vector<std::shared_ptr<Clue>> records;
    for (int i = 1; i <= 8; ++i)
        records.push_back(
            Clue::create({{"q", "ما هو الجواب رقم " + std::to_string(i) + "؟"}, {"a", "جواب"}}));
    TilesPalette palette({8, 1});
    std::vector<int> solved;
    CardsManager::Options o;
    o.parent = s.display->scenes().get();
    o.clues = Clue::cardList(records, false);
    o.solvedClues = &solved;
    o.tilesColors = &palette;
    auto deck = CardsManager::create(o);
    deck->showupCards();
    Runtime::get().runVirtualFor(600);
    auto& view = *deck->cardSlider->scrollView;
    const double start = view.contentX();
    const double span = deck->getCardAtIndex(1)->x - deck->getCardAtIndex(8)->x;
    int frame = 0;
    for (auto _ : state) {
        if (swipe) view.content().x = start + span * ((frame++ % 120) / 120.0);
        Runtime::get().stepVirtual(1);
        s.drawFrame();
    }
    deck->destroy();
}

void BM_DeckSwipeFrame8(benchmark::State& state) {
    deckFrames(state, true);
}
BENCHMARK(BM_DeckSwipeFrame8)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_DeckFrameAtRest8(benchmark::State& state) {
    deckFrames(state, false);
}
BENCHMARK(BM_DeckFrameAtRest8)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_DeckSwipeFrame8", "BM_DeckFrameAtRest8", "the same deck's frame at rest"}});
}
