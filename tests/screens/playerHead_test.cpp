// The player's tile: where its name label stands, and which flag picture a country text may name.
// A country text can come from another player's downloaded record, so only the names of the
// country table ever become a file name.
#include <gtest/gtest.h>

#include "screens/HeadsView.h"
#include "social/PlayerHead.h"
#include "screens/scene_page.h"

namespace vendrix::test {
namespace {

TEST(PlayerHead, FlagPicturesComeOnlyFromTheCountryTable) {
    struct Case {
        const char* country;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"egypt", "res2/friends/flags/egypt.png"},
        {"Egypt", "res2/friends/flags/egypt.png"},
        {"eg", "res2/friends/flags/egypt.png"},
        {"palestine", "res2/friends/flags/palestine.png"},
        {"new zealand", "res2/friends/flags/new zealand.png"},
        {"", std::nullopt},
        {"../../../etc/passwd", std::nullopt},
        {"egypt/../../x", std::nullopt},
        {"egypt.png", std::nullopt},
        {"zz", std::nullopt},
        {"res2/map/avatar_me", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerHead::flagFile(c.country), c.file) << c.country;
}

TEST(PlayerHead, AWideNameMovesOutwardsByHalfItsExcess) {
    struct Case {
        double dx, width, x;
    };
    const Case cases[] = {
        {-60, 80, -60},  // fits in 82: stays
        {-60, 102, -70}, // 20 too wide, to the left
        {60, 102, 70},   // to the right
        {20, 200, 20},   // offsets within 20 of the head stay put
        {-20, 200, -20}, {21, 182, 71},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PlayerHead::nameX(c.dx, c.width), c.x);
}

TEST(PlayerHead, TheHeadWalksInOnlyOnANewlyReachedLevelAfterTheFirst) {
    EXPECT_TRUE(HeadsView::walksIn(15, 14));
    EXPECT_TRUE(HeadsView::walksIn(21, 20));
    EXPECT_FALSE(HeadsView::walksIn(15, 15));
    EXPECT_FALSE(HeadsView::walksIn(15, 30));
    EXPECT_FALSE(HeadsView::walksIn(1, 0));
}

TEST(MapSpots, StateFollowsOnlyTheProgress) {
    using S = scene_page::SpotState;
    struct Case {
        long long level, current;
        S state;
    };
    const Case cases[] = {
        {2, 1, S::Closed},         {1, 1, S::Current},        {24, 25, S::Reached},
        {310, 311, S::Reached},    {311, 311, S::ComingSoon}, {312, 311, S::Closed},
        {311, 400, S::ComingSoon},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene_page::spotState(c.level, c.current), c.state)
            << c.level << " " << c.current;
}

} // namespace
} // namespace vendrix::test
