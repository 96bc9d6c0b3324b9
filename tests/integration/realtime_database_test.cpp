// The realtime database and the account service on the loopback peers: the REST form, the inbox
// rules, server timestamps, ordered queries, event streams and the lifetime of ID tokens.
#include <thread>

#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/dev_server.h"
#include "support/peers.h"

using namespace vendrix::testing;

namespace {

class RealtimeDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        receiver = peers().signIn(uniqueId("receiver"));
        sender = peers().signIn(uniqueId("sender"));
        stranger = peers().signIn(uniqueId("stranger"));
        ASSERT_FALSE(receiver.uid.empty() || sender.uid.empty() || stranger.uid.empty());
    }
    static const Peers& peers() { return Peers::get(); }
    std::string inbox() const { return "requests/" + receiver.uid; }
    std::string entry() const { return inbox() + "/" + sender.uid; }

    Account receiver, sender, stranger;
};

TEST_F(RealtimeDatabaseTest, SignInKeepsOneAccountPerProviderSubjectAndChecksTheCredential) {
    std::string subject = uniqueId("subject");
    auto first = peers().signIn(subject);
    auto again = peers().signIn(subject);
    ASSERT_FALSE(first.uid.empty());
    EXPECT_EQ(first.uid, again.uid);
    EXPECT_TRUE(first.reply["isNewUser"].get<bool>());
    EXPECT_FALSE(again.reply["isNewUser"].get<bool>());
    EXPECT_NE(first.uid, signIn(peers().setting("authUrl"), subject, "apple.com").uid)
        << "another provider's subject is another account";

    std::string auth = peers().setting("authUrl");
    auto cred =
        httpRequest("POST", auth + "/provider/google.com/signin", {}, R"({"subject":"s"})").json();
    std::string good = cred["credential"];
    std::string tampered = good;
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    for (auto& [what, post] : std::vector<std::pair<std::string, std::string>>{
             {"tampered credential", "id_token=" + tampered + "&providerId=google.com"},
             {"credential of another provider", "id_token=" + good + "&providerId=facebook.com"},
             {"an ID token instead of a credential",
              "id_token=" + first.idToken + "&providerId=google.com"},
             {"no credential", "providerId=google.com"},
             {"unknown provider", "id_token=" + good + "&providerId=example.com"}}) {
        SCOPED_TRACE(what);
        auto r = httpRequest("POST", auth + "/v1/accounts:signInWithIdp", {},
                             json{{"postBody", post}}.dump());
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_TRUE(r.json()["error"].contains("message")) << r.body;
    }

    auto refreshed =
        httpRequest("POST", auth + "/v1/token", {"Content-Type: application/x-www-form-urlencoded"},
                    "grant_type=refresh_token&refresh_token=" + first.refreshToken)
            .json();
    EXPECT_EQ(refreshed["user_id"], first.uid);
    EXPECT_EQ(peers().rtdb("GET", "requests/" + first.uid, refreshed["id_token"]).status, 200);
    EXPECT_EQ(
        httpRequest("POST", auth + "/v1/token", {}, "grant_type=refresh_token&refresh_token=nope")
            .status,
        400);
}

TEST_F(RealtimeDatabaseTest, InboxRulesLetOnlyTheTwoPlayersWriteAndOnlyTheOwnerRead) {
    const std::string normal = R"({"t": {".sv": "timestamp"}})";
    const int64_t now = nowMs();
    auto at = [](int64_t t) { return json{{"t", t}}.dump(); };
    // A request from an invite link is dated back (ten days by default) so it sorts last.
    const std::string byLink = json{{"s", "1"}, {"t", now - 864000LL * 1000}}.dump();
    struct Case {
        std::string what;
        const Account* who; // nullptr: no auth parameter
        std::string method, path, body;
        long status;
    };
    const std::string strangerEntry = inbox() + "/" + stranger.uid;
    const std::vector<Case> cases = {
        {"sender writes a request", &sender, "PATCH", entry(), normal, 200},
        {"receiver registers a request from a link", &receiver, "PATCH", entry(), byLink, 200},
        {"third party writes into the pair's entry", &stranger, "PATCH", entry(), normal, 401},
        {"third party forges another sender", &stranger, "PUT", inbox() + "/" + sender.uid, normal,
         401},
        {"no auth", nullptr, "PATCH", entry(), normal, 401},
        {"a child with another field", &sender, "PATCH", entry(), R"({"id": "someone-else"})", 401},
        {"a whole entry with another field", &sender, "PUT", entry(), R"({"t": 5, "id": "x"})",
         401},
        {"s other than \"1\"", &sender, "PUT", entry(), R"({"s": "2", "t": 5})", 401},
        {"t that is not a number", &sender, "PUT", entry(), R"({"t": "soon"})", 401},
        {"no t", &stranger, "PUT", strangerEntry, R"({"s": "1"})", 401},
        {"the whole inbox at once", &receiver, "PUT", inbox(), R"({"x": {"t": 1}})", 401},
        {"outside the inboxes", &receiver, "PUT", "users/" + receiver.uid, R"({"t": 1})", 401},
        // The time orders the inbox: a request dated ahead would stay on top.
        {"t far ahead", &sender, "PUT", entry(), R"({"t": 1e308})", 401},
        {"t two minutes ahead", &sender, "PUT", entry(), at(now + 120000), 401},
        {"t two minutes old", &sender, "PUT", entry(), at(now - 120000), 401},
        {"t a little ahead of the server", &sender, "PUT", entry(), at(now + 5000), 200},
        {"t pushed ahead by the server's increment", &sender, "PATCH", entry(),
         R"({"t": {".sv": {"increment": 1000000000000}}})", 401},
        {"a link request dated ahead", &receiver, "PUT", entry(),
         json{{"s", "1"}, {"t", now + 120000}}.dump(), 401},
        {"a link request two years old", &receiver, "PUT", entry(),
         json{{"s", "1"}, {"t", now - 2 * 366 * 86400000LL}}.dump(), 401},
        {"owner reads the inbox", &receiver, "GET", inbox(), "", 200},
        {"owner reads one entry", &receiver, "GET", entry(), "", 200},
        {"sender reads the inbox", &sender, "GET", inbox(), "", 401},
        {"sender reads its own entry", &sender, "GET", entry(), "", 401},
        {"anyone reads every inbox", &receiver, "GET", "requests", "", 401},
        {"no auth reads", nullptr, "GET", inbox(), "", 401},
        {"stranger deletes the pair's entry", &stranger, "DELETE", entry(), "", 401},
        {"sender withdraws the request", &sender, "DELETE", entry(), "", 200},
        {"sender writes again", &sender, "PATCH", entry(), normal, 200},
        {"receiver deletes", &receiver, "DELETE", entry(), "", 200},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = peers().rtdb(c.method, c.path, c.who ? c.who->idToken : "", c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 401) {
            EXPECT_EQ(r.json(), (json{{"error", "Permission denied"}}));
        }
    }
    EXPECT_EQ(peers().rtdb("GET", inbox(), receiver.idToken).body, "null")
        << "the receiver deleted it";
}

TEST_F(RealtimeDatabaseTest, WritesAnswerAsTheRestReferenceSaysAndKeepWhatAPatchDoesNotName) {
    int64_t before = nowMs();
    auto put =
        peers().rtdb("PUT", entry(), receiver.idToken, R"({"s": "1", "t": {".sv": "timestamp"}})");
    int64_t after = nowMs();
    ASSERT_EQ(put.status, 200) << put.body;
    int64_t t = put.json()["t"];
    EXPECT_GE(t, before);
    EXPECT_LE(t, after) << "the server's own time in ms replaces the placeholder";

    auto patch = peers().rtdb("PATCH", entry(), sender.idToken, R"({"t": {".sv": "timestamp"}})");
    ASSERT_EQ(patch.status, 200) << patch.body;
    EXPECT_TRUE(patch.json()["t"].is_number()) << "PATCH echoes what it wrote";
    auto stored = peers().rtdb("GET", entry(), receiver.idToken).json();
    EXPECT_EQ(stored["s"], "1") << "a normal request over a link request keeps s";
    EXPECT_GE(stored["t"].get<int64_t>(), t);

    // Several children of one node in one PATCH; and a POST gets a push id.
    const int64_t now = nowMs();
    auto multi =
        peers().rtdb("PATCH", inbox(), receiver.idToken,
                     json{{sender.uid + "/t", now + 7}, {stranger.uid + "/t", now + 8}}.dump());
    EXPECT_EQ(multi.status, 200) << multi.body;
    auto posted = peers().rtdb("POST", inbox(), receiver.idToken, json{{"t", now + 9}}.dump());
    ASSERT_EQ(posted.status, 200) << posted.body;
    std::string pushId = posted.json()["name"];
    EXPECT_EQ(pushId.size(), 20u);
    EXPECT_EQ(peers().rtdb("GET", inbox() + "/" + pushId, receiver.idToken).json(),
              (json{{"t", now + 9}}));

    auto override = httpRequest("POST", peers().rtdbUrl(inbox() + "/" + pushId, receiver.idToken),
                                {"X-HTTP-Method-Override: DELETE"}, "", true);
    EXPECT_EQ(override.status, 200);
    EXPECT_EQ(override.body, "null");
    EXPECT_EQ(peers().rtdb("GET", inbox() + "/" + pushId, receiver.idToken).body, "null");
    auto silent = peers().rtdb("PATCH", entry(), sender.idToken, json{{"t", now + 10}}.dump(),
                               "print=silent");
    EXPECT_EQ(silent.status, 204);
    EXPECT_EQ(silent.body, "");
}

TEST_F(RealtimeDatabaseTest, MalformedRequestsGet400AndTheServerGoesOn) {
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"cut off", R"({"t": )"},
        {"not JSON", "hello"},
        {"empty", ""},
        {"a bad key", R"({"a.b": 1})"},
    };
    for (auto& [what, body] : bodies) {
        SCOPED_TRACE(what);
        auto r = peers().rtdb("PUT", entry(), sender.idToken, body);
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_TRUE(r.json().contains("error")) << r.body;
    }
    struct Q {
        std::string what, query;
    };
    for (auto& q :
         std::vector<Q>{{"orderBy without quotes", "orderBy=t"},
                        {"a limit without orderBy", "limitToLast=2"},
                        {"a child without an index", "orderBy=%22s%22"},
                        {"a limit that is not a number", "orderBy=%22t%22&limitToLast=two"}}) {
        SCOPED_TRACE(q.what);
        auto r = peers().rtdb("GET", inbox(), receiver.idToken, "", q.query);
        EXPECT_EQ(r.status, 400) << r.body;
    }
    auto badToken = peers().rtdb("GET", inbox(), "not.a.token");
    EXPECT_EQ(badToken.status, 401);
    for (auto path :
         {"/requests/a$b.json", "/requests/%E0.json", "/requests/a%2Fb.json", "/requests/x"}) {
        SCOPED_TRACE(path);
        auto badPath = httpRequest("GET", peers().setting("realtimeDatabaseUrl") + path);
        EXPECT_EQ(badPath.status, 400) << badPath.body;
    }
    EXPECT_EQ(peers().rtdb("PATCH", entry(), sender.idToken, json{{"t", nowMs()}}.dump()).status,
              200)
        << "still serving after the bad requests";
}

TEST_F(RealtimeDatabaseTest, OrderByAndLimitToLastAnswerTheNewestEntries) {
    EXPECT_EQ(
        peers().rtdb("GET", inbox(), receiver.idToken, "", "orderBy=%22t%22&limitToLast=20").body,
        "null")
        << "an inbox that does not exist";
    json all = json::object();
    const int64_t base = nowMs() - 30000;
    for (int i = 0; i < 25; ++i)
        all["sender" + std::to_string(i)] = {{"t", base + (i * 7919) % 25}}; // t out of key order
    ASSERT_EQ(peers().rtdb("PATCH", inbox(), receiver.idToken, all.dump()).status, 200);

    auto r = peers().rtdb("GET", inbox(), receiver.idToken, "", "orderBy=%22t%22&limitToLast=20");
    ASSERT_EQ(r.status, 200) << r.body;
    auto got = r.json();
    ASSERT_EQ(got.size(), 20u);
    for (auto& [key, child] : got.items())
        EXPECT_GE(child["t"].get<int64_t>(), base + 5) << key << ": only the 20 largest t";
    auto raw = peers().rtdb("GET", inbox(), receiver.idToken, "", "orderBy=\"t\"&limitToLast=3");
    EXPECT_EQ(raw.json().size(), 3u) << "raw quotes work as well as %22";
    auto range = peers().rtdb("GET", inbox(), receiver.idToken, "",
                              "orderBy=%22t%22&startAt=" + std::to_string(base + 10) +
                                  "&endAt=" + std::to_string(base + 12));
    EXPECT_EQ(range.json().size(), 3u);
    auto byKey =
        peers().rtdb("GET", inbox(), receiver.idToken, "", "orderBy=%22$key%22&limitToFirst=2");
    EXPECT_EQ(byKey.json(), (json{{"sender0", all["sender0"]}, {"sender1", all["sender1"]}}));
    EXPECT_EQ(peers().rtdb("GET", inbox(), receiver.idToken).json().size(), 25u);
}

TEST_F(RealtimeDatabaseTest, AnOpenStreamHearsAChangeWithinTwoSeconds) {
    const int64_t t = nowMs() - 1000;
    ASSERT_EQ(
        peers().rtdb("PUT", entry(), receiver.idToken, json{{"s", "1"}, {"t", t}}.dump()).status,
        200);
    EventStream stream(peers().rtdbUrl(inbox(), receiver.idToken));
    ASSERT_TRUE(stream.waitFor("put", 2000)) << "the first event is the whole node";
    EXPECT_EQ(stream.events[0].data,
              (json{{"path", "/"}, {"data", {{sender.uid, {{"s", "1"}, {"t", t}}}}}}));

    auto written = std::chrono::steady_clock::now();
    ASSERT_EQ(
        peers().rtdb("PATCH", entry(), sender.idToken, R"({"t": {".sv": "timestamp"}})").status,
        200);
    ASSERT_TRUE(stream.waitFor("patch", 2000)) << "no patch event within 2 s";
    EXPECT_LT(std::chrono::steady_clock::now() - written, std::chrono::seconds(2));
    auto& patch = stream.events.back();
    EXPECT_EQ(patch.data["path"], "/" + sender.uid);
    EXPECT_TRUE(patch.data["data"]["t"].is_number());

    ASSERT_EQ(peers().rtdb("DELETE", entry(), receiver.idToken).status, 200);
    ASSERT_TRUE(stream.pumpUntil(
        [&](const EventStream::Event& e) { return e.name == "put" && e.data["data"].is_null(); },
        2000));
    EXPECT_EQ(stream.events.back().data["path"], "/" + sender.uid);

    EventStream refused(peers().rtdbUrl(inbox(), sender.idToken));
    refused.pumpUntil([](const EventStream::Event&) { return false; }, 300);
    EXPECT_EQ(refused.status(), 401) << "a stream is read like a GET";
    EXPECT_TRUE(refused.events.empty());
}

TEST_F(RealtimeDatabaseTest, AStreamWithAQueryFollowsTheNewestEntries) {
    EventStream stream(peers().rtdbUrl(inbox(), receiver.idToken, "orderBy=%22t%22&limitToLast=2"));
    ASSERT_TRUE(stream.waitFor("put", 2000));
    EXPECT_TRUE(stream.events[0].data["data"].is_null());
    const int64_t base = nowMs();
    auto at = [](int64_t t) { return json{{"t", t}}.dump(); };
    peers().rtdb("PUT", entry(), sender.idToken, at(base + 1));
    peers().rtdb("PUT", inbox() + "/" + stranger.uid, stranger.idToken, at(base + 3));
    auto third = peers().signIn(uniqueId("third"));
    peers().rtdb("PUT", inbox() + "/" + third.uid, third.idToken, at(base + 2));
    ASSERT_TRUE(stream.pumpUntil(
        [&](const EventStream::Event& e) {
            return e.data["data"].is_object() && e.data["data"].contains(third.uid);
        },
        2000));
    EXPECT_EQ(stream.events.back().data["data"],
              (json{{stranger.uid, {{"t", base + 3}}}, {third.uid, {{"t", base + 2}}}}));
}

// A server of its own with short settings, so expiry and keep-alives need no long waits.
TEST(RealtimeDatabaseTokens, TokensExpireAndStreamsSendKeepAlivesThenAuthRevoked) {
    DevServer server("auth,rtdb", {"--token-lifetime-ms", "3000", "--keepalive-ms", "100"});
    ASSERT_TRUE(server.ok());
    auto who = signIn(server.url("/auth"), "short-lived");
    ASSERT_FALSE(who.uid.empty());
    EXPECT_EQ(who.reply["expiresIn"], "3") << "in seconds";
    std::string url =
        server.url("/rtdb/requests/" + who.uid + ".json?auth=" + urlEncode(who.idToken));

    EventStream stream(url);
    ASSERT_TRUE(stream.waitFor("put", 1000));
    EXPECT_TRUE(stream.waitFor("keep-alive", 1000));
    EXPECT_EQ(stream.events.back().data, json(nullptr));
    EXPECT_EQ(httpRequest("GET", url).status, 200) << "the token still holds";

    ASSERT_TRUE(stream.waitFor("auth_revoked", 6000)) << "the stream ends when the token expires";
    stream.pumpUntil([](const EventStream::Event&) { return false; }, 500);
    EXPECT_TRUE(stream.ended());
    auto expired = httpRequest("GET", url);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json(), (json{{"error", "Auth token is expired"}}));

    auto fresh = httpRequest(
        "POST", server.url("/auth/v1/token"), {},
        json{{"grant_type", "refresh_token"}, {"refresh_token", who.refreshToken}}.dump());
    std::string token = fresh.json()["id_token"];
    EXPECT_EQ(httpRequest(
                  "GET", server.url("/rtdb/requests/" + who.uid + ".json?auth=" + urlEncode(token)))
                  .status,
              200);
}

} // namespace
