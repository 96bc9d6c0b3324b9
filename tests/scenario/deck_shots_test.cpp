// The card deck drawn with the shipped assets: a deck of five question cards at rest, part way
// between two cards, and after a card has been solved and moved to the end. The PNGs land in
// deck-shots/ for a person to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "board/TilesPalette.h"
#include "cards/CardsManager.h"
#include "cards/slider_layout.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "support/scenario.h"

using namespace vendrix;

TEST(DeckShots, RestMidSwipeAndSolved) {
    engine::Clock::get().reset();
    auto out = std::filesystem::path(VENDRIX_BINARY_DIR) / "deck-shots";
    std::filesystem::create_directories(out);
    app::App game(vendrix::testing::headlessOptions(out, 540, 960));
    ASSERT_TRUE(game.init());
    auto board = engine::Group::create(game.display().scenes().get());

    std::vector<std::shared_ptr<Clue>> records;
    const char* answers[] = {"شمس", "قمر", "نجمة", "بحر", "جبل"};
    for (int i = 0; i < 5; ++i)
        records.push_back(Clue::create({{"q", std::string("ما هو ") + answers[i] + "؟"},
                                        {"t", "سؤال " + std::to_string(i + 1)},
                                        {"a", answers[i]}}));
    TilesPalette palette({5, 1});
    std::vector<int> solved;
    CardsManager::Options o;
    o.parent = board.get();
    o.clues = Clue::cardList(records, false);
    o.solvedClues = &solved;
    o.tilesColors = &palette;
    o.top = 150;
    auto deck = CardsManager::create(o);
    deck->showupCards();
    engine::Runtime::get().runVirtualFor(1000);
    auto shot = [&](const std::string& name) {
        game.renderFrame();
        ASSERT_TRUE(game.renderer()->savePng(out / (name + ".png")));
    };
    shot("deck_rest");

    // The content dragged part way from card 1 towards card 2.
    const double W = game.display().contentWidth();
    deck->content->x += 0.4 * (deck->getCardAtIndex(1)->x - deck->getCardAtIndex(2)->x);
    for (auto& card : deck->cards) {
        const double f =
            slider_layout::scaleAt(slider_layout::distance(card->x, deck->content->x, W), W);
        card->xScale = card->yScale = f;
    }
    shot("deck_mid_swipe");

    deck->scrollToCardIndex(1);
    bool cardSolved = false;
    deck->onCorrectAnswer(1, "شمس", [&](bool, bool c) { cardSolved = c; });
    engine::Runtime::get().runVirtualFor(2000);
    EXPECT_TRUE(cardSolved);
    deck->scrollToCardIndex(5);
    engine::Runtime::get().runVirtualFor(1000);
    shot("deck_solved_card");
    EXPECT_TRUE(deck->getCurCard()->isSolved());
}
