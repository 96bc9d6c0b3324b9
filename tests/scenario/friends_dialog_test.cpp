// The friends dialog played from the map page on the virtual clock, against the backend kept in
// this process (support/friends_play.h): the ranked grid with its podium, delete mode and
// removals, the request panel with acceptance, rejection and the banner's actions, and closing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "ui/Toast.h"
#include "social/NotificationCenter.h"
#include "social/Player.h"
#include "support/friends_play.h"

using namespace vendrix;
using namespace vendrix::testing;
using json = nlohmann::json;

namespace {

// Each test first fills the in-process backend, then opens the map and the dialog, and acts
// through taps or keys. The backend's sets steer the answers: a kind in `holding` waits for
// release(), a kind in `failing` comes back as an error, and `calls` records what was asked.
class FriendsDialog : public FriendsPlay {
  protected:
    void SetUp() override { startSignedIn("friends_" + testName()); }

    // The tile of a player as the grid shows it now.
    PlayerView::TilePtr tileOf(const std::string& id) {
        // The player's link to its tile is weak, so this gives null when no tile is alive. Layouts
        // can replace tiles, so fetch the tile again after a change.
        auto p = players::getPlayer(id, true);
        return p->group.lock();
    }
    // Null once the dialog has been closed, even while its objects are still leaving the screen.
    FriendsUI::DialogPtr dialog() { return FriendsUI::current(); }
    // A point of the grid below its last row.
    std::pair<double, double> freeGrid() {
        // The point is 40 units above the grid's lower edge. It is free only while the rows end
        // higher than that, so use it with short friend lists.
        auto b = dialog()->grid->contentBounds();
        return {(b.xMin + b.xMax) / 2, b.yMax - 40};
    }
    void tapNamed(const std::string& name) {
        auto o = runner->findObject(name);
        // A failed ASSERT returns from this helper only, and the test goes on without the tap.
        ASSERT_TRUE(o) << name;
        tapAt(centreOf(o));
    }
    // The arrow folds or unfolds the request panel.
    void tapArrow() { tapNamed("requestArrowArea"); }
    // The arrow toggles, so the panel must be folded when this is called. The wait covers the
    // movement, during which further arrow taps are refused.
    void unfold() {
        tapArrow();
        wait(1500);
        ASSERT_TRUE(dialog()->expanded);
    }
    std::vector<std::string> requestIds() {
        std::vector<std::string> out;
        // The order is that of the slider, newest request first, so requests at times 1 and 2 come
        // out as the second, then the first.
        for (const auto& t : dialog()->requestTiles())
            out.push_back(t->player->getId());
        return out;
    }
    // Counts from the start of the test. A test that makes several calls of one kind compares with
    // a count taken earlier.
    int count(const std::string& kind) const {
        return static_cast<int>(std::count(backend.calls.begin(), backend.calls.end(), kind));
    }
    bool showsText(const std::string& text) {
        // The lambda calls itself for the children of each group, which is why it has a named
        // std::function type rather than auto.
        std::function<bool(const engine::DisplayObject&)> has =
            [&](const engine::DisplayObject& o) {
                // The whole text must match. Visibility is not looked at, only whether the object
                // was removed.
                if (auto* t = dynamic_cast<const engine::Text*>(&o);
                    t && t->text() == text && !o.isRemoved())
                    return true;
                if (auto* g = dynamic_cast<const engine::Group*>(&o))
                    for (const auto& c : g->children())
                        if (has(*c)) return true;
                return false;
            };
        return has(engine::Display::get().root());
    }
    void friends(std::initializer_list<std::tuple<const char*, const char*, long long>> list) {
        // Adds the backend record and the friendship with "me". Call it before the dialog opens,
        // so that the first layout holds these friends.
        for (auto& [id, name, level] : list) {
            backend.player(id, name, level);
            backend.befriend("me", id);
        }
    }

    // A friend and one request from "s1"; the dialog open with its panel unfolded.
    void openWithOneRequest() {
        // This holds ASSERTs, so callers wrap it in ASSERT_NO_FATAL_FAILURE; otherwise they would
        // go on without an open dialog.
        friends({{"f1", "سارة", 20}});
        backend.player("s1", "ليلى", 4);
        backend.request("me", "s1", 3);
        toMap();
        ASSERT_TRUE(openDialog());
        unfold();
    }

    // Where the tile's frame stands on the screen (its centre; the beat leaves it in place).
    std::pair<double, double> screenOf(const std::string& id) {
        auto t = tileOf(id);
        // Without a tile the result is (-1, -1), so a tap or hold aimed at it misses the grid.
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
    // Three tiles make a full row, so five players take two rows.
    ASSERT_EQ(dialog->rows().size(), 2u);
    std::vector<std::string> order;
    // The rows are flattened to "id:rank" strings, which lets one comparison cover both the order
    // and the rank numbers.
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
    // y grows downwards, so the smaller value is the higher tile.
    EXPECT_LT(y1, y2) << "rank 1 raised";
    EXPECT_NEAR(y2, y3, 1);
    EXPECT_NEAR(x4, x2, 1) << "rank 4 opens the second row at the right";
    EXPECT_NEAR(x5, x1, 1) << "rank 5 in its centre";
    EXPECT_NEAR(y4, y5, 1);
    EXPECT_GT(y4, y2);
    shot("podium");
}

TEST_F(FriendsDialog, TwoFriendsOnThePlayersLevelComeAfterThePlayerOnAFreshBoard) {
    friends({{"f1", "سارة", 12}, {"f2", "علي", 12}, {"f3", "منى", 30}});
    toMap();
    ASSERT_TRUE(openDialog());
    std::vector<std::string> order;
    for (const auto& row : dialog()->rows())
        for (const auto& p : row)
            order.push_back(p.id + ":" + std::to_string(p.rank));
    // On equal levels the player comes first, and ranks are not shared: the three players on one
    // level take 2, 3 and 4.
    EXPECT_EQ(order, (std::vector<std::string>{"f3:1", "me:2", "f1:3", "f2:4"}));
}

TEST_F(FriendsDialog, DeleteModeComesWithARowTouchNotTwiceInASecondAndGoesOnFreeGrid) {
    friends({{"f1", "سارة", 20}, {"f2", "علي", 5}});
    toMap();
    ASSERT_TRUE(openDialog());
    auto f1 = players::getPlayer("f1", true), me = players::getPlayer("me", true);
    // The mode may change only once in a second, so the test starts on a fresh one to have its
    // first change accepted.
    nextSecond();
    auto at = screenOf("f2");
    // The touch is sent in two halves so that the mode can be read while the finger is still down:
    // at 450 ms, and again at 550 ms, either side of the 500 ms delay.
    run(json::array({{{"touch", {{"phase", "began"}, {"at", {at.first, at.second}}}}}}));
    wait(450);
    EXPECT_FALSE(dialog()->inDeleteMode) << "nothing before the row-touch delay";
    wait(100);
    ASSERT_TRUE(dialog()->inDeleteMode) << "a press held for 500 ms";
    run(json::array({{{"touch", {{"phase", "ended"}, {"at", {at.first, at.second}}}}}}));
    EXPECT_TRUE(f1->inDeleteMode);
    EXPECT_TRUE(tileOf("f1")->findByName("removeIcon"));
    EXPECT_FALSE(me->inDeleteMode) << "the own tile has no remove icon";
    EXPECT_DOUBLE_EQ(tileOf("me")->alpha, 0.85);
    // This tap would end the mode if it came later. Refusing it keeps the release of a long press,
    // or a quick second tap, from undoing the change at once.
    tapAt(freeGrid());
    EXPECT_TRUE(dialog()->inDeleteMode) << "the same second as the change";
    wait(400);
    EXPECT_NE(tileOf("f1")->rotation, 0) << "it jiggles";
    nextSecond();
    tapAt(freeGrid());
    EXPECT_FALSE(dialog()->inDeleteMode);
    // Time for the jiggle to stop and the tiles to settle, yet short enough that the next tap is
    // still in the second in which the mode was left.
    wait(400);
    ASSERT_TRUE(tileOf("f1"));
    EXPECT_FALSE(tileOf("f1")->findByName("removeIcon"));
    EXPECT_DOUBLE_EQ(tileOf("f1")->rotation, 0);
    EXPECT_FALSE(f1->inDeleteMode);
    EXPECT_DOUBLE_EQ(tileOf("me")->alpha, 1);
    tapAt(screenOf("f2"));
    EXPECT_FALSE(dialog()->inDeleteMode) << "a row tap in the same second as leaving";
    nextSecond();
    tapAt(screenOf("f2"));
    EXPECT_TRUE(dialog()->inDeleteMode) << "a quick tap on a row";
}

TEST_F(FriendsDialog, ARemovalIsConfirmedOnceAndClosingInDeleteModeReportsTheChange) {
    friends({{"f1", "سارة", 20}, {"f2", "علي", 5}});
    toMap();
    std::vector<bool> closed;
    // The map page opens it the same way; this opener records what closing reports.
    FriendsUI::Options o;
    // Each report is appended, so the comparison at the end proves both the value and that closing
    // reported just once.
    o.onClosed = [&](bool modified) { closed.push_back(modified); };
    FriendsUI::create(o);
    wait(800);
    nextSecond();
    hold(screenOf("f1"), 600);
    ASSERT_TRUE(dialog()->inDeleteMode);
    wait(500);
    // The backend's answer is held back, which opens the time between the confirmed question and
    // the removal for the checks below.
    backend.holding.insert("remove");
    tapAt(centreOf(tileOf("f1")->findByName("removeIcon")));
    wait(500);
    ASSERT_TRUE(runner->findObject("popupButton_positive"));
    EXPECT_TRUE(showsText("هل تريد حذف سارة من قائمة الأصدقاء؟"));
    tapNamed("popupButton_positive");
    wait(800);
    EXPECT_TRUE(players::getPlayer("f1", true)->deleting);
    EXPECT_EQ(count("remove"), 1);
    // The tile is still in the grid with its icon while the removal is pending, so the player
    // could tap it again. The `deleting` flag must stop a second request.
    tapAt(centreOf(tileOf("f1")->findByName("removeIcon")));
    wait(500);
    EXPECT_FALSE(runner->findObject("popupButton_positive")) << "no second question";
    // True means that an answer was waiting. It is handled inside this call, so the flag can be
    // read on the next line without a wait.
    ASSERT_TRUE(backend.release("remove"));
    EXPECT_FALSE(players::getPlayer("f1", true)->deleting);
    wait(400);
    auto drawn = dialog()->drawnPlayers();
    for (const auto& row : drawn)
        for (const auto& p : row)
            EXPECT_NE(p->getId(), "f1");
    EXPECT_FALSE(backend.lists["me"].contains("f1"));
    EXPECT_FALSE(backend.lists["f1"].contains("me")) << "both lists lose each other";
    EXPECT_TRUE(dialog()->friendsModified);
    auto f2 = players::getPlayer("f2", true);
    // The mode must still be on here, or the check after closing would prove nothing.
    ASSERT_TRUE(f2->inDeleteMode);
    tapNamed("friendsDialog"); // nothing: the dialog's frame swallows taps
    run(json::array({{{"key", "back"}}}));
    // The report and the loss of the current dialog come with the key press itself. The objects
    // leave the tree later, hence the wait before the last two checks.
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_FALSE(dialog());
    wait(1500);
    EXPECT_FALSE(f2->inDeleteMode) << "closing takes every tile out of delete mode";
    EXPECT_FALSE(runner->findObject("friendsDialog"));
}

TEST_F(FriendsDialog, RequestsFromThePlayerOrAFriendAreLeftOut) {
    friends({{"f1", "سارة", 20}});
    backend.player("s1", "ليلى", 4);
    // Only the third of these requests may reach the panel: the first comes from the player and
    // the second from someone already a friend.
    backend.request("me", "me", 1);
    backend.request("me", "f1", 2);
    backend.request("me", "s1", 3, true);
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s1"});
    EXPECT_TRUE(dialog()->requestTiles().front()->byLink);
    EXPECT_TRUE(dialog()->acceptButton->isVisible);
}

TEST_F(FriendsDialog, AcceptingTheOnlyRequestLandsTheFriendAndEmptiesThePanel) {
    ASSERT_NO_FATAL_FAILURE(openWithOneRequest());
    ASSERT_EQ(requestIds(), std::vector<std::string>{"s1"});
    // The pointer is kept because the tile leaves the slider on acceptance, and its flight could
    // not be followed through requestTiles() any more.
    auto request = dialog()->requestTiles().front();
    tapNamed("requestAccept");
    // An acceptance counts twice, once for the backend's answer and once for the landing. The
    // answer came within the tap, so one is left.
    EXPECT_EQ(FriendsUI::handlingCounter(), 1) << "the new friend's tile is still landing";
    EXPECT_TRUE(dialog()->requestTiles().empty());
    EXPECT_FALSE(request->isRemoved()) << "the request tile flies";
    auto landed = tileOf("s1");
    ASSERT_TRUE(landed);
    EXPECT_NE(landed, request);
    // The new tile already stands in its place but is transparent, which gives the flight a target
    // to measure against.
    EXPECT_DOUBLE_EQ(landed->alpha, 0);
    auto target = centreOf(landed);
    auto from = centreOf(request);
    auto distance = [&](std::pair<double, double> a) {
        return std::hypot(a.first - target.first, a.second - target.second);
    };
    wait(300);
    // A request tile that started 400 units away must be within 200 units after 300 ms.
    EXPECT_LT(distance(centreOf(request)), 0.5 * distance(from)) << "on its way to the new tile";
    EXPECT_GT(landed->xScale, 0.99 * dialog()->grid->xScale * FriendsUI::sizes().tileScale);
    wait(200);
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    EXPECT_TRUE(request->isRemoved()) << "the flying tile is gone once it reached its place";
    EXPECT_DOUBLE_EQ(landed->alpha, 1);
    // The landing ends in one beat: the tile is over 2% larger now and must return to its exact
    // scale later, so no growth is left behind.
    wait(150);
    EXPECT_GT(landed->xScale, FriendsUI::sizes().tileScale * 1.02) << "one beat";
    wait(600);
    EXPECT_DOUBLE_EQ(landed->xScale, FriendsUI::sizes().tileScale);
    EXPECT_EQ(dialog()->requestsText(), "لا يوجد طلبات!");
    EXPECT_FALSE(dialog()->acceptButton->isVisible);
    EXPECT_TRUE(dialog()->friendsModified);
    EXPECT_FALSE(dialog()->newFriendId);
    EXPECT_TRUE(backend.lists["me"].contains("s1"));
    EXPECT_FALSE(backend.hasRequest("me", "s1"));

    // A later layout draws the friend like any other: no second landing, no counter below 0.
    nextSecond();
    // Entering and leaving delete mode is used here to have the grid drawn again. If the new
    // friend were still marked as new, this would start another landing and take the counter below
    // 0.
    hold(screenOf("f1"), 600);
    nextSecond();
    tapAt(freeGrid());
    wait(600);
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    ASSERT_TRUE(tileOf("s1"));
    EXPECT_DOUBLE_EQ(tileOf("s1")->alpha, 1);
}

TEST_F(FriendsDialog, TheButtonsStayInertUntilTheNewFriendsRowHasBeenDrawn) {
    // Twenty friends above the sender: the new friend lands in the eighth row, out of view.
    for (int i = 1; i <= 20; ++i)
        friends({{("f" + std::to_string(i)).c_str(), "صديق", 100 + i}});
    backend.player("s1", "ليلى", 2);
    backend.player("s2", "ريم", 3);
    backend.request("me", "s1", 1);
    backend.request("me", "s2", 2);
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    ASSERT_EQ(requestIds().size(), 2u);
    // The slider counts its items from 1 and the vector from 0. The buttons act on the middle
    // item, so this is the sender about to be accepted.
    const std::string accepting = requestIds()[dialog()->itemsSlider->getCurrentItemIndex() - 1];
    tapNamed("requestAccept");
    wait(800);
    // The answer is in, but the landing waits for a tile to fly to, so the counter stays at 1 and
    // the buttons stay blocked.
    EXPECT_EQ(FriendsUI::handlingCounter(), 1);
    for (const auto& row : dialog()->drawnPlayers())
        for (const auto& p : row)
            EXPECT_NE(p->getId(), accepting) << "its row is not drawn yet";
    // rows() is the full layout, drawnPlayers() only the part that has tiles. Twenty friends, the
    // player and the newcomer make 22; seven rows of three hold 21, so the newcomer opens row
    // index 7.
    ASSERT_GE(dialog()->rows().size(), 8u);
    EXPECT_EQ(dialog()->rows()[7].front().id, accepting);
    // The count is taken after the first acceptance, so the check below sees only what the next
    // two taps add.
    const auto accepted = count("accept");
    tapNamed("requestAccept");
    tapNamed("requestReject");
    wait(300);
    EXPECT_EQ(count("accept"), accepted) << "the buttons do nothing meanwhile";
    EXPECT_EQ(count("reject"), 0);
    // Scrolling the grid down draws the row, and the friend lands.
    auto b = dialog()->grid->contentBounds();
    const double x = (b.xMin + b.xMax) / 2;
    // Each drag moves the list up by nearly the height of the grid. The loop ends as soon as the
    // friend has landed; the limit of four keeps a failure from running on.
    for (int k = 0; k < 4 && FriendsUI::handlingCounter() > 0; ++k) {
        run(json::array({{{"drag", {{x, b.yMax - 60}, {x, b.yMin + 60}}}, {"ms", 400}}}));
        wait(900);
    }
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    tapNamed("requestReject");
    wait(100);
    EXPECT_EQ(count("reject"), 1) << "free again";
}

TEST_F(FriendsDialog, AFailedRequestListShowsItsErrorAndIsNotFetchedAgainOnUnfolding) {
    friends({{"f1", "سارة", 20}});
    backend.request("me", "s1", 1);
    // Set before the dialog opens, so that its first reading of the request list already fails.
    backend.failing.insert("requests");
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    EXPECT_EQ(dialog()->requestsText(), "حدث خطأ في جلب الطلبات!\n حاول لاحقاً");
    EXPECT_FALSE(dialog()->acceptButton->isVisible);
    EXPECT_FALSE(dialog()->rejectButton->isVisible);
    EXPECT_EQ(count("requests"), 1);
    tapArrow();
    wait(800);
    EXPECT_FALSE(dialog()->expanded);
    // The backend would answer properly from here on. The count staying at 1 therefore shows that
    // unfolding alone does not ask again.
    backend.failing.clear();
    unfold();
    EXPECT_EQ(count("requests"), 1) << "the error state is the slider until it is rebuilt";
    EXPECT_NE(dialog()->requestsText(), "");
}

TEST_F(FriendsDialog, TheInviteButtonOpensTheInviteDialogOverItAndUnfoldsThePanel) {
    backend.player("s1", "ليلى", 4);
    backend.request("me", "s1", 1);
    toMap();
    ASSERT_TRUE(openDialog());
    tapNamed("inviteFriendButton");
    wait(1500);
    auto invite = runner->findObject("inviteDialog");
    ASSERT_TRUE(invite);
    EXPECT_TRUE(dialog()->expanded);
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s1"});
    // The invite dialog stands over the friends dialog; closing it leaves the friends open.
    auto containerOf = [](const engine::DisplayObject& o) {
        // Walks up the parents to the nearest popup container and gives null if there is none,
        // which the ASSERT below catches.
        for (auto* g = o.parent(); g; g = g->parent())
            if (g->typeName() == "PopupContainer") return g;
        return static_cast<engine::Group*>(nullptr);
    };
    auto *inviteBox = containerOf(*invite), *friendsBox = containerOf(*dialog());
    ASSERT_TRUE(inviteBox && friendsBox && inviteBox->parent() == friendsBox->parent());
    // Children of a group are drawn in order, so the higher index lies on top. The comparison
    // means something only because both containers were shown to have the same parent.
    EXPECT_GT(inviteBox->parent()->indexOf(inviteBox), friendsBox->parent()->indexOf(friendsBox));
    // The back key goes to the topmost popup only, so one press closes the invite and leaves the
    // friends dialog standing.
    run(json::array({{{"key", "back"}}}));
    wait(800);
    EXPECT_FALSE(runner->findObject("inviteDialog"));
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->expanded);
}

TEST_F(FriendsDialog, TheArrowIsRefusedWhileThePanelMoves) {
    toMap();
    ASSERT_TRUE(openDialog());
    // No wait follows, so the second tap arrives during the movement. If it were accepted, the
    // panel would fold again and `expanded` would end up false.
    tapArrow();
    EXPECT_TRUE(dialog()->inMovement);
    tapArrow();
    wait(1500);
    EXPECT_TRUE(dialog()->expanded) << "the second tap came while it unfolded";
    tapArrow();
    tapArrow();
    wait(1500);
    EXPECT_FALSE(dialog()->expanded);
    EXPECT_FALSE(dialog()->inMovement);
    // Folding must also give the grid back its height and top padding, not just clear the flag.
    EXPECT_EQ(dialog()->grid->height(), FriendsUI::sizes().dialogHeight - 324);
    EXPECT_EQ(dialog()->grid->topPadding(), 50);
}

TEST_F(FriendsDialog, AnAcceptanceWhoseRecordReadFailedStillCountsAsAccepted) {
    ASSERT_NO_FATAL_FAILURE(openWithOneRequest());
    // Clears what earlier steps may have shown, so that a toast found below can only come from
    // this acceptance.
    Toast::reset();
    // Only the reading of player records fails, and only from here on. The acceptance itself
    // succeeds, so the friendship exists although there is no record to draw a tile from.
    backend.failing.insert("records");
    tapNamed("requestAccept");
    wait(1500);
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    EXPECT_TRUE(dialog()->requestTiles().empty()) << "the tile left the slider";
    EXPECT_EQ(Toast::showing(), 0) << "no connection toast";
    EXPECT_EQ(dialog()->requestsText(), "لا يوجد طلبات!");
    EXPECT_TRUE(backend.lists["me"].contains("s1"));
    EXPECT_TRUE(FriendsManager::getInstance().friends().contains("s1"));
    EXPECT_FALSE(dialog()->newFriendId);
    EXPECT_TRUE(dialog()->friendsModified);
    // The next full fetch draws the friend.
    backend.failing.clear();
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    // The device clock jumps ahead by one day, so the friend list is due for a full fetch when the
    // dialog opens again.
    engine::Clock::get().shiftDevice(24 * 3600);
    ASSERT_TRUE(openDialog(1500));
    EXPECT_TRUE(tileOf("s1"));
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
}

TEST_F(FriendsDialog, RejectingEmptiesThePanelAndItsNewTextScrollsIn) {
    for (auto id : {"s1", "s2"})
        backend.player(id, "ضيف جديد", 4);
    backend.request("me", "s1", 1);
    backend.request("me", "s2", 2, true);
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    ASSERT_EQ(requestIds(), (std::vector<std::string>{"s2", "s1"}));
    // Index 2 is the second of s2 and s1, so the first rejection is of s1 and s2 remains.
    const int first = dialog()->itemsSlider->getCurrentItemIndex();
    EXPECT_EQ(first, 2) << "two tiles: the second comes to the middle";
    tapNamed("requestReject");
    EXPECT_EQ(FriendsUI::handlingCounter(), 0) << "the answer came at once";
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s2"});
    EXPECT_FALSE(backend.hasRequest("me", "s1"));
    wait(700);
    // From now on the answer is held. The tile must leave and the empty text appear without
    // waiting for it, while the counter stays at 1 until the release.
    backend.holding.insert("reject");
    tapNamed("requestReject");
    EXPECT_EQ(FriendsUI::handlingCounter(), 1);
    EXPECT_EQ(dialog()->requestsText(), "لا يوجد طلبات!");
    auto text = runner->findObject("requestsEmpty");
    ASSERT_TRUE(text);
    const double centre = engine::Display::get().contentCenterX();
    wait(400);
    // Two readings of the same text, at 400 ms and 1000 ms, show that it moves in and comes to
    // rest at the centre.
    EXPECT_GT(std::abs(centreOf(text).first - centre), 5) << "still scrolling in";
    wait(600);
    EXPECT_NEAR(centreOf(text).first, centre, 3);
    ASSERT_TRUE(backend.release("reject"));
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
}

TEST_F(FriendsDialog, AVanishedSenderIsRejectedAndAFailedAcceptanceKeepsTheRequest) {
    backend.player("s1", "ليلى", 4);
    backend.request("me", "ghost", 1);
    backend.request("me", "s1", 2);
    // The request stays but its sender has no record, as when a player is gone.
    backend.records.erase("ghost");
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    ASSERT_EQ(requestIds(), (std::vector<std::string>{"s1", "ghost"}));
    ASSERT_EQ(dialog()->itemsSlider->getCurrentItemIndex(), 2);
    tapNamed("requestAccept");
    EXPECT_TRUE(showsText("مستخدم لم يعد موجود"));
    // This path must free the counter as well, or the buttons would stay blocked for the request
    // that remains.
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s1"});
    EXPECT_EQ(count("reject"), 1) << "the vanished sender's request is rejected";
    EXPECT_FALSE(backend.hasRequest("me", "ghost"));
    wait(2500);

    // Unlike the vanished sender, a failed acceptance leaves the request in the panel and in the
    // backend, so the player can try again.
    backend.failing.insert("accept");
    tapNamed("requestAccept");
    EXPECT_TRUE(showsText("تأكد من إتصالك بالنت, وحاول لاحقاً"));
    EXPECT_EQ(FriendsUI::handlingCounter(), 0);
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s1"});
    EXPECT_TRUE(backend.hasRequest("me", "s1"));
}

TEST_F(FriendsDialog, TheBannersChoicesReachTheOpenDialog) {
    friends({{"f1", "سارة", 20}});
    for (auto id : {"s1", "s2", "s3"})
        backend.player(id, std::string("لاعب ") + id, 4);
    backend.request("me", "s1", 1);
    backend.request("me", "s2", 2);
    backend.request("me", "s3", 3);
    toMap();
    ASSERT_TRUE(openDialog());
    unfold();
    ASSERT_EQ(requestIds().size(), 3u);
    // The inbox shows a banner for s2 over the dialog; the player accepts it there.
    NotificationCenter::create(
        {NotificationCenter::FriendRequest, players::getPlayer("s2", true), false, 0});
    wait(900);
    run(json::array({{{"friend_banner", "accept"}}}));
    wait(1500);
    // The banner's sender is taken out by id, not by place in the slider: s2 goes, while s3 and s1
    // keep their order.
    EXPECT_EQ(requestIds(), (std::vector<std::string>{"s3", "s1"}));
    EXPECT_TRUE(dialog()->friendsModified);
    EXPECT_TRUE(tileOf("s2")) << "the grid was refreshed";
    NotificationCenter::create(
        {NotificationCenter::FriendRequest, players::getPlayer("s1", true), false, 0});
    wait(900);
    run(json::array({{{"friend_banner", "reject"}}}));
    wait(1500);
    EXPECT_EQ(requestIds(), std::vector<std::string>{"s3"});
}

TEST_F(FriendsDialog, AnswersAfterTheDialogClosedChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(openWithOneRequest());
    backend.holding.insert("accept");
    tapNamed("requestAccept");
    // Both shares of the acceptance are open here, the held answer and the landing to come.
    EXPECT_EQ(FriendsUI::handlingCounter(), 2);
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    EXPECT_FALSE(runner->findObject("friendsDialog"));
    Toast::reset();
    // The answer arrives with no dialog left to update. The friendship must still reach
    // FriendsManager, since the next dialog is built from it.
    ASSERT_TRUE(backend.release("accept"));
    wait(500);
    EXPECT_EQ(Toast::showing(), 0);
    EXPECT_TRUE(FriendsManager::getInstance().friends().contains("s1"));
    // A failed removal after closing still tells the player.
    ASSERT_TRUE(openDialog());
    // The counter belongs to FriendsUI and not to one dialog. A value left over from the closed
    // one would block the buttons of this one.
    EXPECT_EQ(FriendsUI::handlingCounter(), 0) << "a new dialog starts free";
    nextSecond();
    hold(screenOf("f1"), 600);
    wait(400);
    // The assignment replaces the whole set, so "accept" is no longer held and only the removal
    // waits.
    backend.holding = {"remove"};
    // The removal is both held and failing: it stays open until the dialog has closed, and then
    // comes back as an error.
    backend.failing.insert("remove");
    tapAt(centreOf(tileOf("f1")->findByName("removeIcon")));
    wait(500);
    tapNamed("popupButton_positive");
    wait(600);
    run(json::array({{{"key", "back"}}}));
    wait(1500);
    ASSERT_TRUE(backend.release("remove"));
    wait(600);
    // The player confirmed this removal, so its failure is reported even with the dialog gone,
    // unlike the late acceptance above, which stays silent.
    EXPECT_TRUE(showsText("تعذّر الإتصال"));
}

} // namespace
