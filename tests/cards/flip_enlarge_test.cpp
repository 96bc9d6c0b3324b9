// What a turn to the back face costs and when it asks, the stored record of paid turns (also when
// it is damaged), turns paid through the deck whatever its order, and the enlarged copy's sizes,
// its back handlers and the hidden words it keeps revealed.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "cards/CardEnlarger.h"
#include "cards/CardsManager.h"
#include "cards/FlipHintManager.h"
#include "cards/PendingSpend.h"
#include "core/coinsManager.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "support/remote_values.h"

using namespace vendrix;
using nlohmann::json;
namespace F = FlipHintManager;

namespace {

// Sets up the stored level, the coins and the paid-turn record that a flip price depends on. Tests
// change these through the helpers before asking for a price.
class Flips : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
        coinsManager::reload();
        // Held coins live outside the fixture, so they are cleared before and after each test. A
        // hold left behind would lower what the next test can spend.
        PendingSpend::reset();
    }
    void TearDown() override {
        PendingSpend::reset();
        KitTest::TearDown();
    }
    // The last opened level is raw JSON so that a test can also store null or a value of the wrong
    // type.
    void level(json lastOpened, long long maxSolved) {
        app_settings::set(app_settings::lastOpenedLevelKey, lastOpened);
        app_settings::set(app_settings::maxSolvedLevelKey, maxSolved);
    }
    void coins(long long n) {
        coinsManager::Values v;
        v.coins = n;
        coinsManager::setValues(v);
    }
    // A back face without a price is a free turn, which differs from a price that is present but
    // not usable.
    static Clue back(std::optional<double> price) {
        Clue c;
        c.price = price;
        return c;
    }
};

TEST_F(Flips, ThePriceAndWhetherATurnAsksFirst) {
    struct Case {
        long long lastOpened, maxSolved;
        bool solved;
        std::optional<double> price;
        // The stored record as it stands in the settings, with null for a player who has paid for
        // nothing.
        json paidBefore;
        long long want;
    };
    // A paid turn is keyed by level and clue number, so "25_2" is clue 2 of level 25, the clue
    // that the loop below asks about.
    const json paid25 = {{"level", 25}, {"cards", {{"25_2", true}}}};
    // A turn costs its price when the level is above the highest solved one, the card is unsolved
    // and the record does not hold it. Level 12 against 24 is a replay and free; level 26 ignores
    // a record of level 25 and pays 3. Negative and fractional prices cost nothing.
    const std::vector<Case> cases{
        {15, 14, false, 1, nullptr, 1},
        {25, 24, false, 3, nullptr, 3},
        {25, 24, false, 3, paid25, 0},                                       // paid on this level
        {25, 24, false, 3, {{"level", 25}, {"cards", {{"25_1", true}}}}, 3}, // another card
        {25, 24, true, 3, nullptr, 0},                                       // a solved card
        {12, 24, false, 3, paid25, 0}, // a level solved before
        {26, 25, false, 3, paid25, 3}, // the record is older
        {25, 24, false, std::nullopt, nullptr, 0},
        {25, 24, false, -4, nullptr, 0}, // never a payment to the player
        {25, 24, false, 2.5, nullptr, 0},
    };
    for (const auto& c : cases) {
        level(c.lastOpened, c.maxSolved);
        app_settings::set(app_settings::flipPaid, c.paidBefore);
        EXPECT_EQ(F::getFlipPrice(c.solved, back(c.price), 2), c.want)
            << c.lastOpened << " " << c.price.value_or(-99);
    }

    const auto warn = F::warnInfo(); // the default {20, 3}
    ASSERT_TRUE(warn);
    // Below level 20 even a price of 1 asks first. At level 25 a price of 2 goes through unasked
    // and 3 asks. Without warning settings there is no question.
    EXPECT_TRUE(F::shouldAsk(15, 1, warn));
    EXPECT_FALSE(F::shouldAsk(25, 2, warn));
    EXPECT_TRUE(F::shouldAsk(25, 3, warn));
    EXPECT_FALSE(F::shouldAsk(15, 1, std::nullopt));

    // One and two have word forms of their own without a digit, 3 to 10 take the plural, and from
    // 11 on the noun is singular again.
    const std::vector<std::pair<long long, std::string>> words{
        {1, "قطعة ذهبية"},    {2, "قطعتين ذهبيتين"}, {3, "3 قطع ذهبية"},
        {10, "10 قطع ذهبية"}, {11, "11 قطعة ذهبية"}, {15, "15 قطعة ذهبية"}};
    for (const auto& [n, text] : words)
        EXPECT_EQ(F::priceInWords(n), text);
}

TEST_F(Flips, ADamagedRecordOfPaidTurnsCountsAsNoneAndAnUnsetLevelIsTheCurrentOne) {
    level(25, 24);
    // The damage ranges from a bare string, number or array to a record whose level is text or a
    // fraction, or whose cards are a list instead of an object.
    for (const json& bad : {json("25_1"), json(25), json::array({25}),
                            json({{"level", "25"}, {"cards", {{"25_1", true}}}}),
                            json({{"level", 25.5}, {"cards", {{"25_1", true}}}}),
                            json({{"level", 25}, {"cards", json::array({"25_1"})}})}) {
        app_settings::set(app_settings::flipPaid, bad);
        // The whole record is dropped, even where "25_1" can still be read in it, so clue 1 costs
        // its full 3 again.
        EXPECT_FALSE(F::readPaid()) << bad.dump();
        EXPECT_EQ(F::getFlipPrice(false, back(3), 1), 3) << bad.dump();
        // Paying writes a sound record over the damaged one.
        F::recordPaid(25, 1);
        EXPECT_EQ(app_settings::get(app_settings::flipPaid),
                  json({{"level", 25}, {"cards", {{"25_1", true}}}}));
    }
    // A record without cards is a record of no cards.
    app_settings::set(app_settings::flipPaid, json({{"level", 25}}));
    // Missing cards are accepted, unlike cards of the wrong type, and the next payment adds to the
    // empty set.
    ASSERT_TRUE(F::readPaid());
    F::recordPaid(25, 3);
    EXPECT_EQ(F::readPaid()->cards, (std::set<std::string>{"25_3"}));

    // No level on the board yet: the player's current level, one past the highest solved.
    for (const json& unset : {json(), json("xxx"), json(3.5)}) {
        app_settings::set(app_settings::lastOpenedLevelKey, unset);
        // Null, text and a fraction all count as unset, and the highest solved level 24 plus one
        // gives 25.
        EXPECT_EQ(F::currentLevel(), 25) << unset.dump();
        // The record still holds "25_3" from above, so the price is asked for clue 2, which has
        // not been paid.
        EXPECT_EQ(F::getFlipPrice(false, back(3), 2), 3) << "an unsolved level still pays";
    }
}

TEST_F(Flips, TooFewCoinsTurnNothingAndCoinsHeldForADeliveryDoNotCount) {
    level(25, 24);
    coins(10);
    int turned = 0;
    // The callback turns the card and runs once the price is settled: 10 - 2 leaves 8.
    F::flipCard(false, back(2), 1, [&] { ++turned; });
    EXPECT_EQ(turned, 1);
    EXPECT_EQ(coinsManager::coins(), 8);
    F::flipCard(false, back(2), 1, [&] { ++turned; }); // paid already
    EXPECT_EQ(turned, 2);
    EXPECT_EQ(coinsManager::coins(), 8);

    // With 7 of the 8 coins held, 1 is left to spend, less than the price of 2. The balance itself
    // still reads 8, so a check against the balance alone would let the turn through.
    const int id = PendingSpend::hold(7); // a hint pack on its way
    F::flipCard(false, back(2), 2, [&] { ++turned; });
    EXPECT_EQ(turned, 2);
    EXPECT_EQ(coinsManager::coins(), 8);
    EXPECT_EQ(Toast::showing(), 1);
    // Releasing the hold frees all 8 coins again, and the same turn now succeeds and leaves 6.
    PendingSpend::release(id);
    F::flipCard(false, back(2), 2, [&] { ++turned; });
    EXPECT_EQ(turned, 3);
    EXPECT_EQ(coinsManager::coins(), 6);
}

// Adds a board with a grid to the fixture above, so that turns and enlarged copies run through a
// real deck.
class Decks : public Flips {
  protected:
    std::shared_ptr<CardsManager> build(const json& entries, std::vector<int>* solved) {
        std::vector<std::shared_ptr<Clue>> records;
        for (const auto& e : entries)
            records.push_back(Clue::create(e));
        board = engine::Group::create(stage.get());
        // The grid is the board's child before the deck is built, so a test can tell whether
        // enlarging a card changes its place among the children.
        grid = engine::Rect::create(540, 1200, 800, 600, board.get());
        grid->name = "grid";
        CardsManager::Options o;
        o.parent = board.get();
        o.clues = Clue::cardList(records, false);
        // The deck writes solved clues into the caller's vector, which therefore has to live as
        // long as the deck.
        o.solvedClues = solved;
        o.tilesColors = &palette;
        auto deck = CardsManager::create(o);
        deck->showupCards();
        return deck;
    }
    static json card(int i, std::optional<int> price = std::nullopt) {
        json e = {{"q", "سؤال " + std::to_string(i)}, {"a", "ج" + std::to_string(i)}};
        // Price and back face come together. A card made without a price gets no back face, so its
        // back clue must not be dereferenced.
        if (price) {
            e["c"] = *price;
            e["f2"] = {{"q", "وجه خلفي " + std::to_string(i)}};
        }
        return e;
    }
    engine::GroupPtr board;
    std::shared_ptr<engine::Rect> grid;
    TilesPalette palette{{8, 1}};
};

TEST_F(Decks, APaidTurnKeepsItsCardWhenSolvedCardsMoveToTheEnd) {
    level(25, 24);
    coins(20);
    std::vector<int> solved;
    auto deck = build(json::array({card(1), card(2), card(3, 2), card(4, 2)}), &solved);
    auto paid = deck->getCardAtIndex(3);
    // Paying 2 of 20 coins leaves 18, and the record names clue 3.
    deck->flipCard(*paid, *paid->backClue, [] {});
    EXPECT_EQ(coinsManager::coins(), 18);
    EXPECT_EQ(app_settings::get(app_settings::flipPaid)["cards"], json({{"25_3", true}}));

    deck->onCorrectAnswer(1, "ج1", [](bool, bool) {});
    runFor(5000); // the answer's sequence moves the solved card to the end
    // Clue 1 went to the end, giving 2 3 4 1, so the paid clue 3 now stands at position 2.
    ASSERT_EQ(deck->getCardAtIndex(2), paid) << "the paid card moved up";
    EXPECT_EQ(deck->getFlipPrice(*paid, *paid->backClue), 0);
    auto other = deck->getCardAtIndex(3);
    // Clue 4 has taken position 3, where the paid card stood. Were the record read by position,
    // "25_3" would make this card free and charge again for the paid one.
    EXPECT_EQ(*deck->clueIndexOf(*other), 4);
    EXPECT_EQ(deck->getFlipPrice(*other, *other->backClue), 2);
}

TEST_F(Decks, CopyWidthsAndTheTurnedScale) {
    // The width of 810 stays as it is without a second value or with 700, while 200 brings it down
    // to 500 and no further. A wider card of 900 is reduced to 842.
    EXPECT_DOUBLE_EQ(CardEnlarger::copyWidth(900, std::nullopt, 810, 1080), 842);
    EXPECT_DOUBLE_EQ(CardEnlarger::copyWidth(810, 200, 810, 1080), 500);
    EXPECT_DOUBLE_EQ(CardEnlarger::copyWidth(810, 700, 810, 1080), 810);
    EXPECT_DOUBLE_EQ(CardEnlarger::copyWidth(810, std::nullopt, 810, 1080), 810);
    // The narrower copy reaches 2.7, which is 1080 / 400. The 810 wide one stops at 2, where its
    // long side measures 1620 against the 1920 available.
    EXPECT_DOUBLE_EQ(CardEnlarger::secondStepScale(810, 400, 1080, 1920), 2);
    EXPECT_DOUBLE_EQ(CardEnlarger::secondStepScale(500, 400, 1080, 1920), 2.7);
}

TEST_F(Decks, TheBoardMayTakeATapAndSkipMinimizeKeepsTheCopyOnTheBackdrop) {
    std::vector<int> solved;
    auto deck = build(json::array({card(1), card(2)}), &solved);
    auto& c = engine::Composer::get();
    auto first = deck->getCardAtIndex(1);
    // The handler returns whether the board took the tap; true means that no copy is opened. It
    // captures the flag by reference, so the second tap gets the other answer.
    bool take = true;
    int asked = 0;
    deck->setOnCardTapped([&](ClueCard&) {
        ++asked;
        return take;
    });
    deck->cardTapped(*first);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(deck->enlarger().showing());

    take = false;
    first->skipMinimize = true;
    deck->cardTapped(*first);
    runFor(300);
    ASSERT_TRUE(deck->enlarger().showing());
    // An open copy has one entry on the stack of back handlers.
    EXPECT_EQ(c.popupBack.size(), 1u);
    EXPECT_NE(board->children().back(), grid) << "the grid stays under the backdrop";
    engine::Event touch;
    touch.name = "touch";
    touch.phase = "began";
    // The touch is sent straight to the backdrop, so the result does not depend on which object
    // lies on top.
    deck->enlarger().backdrop()->dispatchEvent(touch);
    runFor(600);
    EXPECT_TRUE(deck->enlarger().showing()) << "the backdrop does not close it";
    // With the backdrop ignored, the back handler remains the way to close the copy. It returns
    // true to say that it used the press.
    ASSERT_TRUE(c.popupBack.back().fn());
    runFor(600);
    EXPECT_FALSE(deck->enlarger().showing());
    // The handler has to leave the stack with the copy, or a later back press would reach a copy
    // that is gone.
    EXPECT_TRUE(c.popupBack.empty());
    EXPECT_TRUE(first->isVisible);
}

TEST_F(Decks, AnEnlargedSentenceKeepsTheWordsAlreadyFound) {
    std::vector<int> solved;
    // The sentence hides two words: its own answer and that of the next record, which has no
    // question and so joins this card.
    json proverb = {{"q", "العلم نور والجهل ظلام"}, {"comp", true}, {"a", "نور"}};
    json more = {{"a", "ظلام"}};
    auto deck = build(json::array({proverb, more, card(2)}), &solved);
    deck->onCorrectAnswer(1, "نور", [](bool, bool) {});
    runFor(1500);
    auto original = deck->getCardAtIndex(1);
    ASSERT_TRUE(original->compClue);
    deck->cardTapped(*original);
    runFor(400);
    ASSERT_TRUE(deck->enlarger().showing());
    auto copy = deck->enlarger().copy();
    ASSERT_TRUE(copy->compClue);
    // The copy takes over the state of the original: the word already found is shown, and just the
    // open one stays hidden.
    EXPECT_EQ(copy->compClue->hiddenWords, (std::set<std::string>{"ظلام"}));
    // A card whose one answer is found shows its whole sentence.
    deck->enlarger().closeNow();
    // No engine time passes between closing and this check, so the handler is removed at once and
    // not at the end of a motion.
    EXPECT_TRUE(engine::Composer::get().popupBack.empty());
}

} // namespace
