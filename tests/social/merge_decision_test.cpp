// The merge's decision between local level L and cloud level R, and how a cloud row's numbers
// are taken (outside input: checked, clamped, or left out).
#include <gtest/gtest.h>

#include "social/CurrentUserData.h"
#include "social_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace U = CurrentUserData;
using D = U::MergeDecision;

class MergeDecisionTest : public SocialTest {};

TEST_F(MergeDecisionTest, DecisionTable) {
    struct Case {
        long long L, R;
        std::optional<long long> snapshot;
        D decision;
    };
    const Case cases[] = {
        {3, 40, std::nullopt, D::TakeCloud},  // a low local level yields to any cloud
        {5, 100, std::nullopt, D::TakeCloud}, // at "maxLevelAutoSync" still
        {6, 13, std::nullopt, D::TakeCloud},  // difference 7
        {6, 14, std::nullopt, D::Ask},        // difference 8
        {30, 25, std::nullopt, D::KeepLocal},
        {30, 22, std::nullopt, D::Ask},
        {20, 20, std::nullopt, D::Equal},
        {1, 1, std::nullopt, D::Equal},
        {2, 1, std::nullopt, D::KeepLocal}, // a row without level counts as 1
        {8, 1, std::nullopt, D::KeepLocal},
        {9, 1, std::nullopt, D::Ask},
        {4, 1, std::nullopt, D::KeepLocal}, // at or below 5, but not below the cloud
        // The row still holds what this device last wrote: nobody else played, keep silently.
        {58, 50, 50, D::KeepLocal},
        {200, 50, 50, D::KeepLocal},
        // Someone else wrote since: the usual rules.
        {58, 50, 40, D::Ask},
        {50, 58, 58, D::Ask}, // the row ahead of the device is never skipped
        {3, 40, 40, D::TakeCloud},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U::decideMerge(c.L, c.R, c.snapshot), c.decision)
            << "L " << c.L << " R " << c.R << " snapshot " << c.snapshot.value_or(-1);
}

TEST_F(MergeDecisionTest, RemoteThresholds) {
    remote->setActive("maxLevelAutoSync", "0");
    remote->setActive("maxDiffAutoSync", "20");
    EXPECT_EQ(U::decideMerge(3, 40, std::nullopt), D::Ask);
    EXPECT_EQ(U::decideMerge(6, 25, std::nullopt), D::TakeCloud);
    EXPECT_EQ(U::decideMerge(40, 21, std::nullopt), D::KeepLocal);
}

TEST_F(MergeDecisionTest, CloudRowNumbersAreCheckedAndClamped) {
    struct Case {
        const char* name;
        json row;
        std::optional<long long> level, c, h1;
        json snapshot;
    };
    const Case cases[] = {
        {"plain",
         {{"level", 12}, {"c", 40}, {"h1", 3}},
         12,
         40,
         3,
         {{"level", 12}, {"c", 40}, {"h1", 3}}},
        {"a whole number written as a float",
         {{"level", 12.0}, {"c", 40.0}},
         12,
         40,
         std::nullopt,
         {{"level", 12}, {"c", 40}}},
        {"past the level list", {{"level", 9999}}, 311, std::nullopt, std::nullopt, json::object()},
        {"level 0 and below", {{"level", -4}}, 1, std::nullopt, std::nullopt, json::object()},
        {"text and fractions are absent",
         {{"level", "40"}, {"c", 2.5}, {"h1", true}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         json::object()},
        {"negative wallet values count as 0",
         {{"c", -50}, {"h1", -1}},
         std::nullopt,
         0,
         0,
         json::object()},
        {"huge numbers",
         {{"level", 1e300}, {"c", 1e300}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         json::object()},
    };
    for (const auto& c : cases) {
        auto r = U::readCloudRow(c.row);
        EXPECT_EQ(r.level, c.level) << c.name;
        EXPECT_EQ(r.c, c.c) << c.name;
        EXPECT_EQ(r.h1, c.h1) << c.name;
        EXPECT_EQ(r.snapshot, c.snapshot) << c.name;
    }
    auto named = U::readCloudRow({{"name", "سارة"}, {"img", "a2.png"}, {"country", 7}});
    EXPECT_EQ(named.name, "سارة");
    EXPECT_EQ(named.img, "a2.png");
    EXPECT_EQ(named.country, std::nullopt);
    EXPECT_EQ(U::readCloudRow(json::array()).level, std::nullopt);
}

} // namespace
} // namespace vendrix::test
