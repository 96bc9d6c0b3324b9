// A board frame: a 7 x 9 letter grid at rest at 1080x1920 (background, shadows, hexagons,
// overlays, letters with their embossed copies, decorative cells) drawn by the renderer, beside a
// raw GL draw of exactly the same triangles, uploaded each frame and drawn one call per texture
// with a minimal shader (raw_gl.h). Both run in the same process on the same context.
//
// Beside them the board itself on a synthesised 7 x 9 level (14 answers on 7 cards): the frame
// time while a finger drags back and forth over a row (the drag handler, the tiles' colour and dip
// animations, the letters typed on the card, the frame drawn) and the time to build the board
// (puzzle model, deck, grid and restore), each against the same board's frame at rest. Prints the
// ratios: the board frame to the raw draw (target 1.1 or less), the drag frame and the build to
// the frame at rest.
// Run: build/bench/bench_board
#include <filesystem>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "board/FillWord.h"
#include "board/GridInfo.h"
#include "board/board_grid.h"
#include "board/letterTile.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/render_context.h"
#include "engine/runtime.h"
#include "gl_stage.h"
#include "ratios.h"
#include "raw_gl.h"

using namespace vendrix;
using namespace vendrix::engine;
using vendrix::engine::bench::GlStage;

namespace {

void buildBoard(GlStage& s) {
    setCurrentDevice(s.display->device());
    comm_device::recompute();
    auto board = Group::create(s.display->scenes().get());
    auto bg = ImageRect::create("res2/bgs/nature3.png", 1080, 1920, board.get());
    if (bg) bg->x = 540, bg->y = 960;
    const GridShape* shape = GridInfo::getGridInfo("g1_7_9");
    board_grid::GridOptions o;
    o.rows = shape->rows;
    o.cols = shape->cols;
    o.gridName = shape->name;
    const char* letters[] = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة", "ه", "ن", "ي", "و",
                             "ل", "ع", "ف", "ق", "ح", "ج", "ص", "ش", "ز", "خ", "ط", "غ"};
    for (int i = 1; i <= 63; ++i)
        if (i != 1 && i != 63) o.letters[i] = letters[(i * 7) % 25];
    o.width = 0.96 * 1080;
    o.bookName = "nature";
    auto g = board_grid::buildGrid(*board, o, 760, 1700);
    for (int i : {10, 11, 12, 13})
        std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(i))->solidColor(TileColors::GREEN);
    for (int i : {30, 31, 32})
        std::dynamic_pointer_cast<letterTile>(g->getTileAtIndex(i))
            ->setBgColor(TileColors::ORANGE, true, 1);
    Runtime::get().runVirtualFor(1000); // every animation has ended: the board at rest
}

void BM_BoardFrame7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    buildBoard(s);
    s.drawFrame();
    for (auto _ : state)
        s.drawFrame();
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
    resetEngine();
}
BENCHMARK(BM_BoardFrame7x9)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_RawBatchedSameQuads(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    buildBoard(s);
    s.drawFrame(); // uploads every texture and fills the atlas
    vendrix::bench::timeRawFrames(state, *s.display);
    resetEngine();
}
BENCHMARK(BM_RawBatchedSameQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// A 7 x 9 level: each row holds two answers, cells 1-4 and 5-9, both answers of one card.
PuzzleRecord synthLevel() {
    const char* letters[] = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة", "ه", "ن", "ي", "و",
                             "ل", "ع", "ف", "ق", "ح", "ج", "ص", "ش", "ز", "خ", "ط", "غ"};
    nlohmann::json clues = nlohmann::json::array();
    for (int r = 1; r <= 7; ++r) {
        for (auto [from, to] : {std::pair{1, 4}, std::pair{5, 9}}) {
            std::string answer;
            nlohmann::json cells = nlohmann::json::array();
            for (int c = from; c <= to; ++c) {
                const int index = (r - 1) * 9 + c;
                answer += letters[(index * 7) % 25];
                cells.push_back(index);
            }
            nlohmann::json e = {{"a", answer}, {"p", cells}};
            if (from == 1) e["q"] = "سؤال رقم " + std::to_string(r);
            clues.push_back(e);
        }
    }
    return {{"id", "bench79"}, {"rows", 7}, {"cols", 9}, {"clues", clues}};
}

struct BoardStage {
    std::filesystem::path docs;
    std::unique_ptr<FillPuzzle> puzzle;
    std::shared_ptr<FillWord> board;

    explicit BoardStage(GlStage& s) {
        setCurrentDevice(s.display->device());
        comm_device::recompute();
        comm_utils::init();
        // The level's save goes to a folder of its own, never the player's.
        docs = std::filesystem::temp_directory_path() / "vendrix-bench-board";
        std::filesystem::create_directories(docs);
        setBaseDir(BaseDir::Documents, docs);
        app_settings::reload();
        FillPuzzle::reloadSaver();
        // The same background as the grid-only frame, so the two figures compare.
        auto bg = ImageRect::create("res2/bgs/nature3.png", 1080, 1920, s.display->scenes().get());
        if (bg) bg->x = 540, bg->y = 960;
    }
    void build(GlStage& s) {
        if (board) {
            board->clearPuzzle();
            board->removeSelf();
        }
        puzzle = Puzzle::create(synthLevel()).puzzle;
        FillWord::BoardOptions o;
        o.parent = s.display->scenes().get();
        o.puzzle = puzzle.get();
        o.puzzleIndex = 40;
        o.top = 170;
        o.bottom = 1690;
        o.width = 0.96 * 1080;
        o.bookName = "nature";
        board = FillWord::create(o);
    }
    ~BoardStage() {
        if (board) board->clearPuzzle();
        board.reset();
        resetEngine();
        std::error_code ec;
        std::filesystem::remove_all(docs, ec);
    }
};

// The same board with no finger on it, every animation over: the reference of the drag frame and
// of the build.
void BM_FillWordFrameAtRest7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    BoardStage b(s);
    b.build(s);
    Runtime::get().runVirtualFor(3000);
    for (auto _ : state) {
        Runtime::get().stepVirtual();
        s.drawFrame();
    }
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
}
BENCHMARK(BM_FillWordFrameAtRest7x9)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_FillWordDragFrame7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    BoardStage b(s);
    b.build(s);
    Runtime::get().runVirtualFor(3000); // the grid and the cards have come in
    // The finger goes 1 -> 4 along row 1 and back, one cell a frame.
    const int cols[] = {2, 3, 4, 3, 2, 1};
    b.board->handler.onTouch("began", 1, 1);
    size_t i = 0;
    for (auto _ : state) {
        b.board->handler.onTouch("moved", 1, cols[i++ % 6]);
        Runtime::get().stepVirtual();
        s.drawFrame();
    }
    b.board->handler.onTouch("cancelled", -1, -1);
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["triangles"] = s.renderer->stats().triangles;
}
BENCHMARK(BM_FillWordDragFrame7x9)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

void BM_FillWordBuild7x9(benchmark::State& state) {
    GlStage s;
    if (!s.ready(state)) return;
    BoardStage b(s);
    for (auto _ : state) {
        b.build(s);
        benchmark::DoNotOptimize(b.board.get());
    }
}
BENCHMARK(BM_FillWordBuild7x9)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_BoardFrame7x9",
          "BM_RawBatchedSameQuads",
          "a raw GL draw of the same triangles",
          1.1,
          false,
          "",
          {"drawCalls"}},
         {"BM_FillWordDragFrame7x9", "BM_FillWordFrameAtRest7x9", "the board's frame at rest"},
         {"BM_FillWordBuild7x9", "BM_FillWordFrameAtRest7x9",
          "the board's frame at rest: frames a build costs"}});
}
