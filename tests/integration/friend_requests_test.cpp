// Friend requests between players on the loopback peers. The player on this device (B) uses the
// game's own backend objects (social/DBs, signed in through platform/auth); the other players
// (A, C, D) each get a second stack of back-end objects in the same process, a REST back-end with
// their own ID tokens. Run under a phone profile (the plug-in back-end with its live listener) and
// under the simulator (REST, no listener). Also: forged entries, ids that would change the path,
// the REST back-end's token lifetime on the frame clock, and the listener's reconnects.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/core_fixture.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"
#include "social/DBs.h"
#include "support/dev_server.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
using vt::nowMs;
using vt::waitReal;

namespace {

// Another player's own backend objects over the same servers.
struct OtherPlayer {
    vt::Account account;
    std::shared_ptr<FirebaseDbRest> rest;
    std::shared_ptr<FirebaseServer> inbox;
    std::shared_ptr<CompositeServer> server;
    const std::string& uid() const { return account.uid; }
};

class BackendTestBase : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        deployment::setAll(peers().deployment());
        // The phone's clock tells the truth here: the inbox read looks up to a day ahead of it.
        engine::Clock::get().setDeviceStart(static_cast<double>(nowMs()) / 1000);
        remote = std::make_unique<testing_support::RemoteValues>();
        engine::http::reset();
        ParseMod::resetForNewRun();
        ParseMod::getInstance().init(peers().setting("parseUrl"), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
        platform::auth::resetForNewRun();
        platform::auth::setServiceUrl(peers().setting("authUrl"));
        platform::rtdb::resetForNewRun();
        DBs::resetForNewRun();
    }
    void TearDown() override {
        DBs::resetForNewRun();
        platform::rtdb::resetForNewRun();
        platform::auth::resetForNewRun();
        engine::http::reset();
        ParseMod::resetForNewRun();
        remote.reset();
        engine::setCurrentDevice(engine::defaultDeviceProfile());
        CoreTest::TearDown();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }

    // This device's player: signed in with the account service and the game's objects.
    vt::Account signInHere(const std::string& tag) {
        auto a = peers().signIn(vt::uniqueId(tag));
        EXPECT_FALSE(a.uid.empty());
        platform::auth::setAccount(a.uid, a.refreshToken);
        return a;
    }
    OtherPlayer other(const std::string& tag) {
        OtherPlayer p;
        p.account = peers().signIn(vt::uniqueId(tag));
        EXPECT_FALSE(p.account.uid.empty());
        auto acc = p.account;
        p.rest = std::make_shared<FirebaseDbRest>(
            peers().setting("realtimeDatabaseUrl"), [acc](platform::auth::TokenCallback cb) {
                platform::auth::getIdTokenFor(acc.uid, acc.refreshToken, std::move(cb));
            });
        p.inbox = std::make_shared<FirebaseServer>(p.rest, std::make_shared<FirebaseDbPlugin>());
        // Its rows are written with its own ID token.
        auto parse = std::make_shared<ParseServer>([acc](platform::auth::TokenCallback cb) {
            platform::auth::getIdTokenFor(acc.uid, acc.refreshToken, std::move(cb));
        });
        p.server = std::make_shared<CompositeServer>(parse, p.inbox);
        return p;
    }

    static ParseReply reply(const std::function<void(ParseServer::ReplyCallback)>& call) {
        return vt::awaitAnswer<ParseReply>(
            call, ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    }
    static CompositeServer::FlowResult
    flow(const std::function<void(CompositeServer::FlowCallback)>& call) {
        return vt::awaitAnswer<CompositeServer::FlowResult>(call, {});
    }
    static DbEvent event(const std::function<void(IDatabase::EventCallback)>& call) {
        DbEvent none;
        none.isError = true;
        none.error = "test: no answer";
        return vt::awaitAnswer<DbEvent>(call, none);
    }
    static DbResult result(const std::function<void(IDatabase::QueryCallback)>& call) {
        DbResult none;
        none.isError = true;
        none.errorMessage = "test: no answer";
        return vt::awaitAnswer<DbResult>(call, none);
    }
    static void done(const std::function<void(std::function<void()>)>& call) {
        bool got = false;
        call([&] { got = true; });
        EXPECT_TRUE(vt::pumpUntil([&] { return got; })) << "no answer";
    }
    static json settled(const Promise& p) {
        EXPECT_TRUE(vt::pumpUntil([&] { return !p.isPending(); }));
        return p.value();
    }
    // The account ids in a player's friend list, as the server holds it.
    static std::vector<std::string> friendsOf(const std::string& uid) {
        return peers().friendsOf(uid);
    }
    // A player's inbox as the server holds it (null when empty).
    static json inboxOf(const vt::Account& owner) {
        return peers().rtdb("GET", "requests/" + owner.uid, owner.idToken).json();
    }
    // The player's own row, written as that player (this device's player through the game's
    // objects).
    void makeRow(const std::string& uid, const std::string& name, OtherPlayer* as = nullptr) {
        ParseServer& server = as ? as->server->parseServer() : DBs::parseServer();
        auto r = reply([&](auto cb) {
            server.setUserData(uid, {{"name", name}, {"level", 3}}, cb);
        });
        ASSERT_EQ(r.status, Status::SUCCESS) << r.msg;
    }

    std::unique_ptr<testing_support::RemoteValues> remote;
};

class FriendRequestFlowTest : public BackendTestBase,
                              public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        BackendTestBase::SetUp();
        engine::setCurrentDevice(*engine::deviceProfile(GetParam()));
    }
    bool phone() const { return GetParam() != "simulator"; }
};

TEST_P(FriendRequestFlowTest, RequestsAreHeardAcceptedByLinkAndNormallyRejectedAndRemoved) {
    auto b = signInHere("b");
    auto a = other("a"), c = other("c"), d = other("d");
    CompositeServer& server = DBs::compositeServer();
    makeRow(b.uid, "لاعب");
    for (auto* p : {&a, &c, &d})
        makeRow(p->uid(), "لاعب", p);

    std::vector<json> invites;
    auto id = engine::Runtime::get().addEventListener("invite", [&](engine::Event& e) {
        invites.push_back(e.data);
        return false;
    });
    server.startInvitesListener(b.uid);
    EXPECT_EQ(platform::rtdb::isListening(), phone());
    if (phone()) {
        ASSERT_TRUE(vt::pumpUntil([] { return platform::rtdb::streamOpen(); }, 3000));
    }

    // A sends a request: B joins A's list, the request goes into B's inbox.
    ASSERT_EQ(reply([&](auto cb) { a.server->parseServer().addFriend(a.uid(), b.uid, cb); }).status,
              Status::SUCCESS);
    invites.clear();
    auto sent = std::chrono::steady_clock::now();
    done([&](auto cb) { a.inbox->addRequest(b.uid, a.uid(), false, cb); });
    auto heard = [&] {
        for (auto& i : invites)
            if (i.is_object() && i.contains(a.uid())) return true;
        return false;
    };
    if (phone()) {
        ASSERT_TRUE(vt::pumpUntil(heard, 2000)) << "no invite within 2 s";
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
        auto& data = invites.back();
        EXPECT_TRUE(data[a.uid()]["t"].is_number()) << data.dump();
        EXPECT_FALSE(data[a.uid()].contains("s"));
    } else {
        EXPECT_FALSE(waitReal(heard, 1000)) << "the simulator never listens";
        EXPECT_TRUE(invites.empty());
    }

    // B opens C's invite link: the request is registered in B's own inbox, marked and older.
    done([&](auto cb) { server.registerFriendRequest(b.uid, c.uid(), true, cb); });
    auto first = server.getAllFriendRequests(b.uid, {true});
    auto second = server.getAllFriendRequests(b.uid);
    EXPECT_TRUE(first == second) << "a read in flight is shared";
    auto listed = settled(first);
    ASSERT_EQ(first.state(), Promise::State::Fulfilled) << listed.dump();
    ASSERT_EQ(listed["result"].size(), 2u) << listed.dump();
    EXPECT_EQ(listed["result"][0]["id"], a.uid()) << "the fresh request first";
    EXPECT_EQ(listed["result"][0]["byLink"], false);
    EXPECT_EQ(listed["result"][1]["id"], c.uid());
    EXPECT_EQ(listed["result"][1]["byLink"], true);
    EXPECT_LT(listed["result"][1]["timestamp"].get<double>(), nowMs() - 863000.0 * 1000);
    if (phone()) {
        EXPECT_TRUE(vt::pumpUntil([&] { return invites.back().contains(c.uid()); }, 2000));
        EXPECT_EQ(invites.back().size(), 2u);
    }

    // B accepts A's request: both lists hold each other, the entry is gone.
    auto accepted = reply([&](auto cb) { server.acceptFriendRequest(b.uid, a.uid(), false, cb); });
    ASSERT_EQ(accepted.status, Status::SUCCESS) << accepted.msg;
    ASSERT_TRUE(vt::pumpUntil([&] { return !inboxOf(b).contains(a.uid()); }, 3000));
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{a.uid()});
    EXPECT_EQ(friendsOf(a.uid()), std::vector<std::string>{b.uid});
    EXPECT_TRUE(inboxOf(a.account).is_null()) << "a normal acceptance sends nothing back";

    // B accepts C's link request: C joins B's list and gets a normal request from B. C once
    // dismissed a link banner of B's, so a link-marked entry of B's already waits there: the
    // request sent back replaces its mark, or it would pass for a link request.
    done([&](auto cb) { c.inbox->addRequest(c.uid(), b.uid, true, cb); });
    ASSERT_EQ(inboxOf(c.account)[b.uid].value("s", ""), "1");
    int64_t before = nowMs();
    ASSERT_EQ(reply([&](auto cb) { server.acceptFriendRequest(b.uid, c.uid(), true, cb); }).status,
              Status::SUCCESS);
    ASSERT_TRUE(vt::pumpUntil(
        [&] {
            auto theirs = inboxOf(c.account);
            return inboxOf(b).is_null() && theirs.contains(b.uid) &&
                   theirs[b.uid].value("t", int64_t(0)) >= before;
        },
        3000));
    auto back = inboxOf(c.account)[b.uid];
    EXPECT_FALSE(back.contains("s")) << back.dump();
    EXPECT_GE(back["t"].get<int64_t>(), before) << "the server's time stamp";
    auto both = friendsOf(b.uid);
    EXPECT_EQ(both.size(), 2u);
    // C accepts it in turn.
    ASSERT_EQ(
        reply([&](auto cb) { c.server->acceptFriendRequest(c.uid(), b.uid, false, cb); }).status,
        Status::SUCCESS);
    ASSERT_TRUE(vt::pumpUntil([&] { return inboxOf(c.account).is_null(); }, 3000));
    EXPECT_EQ(friendsOf(c.uid()), std::vector<std::string>{b.uid});

    // D sends a request and B rejects it: B leaves D's list too.
    ASSERT_EQ(reply([&](auto cb) { d.server->parseServer().addFriend(d.uid(), b.uid, cb); }).status,
              Status::SUCCESS);
    done([&](auto cb) { d.inbox->addRequest(b.uid, d.uid(), false, cb); });
    auto rejected = flow([&](auto cb) { server.rejectFriendRequest(b.uid, d.uid(), cb); });
    ASSERT_FALSE(rejected.isError()) << (rejected.event ? rejected.event->describe() : "reply");
    EXPECT_TRUE(inboxOf(b).is_null());
    EXPECT_TRUE(friendsOf(d.uid()).empty());
    EXPECT_EQ(friendsOf(b.uid).size(), 2u) << "B's own list is untouched";

    // B ends the friendship with A: both lists lose it, B's request waiting at A is withdrawn.
    done([&](auto cb) { DBs::firebaseServer().addRequest(a.uid(), b.uid, false, cb); });
    ASSERT_TRUE(inboxOf(a.account).contains(b.uid));
    auto removed = flow([&](auto cb) { server.removeFriend(b.uid, a.uid(), cb); });
    ASSERT_FALSE(removed.isError());
    EXPECT_EQ(friendsOf(b.uid), std::vector<std::string>{c.uid()});
    ASSERT_TRUE(vt::pumpUntil([&] { return friendsOf(a.uid()).empty(); }, 3000));
    EXPECT_TRUE(inboxOf(a.account).is_null());

    // After the listener stops, nothing more is heard.
    server.stopInvitesListener(b.uid);
    EXPECT_FALSE(platform::rtdb::isListening());
    invites.clear();
    done([&](auto cb) { d.inbox->addRequest(b.uid, d.uid(), false, cb); });
    EXPECT_FALSE(waitReal([&] { return !invites.empty(); }, 700));
    engine::Runtime::get().removeEventListener("invite", id);
}

TEST_P(FriendRequestFlowTest, ForgedEntriesAndPathChangingIdsAreRefused) {
    auto b = signInHere("b");
    auto a = other("a"), c = other("c");
    makeRow(c.uid(), "c", &c);
    // A tries to name another sender inside its entry, and to write C's entry.
    auto named = event([&](auto cb) {
        a.rest->update("requests/" + b.uid + "/" + a.uid(), {{"t", 1}, {"id", c.uid()}}, cb);
    });
    EXPECT_TRUE(named.isError);
    EXPECT_EQ(named.status, 401);
    auto asOther = event([&](auto cb) {
        a.rest->update("requests/" + b.uid + "/" + c.uid(), {{"t", {{".sv", "timestamp"}}}}, cb);
    });
    EXPECT_EQ(asOther.status, 401);
    EXPECT_TRUE(inboxOf(b).is_null());

    // Sender ids from a link or a key that would address another node.
    CompositeServer& server = DBs::compositeServer();
    for (std::string bad : {c.uid() + "/x", c.uid() + "%2Fx", std::string(".."), "..%2F" + a.uid(),
                            c.uid() + "?x=1"}) {
        SCOPED_TRACE(bad);
        done([&](auto cb) { server.registerFriendRequest(b.uid, bad, true, cb); });
        auto r = reply([&](auto cb) { server.acceptFriendRequest(b.uid, bad, true, cb); });
        EXPECT_EQ(r.status, Status::CLIENT_ERROR);
    }
    EXPECT_TRUE(inboxOf(b).is_null());
    EXPECT_TRUE(inboxOf(c.account).is_null());
    EXPECT_TRUE(inboxOf(a.account).is_null());
    EXPECT_TRUE(friendsOf(b.uid).empty());

    // A key that names an entry below the inbox (written through the REST form directly) is no
    // sender either.
    auto deep = peers().rtdb("PATCH", "requests/" + b.uid, b.idToken,
                             json{{a.uid() + "/t", nowMs()}}.dump());
    ASSERT_EQ(deep.status, 200) << deep.body;
    auto p = server.getAllFriendRequests(b.uid);
    auto listed = settled(p);
    ASSERT_EQ(listed["result"].size(), 1u);
    EXPECT_EQ(listed["result"][0]["id"], a.uid());
}

TEST_P(FriendRequestFlowTest, MissingSendersSingleSidedRejectsAndTheCachedFriendListRow) {
    auto b = signInHere("b");
    auto gone = other("gone"), d = other("d");
    makeRow(b.uid, "b");
    makeRow(d.uid(), "d", &d);
    CompositeServer& server = DBs::compositeServer();

    // A sender without a player record: NOT_FOUND, and the entry stays for the player to see.
    done([&](auto cb) { gone.inbox->addRequest(b.uid, gone.uid(), false, cb); });
    auto missing = reply([&](auto cb) { server.acceptFriendRequest(b.uid, gone.uid(), true, cb); });
    EXPECT_EQ(missing.status, Status::NOT_FOUND);
    waitReal([] { return false; }, 300); // a delete, had one gone out, would have landed by now
    EXPECT_TRUE(inboxOf(b).contains(gone.uid()));
    EXPECT_TRUE(inboxOf(gone.account).is_null()) << "nothing written to the sender";
    EXPECT_TRUE(friendsOf(b.uid).empty());

    // With single-sided removal, a reject only deletes the entry.
    remote->set("friendsDualRemove", false);
    ASSERT_EQ(reply([&](auto cb) { d.server->parseServer().addFriend(d.uid(), b.uid, cb); }).status,
              Status::SUCCESS);
    done([&](auto cb) { d.inbox->addRequest(b.uid, d.uid(), false, cb); });
    auto rejected = flow([&](auto cb) { server.rejectFriendRequest(b.uid, d.uid(), cb); });
    EXPECT_FALSE(rejected.isError());
    EXPECT_FALSE(inboxOf(b).contains(d.uid()));
    EXPECT_EQ(friendsOf(d.uid()), std::vector<std::string>{b.uid}) << "D's list is untouched";

    // The friend-list row's id comes back with the friends and is sent from then on.
    ParseMod::getInstance().objectIds().remove("QZ_Friends", d.uid()); // as on a new install
    EXPECT_FALSE(ParseMod::getInstance().getObjId("QZ_Friends", d.uid()).has_value());
    json friends;
    bool got = false;
    server.getFriendsData(d.uid(), USER_DATA::All(), [&](const json& f) {
        friends = f;
        got = true;
    });
    ASSERT_TRUE(vt::pumpUntil([&] { return got; }));
    ASSERT_TRUE(friends.is_array()) << friends.dump();
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["userId"], b.uid);
    EXPECT_EQ(friends[0]["name"], "b");
    EXPECT_TRUE(ParseMod::getInstance().getObjId("QZ_Friends", d.uid()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Devices, FriendRequestFlowTest,
                         ::testing::Values("android-phone", "simulator"), [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

using RestBackendTest = BackendTestBase;

TEST_F(RestBackendTest, TokenIsHeldFiftySecondsOfFrameTimeAndAnswersFollowTheRules) {
    auto b = signInHere("rest");
    auto other = peers().signIn(vt::uniqueId("other"));
    FirebaseDbRest& rest = DBs::firebaseDatabaseRest();
    int start = platform::auth::tokenRequestCount();

    auto absent = result([&](auto cb) { rest.query("requests/" + b.uid, {}, cb); });
    EXPECT_FALSE(absent.isError) << absent.errorMessage;
    EXPECT_TRUE(absent.empty);
    EXPECT_EQ(absent.result, json::object());
    EXPECT_EQ(platform::auth::tokenRequestCount(), start + 1);

    auto refused = result([&](auto cb) { rest.query("requests/" + other.uid, {}, cb); });
    EXPECT_EQ(refused.errorMessage, "HTTP error: 401 (Permission denied)");
    EXPECT_EQ(platform::auth::tokenRequestCount(), start + 1) << "the held token is used";

    // Merging keeps what the write does not name; an ordered read keeps the newest.
    ASSERT_FALSE(event([&](auto cb) {
                     rest.update("requests/" + b.uid + "/" + other.uid,
                                 {{"s", "1"}, {"t", nowMs() - 864000000}}, cb);
                 }).isError);
    auto patched = event([&](auto cb) {
        rest.update("requests/" + b.uid + "/" + other.uid, {{"t", {{".sv", "timestamp"}}}}, cb);
    });
    ASSERT_FALSE(patched.isError) << patched.describe();
    auto third = peers().signIn(vt::uniqueId("third"));
    peers().rtdb("PUT", "requests/" + b.uid + "/" + third.uid, third.idToken,
                 json{{"t", nowMs() - 5000}}.dump());
    auto newest = result([&](auto cb) {
        rest.query("requests/" + b.uid, {"byChild", "t", 1, {}}, cb);
    });
    ASSERT_FALSE(newest.isError) << newest.errorMessage;
    ASSERT_EQ(newest.result.size(), 1u);
    EXPECT_EQ(newest.result[0]["id"], other.uid);
    EXPECT_EQ(newest.result[0]["s"], "1") << "the merge kept s";
    EXPECT_EQ(platform::auth::tokenRequestCount(), start + 1);

    engine::Runtime::get().runVirtualFor(FirebaseDbRest::kTokenLifetimeMs + 100);
    EXPECT_FALSE(rest.holdsToken());
    auto again = result([&](auto cb) { rest.query("requests/" + b.uid, {}, cb); });
    EXPECT_FALSE(again.isError) << again.errorMessage;
    EXPECT_EQ(platform::auth::tokenRequestCount(), start + 2) << "a new token after 50 s";
    ASSERT_FALSE(
        event([&](auto cb) { rest.remove("requests/" + b.uid + "/" + other.uid, cb); }).isError);
    for (auto& line : logged)
        EXPECT_EQ(line.find(b.refreshToken), std::string::npos) << line;
}

// The listener against servers of its own: short-lived tokens, and a stream that never speaks.
TEST_F(RestBackendTest, ListenerOpensItsStreamAgainAfterRevocationAndSilence) {
    vt::DevServer server("auth,rtdb,recorder",
                         {"--token-lifetime-ms", "2500", "--keepalive-ms", "200"});
    ASSERT_TRUE(server.ok());
    engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
    auto me = vt::signIn(server.url("/auth"), vt::uniqueId("listener"));
    ASSERT_FALSE(me.uid.empty());
    platform::auth::setServiceUrl(server.url("/auth"));
    platform::auth::setAccount(me.uid, me.refreshToken);
    platform::rtdb::init(server.url("/rtdb"));
    FirebaseDbPlugin plugin;
    std::vector<json> heard;
    plugin.setListener("requests/" + me.uid, {"byChild", "t", 2, {}},
                       [&](const json& data) { heard.push_back(data); });
    const int64_t base = nowMs();
    auto write = [&](const std::string& tag, int offset) {
        int64_t t = base + offset;
        auto who = vt::signIn(server.url("/auth"), vt::uniqueId(tag));
        auto r = vt::httpRequest("PUT",
                                 server.url("/rtdb/requests/" + me.uid + "/" + who.uid +
                                            ".json?auth=" + vt::urlEncode(who.idToken)),
                                 {}, json{{"t", t}}.dump());
        EXPECT_EQ(r.status, 200) << r.body;
        return who.uid;
    };
    ASSERT_TRUE(vt::pumpUntil([] { return platform::rtdb::streamOpen(); }, 3000));
    std::string s1 = write("s1", 10);
    ASSERT_TRUE(vt::pumpUntil([&] { return !heard.empty() && heard.back().contains(s1); }, 2000));

    // The token runs out: the server revokes the stream, the listener comes back with a new one.
    int connects = platform::rtdb::streamConnects();
    ASSERT_TRUE(vt::pumpUntil([&] { return platform::rtdb::streamConnects() > connects; }, 6000));
    ASSERT_TRUE(vt::pumpUntil([] { return platform::rtdb::streamOpen(); }, 3000));
    std::string s2 = write("s2", 30), s3 = write("s3", 20);
    ASSERT_TRUE(vt::pumpUntil(
        [&] { return heard.back().contains(s2) && heard.back().contains(s3); }, 2000));
    EXPECT_EQ(heard.back().size(), 2u) << "trimmed to the newest two by t: " << heard.back().dump();
    EXPECT_FALSE(heard.back().contains(s1));
    auto tokenBefore = std::chrono::steady_clock::now(); // the held token is older than this

    // A stream that stays silent past the keep-alive limit is opened again.
    plugin.setListener(std::nullopt);
    vt::Recorder rec;
    rec.fault("GET", "/requests/", "stall", 0);
    platform::rtdb::init(rec.base());
    platform::rtdb::setKeepAliveLimitMs(1500);
    plugin.setListener("requests/" + me.uid, {}, [&](const json&) {});
    connects = platform::rtdb::streamConnects();
    EXPECT_TRUE(
        vt::pumpUntil([&] { return platform::rtdb::streamConnects() >= connects + 2; }, 6000));
    plugin.setListener(std::nullopt);

    // A held token that ran out costs the read nothing: it is refused once and sent again.
    std::this_thread::sleep_until(tokenBefore + std::chrono::milliseconds(2700));
    platform::rtdb::init(server.url("/rtdb"));
    int tokens = platform::auth::tokenRequestCount();
    auto read = result([&](auto cb) { plugin.query("requests/" + me.uid, {}, cb); });
    EXPECT_FALSE(read.isError);
    EXPECT_EQ(read.result.size(), 3u) << read.result.dump();
    EXPECT_EQ(platform::auth::tokenRequestCount(), tokens + 1);
    for (auto& line : logged)
        EXPECT_EQ(line.find("auth="), std::string::npos) << line;
}

} // namespace
