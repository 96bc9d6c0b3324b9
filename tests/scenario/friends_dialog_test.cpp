// The friends dialog played from the map page on the virtual clock, against the backend kept in
// this process (support/friends_play.h): the ranked grid with its podium, delete mode and
// removals, the request panel with acceptance, rejection and the banner's actions, and closing.
#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/runtime.h"
#include "social/Player.h"
#include "support/friends_play.h"

using namespace vendrix;
using namespace vendrix::testing;
using json = nlohmann::json;

namespace {

class FriendsDialog : public FriendsPlay {
  protected:
    void SetUp() override { startSignedIn("friends_" + testName()); }

    // The tile of a player as the grid shows it now.
    PlayerView::TilePtr tileOf(const std::string& id) {
        auto p = players::getPlayer(id, true);
        return p->group.lock();
    }
    // Where the tile's frame stands on the screen (its centre; the beat leaves it in place).
    std::pair<double, double> screenOf(const std::string& id) {
        auto t = tileOf(id);
        if (!t) return {-1, -1};
        auto p = t->localToContent(0, 0);
        return {p.x, p.y};
    }
};

TEST_F(FriendsDialog, FivePlayersStandInPodiumOrder) {
    backend.player("f1", "سارة", 40, "sa");
    backend.player("f2", "علي", 30, "eg");
    backend.player("f3", "منى", 20);
    backend.player("f4", "خالد", 3, "jo");
    for (auto f : {"f1", "f2", "f3", "f4"})
        backend.befriend("me", f);
    toMap();
    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->rows().size(), 2u);
    std::vector<std::string> order;
    for (const auto& row : dialog->rows())
        for (const auto& p : row)
            order.push_back(p.id + ":" + std::to_string(p.rank));
    EXPECT_EQ(order, (std::vector<std::string>{"f1:1", "f2:2", "f3:3", "me:4", "f4:5"}));
    auto [x1, y1] = screenOf("f1");
    auto [x2, y2] = screenOf("f2");
    auto [x3, y3] = screenOf("f3");
    auto [x4, y4] = screenOf("me");
    auto [x5, y5] = screenOf("f4");
    EXPECT_NEAR(x1, engine::Display::get().contentCenterX(), 1) << "rank 1 in the centre";
    EXPECT_GT(x2, x1) << "rank 2 to the right";
    EXPECT_LT(x3, x1) << "rank 3 to the left";
    EXPECT_LT(y1, y2) << "rank 1 raised";
    EXPECT_NEAR(y2, y3, 1);
    EXPECT_NEAR(x4, x2, 1) << "rank 4 opens the second row at the right";
    EXPECT_NEAR(x5, x1, 1) << "rank 5 in its centre";
    EXPECT_NEAR(y4, y5, 1);
    EXPECT_GT(y4, y2);
    shot("podium");
}

} // namespace
