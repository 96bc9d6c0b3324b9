// The friend-request banner's choices (offline: the backend calls fail, their answers still
// come) and what opens it: opened links (a signed-in player's after the friends are asked) and
// inbox changes, with their memories.
#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FriendsManager.h"
#include "social/InviteLinkHandler.h"
#include "social/Leaderboard.h"
#include "social/NotificationCenter.h"
#include "social/Player.h"
#include "social/social_fixture.h"

using namespace vendrix;
using json = nlohmann::json;
namespace nc = vendrix::NotificationCenter;

namespace {

// Runs each test as the signed-in player me1 and keeps every NotificationAction event as text such
// as "acceptFR s1" in actions. The tests compare that list to see which choices were announced, in
// what order and how often.
class FriendBannerTest : public test::SocialTest {
  protected:
    // Memories of shown banners and handled links are cleared before the sign-in. The listener is
    // added last, so actions starts without anything announced during the set-up.
    void SetUp() override {
        SocialTest::SetUp();
        players::resetForNewRun();
        nc::resetForNewRun();
        InviteLinkHandler::resetForNewRun();
        // Signed in with the account service, as after a sign-in.
        platform::auth::setAccount("me1", "refresh-me1");
        ASSERT_EQ(CurrentUserData::setUser("me1"), std::optional<bool>(true));
        listener = engine::Runtime::get().addEventListener("NotificationAction", [this](auto& e) {
            actions.push_back(e.data.value("action", "") + " " + e.data.value("player", ""));
            return false;
        });
    }
    void TearDown() override {
        // The listener captures this fixture, so it must be gone before the fixture is.
        engine::Runtime::get().removeEventListener("NotificationAction", listener);
        InviteLinkHandler::uninstall();
        // A test may have set a backend that captures its local variables by reference; those are
        // gone by now, so it is replaced before anything else can call it.
        FriendsManager::setBackend({});
        FriendsManager::resetForNewRun();
        Leaderboard::getInstance().reset();
        platform::auth::resetForNewRun();
        nc::resetForNewRun();
        players::resetForNewRun();
        SocialTest::TearDown();
    }
    // Stores a name and a level under the id, so that a banner can be built from a known player.
    // Some tests call it for that record alone and ignore the returned player.
    static PlayerPtr sender(const std::string& id) {
        return players::updateData(id, {{"name", "لاعب " + id}, {"level", 3}});
    }
    // Frames until the backend's (failed) answers are in and the animations are over.
    void settle(double ms) {
        // HTTP is polled before each slice of 100 ms, so failed answers arrive between frames as
        // they would in play. A span that is no multiple of 100 is rounded up: 250 runs three
        // slices.
        for (double t = 0; t < ms; t += 100) {
            engine::http::poll(0);
            frames(100);
        }
    }
    std::vector<std::string> actions;
    engine::ListenerId listener = 0;
};

TEST_F(FriendBannerTest, LeftAloneItClosesAfterTenSecondsAndOnlyALinkBannerRegisters) {
    struct Case {
        bool byLink;
        std::vector<std::string> heard;
    } cases[] = {{true, {"registerFR s1"}}, {false, {}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.byLink);
        actions.clear();
        auto banner = nc::create({nc::FriendRequest, sender("s1"), c.byLink, 0});
        // Stops 200 ms short of the automatic close. The 1500 ms after the checks then cover both
        // the close itself and the way out.
        settle(nc::kAutoCloseMs - 200);
        EXPECT_TRUE(banner->isShown) << "still waiting for a choice";
        EXPECT_TRUE(actions.empty());
        settle(1500);
        EXPECT_FALSE(banner->isShown);
        EXPECT_EQ(nc::current(), nullptr);
        EXPECT_EQ(actions, c.heard);
    }
}

TEST_F(FriendBannerTest, ActsOnceAndANewRequestReplacesTheShownOne) {
    auto first = nc::create({nc::FriendRequest, sender("s1"), true, 0});
    first->close(nc::CloseOptions::withAction("accept"));
    first->close(nc::CloseOptions::withAction("accept"));
    first->close(nc::CloseOptions::withAction("reject"));
    settle(1500);
    EXPECT_EQ(actions, std::vector<std::string>{"acceptFR s1"}) << "the first close wins";

    actions.clear();
    auto linkBanner = nc::create({nc::FriendRequest, sender("s2"), true, 0});
    settle(800);
    auto next = nc::create({nc::FriendRequest, sender("s3"), false, 0});
    // current() names the new banner as soon as it is created, even while the old one is still
    // leaving, so it does not tell whether a banner can be seen; isShown does.
    EXPECT_EQ(nc::current(), next);
    EXPECT_FALSE(next->isShown) << "it waits for the old banner to go";
    settle(1500);
    EXPECT_TRUE(next->isShown);
    EXPECT_EQ(next->parent(), engine::Display::get().top().get());
    EXPECT_EQ(linkBanner->parent(), nullptr);
    EXPECT_EQ(actions, std::vector<std::string>{"registerFR s2"}) << "the replaced link banner";
}

TEST_F(FriendBannerTest, InboxChangesOfferTheNewestRequestMadeInTheGame) {
    InviteLinkHandler::install();
    for (auto id : {"s1", "s2", "s3"})
        sender(id);
    auto invite = [](const json& data) { engine::Runtime::get().dispatchEvent("invite", data); };
    auto shown = [] { return nc::current() ? nc::current()->player->getId() : std::string(); };

    // The inbox maps each sender to a record, and an s of "1" marks a request made by a link. The
    // own id has the largest t here, 9, so it would be picked if it were not skipped.
    invite({{"s1", {{"t", 5}, {"s", "1"}}}, {"me1", {{"t", 9}}}});
    EXPECT_EQ(shown(), "") << "link-made requests and the own id show nothing";
    // By time alone s3 would win with 8, but it carries the link mark, so s2 with 7 comes before
    // s1 with 5.
    invite({{"s1", {{"t", 5}}}, {"s2", {{"t", 7}}}, {"s3", {{"t", 8}, {"s", "1"}}}});
    EXPECT_EQ(shown(), "s2") << "the newest one without the link mark";
    EXPECT_FALSE(nc::current()->byLink);
    // The same inbox without s3: s2 still has the larger t, yet it was offered a moment ago, so
    // the choice falls to s1, whose banner replaces the one on show.
    invite({{"s2", {{"t", 7}}}, {"s1", {{"t", 5}}}});
    settle(1500);
    EXPECT_EQ(shown(), "s1") << "the sender just shown is skipped for 20 s";
    nc::current()->close();
    settle(1000);
    frames(InviteLinkHandler::kInviteMemoryMs);
    invite({{"s1", {{"t", 5}}}});
    EXPECT_EQ(shown(), "s1") << "after 20 s it is offered again";

    CurrentUserData::logout();
    nc::current()->close();
    settle(1000);
    // More than 20 s have passed since s2 was offered, so its memory cannot be what holds the
    // banner back; the sign-out is.
    invite({{"s2", {{"t", 7}}}});
    EXPECT_EQ(shown(), "") << "nothing while signed out";
}

TEST_F(FriendBannerTest, OpenedLinksOfferTheSenderOnceAndSignedOutBannersCannotAct) {
    InviteLinkHandler::install();
    sender("s1");
    // Raises the event of an opened link with a url made by the game's own generator, so the
    // handler has to read the sender back out of the real link form.
    auto open = [](const std::string& id) {
        engine::Runtime::get().dispatchEvent(
            "firebaseDynamicLinks", json{{"url", DynamicLinkGenerator::inviteDeepLink(id, {})}});
    };
    open("me1");
    settle(300);
    EXPECT_EQ(nc::current(), nullptr) << "a self link";
    EXPECT_TRUE(loggedContains("self link"));

    // The logout comes first, so this link takes the path without a friends request and its banner
    // is there at once, with no frames run in between.
    CurrentUserData::logout();
    open("s1");
    auto banner = nc::current();
    ASSERT_TRUE(banner) << "signed out, the sender is offered whatever the friends";
    EXPECT_TRUE(banner->signedOut);
    EXPECT_FALSE(banner->byLink) << "a signed-out banner registers nothing";
    EXPECT_NE(banner->findByName("frSignIn"), nullptr);
    EXPECT_EQ(banner->findByName("frAccept"), nullptr);
    banner->close();
    settle(1000);
    open("s1");
    EXPECT_EQ(nc::current(), nullptr) << "the same link within 15 s";
    frames(InviteLinkHandler::kLinkMemoryMs);
    open("s1");
    EXPECT_NE(nc::current(), nullptr) << "handled again after 15 s";
    EXPECT_TRUE(actions.empty());
}

TEST_F(FriendBannerTest, ASignedInPlayersLinkAsksTheFriendsFirst) {
    std::vector<std::function<void(const json&)>> replies;
    FriendsManager::resetForNewRun();
    Leaderboard::getInstance().reset();
    // Keeps each callback instead of answering, so the test decides when a friends request is
    // answered and with what. Until then the link stays at "friend check".
    FriendsManager::setBackend(
        [&replies](const std::string&, const auto&, auto cb) { replies.push_back(cb); });
    InviteLinkHandler::install();
    for (auto id : {"f1", "s2", "s3"})
        sender(id);
    auto open = [](const std::string& id) {
        engine::Runtime::get().dispatchEvent(
            "firebaseDynamicLinks", json{{"url", DynamicLinkGenerator::inviteDeepLink(id, {})}});
    };
    // The newest entry in the handler's record tells what became of a link even when no banner
    // appears.
    auto last = [] { return InviteLinkHandler::record()["links"].back(); };

    open("s3");
    ASSERT_EQ(replies.size(), 1u) << "the friends are asked before anything shows";
    EXPECT_EQ(last(), (json{{"outcome", "friend check"}, {"senderId", "s3"}}));
    replies[0](json{{"error", "offline"}});
    EXPECT_EQ(last(), (json{{"outcome", "check failed"}, {"senderId", "s3"}}));
    EXPECT_EQ(nc::current(), nullptr) << "a failed check shows nothing";

    // The failed check was not kept as an answer: the next link sends a second request.
    open("f1");
    ASSERT_EQ(replies.size(), 2u);
    replies[1](json::array({{{"userId", "f1"}, {"level", 4}}}));
    EXPECT_EQ(last(), (json{{"outcome", "already a friend"}, {"senderId", "f1"}}));
    EXPECT_EQ(nc::current(), nullptr);

    open("s2");
    // Replies 0 and 1 are used up. How many more requests this link makes is left open, since the
    // list fetched for f1 may serve again, so the loop answers whatever came in, even if that is
    // nothing.
    for (size_t i = 2; i < replies.size(); ++i)
        replies[i](json::array({{{"userId", "f1"}, {"level", 4}}}));
    ASSERT_NE(nc::current(), nullptr) << "not a friend: offered";
    EXPECT_EQ(nc::current()->player->getId(), "s2");
    EXPECT_TRUE(nc::current()->byLink);
    EXPECT_EQ(InviteLinkHandler::record()["banners"],
              json::array({{{"player", "s2"}, {"byLink", true}}}));
}

TEST_F(FriendBannerTest, TheFirstCloseWinsOverLaterTapsTheTimerAndSwipes) {
    // Two taps on "إضافة": one accept.
    auto a = nc::create({nc::FriendRequest, sender("s1"), false, 0});
    settle(900);
    auto accept = a->findByName("frAccept");
    ASSERT_TRUE(accept);
    // Both taps go straight to the button with no frame between them, so the second one meets a
    // banner that is already closing.
    for (int i = 0; i < 2; ++i) {
        engine::Event tap;
        tap.name = "tap";
        accept->dispatchEvent(tap);
    }
    settle(1500);
    EXPECT_EQ(actions, std::vector<std::string>{"acceptFR s1"});

    // The timer closes a link banner (it registers); a tap afterwards does nothing.
    actions.clear();
    auto b = nc::create({nc::FriendRequest, sender("s2"), true, 0});
    // Runs just past the automatic close, so the reject below comes after the timer has already
    // decided.
    settle(nc::kAutoCloseMs + 100);
    b->close(nc::CloseOptions::withAction("reject"));
    settle(1500);
    EXPECT_EQ(actions, std::vector<std::string>{"registerFR s2"});
}

TEST_F(FriendBannerTest, ASwipeOfMoreThan30PointsUpCloses) {
    auto& rt = engine::Runtime::get();
    // The limit itself does not close: 30 points leave the banner open, 31 close it.
    for (double up : {30.0, 31.0}) {
        SCOPED_TRACE(up);
        auto b = nc::create({nc::FriendRequest, sender("s1"), false, 0});
        settle(900);
        // The touch begins 60 points below the banner's upper edge; y grows downwards, so y0 - up
        // is a move up.
        const double y0 = b->contentBounds().yMin + 60;
        rt.injectTouch("began", 540, y0);
        frames(1);
        rt.injectTouch("moved", 540, y0 - up);
        frames(1);
        EXPECT_NEAR(b->y, b->targetY - up, 1e-6) << "it follows the finger up";
        // Moving to 50 points below the starting point must not pull the banner down; it keeps the
        // height it had reached, targetY - up.
        rt.injectTouch("moved", 540, y0 + 50);
        EXPECT_NEAR(b->y, b->targetY - up, 1e-6) << "never below its resting place";
        // The finger goes back up before it lifts, so the release is judged at exactly 30 or 31
        // points.
        rt.injectTouch("moved", 540, y0 - up);
        rt.injectTouch("ended", 540, y0 - up);
        frames(1);
        EXPECT_EQ(b->isShown, up <= 30) << "30 points leave it where the finger left it";
        // The banner left open after 30 points is closed here, so the next round does not start
        // with one on show.
        if (b->isShown) b->close();
        settle(1000);
    }
}

TEST_F(FriendBannerTest, RequestsDuringAnExitShowOnceItHasGoneAndAReplacedWaiterRegisters) {
    auto first = nc::create({nc::FriendRequest, sender("s1"), false, 0});
    settle(900);
    first->close();
    // Only 100 ms, so the first banner is still on its way out when the second is created.
    settle(100); // leaving
    auto second = nc::create({nc::FriendRequest, sender("s2"), true, 0});
    EXPECT_EQ(nc::current(), second);
    EXPECT_FALSE(second->isShown) << "it waits for the leaving banner";
    // A third request while the second still waits: the second never shows, and registers as a
    // link banner left without a choice does.
    auto third = nc::create({nc::FriendRequest, sender("s3"), false, 0});
    settle(1500);
    EXPECT_FALSE(second->isShown);
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_TRUE(third->isShown);
    EXPECT_EQ(nc::current(), third);
    // s1 and s3 were not made by a link and announce nothing. The one entry comes from s2, which
    // was replaced without ever being shown.
    EXPECT_EQ(actions, std::vector<std::string>{"registerFR s2"});
}

} // namespace
