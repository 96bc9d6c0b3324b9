// The friends dialog on the loopback peers, two players on one machine: A plays the game here
// (signed in with the menu's Google strip, the dialog opened from the map's friends button), B and
// C are other players' accounts that write their rows and A's inbox as their games do. B's request
// reaches A's request panel, A accepts it and B lands in A's grid and in A's "QZ_Friends" row; A
// rejects C's; A removes B in delete mode and, with "friendsDualRemove" at its default, both rows
// lose each other. The waits for replies run in real time.
#include <ctime>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/FriendsUI.h"
#include "social/NotificationCenter.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

class FriendsDialogOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        dir = vt::outDir("friends_dialog_online");
        auto options = vt::headlessOptions(dir, 540, 1200);
        // The phone's clock tells the time: the request list reads up to a day ahead of it.
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char iso[32];
        std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc);
        options.now = iso;
        options.configFile = (dir / "deployment.json").string();
        ASSERT_TRUE(engine::writeFileAtomic(options.configFile, peers().deployment().dump()));
        platform::signin::reset();
        game = std::make_unique<app::App>(options);
        ASSERT_TRUE(game->init());
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
    }
    void TearDown() override {
        runner.reset();
        game.reset();
        platform::signin::reset();
        platform::auth::resetForNewRun();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }
    void tapNamed(const std::string& name) {
        auto o = runner->findObject(name);
        ASSERT_TRUE(o) << name;
        auto b = o->contentBounds();
        steps(json::array({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}}));
    }
    // Another player with a row of its own who asks A to be friends as its game does it.
    vt::Account askToBeFriends(const std::string& tag, const std::string& name,
                               const std::string& a) {
        auto asker = peers().askToBeFriends(tag, name, a);
        EXPECT_EQ(asker.failure, "");
        return asker.account;
    }
    static std::vector<std::string> friendsOf(const std::string& uid) {
        return peers().friendsOf(uid);
    }
    static bool has(const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::vector<std::string> requestIds() const {
        std::vector<std::string> out;
        if (auto d = FriendsUI::current())
            for (const auto& t : d->requestTiles())
                out.push_back(t->player->getId());
        return out;
    }
    bool inGrid(const std::string& id) const {
        auto d = FriendsUI::current();
        if (!d) return false;
        for (const auto& row : d->rows())
            for (const auto& p : row)
                if (p.id == id) return true;
        return false;
    }

    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

TEST_F(FriendsDialogOnline, ARequestIsAcceptedAnotherRejectedAndAFriendRemovedOnBothSides) {
    // A signs in on the menu, goes to the first book's map and opens the friends dialog.
    const std::string subject = vt::uniqueId("A");
    steps(json::array({{{"wait", 6000}},
                       {{"signin", {{"google", {{"subject", subject}, {"name", "أمل"}}}}}},
                       {{"tap", "googleSignIn"}},
                       {{"wait_network", json::object()}},
                       {{"wait", 1500}}}));
    // The profile dialog asks the new account for an avatar.
    steps(vt::firstAvatarSteps());
    steps(json::array({{{"wait", 2000}},
                       {{"tap", "startButton"}},
                       {{"wait_until", {{"scene", "scene_books"}}}, {"timeout", 8000}},
                       {{"wait", 3000}},
                       {{"tap", "bookTap1"}},
                       {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 8000}},
                       {{"wait", 2500}},
                       {{"tap", "friendsButton"}}}));
    ASSERT_TRUE(CurrentUserData::isValid());
    const std::string a = CurrentUserData::getId();
    ASSERT_FALSE(peers().rowIdOf(a).empty()) << "A's row was made at the sign-in";
    ASSERT_TRUE(vt::waitReal([&] { return FriendsUI::current() && inGrid(a); }, 10000));

    // B and C ask while the dialog is open; their banners come and go without a choice.
    auto b = askToBeFriends("B", "بدر", a);
    auto c = askToBeFriends("C", "سلمى", a);
    const auto reader = peers().signIn(subject); // A's account, to read A's own inbox
    auto inInbox = [&](const vt::Account& who) {
        return !peers()
                    .rtdb("GET", "requests/" + a + "/" + who.uid, reader.idToken)
                    .json()
                    .is_null();
    };
    steps(json::array({{{"wait", 1000}}}));
    tapNamed("requestArrowArea");
    ASSERT_TRUE(vt::waitReal([&] { return requestIds().size() == 2; }, 10000))
        << "both requests reach the panel: " << FriendsUI::current()->dump().dump();
    // The senders' records arrive after their tiles are drawn and fill them in.
    EXPECT_TRUE(vt::waitReal(
        [&] {
            for (const auto& t : FriendsUI::current()->requestTiles())
                if (!t->nameText || t->nameText->text() != t->player->getName() ||
                    t->player->getName() == "ضيف")
                    return false;
            return true;
        },
        10000))
        << "the request tiles show their senders' names";
    steps(json::array({{{"wait", 1500}}, {{"shot", (dir / "requests.png").string()}}}));
    auto dialog = FriendsUI::current();
    // Newest first: C stands first and B, the older, in the middle.
    ASSERT_EQ(requestIds(), (std::vector<std::string>{c.uid, b.uid}));
    ASSERT_EQ(dialog->itemsSlider->getCurrentItemIndex(), 2);

    tapNamed("requestAccept");
    ASSERT_TRUE(
        vt::waitReal([&] { return FriendsUI::handlingCounter() == 0 && inGrid(b.uid); }, 10000));
    EXPECT_TRUE(has(friendsOf(a), b.uid)) << "B is in A's QZ_Friends row";
    EXPECT_FALSE(inInbox(b)) << "the accepted entry is gone";
    steps(json::array({{{"wait", 1500}}}));
    ASSERT_EQ(requestIds(), std::vector<std::string>{c.uid});

    tapNamed("requestReject");
    ASSERT_TRUE(vt::waitReal([&] { return FriendsUI::handlingCounter() == 0; }, 10000));
    ASSERT_TRUE(vt::waitReal([&] { return !inInbox(c); }, 10000)) << "C's request is gone";
    EXPECT_FALSE(has(friendsOf(c.uid), a)) << "the rejection undid C's side";
    EXPECT_FALSE(has(friendsOf(a), c.uid));

    // A removes B in delete mode: a press on B's tile, its remove icon, yes. The inbox's changes
    // may have brought a banner back over the grid: the player waits until it has gone.
    steps(json::array({{{"wait", 1200}}}));
    ASSERT_TRUE(vt::waitReal([] { return NotificationCenter::current() == nullptr; }, 15000));
    auto tile = players::getPlayer(b.uid, true)->group.lock();
    ASSERT_TRUE(tile);
    auto at = tile->localToContent(0, 0);
    steps(json::array({{{"touch", {{"phase", "began"}, {"at", {at.x, at.y}}}}},
                       {{"wait", 700}},
                       {{"touch", {{"phase", "ended"}, {"at", {at.x, at.y}}}}},
                       {{"wait", 800}}}));
    ASSERT_TRUE(dialog->inDeleteMode);
    auto icon = tile->findByName("removeIcon");
    ASSERT_TRUE(icon);
    auto ib = std::static_pointer_cast<engine::Group>(icon)->child(1)->contentBounds();
    steps(json::array({{{"tap", {(ib.xMin + ib.xMax) / 2, (ib.yMin + ib.yMax) / 2}}},
                       {{"wait", 800}},
                       {{"shot", (dir / "remove.png").string()}}}));
    tapNamed("popupButton_positive");
    ASSERT_TRUE(vt::waitReal([&] { return !has(friendsOf(a), b.uid); }, 10000)) << "B left A's row";
    ASSERT_TRUE(vt::waitReal([&] { return !has(friendsOf(b.uid), a); }, 10000))
        << "and A left B's row";
    EXPECT_FALSE(FriendsManager::getInstance().friends().contains(b.uid));
    EXPECT_TRUE(dialog->friendsModified);
    steps(json::array({{{"key", "back"}}, {{"wait", 1500}}}));
    EXPECT_FALSE(FriendsUI::current());
}

} // namespace
