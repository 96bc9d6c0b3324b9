// The map items' rules on their own: which items show opened and take a tap, the chest's state,
// and the chest's coin count drawn from a seeded source, including rules from the remote
// configuration that are short, reversed or impossible to meet.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "screens/scene_page.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using scene_page::ChestState;
using scene_page::PagePlace;

TEST(MapItemRules, OpenedAndRevealedByPagePlaceAndCurrentSpot) {
    struct Case {
        PagePlace place;
        int openingSpot, s;
        bool opened, revealed;
    };
    const Case cases[] = {
        {PagePlace::Before, 8, 0, true, true}, {PagePlace::Home, 5, 4, false, false},
        {PagePlace::Home, 5, 5, false, true},  {PagePlace::Home, 5, 6, true, true},
        {PagePlace::Home, 8, 10, true, true},  {PagePlace::After, 5, 10, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.place)) + " " +
                     std::to_string(c.openingSpot) + " " + std::to_string(c.s));
        EXPECT_EQ(scene_page::itemOpened(c.place, c.openingSpot, c.s), c.opened);
        EXPECT_EQ(scene_page::itemRevealed(c.place, c.openingSpot, c.s), c.revealed);
    }
}

TEST(MapItemRules, ChestStateByCurrentLevelAndCollectedMaximum) {
    EXPECT_EQ(scene_page::chestState(9, 10, 0), ChestState::Ahead);
    EXPECT_EQ(scene_page::chestState(10, 10, 0), ChestState::Claimable) << "before 10 is won";
    EXPECT_EQ(scene_page::chestState(25, 10, 0), ChestState::Claimable);
    EXPECT_EQ(scene_page::chestState(25, 10, 10), ChestState::Collected);
    EXPECT_EQ(scene_page::chestState(25, 10, 20), ChestState::Collected) << "a later chest";
    EXPECT_EQ(scene_page::chestState(25, 20, 10), ChestState::Claimable);
}

TEST(MapItemRules, ChestCountFromASeededSource) {
    std::mt19937_64 rng(20260301);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto seeded = [&] { return u(rng); };
    auto draws = [&](const json& rule, int n) {
        std::map<long long, int> seen;
        for (int i = 0; i < n; ++i)
            ++seen[scene_page::chestPrizeCount(rule, seeded)];
        return seen;
    };
    auto range = [](const std::map<long long, int>& seen) {
        return std::pair{seen.begin()->first, seen.rbegin()->first};
    };

    // Two numbers: every whole number between them, about equally often.
    for (const json& rule : {json{5, 9}, json{9, 5}, json{5, 9, 100}}) {
        SCOPED_TRACE(rule.dump());
        auto seen = draws(rule, 5000);
        EXPECT_EQ(range(seen), (std::pair<long long, long long>{5, 9}));
        for (auto [count, times] : seen)
            EXPECT_NEAR(times, 1000, 120) << count;
    }
    EXPECT_EQ(range(draws({5.5, 9}, 500)), (std::pair<long long, long long>{6, 9}));

    // The default rule: 12 to 30, mostly near 20 with a deviation of about 3.87.
    auto seen = draws({12, 30, 20, 15}, 20000);
    EXPECT_GE(range(seen).first, 12);
    EXPECT_LE(range(seen).second, 30);
    double sum = 0, squares = 0;
    for (auto [count, times] : seen) {
        sum += static_cast<double>(count * times);
        squares += static_cast<double>(count * count * times);
    }
    const double mean = sum / 20000, sd = std::sqrt(squares / 20000 - mean * mean);
    EXPECT_NEAR(mean, 20.5, 0.3) << "a normal value taken up to the next whole number";
    EXPECT_NEAR(sd, 3.9, 0.3);

    // Rules that are no rule take the default.
    for (const json& rule : {json{7}, json::array(), json("x"), json{7, "9"}, json()}) {
        SCOPED_TRACE(rule.dump());
        auto r = range(draws(rule, 400));
        EXPECT_GE(r.first, 12);
        EXPECT_LE(r.second, 30);
    }

    // Draws that never fall within the bounds give the mean, held to the bounds as a whole
    // number; a source that gives 0 (u1 = 1) or, out of its range, 1 (u1 = 0) gives a count.
    struct Fixed {
        const char* what;
        json rule;
        double value;
        long long count;
    };
    const Fixed fixed[] = {
        {"all misses", {10, 30, 20, 1e6}, 0.999999, 20},
        {"all misses, fractional mean", {10, 30, 20.6, 1e6}, 0.999999, 21},
        {"the mean outside the bounds", {12, 15, 20, 1e6}, 0.999999, 15},
        {"u1 = 1", {12, 30, 20, 15}, 0.0, 20},
        {"u1 = 0", {12, 30, 20, 15}, 1.0, 20},
        {"a negative variance", {12, 30, 20, -4}, 0.3, 20},
    };
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(scene_page::chestPrizeCount(f.rule, [&] { return f.value; }), f.count);
    }
}

} // namespace
} // namespace vendrix::test
