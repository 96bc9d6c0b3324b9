/*
 * Checks how a Prize turns into a wallet change and how that change reaches the wallet. The tests
 * build prizes with make, convert them with toResource, and compare the amounts as json. The
 * fixture records the data of the OnCoinsChanged events, so the grant test can compare what the
 * grant returned, what the event carried and how far the balances moved. The remaining test covers
 * the mapping between prize kinds and hint kinds, and the resource file a prize names.
 */
#include "rewards/Prize.h"

#include <vector>

#include "../core/services_fixture.h"
#include "core/Hint.h"

namespace vendrix::test {
namespace {

using coinsManager::CoinsChange;
using nlohmann::json;

class PrizeTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The payload is kept whole, so a test can count the events as well as read their "change"
        // entry.
        engine::Runtime::get().addEventListener("OnCoinsChanged", [this](engine::Event& e) {
            received.push_back(e.data);
            return false;
        });
    }
    std::vector<json> received;
};

// With no box argument a Box prize takes its amounts from the remote configuration; with one, it
// uses that list.
Prize make(int type, long long count = 0, std::optional<Prize::BoxContent> box = std::nullopt) {
    return Prize({.type = type, .count = count, .boxContent = std::move(box)});
}

TEST_F(PrizeTest, EveryKindConvertsToItsWalletFields) {
    struct Case {
        int type;
        long long count;
        bool doubled;
        json change; // as the wallet event carries it
    };
    // A doubled Paint of 3 expects 6. The Box rows show that its count is not used as an amount:
    // the default content 0, 1, 1, 1, 1 gives the figures, and the zero for spins stays in the
    // result.
    const std::vector<Case> cases = {
        {Prize::None, 5, false, json::object()},
        {Prize::Spins, 2, false, {{"spins", 2}}},
        {Prize::Flash, 1, false, {{"flash", 1}}},
        {Prize::Paint, 3, true, {{"paint", 6}}},
        {Prize::Coins, 20, false, {{"coins", 20}}},
        {Prize::Coins, 20, true, {{"coins", 40}}},
        {Prize::Bulb, 4, false, {{"bulb", 4}}},
        {Prize::Coins, 0, false, {{"coins", 0}}}, // present though zero
        {Prize::Chest, 3, true, json::object()},
        {Prize::Box,
         1,
         false,
         {{"spins", 0}, {"flash", 1}, {"paint", 1}, {"coins", 1}, {"bulb", 1}}},
        {Prize::Box,
         1,
         true,
         {{"spins", 0}, {"flash", 2}, {"paint", 2}, {"coins", 2}, {"bulb", 2}}},
        {42, 9, false, json::object()}, // outside the table: like None
        {-1, 9, false, json::object()},
    };
    for (const auto& c : cases) {
        auto p = make(c.type, c.count);
        p.doubled = c.doubled;
        auto j = p.toResource().toJson();
        // Only the amounts are compared here, so the flag is taken out; erasing an absent key from
        // a json object does nothing.
        j.erase("double");
        EXPECT_EQ(j, c.change) << "kind " << c.type << " count " << c.count;
    }
}

TEST_F(PrizeTest, BoxContentIsNeverChangedByConversion) {
    // a doubled box on the remote content, then a plain one: the remote value reads unchanged
    auto doubled = make(Prize::Box, 1);
    // Doubling must work on a copy of the configured list. If the list itself were doubled, the
    // second conversion would give 4 and the plain box after it would no longer give 1.
    doubled.doubled = true;
    EXPECT_EQ(doubled.toResource().flash, 2);
    EXPECT_EQ(doubled.toResource().flash, 2); // the same change every time
    EXPECT_EQ(make(Prize::Box, 1).toResource().flash, 1);
    EXPECT_EQ(*app_configuration::getList(app_configuration::prizeBoxContent),
              json({0, 1, 1, 1, 1}));

    auto own = make(Prize::Box, 0, Prize::BoxContent{0, 10, 10, 0, 10});
    own.doubled = true;
    // The result is dropped on purpose: only the effect on the prize's own list matters, which
    // must still hold 10 and not 20.
    own.toResource();
    EXPECT_EQ(own.boxContent, (Prize::BoxContent{0, 10, 10, 0, 10}));

    // content is kept only for a box; a short list converts the entries present
    EXPECT_FALSE(make(Prize::Coins, 1, Prize::BoxContent{0, 1}).boxContent);
    // Entries go by position: spins, flash, paint, coins, bulb. Three entries therefore set the
    // first three fields, with spins set to 0, and leave coins and bulb without a value.
    auto shortBox = make(Prize::Box, 0, Prize::BoxContent{0, 3, 2});
    auto c = shortBox.toResource();
    EXPECT_EQ(c.spins, 0);
    EXPECT_EQ(c.flash, 3);
    EXPECT_EQ(c.paint, 2);
    EXPECT_FALSE(c.coins || c.bulb);

    // the remote value follows the configuration at conversion time; bad entries end it
    remote->setActive("prizeBoxContent", json({1, 2, "x", 4, 5}).dump());
    // Reading stops at "x", so the valid 4 and 5 behind it are not used either.
    auto r = make(Prize::Box, 1).toResource();
    EXPECT_EQ(r.spins, 1);
    EXPECT_EQ(r.flash, 2);
    EXPECT_FALSE(r.paint || r.coins || r.bulb);
}

TEST_F(PrizeTest, GrantAppliesOneChangeWithItsCost) {
    struct Case {
        Prize prize;
        std::optional<long long> cost;
        json change;
    };
    // A cost is taken off coins in the same change, and only when it is above zero: 0 adds no
    // coins entry and -7 leaves the 5 coins as they are. The box brings 0 coins of its own, so a
    // cost of 200 makes -200.
    const std::vector<Case> cases = {
        {make(Prize::Flash, 1), std::nullopt, {{"flash", 1}}},
        {make(Prize::Flash, 1), 0, {{"flash", 1}}},
        {make(Prize::Flash, 1), 30, {{"flash", 1}, {"coins", -30}}},
        {make(Prize::Box, 0, Prize::BoxContent{0, 10, 10, 0, 10}),
         200,
         {{"spins", 0}, {"flash", 10}, {"paint", 10}, {"coins", -200}, {"bulb", 10}}},
        {make(Prize::Coins, 5), -7, {{"coins", 5}}},
    };
    for (const auto& c : cases) {
        // The list grows with each grant, so it is emptied per row to let the size check below
        // count one grant only.
        received.clear();
        long long coinsBefore = coinsManager::coins();
        long long flashBefore = coinsManager::flash();
        auto applied = c.prize.grant(c.cost).toJson();
        applied.erase("double");
        EXPECT_EQ(applied, c.change);
        // This has to stop the test on failure, because the next step reads the first element.
        ASSERT_EQ(received.size(), 1u) << "one write, one event";
        auto sent = received[0]["change"];
        sent.erase("double");
        EXPECT_EQ(sent, c.change);
        // A field missing from the change counts as 0, so the balance must then stay put.
        EXPECT_EQ(coinsManager::coins() - coinsBefore, c.change.value("coins", 0LL));
        EXPECT_EQ(coinsManager::flash() - flashBefore, c.change.value("flash", 0LL));
    }
}

TEST_F(PrizeTest, HintKindsMapBothWays) {
    const std::vector<std::pair<int, std::optional<int>>> table = {
        {Prize::None, std::nullopt}, {Prize::Spins, std::nullopt}, {Prize::Flash, Hint::FLASH},
        {Prize::Paint, Hint::PAINT}, {Prize::Coins, std::nullopt}, {Prize::Bulb, Hint::BULB},
        {Prize::Box, std::nullopt},  {Prize::Chest, std::nullopt},
    };
    for (auto [kind, hint] : table) {
        EXPECT_EQ(Prize::PrizeToHintType(kind), hint) << kind;
        EXPECT_EQ(make(kind).isHint(), hint) << kind;
        // Kinds without a hint have no way back, so the reverse mapping is checked only where one
        // exists.
        if (hint) {
            EXPECT_EQ(Prize::PrizeFromHintType(*hint), kind);
        }
    }
    // Prize::Bulb is passed here as if it were a hint number and is refused, so the two numberings
    // must not be mixed.
    for (std::optional<int> notHint : {std::optional<int>{}, std::optional<int>{0},
                                       std::optional<int>{4}, std::optional<int>{Prize::Bulb}})
        EXPECT_FALSE(Prize::PrizeFromHintType(notHint));
    EXPECT_FALSE(make(Prize::None).getResources());
    EXPECT_FALSE(make(99).getResources());
    EXPECT_EQ(make(Prize::Chest).getResources(), "chest.json");
    EXPECT_EQ(make(Prize::Flash).getResources(), "prizeClueHint.json");
}

} // namespace
} // namespace vendrix::test
