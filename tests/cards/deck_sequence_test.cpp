// The deck on the virtual clock, driven through the engine's touch dispatch and a small host
// scene: the show-up, the correct-answer sequence's timeline, a touch on the card row while the
// sequence scrolls, two answers found close together, typing during a sequence, swipes and tap
// zones, the proverb finale, and the back key and leaving the host while a sequence runs.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/back_key.h"
#include "cards/CardsManager.h"
#include "cards/slider_layout.h"
#include "core/comm/utils.h"
#include "engine/composer.h"

using namespace vendrix;
using engine::Runtime;

namespace {

// Owns what the deck is given by pointer, the solved list and the palette, so both outlive it, and
// records the deck's callbacks in dones and changes. Time is virtual and passes through runFor and
// stepVirtual, which lets tests stop in the middle of an animation.
class DeckSequence : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
    void TearDown() override {
        // The deck goes before the base class tears down what it stands on. The pointer is empty
        // here when a test has already destroyed its own deck.
        if (deck) deck->destroy();
        deck.reset();
        KitTest::TearDown();
    }
    // Question cards of one answer each, "ج1", "ج2", ...; a face2 gives card i a back face.
    static std::vector<std::shared_ptr<Clue>> questions(int n, std::vector<int> withBack = {}) {
        std::vector<std::shared_ptr<Clue>> records;
        for (int i = 1; i <= n; ++i) {
            nlohmann::json e{{"q", "سؤال " + std::to_string(i)}, {"a", "ج" + std::to_string(i)}};
            if (std::find(withBack.begin(), withBack.end(), i) != withBack.end())
                e["f2"] = {{"q", "الوجه الثاني"}};
            records.push_back(Clue::create(e));
        }
        return Clue::cardList(records, false);
    }
    void build(std::vector<std::shared_ptr<Clue>> clues, std::vector<int> solvedBefore = {},
               bool proverb = false, engine::Group* parent = nullptr) {
        // The deck gets a pointer to this member, so it is filled before create. The flag on each
        // listed clue is set below as well, so that list and clues agree; clue numbers start at 1,
        // hence the c - 1 there.
        solved = std::move(solvedBefore);
        CardsManager::Options o;
        o.parent = parent ? parent : stage.get();
        o.clues = std::move(clues);
        o.solvedClues = &solved;
        o.tilesColors = &palette;
        o.isProverb = proverb;
        for (int c : solved)
            o.clues[c - 1]->solved = true;
        deck = CardsManager::create(o);
        deck->setOnCardChanged([this](int a, int b, std::optional<bool> byCode) {
            changes.push_back({a, b, byCode.value_or(false)});
        });
        deck->showupCards();
        runFor(600);
        // Changes reported while the deck was built and shown are dropped, so a test compares just
        // the ones it causes itself.
        changes.clear();
    }
    // Starts an answer and records when its done comes.
    void answer(int clue, const std::string& word) {
        // The start time is captured by value, so when several answers overlap each done is
        // measured from its own start. Every call adds an entry, so a done that came twice would
        // show in the size of dones.
        const double at = now();
        deck->onCorrectAnswer(clue, word, [this, at](bool all, bool card) {
            dones.push_back({all, card, now() - at});
        });
    }
    static double now() { return engine::Clock::get().nowMs(); }
    double W() const { return display.contentWidth(); }
    double rowY() const { return deck->y + deck->height() / 2; }
    // Where the card at position stands on the screen, from the centre.
    double shownAt(int position) const {
        // A card's x is relative to content, so adding content->x gives its place on the screen,
        // and 0 means centred. With a width of 1000, a card at x 1500 under a content at -1000
        // gives 1500 - 1000 - 500 = 0.
        return deck->getCardAtIndex(position)->x + deck->content->x - W() / 2;
    }
    void touch(const char* phase, double x) { Runtime::get().injectTouch(phase, x, rowY()); }
    void tap(double x, double y) {
        Runtime::get().injectTouch("began", x, y);
        Runtime::get().injectTouch("ended", x, y);
    }
    // A finger from x0 by dx over ms, one move per frame.
    void drag(double x0, double dx, double ms) {
        touch("began", x0);
        // The clock advances one frame before each move, so the drag has a real duration and the
        // slider can tell a quick swipe from a slow drag. A time shorter than one frame still
        // makes one move.
        const int n = std::max(1, static_cast<int>(ms / engine::Clock::kVirtualFrameMs));
        for (int i = 1; i <= n; ++i) {
            Runtime::get().stepVirtual(1);
            touch("moved", x0 + dx * i / n);
        }
        touch("ended", x0 + dx);
    }
    // Every dot row agrees with the deck: dot i is solved exactly when position i is.
    void expectDotsFollowTheOrder() const {
        // Each card carries its own row with one dot per position, so after a reorder all the rows
        // have to be redrawn, not just the centred card's. A solved card's own dot shows SOLVED,
        // which wins over CURRENT.
        for (int card = 1; card <= deck->getCardsCount(); ++card) {
            const auto& dots = deck->getCardAtIndex(card)->dots->dotsArray;
            for (int i = 1; i <= deck->getCardsCount(); ++i) {
                EXPECT_EQ(dots[i - 1].state == DotsManager::SOLVED, deck->order.solvedAt(i))
                    << "card " << card << " dot " << i;
                // A card's own dot, while it is unsolved, stands at its position.
                EXPECT_EQ(dots[i - 1].state == DotsManager::CURRENT,
                          i == card && !deck->order.solvedAt(i))
                    << "card " << card << " dot " << i;
            }
        }
    }
    // Clue numbers listed by position: {2, 3, 4, 1} means that clue 2 now stands first and clue 1
    // last.
    std::vector<int> order() const { return deck->order.cluesOrder(); }

    // all is true when the answer ended the level and card when it completed its card. A word that
    // leaves other answers open on its card gives false for both.
    struct Done {
        bool all, card;
        double afterMs;
    };
    // from and to are positions, not clue numbers. A move to the end can therefore report {2, 2}:
    // the position stays, but another card has come to stand there.
    struct Change {
        int from, to;
        bool byCode;
        bool operator==(const Change&) const = default;
    };
    TilesPalette palette{{8, 1}};
    // The deck adds each solved clue to this list through its pointer, so a test can read the
    // numbers back in the order they were solved.
    std::vector<int> solved;
    std::shared_ptr<CardsManager> deck;
    std::vector<Done> dones;
    std::vector<Change> changes;
};

TEST_F(DeckSequence, ShowUpGrowsTheCardsThenStartsRescalingAndCanSlideToCardOne) {
    // The options are set by hand because build() would already run the show-up and drop what this
    // test wants to watch.
    solved.clear();
    CardsManager::Options o;
    o.parent = stage.get();
    o.clues = questions(4);
    o.solvedClues = &solved;
    o.tilesColors = &palette;
    o.scrollToCard = 4;
    deck = CardsManager::create(o);
    for (auto& card : deck->cards)
        EXPECT_EQ(card->alpha, 0) << "transparent until the show-up";
    double doneAt = -1;
    const double t0 = now();
    deck->showupCards(100, true, [&] { doneAt = now() - t0; });
    // At 150 ms the centre card has started, at 100, and its neighbours have not, at 100 + 67 =
    // 167. Alpha goes to 1 when a card starts; the growth itself takes longer.
    runFor(150);
    EXPECT_EQ(deck->getCardAtIndex(1)->alpha, 1);
    EXPECT_EQ(deck->getCardAtIndex(2)->alpha, 0) << "the others start 67 ms later";
    EXPECT_TRUE(deck->cardSlider->skipUpdate);
    // This reaches 550 ms, just past the expected end at 537. The slider updates again from then
    // on, but the slide has not begun, so the deck still stands on card 4.
    runFor(400);
    EXPECT_NEAR(doneAt, 100 + 67 + 370, 20);
    EXPECT_FALSE(deck->cardSlider->skipUpdate);
    EXPECT_EQ(deck->getCurCardIndex(), 4);
    // Waits out a pause of 300 ms and a slide of 1200, with 50 to spare.
    runFor(300 + 1200 + 50);
    EXPECT_EQ(deck->getCurCardIndex(), 1) << "slid to card 1";
    EXPECT_NEAR(shownAt(1), 0, 1e-6);
    EXPECT_NEAR(deck->getCardAtIndex(1)->xScale, 1, 1e-9);
    EXPECT_NEAR(deck->getCardAtIndex(2)->yScale, 0.8066, 1e-3) << "rescaled by distance";
}

// The expected times add up the steps each case needs. A centred card takes 560 + 810 + 670 =
// 2040, and one beside it 300 more for the scroll. The last word is handed back right after the
// bar. A card already next to the solved tail has no move, just a scroll away from it: 1370 + 300
// = 1670.
TEST_F(DeckSequence, TheCorrectAnswerSequenceTakesItsTimeAndEndsOnce) {
    struct Case {
        const char* what;
        int n;
        std::vector<int> solvedBefore;
        int centred, clue;
        const char* word;
        bool all, card;
        double doneMs;
        std::vector<int> order;
        int centredAfter;
    };
    // 560 for the bar, 10 + 800 for the glow, 670 for the move to the end, 300 for a scroll.
    const std::vector<Case> cases{
        {"centred card, not the last", 4, {}, 1, 1, "ج1", false, true, 2040, {2, 3, 4, 1}, 1},
        {"a card beside the centre", 4, {}, 1, 3, "ج3", false, true, 2340, {1, 2, 4, 3}, 3},
        {"the level's last word", 3, {1, 2}, 1, 3, "ج3", true, true, 560, {3, 1, 2}, 1},
        {"before a solved tail", 4, {3, 4}, 2, 2, "ج2", false, true, 1370 + 300, {1, 2, 3, 4}, 1},
    };
    // The third case starts from the order {3, 1, 2}, because the cards solved before are placed
    // at the end when the deck is built. Clue 3 is therefore already centred at position 1 and
    // needs no scroll.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(questions(c.n), c.solvedBefore);
        deck->scrollToCardIndex(c.centred);
        changes.clear();
        dones.clear();
        answer(c.clue, c.word);
        // Longer than the slowest case, 2340 ms, so a second done coming late would still be
        // counted.
        runFor(3000);
        ASSERT_EQ(dones.size(), 1u);
        EXPECT_EQ(dones[0].all, c.all);
        EXPECT_EQ(dones[0].card, c.card);
        EXPECT_NEAR(dones[0].afterMs, c.doneMs, 70);
        EXPECT_EQ(order(), c.order);
        // The view keeps its position, not its card: when clue 3 leaves position 3 for the end,
        // clue 4 moves up into the centre.
        EXPECT_EQ(deck->getCurCardIndex(), c.centredAfter);
        EXPECT_NEAR(shownAt(c.centredAfter), 0, 1e-6);
        EXPECT_FALSE(deck->callSeq);
        EXPECT_FALSE(deck->arrangingCards());
        for (int p = 1; p <= c.n; ++p)
            EXPECT_EQ(deck->getCardAtIndex(p)->index, p);
        expectDotsFollowTheOrder();
        EXPECT_TRUE(deck->getClueCard(c.clue)->fullAnswer);
        // Each round needs its own deck. TearDown destroys just the one held at the end, so
        // earlier ones have to be destroyed here.
        deck->destroy();
        deck.reset();
    }
}

TEST_F(DeckSequence, ASentenceCardRevealsItsWordWhenTheDeckBringsItBack) {
    std::vector<std::shared_ptr<Clue>> records{
        Clue::create({{"q", "البيت -كبير جدا"}, {"comp", true}, {"a", "كبير"}}),
        Clue::create({{"q", "سؤال"}, {"a", "ج2"}})};
    build(Clue::cardList(records, false));
    deck->scrollToCardIndex(2, std::nullopt);
    auto sentence = deck->getClueCard(1)->compClue;
    ASSERT_TRUE(sentence);
    // Returns false also when the word is not in the sentence at all. The assertion before the
    // answer rules that out, so the false at the end really means that the word was revealed.
    auto hidden = [&] {
        for (const auto& w : sentence->words)
            if (w.word == "كبير") return w.isHidden;
        return false;
    };
    ASSERT_TRUE(hidden());
    answer(1, "كبير");
    EXPECT_EQ(sentence->pending, (std::vector<std::string>{})) << "handed over as card 1 comes";
    runFor(3000);
    EXPECT_FALSE(hidden());
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_EQ(order(), (std::vector<int>{2, 1}));
}

TEST_F(DeckSequence, AWordWithAnswersLeftHandsBackEarlyAndItsBarRisesAway) {
    // The second record has no question of its own, so cardList adds its answer to the card before
    // it. Three records make two cards, and card 1 waits for two words.
    std::vector<std::shared_ptr<Clue>> records{Clue::create({{"q", "سؤال"}, {"a", "بيت"}}),
                                               Clue::create({{"a", "باب"}}),
                                               Clue::create({{"q", "سؤال"}, {"a", "قلم"}})};
    build(Clue::cardList(records, false));
    auto card = deck->getCardAtIndex(1);
    answer(1, "باب");
    // The bar grows for 330 ms here instead of 560, and no move follows the glow, so done comes at
    // 330 + 810 = 1140, inside this wait.
    runFor(1200);
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_FALSE(dones[0].all);
    EXPECT_FALSE(dones[0].card);
    EXPECT_NEAR(dones[0].afterMs, 330 + 810, 60) << "the bar's growth, then the glow";
    EXPECT_EQ(card->progressBar->currentFill, 1);
    EXPECT_EQ(order(), (std::vector<int>{1, 2})) << "nothing moves";
    ASSERT_TRUE(card->fullAnswer) << "the bar still shows";
    // The bar leaves at 330 + 1200 + 700 = 2230 ms after the answer; this wait ends at 2500. The
    // card then shows its open state again, ready for the next word.
    runFor(1300);
    EXPECT_FALSE(card->fullAnswer) << "it rose away 1200 ms after it grew in, over 700 ms";
    using D = DotsManager;
    EXPECT_EQ(card->dots->dotsArray[0].state, D::CURRENT);
    EXPECT_EQ(card->wordToColor.at("باب"), card->colors[0]) << "the first free colour";
    // The found word has taken colors[0], so the card goes on to the next colour for the word
    // still missing.
    EXPECT_EQ(card->getColor(), card->colors[1]);
}

TEST_F(DeckSequence, ATouchOnTheRowWhileTheSequenceScrollsStillEndsItOnce) {
    build(questions(4));
    // The board keeps the tap for itself here: the touch is to cut the scroll short, not to
    // enlarge the card under it.
    deck->setOnCardTapped([](ClueCard&) { return true; });
    auto centred = deck->getCardAtIndex(1);
    centred->addLetter("ج", false);
    centred->addLetter("3", false);
    // Kept so that the test can follow this very row: it leaves the centred card, hangs on the top
    // layer while the deck scrolls, and must arrive at the answer's card as the same object.
    auto typed = centred->answerTiles;
    answer(3, "ج3");
    EXPECT_EQ(typed->parent(), display.top().get()) << "the typed row stays where it stood";
    runFor(100);
    tap(W() / 2, rowY()); // a plain tap snaps: a newer scroll supersedes the deck's own
    runFor(3000);
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_TRUE(dones[0].card);
    auto target = deck->getClueCard(3);
    EXPECT_EQ(target->answerTiles, typed) << "the row went over to the answer's card";
    EXPECT_EQ(typed->parent(), target->answerArea.get());
    // An empty top layer shows that no carried row was left behind when the scroll was cut short.
    EXPECT_EQ(display.top()->numChildren(), 0);
    EXPECT_FALSE(deck->callSeq);
    EXPECT_TRUE(target->isSolved());
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 4, 3}));
    expectDotsFollowTheOrder();
    // The deck still answers the finger.
    drag(W() / 2 - 100, 60, 150);
    runFor(500);
    // A quick swipe to the right pages one card forward. Ending on 2 shows that the tap's snap had
    // left the view on card 1 and that the slider knows it.
    EXPECT_EQ(deck->getCurCardIndex(), 2);
}

TEST_F(DeckSequence, CutShortWhileScrollingItStillEndsOnceAndTheWordReachesItsCards) {
    // The deck scrolls to the answer's card (and, in a proverb deck, back to card 1); a tap on
    // the row or a drag (which finishes the sequence at once) cuts that scroll short.
    struct Case {
        const char* what;
        bool proverb;
        double at;
        bool typing;
        bool lastWord = false;
    };
    // Typing comes 100 ms into the 300 ms scroll to the card. The last time adds up that scroll,
    // the bar and the glow, 300 + 560 + 810, and goes 100 ms further, into the scroll back to card
    // 1.
    const std::vector<Case> cases{
        {"typing during the scroll to the card", false, 100, true},
        {"typing during a proverb deck's scroll", true, 100, true},
        {"the same with the level's last word", true, 100, true, true},
        {"a tap during the way back to the proverb", true, 560 + 810 + 300 + 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dones.clear();
        if (c.proverb) {
            std::vector<std::shared_ptr<Clue>> records{
                Clue::create({{"q", "-ج2 و -ج3"}, {"comp", true}}),
                Clue::create({{"q", "سؤال"}, {"a", "ج2"}}),
                Clue::create({{"q", "سؤال"}, {"a", "ج3"}})};
            build(Clue::cardList(records, true),
                  c.lastWord ? std::vector<int>{3} : std::vector<int>{}, true);
            // Clue 3 was solved beforehand, so its word must be entered on the proverb card too.
            // Then the answer to clue 2 is the last one missing there and sets off the finale.
            if (c.lastWord) deck->setFoundWord(3, "ج3");
        } else {
            build(questions(3));
        }
        deck->getCurCard()->addLetter("ج", false);
        auto typed = deck->getCurCard()->answerTiles;
        answer(2, "ج2");
        runFor(c.at);
        if (c.typing)
            deck->startTyping();
        else
            tap(W() / 2, rowY());
        runFor(4000);
        ASSERT_EQ(dones.size(), 1u);
        EXPECT_TRUE(dones[0].card);
        EXPECT_EQ(dones[0].all, c.lastWord) << "the end waits for the proverb card's word";
        // The finale destroys the slider, so this flag tells whether the level ended. It must stay
        // false in the cases where a word is still open.
        EXPECT_EQ(deck->cardSlider->isDestroyed(), c.lastWord) << "the finale";
        auto target = deck->getClueCard(2);
        EXPECT_EQ(target->answerTiles, typed);
        EXPECT_EQ(display.top()->numChildren(), 0);
        EXPECT_FALSE(deck->callSeq);
        // With clue 3 already solved, card 2 stands right before the solved tail and stays.
        // Otherwise it goes behind card 3, while the proverb keeps the first place.
        EXPECT_EQ(order(), c.lastWord ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 3, 2}));
        if (!c.lastWord) expectDotsFollowTheOrder(); // the finale leaves the proverb's own dot
        if (c.proverb) {
            EXPECT_EQ(deck->getClueCard(1)->progressBar->currentFill, c.lastWord ? 2 : 1)
                << "card 1 took it";
            // Either answer may be the solved one, so the check does not depend on the order in
            // which the card lists them.
            EXPECT_TRUE(deck->getClueCard(1)->clue->answers[0]->solved ||
                        deck->getClueCard(1)->clue->answers[1]->solved);
        }
        deck->destroy();
        deck.reset();
    }
}

TEST_F(DeckSequence, TwoAnswersCloseTogetherKeepTheOrderAndTheDotsTrue) {
    build(questions(5, {2}));
    // Paint-hint style: 1000 ms apart, no drag in between; the first card turns to its back.
    answer(2, "ج2");
    // The first sequence is in its glow at this point, since 300 + 560 = 860 and the glow lasts
    // until 1670. The second answer therefore arrives before the first has ended.
    runFor(1000);
    answer(4, "ج4");
    runFor(5000);
    ASSERT_EQ(dones.size(), 2u);
    EXPECT_TRUE(dones[0].card);
    EXPECT_TRUE(dones[1].card);
    EXPECT_TRUE(deck->getClueCard(2)->backShowing());
    // The order goes from {1, 2, 3, 4, 5} through {1, 3, 4, 5, 2} to {1, 3, 5, 2, 4}: each solved
    // card goes behind those solved earlier.
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 5, 2, 4}));
    EXPECT_EQ(solved, (std::vector<int>{2, 4}));
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(deck->getCardIndex2ClueIndex(p), order()[p - 1]);
        // The clues array keeps its original order while the cards move, so a clue is found by its
        // number less one and not by its position.
        EXPECT_EQ(deck->getCardAtIndex(p)->clue, deck->clues[order()[p - 1] - 1]);
        EXPECT_EQ(deck->order.solvedAt(p), p >= 4);
    }
    expectDotsFollowTheOrder();
    EXPECT_FALSE(deck->callSeq);

    // A third while the second still runs: the older one's end leaves the newer one named.
    answer(1, "ج1");
    runFor(100);
    answer(3, "ج3");
    // Remembered to check that the older sequence, when it ends, does not clear the pointer that
    // already names the newer one. Clearing it would make the deck look idle in the middle of a
    // sequence.
    auto newest = deck->callSeq;
    runFor(600);
    EXPECT_EQ(deck->callSeq, newest);
    runFor(5000);
    EXPECT_EQ(dones.size(), 4u);
    EXPECT_TRUE(dones[3].card);
    EXPECT_FALSE(deck->callSeq);
    expectDotsFollowTheOrder();
}

TEST_F(DeckSequence, TypingDuringTheGlowStartsTheMoveAtOnceAndDoneComesOnce) {
    build(questions(4));
    answer(1, "ج1");
    runFor(700); // the bar has grown; the glow runs
    EXPECT_TRUE(deck->arrangingCards());
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4}));
    deck->startTyping();
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4, 1})) << "the move to the end started";
    EXPECT_TRUE(deck->cardSlider->forceUpdate);
    EXPECT_TRUE(dones.empty()) << "done waits for the glow";
    // This reaches 1300 ms, still before the end of the glow at 560 + 10 + 800 = 1370; the next
    // wait goes to 1450. The move runs beside the glow, so its 670 ms are not added to the time of
    // done.
    runFor(600);
    EXPECT_TRUE(dones.empty());
    runFor(150);
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_NEAR(dones[0].afterMs, 1370, 60);
    // Runs past 2040 ms, when the uncut sequence would have ended, to show that no second done
    // comes at the old time.
    runFor(1000);
    EXPECT_EQ(dones.size(), 1u);
    EXPECT_NEAR(deck->getCardAtIndex(1)->x, deck->cardSlider->cardXs()[0], 1e-6);
    EXPECT_EQ(deck->getCurCard(), deck->getClueCard(2));

    // Typing on a solved card goes to the nearest unsolved one.
    deck->scrollToCardIndex(4);
    deck->startTyping();
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 3);
}

TEST_F(DeckSequence, SwipesAndTapZones) {
    build(questions(5, {1}));
    auto& slider = *deck->cardSlider;
    std::vector<ClueCard*> tapped;
    deck->setOnCardTapped([&](ClueCard& c) {
        tapped.push_back(&c);
        return true;
    });
    struct Case {
        const char* what;
        int from;
        double dx, ms;
        int to;
        bool justMoved;
    };
    // Speed decides first: 16 px in 150 ms is enough to page, while 80 px in 900 ms is not. A long
    // pull of 600 px goes to the nearest card instead and does not set justMoved. The content
    // moves with the finger, so a swipe to the right brings the next card.
    const std::vector<Case> swipes{
        {"a quick swipe right pages to the next", 2, 16, 150, 3, true},
        {"the same at the last card snaps back", 5, 16, 150, 5, true},
        {"a quick swipe left pages back", 3, -40, 150, 2, true},
        {"a slow drag of a little snaps back", 2, 80, 900, 2, false},
        {"a drag over half the width snaps to the nearest", 1, 600, 300, 2, false},
    };
    for (const auto& c : swipes) {
        SCOPED_TRACE(c.what);
        deck->scrollToCardIndex(c.from, std::nullopt);
        runFor(50);
        // The scroll that sets up the case may report a change by code; it is dropped so that just
        // the swipe's own remains.
        changes.clear();
        tapped.clear();
        drag(c.dx > 0 ? 200 : W() - 200, c.dx, c.ms);
        runFor(500);
        EXPECT_EQ(deck->getCurCardIndex(), c.to);
        EXPECT_NEAR(shownAt(c.to), 0, 1e-6);
        // A quick swipe sets justMoved: the tap that ends it on a card only clears it.
        if (c.justMoved) {
            EXPECT_TRUE(tapped.empty());
        }
        if (c.to != c.from)
            EXPECT_EQ(changes, (std::vector<Change>{{c.from, c.to, false}}));
        else
            EXPECT_TRUE(changes.empty());
    }

    // Each zone is 0.24 of the width and centred 0.12 from its edge, so it runs from the screen
    // edge inwards. The taps below at 0.1 and 0.2 of the width fall in the left zone, those 20 px
    // from the right edge in the right one.
    const auto [right, left] = slider.getTapAreas();
    const double zoneY = right->y;
    EXPECT_NEAR(right->width(), 0.24 * W(), 1e-9);
    EXPECT_NEAR(right->x, W() - 0.12 * W(), 1e-9);
    EXPECT_NEAR(left->x, 0.12 * W(), 1e-9);
    EXPECT_NEAR(zoneY, rowY(), 1e-9);

    // The right zone goes back one card; at card 1 it springs 35 px and returns.
    deck->scrollToCardIndex(3, std::nullopt);
    changes.clear();
    tap(W() - 20, zoneY);
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 2);
    EXPECT_EQ(changes, (std::vector<Change>{{3, 2, false}}));
    deck->scrollToCardIndex(1, std::nullopt);
    changes.clear();
    tap(W() - 20, zoneY);
    // Stops in the middle of the spring, when the card is off centre. Checked after its return
    // alone, the spring would look the same as no reaction.
    runFor(100);
    EXPECT_LT(shownAt(1), -10) << "sprung to the left";
    runFor(500);
    EXPECT_NEAR(shownAt(1), 0, 1e-6);
    EXPECT_EQ(deck->getCurCardIndex(), 1);
    EXPECT_TRUE(changes.empty());

    // With a limit at card 1 the left zone lets the tap through to the card below.
    tapped.clear();
    slider.setCardScrollLimit(1);
    tap(0.2 * W(), zoneY);
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 1);
    // The tap point lies both in the zone and on the centred card. With no card allowed beyond the
    // limit, the zone does not take the tap and the card gets it.
    EXPECT_EQ(tapped, (std::vector<ClueCard*>{deck->getCardAtIndex(1).get()}));
    slider.setCardScrollLimit(std::nullopt);
    tap(0.2 * W(), zoneY);
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 2);

    // After a paging swipe on a card, the next tap on it reaches the board.
    tapped.clear();
    drag(W() / 2 - 10, 20, 100);
    EXPECT_TRUE(tapped.empty());
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 3);
    // The tap that ended the swipe used up justMoved. If the flag were still set, this one would
    // be swallowed too and the board would miss it.
    tap(W() / 2, rowY());
    EXPECT_EQ(tapped.size(), 1u);

    // Over the centred card's turn button the right zone lets the button have the tap.
    deck->scrollToCardIndex(1, std::nullopt);
    runFor(50);
    auto card1 = deck->getCardAtIndex(1);
    auto area = card1->getFlipArea();
    ASSERT_TRUE(area);
    const auto b = area->contentBounds();
    ASSERT_GT((b.xMin + b.xMax) / 2, right->x - right->width() / 2) << "the button lies under it";
    // Taps the middle of the button's bounds. At card 1 the right zone would spring and return,
    // leaving the index at 1 as well, so the back face is the proof that the button got the tap.
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    runFor(600);
    EXPECT_TRUE(card1->backShowing());
    EXPECT_EQ(deck->getCurCardIndex(), 1);

    // Swipes locked, zones free: the content stays under the finger but the zones page.
    slider.setSwipeLocked(true, false);
    const double before = deck->content->x;
    drag(200, 300, 600);
    runFor(500);
    // Compared exactly: under the lock the content must not have moved at all, not even moved and
    // come back close.
    EXPECT_DOUBLE_EQ(deck->content->x, before);
    EXPECT_EQ(deck->getCurCardIndex(), 1);
    tap(0.1 * W(), zoneY);
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 2);
    // Both locked: the zones do nothing.
    slider.setSwipeLocked(true);
    // With one argument the lock covers the zones as well, so the same tap that paged a moment ago
    // now changes nothing.
    tap(0.1 * W(), zoneY);
    runFor(400);
    EXPECT_EQ(deck->getCurCardIndex(), 2);
    slider.setSwipeLocked(false);
}

TEST_F(DeckSequence, ASolvedCardMovesToTheEndAndTheViewGoesWhereItShould) {
    struct Case {
        const char* what;
        int current, p;
        bool tail, keepView, follow;
        std::vector<int> clues; // by position afterwards
        int currentAfter;
        std::vector<Change> changes;
        double doneMs;
    };
    // Without keepView or follow the centre goes to an unsolved card. For the centred card this
    // gives {2, 2}, as another card slides into its place. A card leaving from before the centre
    // shifts the centred one from 4 to 3, and no change is reported because the same card is still
    // in view.
    const std::vector<Case> cases{
        {"the centred card", 2, 2, false, false, false, {1, 3, 4, 5, 2}, 2, {{2, 2, true}}, 670},
        {"the centred card, followed", 2, 2, false, false, true, {1, 3, 4, 5, 2}, 5, {}, 670},
        {"a card before the centre", 4, 2, false, false, false, {1, 3, 4, 5, 2}, 3, {}, 670},
        {"keeping the view", 1, 2, false, true, false, {1, 3, 4, 5, 2}, 1, {}, 0},
        {"before a solved tail", 3, 3, true, false, false, {1, 2, 3, 4, 5}, 2, {{3, 2, true}}, 300},
        {"before a solved tail, followed", 3, 3, true, false, true, {1, 2, 3, 4, 5}, 3, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(questions(5));
        auto& slider = *deck->cardSlider;
        deck->scrollToCardIndex(c.current, std::nullopt);
        runFor(50);
        changes.clear();
        const auto centred = deck->getCurCard();
        const double t0 = now();
        double doneAt = -1;
        // The slider is called directly, without bar or glow, so the times are those of its own
        // steps: 670 for a move, 300 for a scroll, 0 when it has nothing to wait for.
        slider.arrangCards(
            c.p, c.tail, c.keepView, [&] { doneAt = now() - t0; }, c.follow);
        if (c.keepView) {
            EXPECT_EQ(doneAt, 0) << "at once, while the cards still slide";
            runFor(100);
            // Position 2 already belongs to another card, but that card is still on its way to the
            // slot. Index and place agree again once the slide is over.
            EXPECT_NE(deck->getCardAtIndex(2)->x, slider.cardXs()[1]);
        }
        runFor(1000);
        EXPECT_NEAR(doneAt, c.doneMs, 40);
        std::vector<int> clues;
        for (int p = 1; p <= 5; ++p) {
            // The letter before the number takes two bytes in UTF-8, so substr(2) leaves the
            // digits: "ج4" gives 4.
            clues.push_back(std::stoi(deck->getCardAtIndex(p)->clue->answer->substr(2)));
            EXPECT_EQ(deck->getCardAtIndex(p)->index, p);
            EXPECT_NEAR(deck->getCardAtIndex(p)->x, slider.cardXs()[p - 1], 1e-6);
        }
        EXPECT_EQ(clues, c.clues);
        EXPECT_EQ(slider.currCardIndex, c.currentAfter);
        EXPECT_NEAR(shownAt(c.currentAfter), 0, 1e-6);
        EXPECT_EQ(changes, c.changes);
        // Built as a std::string to compare the text; two const char pointers would be compared by
        // address.
        if (c.what == std::string("a card before the centre")) {
            EXPECT_EQ(deck->getCurCard(), centred) << "the same card stays centred";
        }
        deck->destroy();
        deck.reset();
    }
}

TEST_F(DeckSequence, AProverbLevelReturnsToItsCardAndEndsWithTheFinale) {
    std::vector<std::shared_ptr<Clue>> records{
        Clue::create({{"q", "-ج2 و -ج3 و -ج4"}, {"comp", true}}),
        Clue::create({{"q", "سؤال"}, {"a", "ج2"}}), Clue::create({{"q", "سؤال"}, {"a", "ج3"}}),
        Clue::create({{"q", "سؤال"}, {"a", "ج4"}})};
    // A group of its own between the stage and the deck, so that the parent check at the end can
    // tell where the finale puts the card.
    auto board = engine::Group::create(stage.get());
    build(Clue::cardList(records, true), {}, true, board.get());
    auto proverb = deck->getClueCard(1);
    deck->scrollToCardIndex(3, std::nullopt);
    changes.clear();
    answer(3, "ج3");
    runFor(3500);
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_FALSE(dones[0].all);
    EXPECT_EQ(deck->getCurCardIndex(), 1);
    // The proverb card is not part of the reordering: it keeps position 1, and the solved card
    // goes to the end of the rest.
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(proverb->progressBar->currentFill, 1);
    EXPECT_FALSE(proverb->isSolved());
    // The last change is the deck's own scroll back from position 3 to the proverb, so it carries
    // byCode as true.
    EXPECT_EQ(changes.back(), (Change{3, 1, true}));

    answer(2, "ج2");
    runFor(3500);
    answer(4, "ج4");
    runFor(400);
    // After 400 ms the last word's sequence is still running, so the count stays at two. Its done
    // comes later, with all set, once the proverb card has its last word.
    ASSERT_EQ(dones.size(), 2u);
    runFor(2500);
    ASSERT_EQ(dones.size(), 3u);
    EXPECT_TRUE(dones[2].all);
    EXPECT_TRUE(proverb->isSolved());
    EXPECT_TRUE(deck->cardSlider->isDestroyed());
    EXPECT_EQ(proverb->parent(), board.get()) << "lifted out of the carousel";
    runFor(1500);
    EXPECT_NEAR(proverb->xScale, 1.16, 1e-9);
    EXPECT_NEAR(proverb->y, deck->y + deck->height() / 2 + 30, 1e-6);
    // The getters still answer after the finale.
    EXPECT_EQ(deck->getCardsCount(), 4);
    EXPECT_EQ(deck->getClueCard(1), proverb);
}

// A host scene that keeps the back key off while a sequence runs, as the board does.
class HostScene : public engine::Scene {
  public:
    // Static because the composer makes the scene itself through the registered factory; the tests
    // reach the deck and the counter through the class. The list of solved clues must outlive the
    // deck, which holds a pointer to it.
    static inline std::shared_ptr<CardsManager> deck;
    static inline std::vector<int> solvedClues;
    static inline int dones = 0;
    void create(engine::SceneEvent&) override {
        solvedClues.clear();
        CardsManager::Options o;
        o.parent = view().get();
        std::vector<std::shared_ptr<Clue>> records;
        for (int i = 1; i <= 3; ++i)
            records.push_back(
                Clue::create({{"q", "سؤال " + std::to_string(i)}, {"a", "ج" + std::to_string(i)}}));
        o.clues = Clue::cardList(records, false);
        o.solvedClues = &solvedClues;
        deck = CardsManager::create(o);
        deck->showupCards();
    }
    void hide(engine::SceneEvent& e) override {
        if (e.phase == "will") {
            // Destroying the deck in mid-sequence drops the done callback that would turn the back
            // key on again. It is therefore released here, or it would stay off in the next scene.
            engine::Composer::get().backDisabled = false;
            deck->destroy();
        }
    }
    static void answer(int clue) {
        // Set before the call, because done may come at once, as it does on a destroyed deck. Set
        // afterwards, it would undo the release and leave the key off.
        engine::Composer::get().backDisabled = true;
        deck->onCorrectAnswer(clue, "ج" + std::to_string(clue), [](bool, bool) {
            ++dones;
            engine::Composer::get().backDisabled = false;
        });
    }
};

// Runs the deck inside a scene of the composer, with a menu to go back to. The composer is shared
// by the whole program, so it is reset both before and after each test.
class DeckInHost : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
        auto& c = engine::Composer::get();
        c.reset();
        c.registerScene("host", [] { return std::make_shared<HostScene>(); });
        c.registerScene("menu", [] { return std::make_shared<engine::Scene>(); });
        c.gotoScene("menu");
        c.gotoScene("host");
        c.returnTo = "menu";
        // The counter is static and keeps its value from one test to the next, so it starts again
        // from 0 here.
        HostScene::dones = 0;
        runFor(700);
    }
    void TearDown() override {
        // The static pointer would otherwise keep the deck alive after its scene and the display
        // are gone.
        HostScene::deck.reset();
        engine::Composer::get().reset();
        KitTest::TearDown();
    }
};

TEST_F(DeckInHost, TheBackKeyWaitsForTheSequence) {
    auto deck = HostScene::deck;
    deck->getCurCard()->addLetter("ج", false);
    HostScene::answer(2);
    runFor(200);
    // Pressed 200 ms in, during the scroll to the card, while the host has the key turned off. The
    // press is dropped and not saved up: the scene is still the host when the sequence has ended,
    // and it takes a second press to leave.
    app::onBackKey();
    runFor(600);
    EXPECT_EQ(engine::Composer::get().currentSceneName(), "host") << "held while it runs";
    runFor(3000);
    EXPECT_EQ(HostScene::dones, 1);
    app::onBackKey();
    runFor(700);
    EXPECT_EQ(engine::Composer::get().currentSceneName(), "menu");
}

TEST_F(DeckInHost, LeavingTheHostMidSequenceEndsEverythingQuietly) {
    auto deck = HostScene::deck;
    deck->getCurCard()->addLetter("ج", false);
    HostScene::answer(3); // beside the centre: a scroll and a carried row
    runFor(100);
    // Makes sure that the typed row really is in flight on the top layer, outside the scene.
    // Without it the later check for an empty layer would prove nothing.
    ASSERT_EQ(display.top()->numChildren(), 1);
    engine::Composer::get().gotoScene("menu");
    runFor(4000);
    // Leaving the scene destroys the deck, which drops the callback instead of calling it. The
    // 4000 ms outlast the whole sequence, so a timer left running would have shown itself.
    EXPECT_EQ(HostScene::dones, 0) << "the deck went with its host";
    EXPECT_EQ(display.top()->numChildren(), 0) << "no carried row left on the screen";
    EXPECT_TRUE(deck->isRemoved());
    EXPECT_TRUE(deck->cardSlider->isDestroyed());
    EXPECT_FALSE(deck->callSeq);
    // A touch where the cards stood reaches nothing of the deck.
    Runtime::get().injectTouch("began", 500, 300);
    Runtime::get().injectTouch("ended", 560, 300);
    runFor(500);
    EXPECT_EQ(HostScene::dones, 0);
    // A second destroy does nothing, and the getters still answer.
    deck->destroy();
    EXPECT_EQ(deck->getCardsCount(), 3);
    EXPECT_TRUE(deck->getClueCard(3));
    // A clue number past the last one gives an empty pointer, before and after destroy alike a
    // case the caller has to check.
    EXPECT_FALSE(deck->getClueCard(4));
    bool called = false;
    // Becomes true just when done is called with card as false, so it checks both that the caller
    // is not left waiting and that no card is reported as solved.
    deck->onCorrectAnswer(1, "ج1", [&](bool, bool card) { called = !card; });
    EXPECT_TRUE(called) << "a destroyed deck hands back at once";
}

} // namespace
