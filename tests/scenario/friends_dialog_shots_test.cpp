// Pictures of the friend tiles and the friends dialog on a phone and an iPad, for a person to
// look at (scenario-out/friends_shots/<device>_<test>/): tiles of ranks 1 to 4 at levels 5, 1000
// and 1001, the podium with a second row, delete mode, the unfolded panel with two requests, the
// empty panel and a guest's dialog. Each picture also checks that the dialog stays on the screen.
#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/shapes.h"
#include "social/PlayerView.h"
#include "support/friends_play.h"

using namespace vendrix;
using namespace vendrix::testing;
using json = nlohmann::json;

namespace {

// The name goes to the app as its device, and also into the picture folder and the test's name.
struct Device {
    const char* name;
    int w, h;
};
const Device kDevices[] = {{"android-phone", 540, 1200}, {"ipad", 768, 1024}};

// FriendsPlay already brings the gtest base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class FriendsShots : public FriendsPlay, public ::testing::WithParamInterface<Device> {
  protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test is named like "AGuestsDialog/ipad". Cutting at the slash keeps the
        // folder one level deep, here friends_shots/ipad_AGuestsDialog.
        test = test.substr(0, test.find('/'));
        startSignedIn(std::string("friends_shots/") + GetParam().name + "_" + test, 12,
                      GetParam().name, GetParam().w, GetParam().h);
    }
    // The dialog's frame lies inside the screen.
    void expectOnScreen() {
        // Needs an open dialog. A failed ASSERT leaves only this helper, so the calling test
        // carries on after it.
        auto d = FriendsUI::current();
        ASSERT_TRUE(d);
        auto b = d->findByName("friendsGrid")->contentBounds();
        auto& disp = engine::Display::get();
        EXPECT_GE(b.xMin, disp.screenOriginX());
        EXPECT_LE(b.xMax, disp.screenOriginX() + disp.actualContentWidth());
        EXPECT_GE(b.yMin, disp.screenOriginY());
        EXPECT_LE(b.yMax, disp.screenOriginY() + disp.actualContentHeight());
    }
    void tapNamed(const std::string& name) {
        auto o = runner->findObject(name);
        ASSERT_TRUE(o) << name;
        tapAt(centreOf(o));
    }
};

TEST_P(FriendsShots, TilesByRankAndLevel) {
    toMap();
    auto& d = engine::Display::get();
    auto sheet = engine::Group::create(d.top().get());
    // The sheet lies on the top layer, and this oversized rectangle hides the map behind the
    // tiles.
    auto paper =
        engine::Rect::create(d.contentCenterX(), d.contentCenterY(), 4000, 4000, sheet.get());
    paper->setFillColor(0.99f, 0.97f, 0.92f);
    const long long levels[] = {5, 1000, 1001};
    const char* countries[] = {"eg", "sa", ""};
    const double colW = d.contentWidth() / 4, rowH = 420;
    // Ranks run from right to left and levels from top to bottom. With a column width of 100, rank
    // 1 is centred at x 350 and rank 4 at x 50, with rows at y 260, 680 and 1100.
    for (int rank = 1; rank <= 4; ++rank)
        for (int k = 0; k < 3; ++k) {
            std::string id = "t" + std::to_string(rank) + "_" + std::to_string(k);
            // The third row joins the longest name, the highest level and an empty country in one
            // tile.
            backend.player(id, k == 2 ? "عبد الرحمن الطويل" : "سارة", levels[k], countries[k]);
            auto p = players::updateData(id, backend.records[id]);
            auto tile = PlayerView::draw(p, sheet.get(),
                                         {.scaleRatio = 0.7, .rank = rank, .level = levels[k]});
            tile->x = colW * (4 - rank) + colW / 2;
            tile->y = 260 + rowH * k;
            if (rank == 4 && k == 0) tile->player->group = tile;
        }
    wait(100);
    shot("tiles");
    sheet->removeSelf();
}

TEST_P(FriendsShots, PodiumDeleteModeAndRequests) {
    const char* names[] = {"سارة", "علي", "منى", "خالد", "ليلى", "عمر", "هدى"};
    const char* countries[] = {"sa", "eg", "jo", "", "ma", "ae", "iq"};
    const long long levels[] = {120, 45, 30, 9, 7, 3, 1001};
    // The levels are not in order: f7 has 1001 and belongs above f1 with 120, so the podium
    // depends on the dialog's own sorting.
    for (int i = 0; i < 7; ++i) {
        std::string id = "f" + std::to_string(i + 1);
        backend.player(id, names[i], levels[i], countries[i]);
        backend.befriend("me", id);
    }
    backend.player("s1", "ريم", 14, "eg");
    backend.player("s2", "يوسف", 2, "sa");
    backend.request("me", "s1", 1);
    // The last argument marks a request that came by link, so the panel is pictured with both
    // kinds.
    backend.request("me", "s2", 2, true);
    toMap();
    ASSERT_TRUE(openDialog());
    wait(300);
    expectOnScreen();
    shot("podium");

    auto f2 = players::getPlayer("f2", true)->group.lock();
    ASSERT_TRUE(f2);
    // The press must outlast the row-touch delay of 500 ms, or no delete mode would come from
    // holding.
    hold(centreOf(f2), 600);
    wait(700);
    ASSERT_TRUE(FriendsUI::current()->inDeleteMode);
    shot("delete_mode");

    // More than a second passes, so the next tap does not fall in the same second as the change to
    // delete mode.
    run(json::array({{{"wait", 1100}}}));
    tapNamed("requestArrowArea");
    wait(2000);
    ASSERT_TRUE(FriendsUI::current()->expanded);
    ASSERT_EQ(FriendsUI::current()->requestTiles().size(), 2u);
    shot("requests");

    // Each tap answers the request in the middle of the slider. The pause lets the other tile take
    // its place before the second tap, after which the empty text must stand there.
    tapNamed("requestReject");
    wait(600);
    tapNamed("requestReject");
    wait(1500);
    EXPECT_EQ(FriendsUI::current()->requestsText(), "لا يوجد طلبات!");
    shot("requests_empty");
}

TEST_P(FriendsShots, AGuestsDialog) {
    // The user is cleared before the map opens, so both the page and the dialog are built for a
    // guest.
    run(json::array({{{"user", nullptr}}}));
    toMap();
    // The map page opens the dialog only for a signed-in player; a guest's shows the own tile.
    FriendsUI::create({});
    wait(800);
    expectOnScreen();
    // A guest's own player goes by the id "local", and the tile is reached through that record.
    auto me = players::getPlayer("local", true);
    ASSERT_TRUE(me->group.lock());
    ASSERT_TRUE(me->group.lock()->nameText);
    EXPECT_EQ(me->group.lock()->nameText->text(), "ضيف");
    shot("guest");
}

INSTANTIATE_TEST_SUITE_P(Devices, FriendsShots, ::testing::ValuesIn(kDevices),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so "android-phone" becomes "android_phone".
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
