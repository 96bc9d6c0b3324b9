// The first-card sheet: the card each shipped level opens with, as the deck builds it, for every
// level of the list in order, several levels a page. Each card carries its level number and id
// under it, so a read-through of the pages shows how the book starts level by level: the kind of
// card, its picture or question, and the tile row of its first answer. Written headless to PNG
// under build/scenario-out/first_cards/.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "board/FillPuzzle.h"
#include "board/Puzzle.h"
#include "board/puzzles.h"
#include "cards/ClueCard.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/scenario.h"
#include "core/colors.h"

using namespace vendrix;
using namespace vendrix::engine;

namespace {

// Cards are created with a controller pointer, so the sheet supplies one that adds nothing to its
// base. It is declared in the test before the pages and so outlives the cards that point to it.
struct PlainDeck : ClueCardController {};

TEST(FirstCardsSheet, EveryLevelOpensWithACardThatFitsItsFrame) {
    // This runs before the App is built, so time left over from an earlier test in the same
    // process does not carry into this one.
    Clock::get().reset();
    auto dir = vendrix::testing::outDir("first_cards");
    auto options = vendrix::testing::headlessOptions(dir, 1080, 1920);
    options.device = "android-phone";
    app::App game(options);
    ASSERT_TRUE(game.init());
    const int levels = static_cast<int>(puzzles::list().size());
    ASSERT_GE(levels, 100);

    PlainDeck deck;
    const double W = game.display().contentWidth(), H = game.display().contentHeight();
    constexpr int kColumns = 3, kRows = 6;
    const double cellW = W / kColumns, cellH = (H - 20) / kRows;
    // One scale serves the whole sheet: the smaller of the width fit and the height fit. With W at
    // 720, for example, a cell is 240 wide and the width limit is 224 / 580, about 0.39. The 30
    // taken off the height leaves room for the label.
    const double scale =
        std::min((cellW - 16) / (0.75 * W + 40), (cellH - 30) / (ClueCard::cardAreaHeight() + 20));
    // Each puzzle is moved in here once its card is built, which keeps it alive until the test
    // ends instead of dying with its loop turn.
    std::vector<std::unique_ptr<FillPuzzle>> models;
    std::ofstream index(dir / "index.txt");
    int page = 0;
    // Each turn makes one picture of 18 cells: levels 1 to 18, then 19 to 36. The inner loop also
    // stops at the last level, so the final page may be partly filled.
    for (int first = 1; first <= levels; first += kColumns * kRows) {
        auto stage = Group::create(game.display().scenes().get());
        auto bg = Rect::create(W / 2, H / 2, W, H, stage.get());
        bg->setFillColor(colors::toRGB("#2c5f74"));
        // Bounds can only be judged after time has run, so each card is kept with its cell and
        // label for a second pass.
        struct Placed {
            std::string id;
            std::shared_ptr<ClueCard> card;
            Bounds cell;
            TextPtr label;
        };
        std::vector<Placed> built;
        for (int l = first; l < first + kColumns * kRows && l <= levels; ++l) {
            const PuzzleRecord* rec = puzzles::get(l);
            ASSERT_NE(rec, nullptr) << l;
            auto made = Puzzle::create(*rec);
            ASSERT_TRUE(made.puzzle) << l;
            const bool proverb = made.puzzle->type == Puzzle::Type::Proverb;
            auto cards = Clue::cardList(made.puzzle->clues, proverb);
            ASSERT_FALSE(cards.empty()) << l;
            auto clue = cards.front();
            // Cells fill row by row from 0. Slot 7 is column 1, row 2, so its centre is at 1.5
            // cell widths and 10 + 2.5 cell heights.
            const int slot = l - first;
            const double cx = cellW * (slot % kColumns + 0.5);
            const double cy = 10 + cellH * (slot / kColumns + 0.5);
            ClueCard::Options o;
            o.parent = stage.get();
            o.controller = &deck;
            o.clue = clue;
            // A clue with an answers list gets one colour per answer, any other clue gets one. The
            // lower limit of 1 in the loop also covers an empty list, since the dots below read
            // the first colour.
            size_t answers = clue->hasAnswersList ? clue->answers.size() : 1;
            for (size_t c = 0; c < std::max<size_t>(1, answers); ++c)
                o.colors.push_back(2 + static_cast<int>((c + static_cast<size_t>(l)) % 10));
            o.index = 1;
            o.showAnswersTable = made.puzzle->listAnswers;
            o.solveByOrder = made.puzzle->solveByOrder;
            // The dots are made only for a deck of several cards, with the first card current and
            // nothing solved, as on a fresh level.
            if (cards.size() > 1) {
                DotsManager::Options d;
                d.count = static_cast<int>(cards.size());
                d.currIndex = 1;
                d.isSolvedArr.assign(cards.size(), false);
                d.gold = clue->isProverb;
                d.currColor = o.colors.front();
                o.dots = DotsManager::create(d);
            }
            auto card = ClueCard::create(o);
            card->xScale = card->yScale = scale;
            card->x = cx, card->y = cy - 10;
            // No slider brings the cards to the middle here, so the test makes this call itself,
            // before the virtual time below runs.
            card->onCenter();
            const std::string id = rec->value("id", std::string("?"));
            card->name = "first card " + id;
            // The id leads, so the label reads left to right as one run.
            TextOptions lo;
            lo.text = id + "  #" + std::to_string(l);
            lo.fontSize = 20;
            auto label = Text::create(lo, stage.get());
            label->x = cx;
            built.push_back({id, card,
                             Bounds{cx - cellW / 2, cy - cellH / 2, cx + cellW / 2, cy + cellH / 2},
                             label});
            models.push_back(std::move(made.puzzle));
        }
        // The measurements and the picture come after three virtual seconds, so that what the
        // cards start while being built has time to play out.
        Runtime::get().runVirtualFor(3000);
        for (const auto& [id, card, cell, label] : built) {
            // The question or picture stands inside the frame, and the frame inside its cell.
            Bounds frame = card->bg->contentBounds();
            ASSERT_FALSE(frame.empty()) << id;
            // The label can only be placed now, because the lower edge of the frame is not known
            // until the card has been measured.
            label->y = frame.yMax + 24;
            // A card without a visible question body skips this check and is held only to its
            // cell. The margin of 1 allows for rounding.
            if (card->qBody && card->qBody->isVisible) {
                Bounds b = card->qBody->contentBounds();
                if (!b.empty()) {
                    EXPECT_GE(b.yMin, frame.yMin - 1) << id;
                    EXPECT_LE(b.yMax, frame.yMax + 1) << id;
                    EXPECT_GE(b.xMin, frame.xMin - 1) << id;
                    EXPECT_LE(b.xMax, frame.xMax + 1) << id;
                }
            }
            EXPECT_GE(frame.xMin, cell.xMin - 1) << id;
            EXPECT_LE(frame.xMax, cell.xMax + 1) << id;
            EXPECT_GE(frame.yMin, cell.yMin - 1) << id;
            EXPECT_LE(frame.yMax, cell.yMax + 1) << id;
        }
        game.renderFrame();
        const std::string file = "first_cards_" + std::to_string(++page) + ".png";
        ASSERT_TRUE(game.renderer()->savePng(dir / file));
        for (const auto& p : built)
            index << file << "\t" << p.id << "\n";
        // Without this the page would stay on the display and show up in the next picture.
        stage->removeSelf();
    }
    // The division rounds up, so a partly filled page counts: 100 levels give 117 / 18 = 6 pages,
    // and 90 give 107 / 18 = 5.
    EXPECT_EQ(page, (levels + kColumns * kRows - 1) / (kColumns * kRows));
}

} // namespace
