// The resources header and the prize figures on the kit's stage, on the virtual clock: what a
// claimed prize flies to, the update that refreshes and then ends the header, the staggered hide,
// a destroy that comes twice, and the count labels a prize draws.
#include <gtest/gtest.h>

#include "core/coinsManager.h"
#include "rewards/Prize.h"
#include "rewards/ResourcesHeader.h"
#include "ui/kit_fixture.h"

namespace vendrix::test {
namespace {

class HeaderTest : public KitTest {
  protected:
    // The tests compare positions and times, so they start from a header whose items have come to
    // rest.
    ResourcesHeaderPtr make() {
        auto h = ResourcesHeader::create({.parent = stage.get()});
        runFor(1300); // past the entrance
        return h;
    }
};

TEST_F(HeaderTest, PrizesFlyToTheirItems) {
    auto h = make();
    struct Case {
        int kind;
        engine::DisplayObject* target;
    };
    // Spins and None share the coin item, while a box flies to the header as a whole. The hint
    // items stand in the order Flash, Bulb, Paint, which the other tests rely on when they index
    // them. The raw pointers stay usable because h holds the header for the whole test.
    const Case cases[] = {
        {Prize::Spins, h->coinItem.get()},     {Prize::Coins, h->coinItem.get()},
        {Prize::None, h->coinItem.get()},      {Prize::Box, h.get()},
        {Prize::Flash, h->hintItems[0].get()}, {Prize::Bulb, h->hintItems[1].get()},
        {Prize::Paint, h->hintItems[2].get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(h->getPrizeTarget(Prize({.type = c.kind})).get(), c.target);
    }
}

TEST_F(HeaderTest, UpdateRefreshesWhatTheChangeNamesAndEndsTheHeader) {
    auto h = make();
    const auto coins = coinsManager::coins();
    // The wallet changes first and the header is told afterwards, so its labels are compared with
    // the new balance.
    coinsManager::update({.coins = 5, .bulb = 1});
    h->update({.coins = 5, .bulb = 1});
    EXPECT_EQ(h->coinItem->text->text, std::to_string(coins + 5));
    EXPECT_EQ(h->hintItems[1]->text->text, std::to_string(coinsManager::bulb()));
    // The end is timed from the update, and the two checks close in on it: still alive at 2600 ms,
    // gone by 2700 ms.
    const double start = engine::Clock::get().nowMs();
    runTo(start + 2600);
    EXPECT_TRUE(h->alive());
    runTo(start + 2700);
    EXPECT_FALSE(h->alive()) << "gone about 2.65 s after the update";
    EXPECT_EQ(h->parent(), nullptr);
    h->destroy(); // a second destroy does nothing
    EXPECT_FALSE(h->alive());

    // An empty change still ends it.
    auto h2 = make();
    // No field is named, so there is no label to refresh, but the 2.65 s until the end run all the
    // same.
    h2->update({});
    runFor(2700);
    EXPECT_FALSE(h2->alive());
}

TEST_F(HeaderTest, AHeaderMadeToStayRefreshesButDoesNotEnd) {
    auto h = ResourcesHeader::create({.parent = stage.get(), .keepAfterUpdate = true});
    runFor(1300);
    // Taken after the entrance, so any later difference would mean that the item has slid away.
    const double coinY = h->coinItem->y;
    coinsManager::update({.coins = 20});
    h->update({.coins = 20});
    coinsManager::update({.paint = 1});
    h->update({.paint = 1});
    EXPECT_EQ(h->coinItem->text->text, std::to_string(coinsManager::coins()));
    EXPECT_EQ(h->hintItems[2]->text->text, std::to_string(coinsManager::paint()));
    // Nearly twice the time after which an ordinary header would have ended.
    runFor(5000);
    EXPECT_TRUE(h->alive()) << "it stays for its owner";
    EXPECT_EQ(h->coinItem->y, coinY) << "and does not slide away";
    EXPECT_EQ(h->coinItem->alpha, 1);
    EXPECT_EQ(h->getPrizeTarget(Prize({.type = Prize::Paint})), h->hintItems[2]);
    // Updates do not end this header, so its owner has to destroy it.
    h->destroy();
    EXPECT_FALSE(h->alive());
}

TEST_F(HeaderTest, HideStartsWithTheCoinItemAndEndsWithFlash) {
    auto h = make();
    // Resting positions, against which the start of each item's movement is seen.
    const double coinY = h->coinItem->y, flashY = h->hintItems[0]->y;
    const double start = engine::Clock::get().nowMs();
    h->hide(false);
    // 40 ms into the coin item's movement and still 260 ms before Flash starts, so exactly one of
    // the two has moved.
    runTo(start + 540);
    EXPECT_NE(h->coinItem->y, coinY) << "the coin item moves after 500 ms";
    EXPECT_EQ(h->hintItems[0]->y, flashY);
    runTo(start + 840);
    EXPECT_NE(h->hintItems[0]->y, flashY) << "Flash moves after 800 ms";
    runFor(1000);
    EXPECT_TRUE(h->alive()) << "hide(false) leaves a hidden header alive";
    h->destroy();
    EXPECT_FALSE(h->alive());
}

TEST_F(HeaderTest, PrizeCountLabels) {
    struct Case {
        int kind;
        long long count;
        bool skipCount;
        std::optional<double> size; // none: no label
    };
    // Two digits take a smaller size than one: 10 gives 102 and 9 gives 112. The other rows expect
    // no label, be it for a skipped count, a zero count, the None kind or a box of one.
    const Case cases[] = {
        {Prize::Coins, 10, false, 102}, {Prize::Coins, 9, false, 112}, {Prize::Box, 1, false, {}},
        {Prize::Flash, 3, true, {}},    {Prize::Spins, 0, false, {}},  {Prize::None, 5, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " x" << c.count);
        Prize p({.type = c.kind, .count = c.count});
        auto g = p.draw(stage.get(), {.skipCount = c.skipCount});
        ASSERT_TRUE(g);
        // None still returns a group from draw, but puts no prize object in it.
        EXPECT_EQ(static_cast<bool>(p.prizeObj), c.kind != Prize::None);
        // Stops the test on a mismatch, since the label is dereferenced below when a size is
        // expected.
        ASSERT_EQ(static_cast<bool>(p.countText), c.size.has_value());
        if (c.size) {
            EXPECT_EQ(p.countText->text, std::to_string(c.count) + "x");
            EXPECT_EQ(p.countText->t1->size(), *c.size);
        }
        // Each row draws on the same stage, so the prize is taken down before the next one.
        p.destroy();
        EXPECT_FALSE(p.prizeObj);
    }
}

} // namespace
} // namespace vendrix::test
