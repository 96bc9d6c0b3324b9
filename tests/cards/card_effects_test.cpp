// A card's answer effects on the virtual clock: the solved-answer bar and the card's pulse, a
// silhouette taking its colours, the glow that turns a card to its back face, the dots of a
// solved position, and the room a picture takes while the deck enlarges it.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "cards/ClueCard.h"
#include "core/comm/utils.h"

using namespace vendrix;
using nlohmann::json;

namespace {

// Cards are built on the stage of the base fixture, so its SetUp has to run before anything here.
// Effects advance when runFor moves the virtual clock, which makes the expected times repeatable.
class CardEffects : public vendrix::test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        comm_utils::init();
    }
    // The further records in more are tied to entry by cardList, and the front card of that list
    // is the one shown. With dotCount at 0 the dots option stays unset.
    std::shared_ptr<ClueCard> build(const json& entry, const std::vector<json>& more = {},
                                    int dotCount = 0, int index = 1) {
        std::vector<std::shared_ptr<Clue>> records{Clue::create(entry)};
        for (const auto& m : more)
            records.push_back(Clue::create(m));
        ClueCard::Options o;
        o.parent = stage.get();
        o.clue = Clue::cardList(records, false).front();
        o.colors = {2, 3, 4};
        o.index = index;
        if (dotCount > 0) {
            DotsManager::Options d;
            d.count = dotCount;
            // The dots start unsolved, with the current one at the card's own index.
            d.isSolvedArr.assign(dotCount, false);
            d.currIndex = index;
            d.currColor = 2;
            o.dots = DotsManager::create(d);
        }
        return ClueCard::create(o);
    }
    // Tests subtract two of these readings to learn at which virtual millisecond a callback ran.
    static double now() { return engine::Clock::get().nowMs(); }
};

TEST_F(CardEffects, TheBarGrowsInWhileTheCardPulsesAndHandsBackByWhatIsLeft) {
    struct Case {
        bool more;
        double handBackMs;
        bool barStays;
    };
    // With answers left the card hands back after 330 ms and drops its bar later; once solved it
    // hands back after 560 ms and keeps the bar.
    for (const auto& c : std::vector<Case>{{true, 330, false}, {false, 560, true}}) {
        SCOPED_TRACE(c.more ? "answers left" : "solved");
        auto card = build({{"q", "سؤال"}, {"a", "نور"}});
        card->addLetter("ن", false);
        const double t0 = now();
        double back = -1;
        card->showAnswer("نور", c.more, [&] { back = now() - t0; });
        // The local handle lets the test ask the bar whether it was removed even after the card
        // has let go of it.
        auto bar = card->fullAnswer;
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->alpha, 0);
        runFor(200);
        EXPECT_GT(card->xScale2, 1.0) << "the card pops";
        EXPECT_GT(bar->alpha, 0);
        // This brings the clock to 650 ms, past both hand-back times, so the pulse has settled
        // back to scale 1 while the bar is still there in both cases.
        runFor(450);
        EXPECT_NEAR(back, c.handBackMs, 20);
        EXPECT_DOUBLE_EQ(card->xScale2, 1.0);
        EXPECT_NEAR(bar->y, ClueCard::CardHeight() / 2 + 4 - ClueCard::answerHeight / 2, 1e-6);
        EXPECT_DOUBLE_EQ(bar->xScale, 1.0);
        EXPECT_EQ(card->indexOf(bar.get()), 1) << "behind everything of the card";
        EXPECT_TRUE(card->answerTiles->letterTiles.empty()) << "the typed tiles collapsed";
        runFor(2000);
        EXPECT_EQ(static_cast<bool>(card->fullAnswer), c.barStays);
        EXPECT_EQ(!bar->isRemoved(), c.barStays);
        card->removeSelf();
    }
}

TEST_F(CardEffects, ASilhouetteTakesItsColoursWhenItsAnswerShows) {
    auto card = build({{"img", "apple.png"}, {"thel", true}, {"a", "تفاح"}});
    ASSERT_TRUE(card->image);
    EXPECT_EQ(card->image->tint.r, 0) << "black while the answer is sought";
    card->showAnswer("تفاح", false, {});
    // Stops short of the 120 ms wait, so black is still expected; the next step reaches 600 ms,
    // when the colours are in full.
    runFor(100);
    EXPECT_EQ(card->image->tint.r, 0) << "the colour waits 120 ms";
    runFor(500);
    EXPECT_FLOAT_EQ(card->image->tint.r, 1);
    EXPECT_FLOAT_EQ(card->image->tint.b, 1);
}

TEST_F(CardEffects, TheFirstGlowTurnsACardToItsBackAndTakesThatTurnToo) {
    struct Case {
        const char* what;
        json entry;
        bool turns;
        double doneMs;
    };
    // The expected end is the 10 passed to the call plus 800 for the glow, with 700 more in
    // between when the card turns: 810 ms for one face, 1510 ms for two.
    const std::vector<Case> cases{
        {"one face", {{"q", "سؤال"}, {"a", "نور"}}, false, 10 + 800},
        {"a hidden back face",
         {{"q", "سؤال"}, {"a", "نور"}, {"f2", {{"q", "خلف"}}}},
         true,
         10 + 700 + 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = build(c.entry);
        const double t0 = now();
        double done = -1;
        card->makeGlowEffect(10, [&] { done = now() - t0; });
        ASSERT_TRUE(card->glowGroup);
        EXPECT_TRUE(card->glowGroup->mask()) << "the glow shows only inside the frame";
        // Longer than the slower case's 1510 ms, so the callback has run and the glow group is
        // gone in both.
        runFor(2000);
        EXPECT_NEAR(done, c.doneMs, 20);
        EXPECT_EQ(card->backShowing(), c.turns);
        EXPECT_FALSE(card->glowGroup) << "removed at its end";
        // A second glow does not turn it back.
        card->makeGlowEffect(10);
        runFor(2000);
        EXPECT_EQ(card->backShowing(), c.turns);
        card->removeSelf();
    }
}

TEST_F(CardEffects, ASolvedDotChangesAtOnceOnOtherCardsAndMovesLastWhenAsked) {
    using D = DotsManager;
    // Two cards show the same position of four dots, one standing at dot 2 and the other at dot 3.
    // Solving dot 2 is therefore a change to the first card's own dot and to a foreign dot on the
    // second.
    auto own = build({{"q", "سؤال"}, {"a", "نور"}}, {}, 4, 2);
    auto other = build({{"q", "سؤال"}, {"a", "نار"}}, {}, 4, 3);
    own->updateSolvedDot(2, 0, true);
    other->updateSolvedDot(2, 0, true);
    EXPECT_EQ(other->dots->dotsArray.back().state, D::SOLVED) << "at once on another card";
    // Moving last changes the order too: the solved entry is now at the back of dotsArray and its
    // picture stands at the place of dot 4.
    EXPECT_DOUBLE_EQ(other->dots->dotsArray.back().image->x, other->dots->dotX(4));
    runFor(600);
    EXPECT_EQ(own->dots->dotsArray.back().state, D::SOLVED);
    EXPECT_DOUBLE_EQ(own->dots->dotsArray.back().image->x, own->dots->dotX(4));
    // Without moveLast the dot keeps its place.
    auto third = build({{"q", "سؤال"}, {"a", "ماء"}}, {}, 4, 1);
    third->updateSolvedDot(4, 0, false);
    // Dots are numbered from 1 in the call and from 0 in the array, so dot 4 is entry 3.
    EXPECT_EQ(third->dots->dotsArray[3].state, D::SOLVED);
}

TEST_F(CardEffects, APictureTakesTheRoomOfItsDotsAndBarAndComesBackToItsPlace) {
    // The title, the second answer and the three dots give the card a title, a progress bar and a
    // dots area, whose room the picture can take over.
    auto card = build({{"img", "apple.png"}, {"t", "عنوان"}, {"a", "تفاح"}}, {{{"a", "موز"}}}, 3);
    ASSERT_TRUE(card->image);
    ASSERT_TRUE(card->progressBar);
    ASSERT_GT(card->dotsAreaHeight, 0);
    // Scale and position at rest; the sums below and the final return are measured from them.
    const double s0 = card->image->xScale, y0 = card->image->y;
    bool hidden = false;
    card->hideDots([&] { hidden = true; }, true);
    runFor(50);
    EXPECT_FALSE(hidden);
    runFor(200);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(card->dots->alpha, 0);
    EXPECT_EQ(card->title->alpha, 0);
    EXPECT_TRUE(card->dotsHidden);
    EXPECT_TRUE(card->titleHidden);
    EXPECT_DOUBLE_EQ(card->scaleWithDots, s0);
    // Y grows downwards. The room freed by the dots moves the picture down by half its height, and
    // the room freed by the title moves it up by half of that one.
    EXPECT_NEAR(card->image->y, y0 + card->dotsAreaHeight / 2 - card->titleAreaHeight / 2, 1e-6);
    EXPECT_GE(card->image->xScale, s0);
    card->hideBar({}, true);
    runFor(250);
    EXPECT_EQ(card->progressBar->alpha, 0);
    // Hiding the bar as well adds half its area to the same sum, still counted from the first
    // position and not from the last one.
    EXPECT_NEAR(card->image->y,
                y0 + (card->dotsAreaHeight + card->barAreaHeight - card->titleAreaHeight) / 2,
                1e-6);

    // Both come back together; the picture ends where and as large as it was.
    bool shown = false;
    card->showDots([&] { shown = true; });
    // Started while the dots are still coming back, so the two movements overlap and must still
    // end at one common place.
    card->showBar();
    runFor(600);
    EXPECT_TRUE(shown);
    EXPECT_NEAR(card->image->xScale, s0, 1e-9);
    EXPECT_NEAR(card->image->y, y0, 1e-6);
    EXPECT_FLOAT_EQ(card->dots->alpha, 1);
    EXPECT_FLOAT_EQ(card->progressBar->alpha, 1);
    EXPECT_FLOAT_EQ(card->title->alpha, 1);
    EXPECT_FALSE(card->dotsHidden || card->barHidden || card->titleHidden);

    // A question card has no picture to move: the calls just hand back.
    auto text = build({{"q", "سؤال"}, {"a", "نور"}}, {}, 3);
    bool handed = false;
    text->hideDots([&] { handed = true; }, false);
    // No time has passed since the call, so the callback ran inside hideDots itself, and the dots
    // stay visible.
    EXPECT_TRUE(handed);
    EXPECT_FLOAT_EQ(text->dots->alpha, 1);
}

} // namespace
