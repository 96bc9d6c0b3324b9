// The board's letter grid drawn headless: a 3 x 4, a 5 x 5 with holes and a 7 x 9 grid, each in
// the middle of its show-up wave and at rest with answered, selected, solid and painted cells, a
// decorative cell and a praise word. The PNGs land in build/board-grid/ for a person to look at;
// the checks read the tile colours back from the screen.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "board/BravoText.h"
#include "board/GridInfo.h"
#include "board/HintPaint.h"
#include "cards/TilesPalette.h"
#include "board/board_grid.h"
#include "board/letterTile.h"
#include "engine/clock.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::TileColors;

namespace {

// Draws letter grids through the real app and renderer without a window, moving time only by the
// virtual clock. SetUp builds the app, a backdrop and the group that holds the grids; level()
// makes the options for a grid shape. Each test builds its grid, starts a wave, waits to a chosen
// moment and calls shot(), which saves a PNG and keeps the pixels. at() reads colours from that
// kept picture, so a shot has to come before it.
class BoardGridShots : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock is shared by the whole process, so it goes back to its start before the app is
        // made.
        engine::Clock::get().reset();
        out = std::filesystem::path(VENDRIX_BINARY_DIR) / "board-grid";
        std::filesystem::create_directories(out);
        game = std::make_unique<app::App>(vendrix::testing::headlessOptions(out, 540, 960));
        ASSERT_TRUE(game->init());
        BravoText::resetForNewRun();
        board = engine::Group::create(game->display().scenes().get());
        auto bg = engine::ImageRect::create("res2/bgs/nature3.png", game->display().contentWidth(),
                                            game->display().contentHeight(), board.get());
        ASSERT_TRUE(bg);
        bg->x = game->display().contentWidth() / 2;
        bg->y = game->display().contentHeight() / 2;
    }
    void TearDown() override { game.reset(); }
    void wait(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    void shot(const std::string& name) {
        game->renderFrame();
        pixels = game->renderer()->readPixels();
        ASSERT_TRUE(game->renderer()->savePng(out / (name + ".png")));
    }
    // The screen colour at a content point (the screen is half the content size).
    std::array<int, 3> at(engine::Point c) const {
        // Halves the content point, then finds its pixel at four bytes each: with a 540 pixel wide
        // screen, content (100, 60) is column 50 of row 30, pixel 30 * 540 + 50 = 16250, byte
        // 65000. The point has to lie on the screen.
        int w = game->renderer()->width();
        const uint8_t* p =
            pixels.data() +
            (static_cast<size_t>(c.y * 0.5) * w + static_cast<size_t>(c.x * 0.5)) * 4;
        return {p[0], p[1], p[2]};
    }
    // The shape must be one GridInfo knows, as the pointer is used unchecked. Decorative cells are
    // the ones left without a letter.
    board_grid::GridOptions level(const std::string& shape, std::set<int> decorative) {
        const GridShape* s = GridInfo::getGridInfo(shape);
        board_grid::GridOptions o;
        o.rows = s->rows;
        o.cols = s->cols;
        o.gridName = shape;
        o.removed = {s->removed.begin(), s->removed.end()};
        const char* letters[] = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة", "ه", "ن", "ي", "و",
                                 "ل", "ع", "ف", "ق", "ح", "ج", "ص", "ش", "ز", "خ", "ط", "غ"};
        // Cells count from 1. As 7 and 25 share no factor, 25 cells in a row get 25 different
        // letters: cell 1 takes index 7, cell 4 index 28 % 25 = 3.
        for (int i = 1; i <= o.rows * o.cols; ++i)
            if (!decorative.count(i)) o.letters[i] = letters[(i * 7) % 25];
        o.puzzleIndex = 12;
        o.width = 0.96 * game->display().contentWidth();
        o.bookName = "nature";
        return o;
    }
    // Null when the object in that cell is not a letterTile; the callers use the result directly,
    // so they must name cells that hold one.
    LetterTilePtr tile(grid::Grid& g, int index) {
        return std::dynamic_pointer_cast<letterTile>(g.getTileAtIndex(index));
    }

    std::filesystem::path out;
    std::unique_ptr<app::App> game;
    engine::GroupPtr board;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(BoardGridShots, ThreeGridsMidWaveAndAtRest) {
    struct Case {
        const char* name;
        const char* shape;
        std::set<int> decorative;
        std::vector<int> answered, selected, painted;
        double midWaveMs;
    };
    // The cell just before the first selected one is read later as the white sample (5, 11 and 29
    // here), so keep it out of the other lists.
    const Case cases[] = {
        {"grid_3x4", "g1_3_4", {12}, {1, 2, 3}, {6, 7}, {9}, 200},
        {"grid_5x5_holes", "g6_5_5", {3}, {7, 8, 9}, {12, 13, 14}, {18}, 700},
        {"grid_7x9", "g1_7_9", {1, 63}, {10, 11, 12, 13}, {30, 31, 32}, {50, 52}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = board_grid::buildGrid(*board, level(c.shape, c.decorative), 760, 1700);
        double end = board_grid::showUpGrid(*g, 0);
        wait(c.midWaveMs);
        shot(std::string(c.name) + "_wave");
        // Counted from the mid-wave shot, so the resting state is reached with at least 400 ms to
        // spare.
        wait(end + 400);

        TilesPalette palette({5, 2});
        for (int i : c.answered)
            tile(*g, i)->solidColor(palette.getClueColor(1));
        for (int i : c.selected)
            tile(*g, i)->setBgColor(palette.getClueColor(2), true, 1);
        for (int i : c.painted)
            HintPaint::paintTile(tile(*g, i), palette.getClueColor(3), nullptr, true);
        auto praise = BravoText::showRandomPraise({.parent = g.get(),
                                                   .mode = BravoText::Mode::Normal,
                                                   .text = std::nullopt,
                                                   .x = 0,
                                                   .y = 0});
        ASSERT_TRUE(praise);
        // Long enough for the praise to show in the picture, yet before the time at which it must
        // be gone.
        wait(600);
        shot(std::string(c.name) + "_rest");

        // The answered cells show their hexagon's colour; the white ones stay light.
        auto answered = at(tile(*g, c.answered.front())->localToContent(-20, 35));
        auto white = at(tile(*g, c.selected.front() - 1)->localToContent(-20, 35));
        // The three channels add up to 765 at most, so 600 means an average of 200 each.
        EXPECT_GT(white[0] + white[1] + white[2], 600) << "a white cell";
        EXPECT_LT(answered[0] + answered[1] + answered[2], 600) << "an answered cell";
        EXPECT_TRUE(tile(*g, *c.decorative.begin())->isDecorative());
        wait(2000);
        EXPECT_TRUE(praise->isRemoved()) << "the praise is gone after its time";
        // The next grid is built at the same place, so this one has to go first.
        g->myRemove();
    }
}

TEST_F(BoardGridShots, FinishWaveOnTheLargestGrid) {
    auto g = board_grid::buildGrid(*board, level("g1_7_9", {}), 760, 1700);
    wait(100);
    // Every one of the 7 * 9 = 63 cells must hold a tile here. Multiples of 3 turn orange, 21 in
    // all, and the other 42 green.
    for (int i = 1; i <= 63; ++i)
        tile(*g, i)->solidColor(i % 3 ? GREEN : ORANGE);
    board_grid::finishWave(*g, 0);
    wait(500);
    shot("grid_7x9_finish_wave");
    wait(2000);
    // The count is not limited to this grid: a transition still running anywhere in the game 2500
    // ms after the wave began fails the check too.
    EXPECT_EQ(engine::transition::count(), 0u) << "the wave has ended";
}
