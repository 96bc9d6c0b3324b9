// The card deck drawn with the shipped assets: a deck of five question cards at rest, under a
// finger part way between two cards, while a found word's bar grows and the glow sweeps, and
// after the solved card has moved to the end. The PNGs land in deck-shots/ for a person to look
// at.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "cards/TilesPalette.h"
#include "cards/CardsManager.h"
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

    // A finger drags the content part way from card 1 towards card 2; the carousel rescales.
    const double W = game.display().contentWidth();
    const double rowY = deck->y + deck->height() / 2;
    auto& rt = engine::Runtime::get();
    rt.injectTouch("began", 0.3 * W, rowY);
    for (int i = 1; i <= 20; ++i) {
        rt.stepVirtual(1);
        rt.injectTouch("moved", 0.3 * W + 0.02 * W * i, rowY);
    }
    rt.stepVirtual(1);
    EXPECT_GT(deck->getCardAtIndex(2)->xScale, 0.81) << "the next card grows as it nears";
    shot("deck_mid_swipe");
    rt.injectTouch("ended", 0.7 * W, rowY);
    rt.runVirtualFor(600);
    EXPECT_EQ(deck->getCurCardIndex(), 2);

    deck->scrollToCardIndex(1);
    deck->getCurCard()->addLetter("ش", false);
    deck->getCurCard()->addLetter("م", false);
    deck->getCurCard()->addLetter("س", false);
    bool cardSolved = false;
    deck->onCorrectAnswer(1, "شمس", [&](bool, bool c) { cardSolved = c; });
    rt.runVirtualFor(900);
    shot("deck_solving"); // the bar has grown in, the glow is half way over the card
    rt.runVirtualFor(1500);
    EXPECT_TRUE(cardSolved);
    shot("deck_after_solve"); // card 2 slid into the centre, card 1 went to the left end
    deck->scrollToCardIndex(5);
    rt.runVirtualFor(1000);
    shot("deck_solved_card");
    EXPECT_TRUE(deck->getCurCard()->isSolved());

    // The word of the card beside the centre: the typed row stays put while the deck scrolls.
    deck->scrollToCardIndex(1);
    rt.runVirtualFor(500);
    for (const char* l : {"ب", "ح", "ر"})
        deck->getCurCard()->addLetter(l, false);
    rt.runVirtualFor(500);
    deck->onCorrectAnswer(4, "بحر", [](bool, bool) {});
    rt.runVirtualFor(150);
    shot("deck_carried_row");
    rt.runVirtualFor(3000);
}

TEST(DeckShots, ProverbFinale) {
    engine::Clock::get().reset();
    auto out = std::filesystem::path(VENDRIX_BINARY_DIR) / "deck-shots";
    std::filesystem::create_directories(out);
    app::App game(vendrix::testing::headlessOptions(out, 540, 960));
    ASSERT_TRUE(game.init());
    auto board = engine::Group::create(game.display().scenes().get());
    std::vector<std::shared_ptr<Clue>> records{
        Clue::create({{"q", "-العلم نور و -الجهل ظلام"}, {"comp", true}}),
        Clue::create({{"q", "عكس الظلام؟"}, {"t", "سؤال"}, {"a", "العلم"}}),
        Clue::create({{"q", "عكس العلم؟"}, {"t", "سؤال"}, {"a", "الجهل"}})};
    TilesPalette palette({3, 1});
    std::vector<int> solved;
    CardsManager::Options o;
    o.parent = board.get();
    o.clues = Clue::cardList(records, true);
    o.clues[0]->isProverb = true; // as the board marks the proverb card
    o.solvedClues = &solved;
    o.tilesColors = &palette;
    o.isProverb = true;
    o.top = 150;
    auto deck = CardsManager::create(o);
    deck->showupCards();
    auto& rt = engine::Runtime::get();
    rt.runVirtualFor(1000);
    auto shot = [&](const std::string& name) {
        game.renderFrame();
        ASSERT_TRUE(game.renderer()->savePng(out / (name + ".png")));
    };
    bool all = false;
    deck->onCorrectAnswer(2, "العلم", [&](bool a, bool) { all = a; });
    rt.runVirtualFor(3500);
    shot("deck_proverb_one_word"); // back on the proverb card, its first word revealed
    deck->onCorrectAnswer(3, "الجهل", [&](bool a, bool) { all = a; });
    rt.runVirtualFor(2300);
    shot("deck_proverb_glow");
    rt.runVirtualFor(2000);
    EXPECT_TRUE(all);
    shot("deck_proverb_finale"); // the proverb card lifted out, grown and lower
    deck->destroy();
}
