// The deck: its order and maps, its tile colours, the carousel's geometry, and the deck built
// from a level's cards on a fresh engine (restored words, found words, typing, reorders).
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "cards/CardsManager.h"
#include "cards/DeckOrder.h"
#include "cards/slider_layout.h"
#include "core/comm/utils.h"

using namespace vendrix;
using nlohmann::json;

namespace {

// A deck of five with clues 2 and 4 solved keeps 1, 3, 5 in clue order and appends 2, 4, so the
// solved tail follows the list it was given and is not sorted.
TEST(DeckOrder, UnsolvedInClueOrderThenSolvedInTheOrderFound) {
    // Clue numbers and positions both count from 1. The solved list is in the order found, and the
    // expected order gives the clue standing at each position.
    struct Case {
        int n;
        std::vector<int> solved;
        std::vector<int> order;
    };
    const std::vector<Case> cases{
        {5, {2, 4}, {1, 3, 5, 2, 4}},
        {5, {4, 2}, {1, 3, 5, 4, 2}}, // a card solved during play follows the earlier ones
        {3, {}, {1, 2, 3}},
        {3, {1, 2, 3}, {1, 2, 3}},
        {3, {2, 2, 9, 0}, {1, 3, 2}}, // repeated and out-of-range entries are dropped
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        DeckOrder d(c.n, c.solved);
        EXPECT_EQ(d.cluesOrder(), c.order) << c.n;
        // With n = 0 this loop does not run; the bounds checks after it then show that an empty
        // deck has no position at all.
        for (int pos = 1; pos <= c.n; ++pos) {
            EXPECT_EQ(d.positionOf(*d.clueAt(pos)), pos); // the maps are each other's inverse
            // The expected flag comes from the raw solved list. Its stray entries 9 and 0 cannot
            // match a clue of a three-card deck, and a repeated 2 still marks one card.
            const bool solved =
                std::find(c.solved.begin(), c.solved.end(), *d.clueAt(pos)) != c.solved.end();
            EXPECT_EQ(d.solvedAt(pos), solved) << pos;
        }
        // Lookups outside 1..n give an empty optional, so callers have to test the result before
        // they dereference it.
        EXPECT_FALSE(d.clueAt(0));
        EXPECT_FALSE(d.clueAt(c.n + 1));
        EXPECT_FALSE(d.positionOf(c.n + 1));
    }
}

TEST(DeckOrder, MovingASolvedCardLastAndFindingTheNearestUnsolved) {
    DeckOrder d(5, {});
    // The new deck is in clue order, so 2 names both the clue and its position until the move.
    d.markSolved(2);
    d.moveToEnd(2);
    EXPECT_EQ(d.cluesOrder(), (std::vector<int>{1, 3, 4, 5, 2}));
    // The solved flag travels with its card: clue 2 takes it to position 5, and the cards that
    // close the gap stay unsolved.
    EXPECT_EQ(d.solvedStatus(), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(d.positionOf(2), 5);
    // The question covers the positions from the given one to the end. From 4 it includes clue 5,
    // still unsolved; from 6 the range is empty and counts as solved.
    EXPECT_TRUE(d.allSolvedFrom(5));
    EXPECT_FALSE(d.allSolvedFrom(4));
    EXPECT_TRUE(d.allSolvedFrom(6));

    // Centred at 3 (solved), 4 solved, 2 not: 2 is nearer than 5; at equal distance +1 wins.
    struct Case {
        // These are positions, which equal the clue numbers here because no card is moved. An
        // empty result means that no unsolved card is left.
        std::vector<int> solvedPositions;
        int from;
        std::optional<int> want;
    };
    // The search widens by one place on both sides. From 5 with 4 and 5 solved, position 6 does
    // not exist and 4 is solved, so distance 2 gives 3.
    const std::vector<Case> cases{
        {{3, 4}, 3, 2}, {{3}, 3, 4}, {{1, 2, 3}, 1, 4}, {{4, 5}, 5, 3}, {{1, 2, 3, 4, 5}, 3, {}},
    };
    for (const auto& c : cases) {
        // A fresh deck per case keeps the marks of one case out of the next.
        DeckOrder e(5, {});
        for (int p : c.solvedPositions)
            e.markSolved(p);
        EXPECT_EQ(e.nearestUnsolved(c.from), c.want) << c.from;
    }
}

TEST(DeckOrder, ColourIndexesRunOverEveryCardsAnswers) {
    // Each start is the previous start plus the previous card's answer count: 1, 1+1=2, 2+3=5,
    // 5+1=6. The last count is not needed for any start.
    EXPECT_EQ(firstColorIndexes({1, 3, 1, 2}, false), (std::vector<int>{1, 2, 5, 6}));
    // A card with no answers still takes one index, so the second card starts at 2 and not at 1.
    EXPECT_EQ(firstColorIndexes({0, 1}, false), (std::vector<int>{1, 2})); // at least one
    // Proverb: clue 1 holds its own answer and the other three cards' ones.
    EXPECT_EQ(firstColorIndexes({4, 1, 1, 1}, true), (std::vector<int>{1, 2, 3, 4}));
    // ... or only theirs, when the proverb card has no answer of its own.
    EXPECT_EQ(firstColorIndexes({3, 1, 1, 1}, true), (std::vector<int>{1, 1, 2, 3}));
}

TEST(SliderLayout, GapsScalesSnapsAndSwipes) {
    namespace L = slider_layout;
    // Cards are 810 wide on a 1080 wide stage. The last card rests at the middle, 540, and the
    // earlier ones lie to its right, so position 1 is the rightmost.
    const double W = 1080;
    const auto xs = L::cardXs({810, 810, 810}, W);
    EXPECT_DOUBLE_EQ(xs[2], 540);
    // The gap is 810 * 0.98 = 793.8, a little less than a card's width.
    EXPECT_NEAR(xs[1] - xs[2], 793.8, 1e-9);
    EXPECT_NEAR(xs[0] - xs[1], 793.8, 1e-9);
    // Centred on card 2: the neighbour is at 0.8066, two places away 0.8.
    const double off = L::offsetToCentre(xs[1], W);
    // The scale depends on the distance from the stage's centre: 1 at the centre, falling with
    // distance down to 0.8.
    EXPECT_DOUBLE_EQ(L::scaleAt(L::distance(xs[1], off, W), W), 1.0);
    EXPECT_NEAR(L::scaleAt(L::distance(xs[0], off, W), W), 0.8066, 1e-4);
    EXPECT_DOUBLE_EQ(L::scaleAt(2 * 793.8, W), 0.8);

    // Exactly between two cards the lower position wins; a far drag may skip several.
    const auto five = L::cardXs({810, 810, 810, 810, 810}, W);
    // Array entries 1 and 2 are positions 2 and 3, and the midpoint of their offsets is equally
    // far from both.
    const double between = (L::offsetToCentre(five[1], W) + L::offsetToCentre(five[2], W)) / 2;
    EXPECT_EQ(L::nearestPosition(five, between, W), 2);
    // The extra 100 here and 300 below are less than half a gap (396.9), so the end card remains
    // the nearest one.
    EXPECT_EQ(L::nearestPosition(five, L::offsetToCentre(five[4], W) + 100, W), 5);
    EXPECT_EQ(L::nearestPosition(five, L::offsetToCentre(five[0], W) - 300, W), 1);

    // The distance is signed, so a swipe to either side can be described; the time is how long the
    // finger was down.
    struct Swipe {
        double ms, px;
        bool quick;
    };
    // Each row sits close to a limit: 16 px counts and 15 does not, 499 ms counts and 500 does
    // not, and 539 px is just under half the width of 1080 while 600 is beyond it.
    for (const auto& s : std::vector<Swipe>{{200, 16, true},
                                            {200, -16, true},
                                            {200, 15, false},
                                            {499, 539, true},
                                            {200, 600, false},
                                            {500, 100, false}})
        EXPECT_EQ(L::isQuickSwipe(s.ms, s.px, W), s.quick) << s.ms << " " << s.px;
}

// Builds decks straight from clue lists, without a board around them. Tests read the deck back
// through its positions, clues and dots.
class Deck : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
    // Question cards of one answer each, "ج1", "ج2", ...
    static std::vector<std::shared_ptr<Clue>> questions(int n) {
        std::vector<std::shared_ptr<Clue>> records;
        for (int i = 1; i <= n; ++i)
            records.push_back(
                Clue::create({{"q", "سؤال " + std::to_string(i)}, {"a", "ج" + std::to_string(i)}}));
        // Every record has its own question, so n records become n cards. The flag says that this
        // is not a proverb level.
        return Clue::cardList(records, false);
    }
    std::shared_ptr<CardsManager> build(std::vector<std::shared_ptr<Clue>> clues,
                                        std::vector<int>* solved, bool proverb = false) {
        CardsManager::Options o;
        o.parent = stage.get();
        o.clues = std::move(clues);
        // The deck gets a pointer, not a copy, and adds newly solved clues to the caller's vector.
        // That vector has to outlive the deck.
        o.solvedClues = solved;
        o.tilesColors = &palette;
        o.isProverb = proverb;
        // The list alone does not set the flags on the clues, so they are set here. Entries are
        // clue numbers from 1 and must lie within the deck, since they index the vector directly.
        for (int c : *solved)
            o.clues[c - 1]->solved = true;
        auto deck = CardsManager::create(o);
        deck->showupCards();
        // Lets the show-up motion run its course before a test reads positions and scales.
        runFor(600);
        return deck;
    }
    TilesPalette palette{{8, 1}};
};

// Reads the dots without a null check, so it must not be given the card of a one-card deck, which
// has none.
std::vector<int> dotStates(const ClueCard& card) {
    std::vector<int> s;
    for (const auto& d : card.dots->dotsArray)
        s.push_back(d.state);
    return s;
}

TEST_F(Deck, ARestoredLevelShowsItsSolvedCardsLastWithTheirDots) {
    std::vector<int> solved{2, 4};
    auto deck = build(questions(5), &solved);
    EXPECT_EQ(deck->getCardsCount(), 5);
    std::vector<int> clueAt;
    for (int p = 1; p <= 5; ++p)
        clueAt.push_back(*deck->getCardIndex2ClueIndex(p));
    EXPECT_EQ(clueAt, (std::vector<int>{1, 3, 5, 2, 4}));
    // The order is 1 3 5 2 4, so clue 2 stands at position 4. One call takes a clue number, the
    // other a position.
    EXPECT_EQ(deck->getClueCard(2), deck->getCardAtIndex(4));
    EXPECT_FALSE(deck->getClueCard(6));
    EXPECT_FALSE(deck->getCardIndex2ClueIndex(0));
    using D = DotsManager;
    // The row follows positions, not clues: this card's own place, two unsolved cards, then the
    // solved tail.
    EXPECT_EQ(dotStates(*deck->getCardAtIndex(1)),
              (std::vector<int>{D::CURRENT, D::EMPTY, D::EMPTY, D::SOLVED, D::SOLVED}));
    EXPECT_TRUE(deck->getCardAtIndex(5)->isSolved());
    EXPECT_FALSE(deck->isAllCardsSolved());
    EXPECT_TRUE(deck->isAllCardsFromSolved(4));
    // Card 1 at the right end, centred and at full size; its neighbour smaller.
    EXPECT_GT(deck->getCardAtIndex(1)->x, deck->getCardAtIndex(2)->x);
    EXPECT_DOUBLE_EQ(deck->getCurCard()->xScale, 1.0);
    EXPECT_LT(deck->getCardAtIndex(2)->xScale, 1.0);
    // Colours follow the palette's running answer index by clue.
    EXPECT_EQ(deck->getClueCard(3)->colors, (std::vector<int>{palette.getClueColor(3)}));
}

TEST_F(Deck, AOneCardDeckHasNoDots) {
    std::vector<int> solved;
    auto deck = build(questions(1), &solved);
    EXPECT_FALSE(deck->getCardAtIndex(1)->dots);
    // Both flags start as false, so the test fails if the callback does not run.
    bool all = false, card = false;
    deck->onCorrectAnswer(1, "ج1", [&](bool a, bool c) { all = a, card = c; });
    runFor(3000);
    EXPECT_TRUE(all);
    EXPECT_TRUE(card);
}

TEST_F(Deck, AnAnswerOfAnotherCardMovesItLastAndTheNextTakesTheCentre) {
    std::vector<int> solved;
    auto deck = build(questions(5), &solved);
    // Holds the old position, the new position and whether code caused the change; a missing flag
    // is stored as false.
    std::vector<std::tuple<int, int, bool>> changes;
    deck->setOnCardChanged([&](int o, int n, std::optional<bool> byCode) {
        changes.emplace_back(o, n, byCode.value_or(false));
    });
    deck->scrollToCardIndex(2, std::nullopt);
    // Drops what the scroll itself reported, so that the list holds just the changes caused by the
    // answer.
    changes.clear();

    // The flags start opposite to the expected values, so a callback that is not called shows up
    // as a failure.
    bool all = true, card = false;
    deck->onCorrectAnswer(2, "ج2", [&](bool a, bool c) { all = a, card = c; });
    runFor(3000);
    EXPECT_FALSE(all);
    EXPECT_TRUE(card);
    EXPECT_EQ(solved, (std::vector<int>{2}));
    ASSERT_TRUE(deck->getClueCard(2)->fullAnswer); // the solved-answer bar stands under it
    EXPECT_FALSE(deck->getClueCard(3)->fullAnswer);
    EXPECT_EQ(deck->order.cluesOrder(), (std::vector<int>{1, 3, 4, 5, 2}));
    // The position stays 2 although the card there is new: clue 2 went to the end and clue 3 slid
    // in. The change is therefore reported as 2 to 2.
    EXPECT_EQ(deck->getCurCardIndex(), 2);
    EXPECT_EQ(deck->getCurCard(), deck->getClueCard(3)); // the card that slid into the centre
    EXPECT_EQ(changes, (std::vector<std::tuple<int, int, bool>>{{2, 2, true}}));
    // After a reorder every card's own index has to be renumbered to match its new place.
    for (int p = 1; p <= 5; ++p)
        EXPECT_EQ(deck->getCardAtIndex(p)->index, p);
    using D = DotsManager;
    EXPECT_EQ(dotStates(*deck->getCardAtIndex(1)).back(), D::SOLVED);

    // A second answer right after the first uses the deck position after the reorder.
    deck->onCorrectAnswer(4, "ج4", [&](bool a, bool c) { all = a, card = c; });
    runFor(3000);
    EXPECT_TRUE(card);
    // The answer is given by clue number. In the order 1 3 4 5 2, clue 4 stood at position 3 while
    // position 4 held clue 5, so mixing up the two would have solved clue 5.
    EXPECT_EQ(deck->order.cluesOrder(), (std::vector<int>{1, 3, 5, 2, 4}));
    EXPECT_TRUE(deck->getClueCard(4)->isSolved());
    EXPECT_FALSE(deck->getClueCard(5)->isSolved());
}

TEST_F(Deck, ACardSolvedBeforeASolvedTailKeepsItsPlace) {
    std::vector<int> solved{4, 5};
    auto deck = build(questions(5), &solved);
    deck->scrollToCardIndex(3);
    deck->onCorrectAnswer(3, "ج3", [](bool, bool) {});
    runFor(3000);
    // Everything from position 3 on is solved once clue 3 is, so no move is needed. Moving it
    // would have given 1 2 4 5 3.
    EXPECT_EQ(deck->order.cluesOrder(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(deck->getCurCardIndex(), 2); // the unsolved card on its right
    using D = DotsManager;
    // Each card's row marks its own place as current, so card 1 shows its first dot as current
    // even though card 2 is centred.
    EXPECT_EQ(dotStates(*deck->getCardAtIndex(1)),
              (std::vector<int>{D::CURRENT, D::EMPTY, D::SOLVED, D::SOLVED, D::SOLVED}));
}

TEST_F(Deck, TypingOnASolvedCardGoesToTheNearestUnsolved) {
    std::vector<int> solved{3, 4};
    auto deck = build(questions(5), &solved); // order 1 2 5 3 4
    // Position 4 holds clue 3, which is solved. Position 5 is solved as well, so position 3 with
    // clue 5 is the nearest.
    deck->scrollToCardIndex(4);
    deck->startTyping();
    EXPECT_EQ(deck->getCurCardIndex(), 3);
    deck->startTyping(); // unsolved: stays
    EXPECT_EQ(deck->getCurCardIndex(), 3);
}

TEST_F(Deck, AProverbDeckReturnsToItsCardAndEndsWhenEveryWordIsFound) {
    // The first card has no answer of its own. Its two words are the answers of the other two
    // cards, and it counts as solved once both are found.
    std::vector<std::shared_ptr<Clue>> records{Clue::create({{"q", "-ج2 و -ج3"}, {"comp", true}}),
                                               Clue::create({{"q", "سؤال"}, {"a", "ج2"}}),
                                               Clue::create({{"q", "سؤال"}, {"a", "ج3"}})};
    std::vector<int> solved;
    auto deck = build(Clue::cardList(records, true), &solved, true);
    ASSERT_EQ(deck->getCardsCount(), 3);
    EXPECT_TRUE(deck->getCardAtIndex(1)->dots->gold);
    deck->scrollToCardIndex(3);
    bool all = true;
    deck->onCorrectAnswer(3, "ج3", [&](bool a, bool) { all = a; });
    runFor(3000);
    EXPECT_FALSE(all);
    // The deck goes back to the proverb card at position 1 and not to the nearest unsolved card,
    // which would be position 2.
    EXPECT_EQ(deck->getCurCardIndex(), 1);
    EXPECT_FALSE(deck->getCardAtIndex(1)->isSolved());
    // Clue 2 is answered while card 1 is centred. This last word also completes the proverb card,
    // which gets no answer call of its own.
    deck->onCorrectAnswer(2, "ج2", [&](bool a, bool) { all = a; });
    runFor(3000);
    EXPECT_TRUE(all);
    EXPECT_TRUE(deck->getCardAtIndex(1)->isSolved());
    EXPECT_TRUE(deck->isAllCardsSolved());
}

TEST_F(Deck, AFoundWordMarksTheFirstUnsolvedEntryWithThatAnswer) {
    // The second and third records have no question, so their answers join the first card, which
    // then holds the same word twice and one other.
    std::vector<std::shared_ptr<Clue>> records{Clue::create({{"q", "سؤال"}, {"a", "بيت"}}),
                                               Clue::create({{"a", "بيت"}}),
                                               Clue::create({{"a", "باب"}})};
    std::vector<int> solved;
    auto deck = build(Clue::cardList(records, false), &solved);
    auto card = deck->getCardAtIndex(1);
    deck->setFoundWord(1, "بيت");
    EXPECT_TRUE(card->clue->answers[0]->solved);
    EXPECT_FALSE(card->clue->answers[1]->solved);
    bool cardSolved = true;
    // The first copy of the word is already marked, so this answer goes to the second. The third
    // answer is still open and keeps the card unsolved.
    deck->onCorrectAnswer(1, "بيت", [&](bool, bool c) { cardSolved = c; });
    runFor(3000);
    EXPECT_FALSE(cardSolved);
    EXPECT_TRUE(card->clue->answers[1]->solved);
    EXPECT_EQ(card->progressBar->currentFill, 1);
}

} // namespace
