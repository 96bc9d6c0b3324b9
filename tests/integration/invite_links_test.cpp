// Invite links between two players on one device, against the loopback peers: player A makes an
// invite link (shortened by the short-link service), player B opens it and accepts on the
// friend-request banner, A's inbox gets B's request and A accepts it; both friend lists and the
// board hold both. Also: a link repeated within 15 s, crafted sender ids, the busy release of a
// request that never ends, the reuse of a path for three days and the backend row "QZ_DLG".
// Run on a phone with the dynamic-links plug-in stand-in and on the simulator with the REST form.
// The inbox listener is the game's own (installed as the start-up installs it, started by the
// current user at each player change); on the simulator none runs, as on the real one.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/app_settings.h"
#include "core/comm/DynamicLinksRest.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_DynamicLinks.h"
#include "core/core_fixture.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/dynamic_links.h"
#include "platform/realtime_database.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FriendsManager.h"
#include "social/Invite.h"
#include "social/InviteLinkHandler.h"
#include "social/Leaderboard.h"
#include "social/NotificationCenter.h"
#include "social/Player.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/query_text.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
using vt::nowMs;
using vt::waitReal;
namespace dlg = vendrix::DynamicLinkGenerator;

namespace {

using vt::queryValue;

struct Mode {
    const char* device;
    bool rest;
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.device << (m.rest ? " with the REST form" : " with the plug-in");
}

class InviteLinkFlowTest : public test::CoreTest, public ::testing::WithParamInterface<Mode> {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        engine::setCurrentDevice(*engine::deviceProfile(GetParam().device));
        deployment::setAll(peers().deployment());
        engine::Clock::get().setDeviceStart(static_cast<double>(nowMs()) / 1000);
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("DlgUseRest", GetParam().rest);
        remote->set("DlgDomain", domain());
        remote->set("DlgLocalImgsUrl", "https://pics.example/av/");
        engine::http::reset();
        ParseMod::resetForNewRun();
        ParseMod::getInstance().init(peers().setting("parseUrl"), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
        freshLinks();
        // As the start-up does: links, and the inbox listener the current user drives.
        setInboxListener(DBs::facadeInboxListener());
        InviteLinkHandler::install();
        actions = engine::Runtime::get().addEventListener("NotificationAction", [this](auto& e) {
            heard.push_back(e.data);
            return false;
        });
    }
    void TearDown() override {
        engine::Runtime::get().removeEventListener("NotificationAction", actions);
        InviteLinkHandler::uninstall();
        CurrentUserData::logout();
        setInboxListener(nullptr);
        freshPlayer();
        freshLinks();
        engine::http::reset();
        ParseMod::resetForNewRun();
        remote.reset();
        engine::setCurrentDevice(engine::defaultDeviceProfile());
        CoreTest::TearDown();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    static std::string devUrl() {
        std::string e = peers().setting("shortLinksEndpoint");
        return e.substr(0, e.find("/shortlinks/"));
    }
    static std::string domain() { return peers().setting("shortLinksDomain"); }
    static int shortened() {
        return vt::httpRequest("GET", devUrl() + "/shortlinks/stats", {}, "", false)
            .json()
            .value("shortened", -1);
    }

    void freshLinks() {
        platform::dynamic_links::resetForNewRun();
        DynamicLinksRest::resetForNewRun();
        firebase_DynamicLinks::resetForNewRun();
        dlg::resetForNewRun();
        InviteLinkHandler::resetForNewRun();
        NotificationCenter::resetForNewRun();
    }
    void freshPlayer() {
        DBs::resetForNewRun();
        platform::rtdb::resetForNewRun();
        platform::auth::resetForNewRun();
        FriendsManager::resetForNewRun();
        UserData::resetForNewRun();
        UserDataCache::resetForNewRun();
        CurrentUserData::resetForNewRun();
        Leaderboard::getInstance().reset();
        players::resetForNewRun();
    }
    // This device's player becomes `a` (signed in with the account service), as after a sign-in.
    void playAs(const vt::Account& a, const std::string& name, const std::string& img) {
        CurrentUserData::logout();
        freshPlayer();
        platform::auth::setAccount(a.uid, a.refreshToken);
        ASSERT_EQ(CurrentUserData::setUser(a.uid), std::optional<bool>(true));
        CurrentUserData::LocalUserRecord r;
        r.name = name;
        r.img = img;
        CurrentUserData::setData(r);
        FriendsManager::getInstance();
    }
    // The player's own row, written with its own ID token.
    void makeRow(const vt::Account& owner, const std::string& name, long long level) {
        ParseServer server([owner](platform::auth::TokenCallback cb) {
            platform::auth::getIdTokenFor(owner.uid, owner.refreshToken, std::move(cb));
        });
        auto r = vt::awaitAnswer<ParseReply>(
            [&](auto cb) {
                server.setUserData(owner.uid, {{"name", name}, {"level", level}}, cb);
            },
            ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
        ASSERT_EQ(r.status, Status::SUCCESS) << r.msg;
    }
    static std::vector<std::string> friendsOf(const std::string& uid) {
        return peers().friendsOf(uid);
    }
    static json inboxOf(const vt::Account& owner) {
        return peers().rtdb("GET", "requests/" + owner.uid, owner.idToken).json();
    }
    // The invite link of the current player; nothing when no callback came.
    std::optional<LinkResult> invite(const std::string& uid, std::optional<std::string> date) {
        std::optional<LinkResult> got;
        dlg::createInviteLink(uid, date, [&](const LinkResult& r) { got = r; });
        vt::pumpUntil([&] { return got.has_value(); }, 10000);
        return got;
    }
    static std::set<std::string> board() {
        std::set<std::string> ids;
        for (auto& e : Leaderboard::getInstance().getLevelTable())
            ids.insert(e.userId);
        return ids;
    }
    bool heardAction(const std::string& action) const {
        return std::any_of(heard.begin(), heard.end(),
                           [&](const json& e) { return e.value("action", "") == action; });
    }
    void open(const std::string& url) {
        engine::Runtime::get().dispatchEvent("firebaseDynamicLinks", json{{"url", url}});
    }

    std::unique_ptr<testing_support::RemoteValues> remote;
    std::vector<json> heard;
    engine::ListenerId actions = 0;
};

TEST_P(InviteLinkFlowTest, TwoPlayersBecomeFriendsThroughAnInviteLink) {
    auto a = peers().signIn(vt::uniqueId("inviter"));
    auto b = peers().signIn(vt::uniqueId("invitee"));
    playAs(a, "سارة", "f2.png");
    makeRow(a, "سارة", 7);
    makeRow(b, "علي", 4);

    // A's link: shortened on the link domain; the deep link names A; the preview names A.
    int before = shortened();
    auto link = invite(a.uid, "2026-12-26");
    ASSERT_TRUE(link.has_value());
    ASSERT_EQ(link->shorten, std::optional<bool>(true)) << link->url;
    ASSERT_EQ(link->url.rfind(domain() + "/", 0), 0u) << link->url;
    EXPECT_EQ(shortened(), before + 1);
    std::string path = link->url.substr(link->url.find_last_of('/') + 1);
    json saved = app_settings::get(app_settings::DlgUserPath);
    EXPECT_EQ(saved, (json{{"userId", a.uid}, {"path", path}, {"url", link->url}}));
    EXPECT_TRUE(comm_eventRecorder::hasOccured(dlg::kRecorderName));
    ASSERT_TRUE(vt::pumpUntil(
        [&] {
            auto rows = peers().query("QZ_DLG", {{"userId", a.uid}}).json();
            return rows.contains("results") && rows["results"].size() == 1 &&
                   rows["results"][0].value("dl", "") == path;
        },
        5000))
        << "the path is stored in the backend row";
    auto source = vt::httpRequest("GET", link->url + "?d=1", {}, "", false).json();
    std::string longLink = source.value("longDynamicLink", "");
    std::string deepLink = queryValue(longLink, "link");
    EXPECT_EQ(deepLink, dlg::inviteDeepLink(a.uid, "2026-12-26"));
    EXPECT_NE(deepLink.find("&date=2026%2D12%2D26"), std::string::npos) << deepLink;
    EXPECT_EQ(queryValue(longLink, "st"),
              "سارة يتحداك في لعبة فندريكس! 🏆🧩");
    EXPECT_EQ(queryValue(longLink, "sd"), "هل أنت جاهز للتحدي؟");
    EXPECT_EQ(queryValue(longLink, "si"), "https://pics.example/av/f2.png");

    // Within the three days the same link comes back at once, with no request.
    std::optional<LinkResult> again;
    dlg::createInviteLink(a.uid, "2026-12-26", [&](const LinkResult& r) { again = r; });
    ASSERT_TRUE(again.has_value()) << "a saved link answers before the call returns";
    EXPECT_EQ(again->url, link->url);
    EXPECT_EQ(shortened(), before + 1);

    // B opens it: the banner offers A's request, from a link.
    playAs(b, "علي", "m3.png");
    open(deepLink);
    ASSERT_TRUE(vt::pumpUntil([] { return NotificationCenter::current() != nullptr; }, 5000));
    auto banner = NotificationCenter::current();
    EXPECT_EQ(banner->player->getId(), a.uid);
    EXPECT_EQ(banner->player->getName(), "سارة");
    EXPECT_TRUE(banner->byLink);
    // The same link again within 15 s is not handled a second time.
    engine::Runtime::get().runVirtualFor(5000);
    open(deepLink);
    waitReal([] { return false; }, 300);
    EXPECT_EQ(NotificationCenter::current(), banner);
    EXPECT_TRUE(banner->isShown);

    // B accepts: A joins B's list and board, A gets a plain request from B.
    banner->close(NotificationCenter::CloseOptions::withAction("accept"));
    ASSERT_TRUE(vt::pumpUntil([&] { return heardAction("acceptFR"); }, 8000));
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{a.uid});
    EXPECT_EQ(board(), (std::set<std::string>{a.uid, b.uid}));
    ASSERT_TRUE(vt::pumpUntil([&] { return inboxOf(a).contains(b.uid); }, 5000));
    EXPECT_FALSE(inboxOf(a)[b.uid].contains("s"));
    EXPECT_TRUE(inboxOf(b).is_null()) << "nothing registered in B's own inbox";
    ASSERT_TRUE(vt::pumpUntil([] { return NotificationCenter::current() == nullptr; }, 3000));

    // Links whose sender id is crafted are dropped.
    for (std::string bad : {std::string("%252F"), std::string("../x"), "..%2F" + a.uid,
                            a.uid + "%2Fx", a.uid + "%3Fs%3D1"}) {
        SCOPED_TRACE(bad);
        open(std::string(dlg::kInviteLinkBase) + "/friendrequest?senderId=" + bad);
        waitReal([] { return NotificationCenter::current() != nullptr; }, 300);
        EXPECT_EQ(NotificationCenter::current(), nullptr);
    }
    EXPECT_TRUE(loggedContains("its sender is not a user id"));
    EXPECT_TRUE(inboxOf(b).is_null());

    // A's inbox reports B's request; A accepts it on the banner (not mutual).
    playAs(a, "سارة", "f2.png");
    auto listed = Invite::getAllFriendRequests(a.uid, {true});
    ASSERT_TRUE(vt::pumpUntil([&] { return !listed.isPending(); }));
    ASSERT_EQ(listed.state(), Promise::State::Fulfilled) << listed.value().dump();
    ASSERT_EQ(listed.value()["result"].size(), 1u);
    EXPECT_EQ(listed.value()["result"][0]["id"], b.uid);
    EXPECT_EQ(listed.value()["result"][0]["byLink"], false);
    heard.clear();
    if (engine::currentDevice().isSimulator) {
        // No listener runs on the simulator: A accepts from the inbox, as the friends dialog does.
        EXPECT_FALSE(waitReal([] { return NotificationCenter::current() != nullptr; }, 1000));
        auto accepted = vt::awaitAnswer<Invite::AcceptAnswer>(
            [&](auto cb) { Invite::acceptFriendRequest(a.uid, b.uid, false, cb); },
            ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
        ASSERT_FALSE(Invite::isError(accepted));
    } else {
        // A's inbox listener, started when A became the player, hears B's request.
        ASSERT_TRUE(waitReal([] { return NotificationCenter::current() != nullptr; }, 5000));
        auto second = NotificationCenter::current();
        EXPECT_EQ(second->player->getId(), b.uid);
        EXPECT_FALSE(second->byLink);
        second->close(NotificationCenter::CloseOptions::withAction("accept"));
        ASSERT_TRUE(vt::pumpUntil([&] { return heardAction("acceptFR"); }, 8000));
    }
    EXPECT_EQ(friendsOf(a.uid), std::vector<std::string>{b.uid});
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{a.uid});
    ASSERT_TRUE(vt::pumpUntil([&] { return inboxOf(a).is_null(); }, 5000));
    EXPECT_TRUE(inboxOf(b).is_null()) << "a plain acceptance sends nothing back";
    EXPECT_EQ(board(), (std::set<std::string>{a.uid, b.uid}));
    bool isFriend = false;
    FriendsManager::getInstance().isFriend(b.uid).onComplete(
        [&](const json& v) { isFriend = v.is_boolean() && v.get<bool>(); });
    vt::pumpUntil([&] { return isFriend; }, 3000);
    EXPECT_TRUE(isFriend);
}

// A link banner dismissed registers the request in the player's own inbox, marked and dated
// back; accepting it later from the inbox is mutual; removing the friend takes it off the board.
TEST_P(InviteLinkFlowTest, DismissedLinkBannerRegistersAndRemovalLeavesTheBoard) {
    auto a = peers().signIn(vt::uniqueId("sharer"));
    auto b = peers().signIn(vt::uniqueId("opener"));
    playAs(b, "علي", "m3.png");
    makeRow(a, "سارة", 9);
    makeRow(b, "علي", 4);

    open(dlg::inviteDeepLink(a.uid, std::nullopt));
    ASSERT_TRUE(vt::pumpUntil([] { return NotificationCenter::current() != nullptr; }, 5000));
    NotificationCenter::current()->close(NotificationCenter::CloseOptions::bySwipe());
    ASSERT_TRUE(vt::pumpUntil([&] { return heardAction("registerFR"); }, 5000));
    auto mine = inboxOf(b);
    ASSERT_TRUE(mine.contains(a.uid)) << mine.dump();
    EXPECT_EQ(mine[a.uid].value("s", ""), "1");
    EXPECT_LT(mine[a.uid].value("t", 0.0), nowMs() - 863000.0 * 1000) << "dated back";
    EXPECT_TRUE(friendsOf(b.uid).empty());

    auto listed = Invite::getAllFriendRequests(b.uid, {true});
    ASSERT_TRUE(vt::pumpUntil([&] { return !listed.isPending(); }));
    ASSERT_EQ(listed.value()["result"].size(), 1u) << listed.value().dump();
    auto entry = FriendRequestEntry::fromJson(listed.value()["result"][0]);
    EXPECT_EQ(entry.id, a.uid);
    ASSERT_TRUE(entry.byLink);

    auto accepted = vt::awaitAnswer<Invite::AcceptAnswer>(
        [&](auto cb) { Invite::acceptFriendRequest(b.uid, a.uid, entry.byLink, cb); },
        ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    ASSERT_FALSE(Invite::isError(accepted));
    ASSERT_TRUE(std::holds_alternative<UserData::UserDataReply>(accepted));
    EXPECT_EQ(board(), (std::set<std::string>{a.uid, b.uid}));
    ASSERT_TRUE(
        vt::pumpUntil([&] { return inboxOf(b).is_null() && inboxOf(a).contains(b.uid); }, 5000));
    EXPECT_FALSE(inboxOf(a)[b.uid].contains("s"));

    auto removed = vt::awaitAnswer<CompositeServer::FlowResult>(
        [&](auto cb) { Invite::removeFriend(b.uid, a.uid, cb); }, {});
    ASSERT_FALSE(removed.isError());
    EXPECT_EQ(board(), (std::set<std::string>{b.uid}));
    EXPECT_TRUE(friendsOf(b.uid).empty());
    EXPECT_TRUE(inboxOf(a).is_null()) << "B's request waiting at A is withdrawn";

    // A friend whose record is gone cannot be accepted: NOT_FOUND, nothing changes.
    auto gone = peers().signIn(vt::uniqueId("gone"));
    auto missing = vt::awaitAnswer<Invite::AcceptAnswer>(
        [&](auto cb) { Invite::acceptFriendRequest(b.uid, gone.uid, true, cb); },
        ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    ASSERT_TRUE(std::holds_alternative<ParseReply>(missing));
    EXPECT_EQ(std::get<ParseReply>(missing).status, Status::NOT_FOUND);
    EXPECT_EQ(board(), (std::set<std::string>{b.uid}));
}

TEST_P(InviteLinkFlowTest, BusyRequestsAreReleasedAndSavedPathsLastThreeDays) {
    auto a = peers().signIn(vt::uniqueId("busy"));
    playAs(a, "", "");
    makeRow(a, "", 2);

    // A request that never ends holds the unit for 7000 ms; a request meanwhile is refused.
    vt::Recorder stalling;
    ASSERT_TRUE(stalling.ok());
    stalling.fault("POST", "/", "stall", 5);
    remote->set("dlrShortenUrl", stalling.base() + "/v1/shortLinks");
    freshLinks();
    int calls = 0;
    double startedAt = engine::getTimer();
    dlg::createInviteLink(a.uid, std::nullopt, [&](const LinkResult&) { ++calls; });
    ASSERT_TRUE(dlg::isBusy());
    ASSERT_TRUE(vt::pumpUntil([&] { return !stalling.requests().empty(); }, 5000));
    dlg::createInviteLink(a.uid, std::nullopt, [&](const LinkResult&) { ++calls; });
    EXPECT_TRUE(loggedContains("Another invite link is being generated"));
    double elapsed = engine::getTimer() - startedAt;
    ASSERT_LT(elapsed, dlg::kBusyReleaseMs - 300);
    engine::Runtime::get().runVirtualFor(dlg::kBusyReleaseMs - 300 - elapsed);
    EXPECT_TRUE(dlg::isBusy());
    engine::Runtime::get().runVirtualFor(400);
    EXPECT_FALSE(dlg::isBusy()) << "released after 7000 ms";
    EXPECT_EQ(calls, 0);
    engine::http::reset();

    // A failed shortening gives the long link, which is not saved.
    remote->set("dlrShortenUrl", devUrl() + "/test/status/500");
    freshLinks();
    auto failed = invite(a.uid, std::nullopt);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->shorten, std::optional<bool>(false));
    EXPECT_EQ(failed->url.rfind(domain() + "?link=", 0), 0u) << failed->url;
    EXPECT_TRUE(app_settings::get(app_settings::DlgUserPath).is_null());
    EXPECT_FALSE(dlg::isBusy());

    // A saved path serves for three days with no request; then a new one is made.
    remote->set("dlrShortenUrl", nullptr);
    freshLinks();
    int before = shortened();
    auto first = invite(a.uid, std::nullopt);
    ASSERT_TRUE(first && first->shorten == std::optional<bool>(true));
    EXPECT_EQ(shortened(), before + 1);
    auto& clock = engine::Clock::get();
    clock.shiftDevice(259200 - 60);
    auto reused = invite(a.uid, std::nullopt);
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->url, first->url);
    EXPECT_EQ(shortened(), before + 1) << "no request within three days";
    clock.shiftDevice(120);
    auto renewed = invite(a.uid, std::nullopt);
    ASSERT_TRUE(renewed.has_value());
    EXPECT_EQ(shortened(), before + 2) << "a new path after three days";

    // Another player on this device never gets A's path.
    auto c = peers().signIn(vt::uniqueId("other"));
    playAs(c, "", "");
    auto own = invite(c.uid, std::nullopt);
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(own->url, renewed->url);
    EXPECT_EQ(shortened(), before + 3);

    // With the backend row consulted, a new install finds A's stored path without shortening.
    playAs(a, "", "");
    app_settings::set(app_settings::DlgUserPath, nullptr);
    remote->set("DlgCheckParse", true);
    std::string stored = renewed->url.substr(renewed->url.find_last_of('/') + 1);
    ASSERT_TRUE(vt::pumpUntil(
        [&] {
            auto rows = peers().query("QZ_DLG", {{"userId", a.uid}}).json();
            return rows.contains("results") && rows["results"].size() == 1 &&
                   rows["results"][0].value("dl", "") == stored;
        },
        15000))
        << "the stored path's row, waited for in real time";
    auto fetched = invite(a.uid, std::nullopt);
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->url, domain() + "/" + stored);
    EXPECT_EQ(shortened(), before + 3);
    EXPECT_EQ(app_settings::get(app_settings::DlgUserPath).value("path", ""), stored);
}

INSTANTIATE_TEST_SUITE_P(Devices, InviteLinkFlowTest,
                         ::testing::Values(Mode{"android-phone", false}, Mode{"simulator", true}),
                         [](const auto& info) {
                             return std::string(info.param.rest ? "rest_simulator"
                                                                : "plugin_phone");
                         });

} // namespace
