// What the wheel popup reads from the remote "wheelPrizes" (good lists, too short ones, broken
// entries and box contents) and how its cool-down clock reads.
#include <gtest/gtest.h>

#include "rewards/popup_wheel.h"
#include "../core/core_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

// Reduces a prize list to its type numbers in order, so that one comparison checks which entries
// were kept and how they are sorted.
std::vector<int> kinds(const std::vector<Prize::Options>& list) {
    std::vector<int> out;
    for (const auto& o : list)
        out.push_back(o.type);
    return out;
}

class WheelPrizesTest : public CoreTest {};

// Entries are filtered first and counted afterwards. Fewer than three usable ones discard the
// remote list as a whole and the seven built-in prizes serve instead, so a list of three with one
// bad entry falls back too.
TEST_F(WheelPrizesTest, UsableEntriesInOrderElseTheBuiltInList) {
    const std::vector<int> builtIn = {1, 2, 3, 4, 5, 6, 0};
    struct Case {
        json value;
        std::vector<int> kinds;
        bool logs;
        const char* what;
    };
    const json three = json::parse(R"([{"type": 4, "count": 50, "prob": 50},
        {"type": 2, "count": 2, "prob": 30}, {"type": 0, "prob": 20}])");
    // In the long list 11 items shrink to the types 4, 5 and 3, just enough to be used. Its last
    // entry shows the limit for prob: 0 is kept, while the -1 in the row before is dropped.
    const Case cases[] = {
        {three, {4, 2, 0}, false, "three entries; a missing count is 0"},
        {json::array(), builtIn, true, "none"},
        {json::parse(R"([{"type": 4, "count": 5, "prob": 50}, {"type": 1, "count": 1,
            "prob": 50}])"),
         builtIn, true, "two"},
        {json::parse(R"([{"type": 4, "count": 5, "prob": 50}, {"type": 1, "count": 1,
            "prob": -1}, {"type": 2, "count": 1, "prob": 10}])"),
         builtIn, true, "a negative prob leaves two"},
        {json::parse(R"([{"type": 4, "count": 5, "prob": 50}, {"type": 9, "count": 1,
            "prob": 5}, {"type": "coins", "count": 1, "prob": 5}, {"type": 2.5, "prob": 1},
            {"type": 2, "count": "x", "prob": 5}, {"type": 2, "count": 1, "prob": "5"},
            {"type": 2, "count": 1}, 7, null, {"type": 5, "count": 1, "prob": 10},
            {"type": 3, "count": 1, "prob": 0}])"),
         {4, 5, 3},
         false,
         "no kind, non-number count or prob, no prob and non-records are left out"},
        {json("not a list"), builtIn, true, "not a list"},
        {json::object(), builtIn, true, "a record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row; otherwise the message of an earlier fallback would be
        // found again in a row that uses its own list.
        logged.clear();
        auto list = popup_wheel::readPrizes(c.value);
        EXPECT_EQ(kinds(list), c.kinds);
        EXPECT_EQ(loggedContains("built-in prizes"), c.logs);
    }
    auto list = popup_wheel::readPrizes(three);
    EXPECT_EQ(list[0].count, 50);
    EXPECT_EQ(list[2].count, 0);
    EXPECT_EQ(list[1].prob, 30);
    // The built-in list is the documented one.
    auto d = popup_wheel::readPrizes(json());
    // A null value falls back like a list that is too short. Index 3 is the prize of type 4, with
    // count 20 and prob 35.
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[3].count, 20);
    EXPECT_EQ(d[3].prob, 35);
}

TEST_F(WheelPrizesTest, ABoxKeepsOnlyAWellFormedContent) {
    auto list = popup_wheel::readPrizes(json::parse(R"([
        {"type": 6, "count": 1, "prob": 10, "boxContent": [0, 2, 2, 5, 2]},
        {"type": 6, "count": 1, "prob": 10, "boxContent": [0, "2", 2]},
        {"type": 6, "count": 1, "prob": 10, "boxContent": {"a": 1}},
        {"type": 6, "count": 1, "prob": 10},
        {"type": 4, "count": 1, "prob": 10, "boxContent": [1, 1]}])"));
    // A bad boxContent costs the entry only its content and not its place, so all five are still
    // there. One text among the numbers is enough to reject the whole content.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].boxContent, (Prize::BoxContent{0, 2, 2, 5, 2}));
    EXPECT_FALSE(list[1].boxContent) << "malformed: the remote prizeBoxContent serves";
    EXPECT_FALSE(list[2].boxContent);
    EXPECT_FALSE(list[3].boxContent);
    EXPECT_TRUE(loggedContains("takes prizeBoxContent"));
    // A Box without its own content converts from prizeBoxContent, as every such Box does.
    Prize box(list[1]);
    auto change = box.toResource();
    EXPECT_EQ(change.flash, 1);
    EXPECT_EQ(change.spins, 0);
    // Type 4 is no Box, so the prize built from it drops the [1, 1] that its entry carried.
    EXPECT_FALSE(Prize(list[4]).boxContent) << "only a Box keeps a content";
}

// Hours are written without padding, minutes and seconds with two digits. 28791 is 7 * 3600 + 59 *
// 60 + 51, hence "7:59:51". A time already past reads as zero instead of going negative.
TEST(WheelClockText, HoursMinutesSeconds) {
    EXPECT_EQ(popup_wheel::clockText(28791), "7:59:51");
    EXPECT_EQ(popup_wheel::clockText(28800), "8:00:00");
    EXPECT_EQ(popup_wheel::clockText(61), "0:01:01");
    EXPECT_EQ(popup_wheel::clockText(0), "0:00:00");
    EXPECT_EQ(popup_wheel::clockText(-5), "0:00:00");
    EXPECT_EQ(popup_wheel::clockText(36000), "10:00:00");
}

} // namespace
} // namespace vendrix::test
