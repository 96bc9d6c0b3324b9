// The map page's friends list, on the virtual clock against the in-process backend: a friend
// removed in the list is gone from the map's spots once the list closes, and a list closed
// unchanged leaves the heads as they were.
#include <algorithm>

#include <gtest/gtest.h>

#include "screens/scene_page.h"
#include "social/Player.h"
#include "support/friends_play.h"

using namespace vendrix;
using namespace vendrix::testing;
using json = nlohmann::json;

namespace {

class MapFriendsList : public FriendsPlay {
  protected:
    void SetUp() override { startSignedIn("map_friends_" + testName()); }
    // The players standing on the page's spots.
    std::vector<std::string> onTheMap() {
        std::vector<std::string> ids;
        auto p = scene_page::current();
        if (!p || !p->pageGroup || !p->pageGroup->heads) return ids;
        for (int s = 1; s <= 10; ++s)
            if (auto g = p->pageGroup->heads->getPlayers(s))
                for (const auto& h : g->ring)
                    if (h && h->player) ids.push_back(h->player->getId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(MapFriendsList, AFriendRemovedInTheListLeavesTheMapWhenItCloses) {
    for (auto [id, name, level] : {std::tuple{"f1", "سارة", 14LL}, {"f2", "علي", 15LL}}) {
        backend.player(id, name, level);
        backend.befriend("me", id);
    }
    toMap();
    auto page = scene_page::current();
    ASSERT_TRUE(page);
    EXPECT_EQ(onTheMap(), (std::vector<std::string>{"f1", "f2", "me"}));

    // Opened and closed unchanged: the heads stay.
    auto* heads = page->pageGroup->heads.get();
    ASSERT_TRUE(openDialog());
    EXPECT_TRUE(page->friendsIsVisible);
    run(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
    EXPECT_FALSE(page->friendsIsVisible);
    EXPECT_EQ(page->pageGroup->heads.get(), heads);

    // f1 removed in delete mode (a hold on its tile, its remove icon, the confirmation).
    ASSERT_TRUE(openDialog());
    nextSecond();
    auto tile = players::getPlayer("f1", true)->group.lock();
    ASSERT_TRUE(tile);
    auto at = tile->localToContent(0, 0);
    hold({at.x, at.y}, 600);
    ASSERT_TRUE(FriendsUI::current()->inDeleteMode);
    wait(500);
    auto icon = players::getPlayer("f1", true)->group.lock()->findByName("removeIcon");
    ASSERT_TRUE(icon);
    tapAt(centreOf(icon));
    wait(500);
    tapAt(centreOf(runner->findObject("popupButton_positive")));
    wait(1200);
    EXPECT_FALSE(backend.lists["me"].contains("f1"));
    run(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
    EXPECT_FALSE(FriendsUI::current());
    EXPECT_FALSE(page->friendsIsVisible);
    EXPECT_EQ(onTheMap(), (std::vector<std::string>{"f2", "me"})) << "the heads were drawn again";
}

} // namespace
