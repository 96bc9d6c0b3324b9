// The realtime-database back-ends and the inbox without a server: how a REST answer becomes a
// DbResult, the token's URL form, the query text, the plug-in's answers, which ids may become part
// of a path, how inbox children become entries (the sender is always the key), the DELETE marker,
// and refusals that send nothing.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "engine/device_profile.h"
#include "engine/http.h"
#include "platform/auth_service.h"
#include "platform/realtime_database.h"
#include "social/DBs.h"
#include "social/FirebaseDbPlugin.h"
#include "social/FirebaseDbRest.h"
#include "social/FirebaseServer.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

// Each row hands one hand-built DbEvent to FirebaseDbRest::queryResult, so no request is made. For
// rows that expect an error the result and empty columns are only fillers: the loop then checks
// the message and that the result is null.
TEST(RestQueryResult, AnswersBecomeResultsOrTheDocumentedMessages) {
    struct Case {
        std::string what;
        DbEvent event;
        bool isError;
        std::string message;
        json result; // for successes
        bool empty;
    };
    // Builds the event of an answered request. isError follows the status alone, so any answer
    // from 200 to 299 counts as success here even when its body is broken or holds an error
    // record; queryResult has to find that out from the text.
    auto http = [](long status, std::string text) {
        DbEvent e;
        e.status = status;
        e.isError = status < 200 || status >= 300;
        e.response = std::move(text);
        return e;
    };
    // Both events fail before any answer exists, and both must come out as the same general
    // message, so neither "no Token" nor "Connection refused" reaches the caller of a query.
    DbEvent noToken;
    noToken.isError = true;
    noToken.error = "no Token";
    DbEvent transport;
    transport.isError = true;
    transport.error = "Connection refused";
    // A successful object turns into a list in which each child gains its key as id:
    // {"u1":{"t":5}} becomes [{"t":5,"id":"u1"}]. In the last row the child brings an id of its
    // own, "victim", and the key must overwrite it. A body of null is no error but an empty object
    // with empty set.
    const std::vector<Case> cases = {
        {"no token", noToken, true, "Network error occurred", nullptr, false},
        {"transport failure", transport, true, "Network error occurred", nullptr, false},
        {"absent node", http(200, "null"), false, "", json::object(), true},
        {"broken JSON", http(200, "{\"a\":"), true, "Failed to parse response", nullptr, false},
        {"error record", http(200, R"({"error":"Index not defined"})"), true,
         "Firebase error: Index not defined", nullptr, false},
        {"a number", http(200, "5"), true, "Unexpected data format", nullptr, false},
        {"a list", http(200, "[1,2]"), true, "Unexpected data format", nullptr, false},
        {"401", http(401, R"({"error":"Permission denied"})"), true,
         "HTTP error: 401 (Permission denied)", nullptr, false},
        {"404", http(404, ""), true, "HTTP error: 404 (Not found)", nullptr, false},
        {"500", http(500, "oops"), true, "HTTP error: 500", nullptr, false},
        {"children", http(200, R"({"u1":{"t":5},"u2":{"s":"1","t":3}})"), false, "",
         json::array({{{"t", 5}, {"id", "u1"}}, {{"s", "1"}, {"t", 3}, {"id", "u2"}}}), false},
        {"a child naming another sender", http(200, R"({"u1":{"t":5,"id":"victim"}})"), false, "",
         json::array({{{"t", 5}, {"id", "u1"}}}), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DbResult r = FirebaseDbRest::queryResult(c.event);
        EXPECT_EQ(r.isError, c.isError);
        EXPECT_EQ(r.errorMessage, c.message);
        if (!c.isError) {
            EXPECT_EQ(r.result, c.result);
            EXPECT_EQ(r.empty, c.empty);
        } else {
            // A failed read leaves null, not {}, which keeps it apart from an absent node.
            EXPECT_TRUE(r.result.is_null());
        }
    }
}

TEST(RestRequestText, TokenEncodingAndQueryParameters) {
    // In these rows only letters and digits pass unchanged. The marks . - _ ~ are escaped too, a
    // space turns into +, a lone newline becomes the pair %0D%0A, and a letter outside ASCII is
    // escaped by its UTF-8 bytes, so ع gives %D8%B9.
    const std::vector<std::pair<std::string, std::string>> tokens = {
        {"abcXYZ019", "abcXYZ019"}, {"a.b-c_d~e", "a%2Eb%2Dc%5Fd%7Ee"}, {"a b", "a+b"},
        {"x\ny", "x%0D%0Ay"},       {"=&?/%+", "%3D%26%3F%2F%25%2B"},   {"ع", "%D8%B9"},
    };
    for (auto& [in, out] : tokens)
        EXPECT_EQ(FirebaseDbRest::encodeToken(in), out) << in;

    // The braces fill, in order, the kind of ordering, the child to order by, the limit and the
    // value to end at. The quotes around the child are part of the parameter's value, hence %22 on
    // both sides of t.
    DbQueryOptions full{"byChild", "t", 20, 5.0};
    EXPECT_EQ(FirebaseDbRest::queryParameters(full), "limitToLast=20&orderBy=%22t%22")
        << "endingAtValue is never sent";
    EXPECT_EQ(FirebaseDbRest::queryParameters({}), "");
    EXPECT_EQ(FirebaseDbRest::queryParameters({"", "t", 2, {}}), "limitToLast=2")
        << "no ordering without byChild";
    // byChild without a child name adds no ordering either, so with no limit set the whole text
    // stays empty.
    EXPECT_EQ(FirebaseDbRest::queryParameters({"byChild", "", {}, {}}), "");
    // Slashes separate segments and stay, while the text between them is escaped. The percent sign
    // is escaped as well, x%2Fy to x%252Fy, so an id holding an encoded slash remains one segment
    // instead of splitting into two.
    EXPECT_EQ(platform::rtdb::encodePath("requests/a b/x%2Fy"), "requests/a%20b/x%252Fy");
}

// The steps run in order on one mirror, so each expected value builds on the step before it.
// Adding or moving a row changes what the later rows must expect.
TEST(ListenerMirror, StreamEventsKeepTheNodesChildrenAndTheNewestAreHandedOn) {
    // One hundred segments, /k/k/k and so on, used below both as a path and as a key inside a
    // patch.
    std::string deepPath;
    for (int i = 0; i < 100; ++i)
        deepPath += "/k";
    struct Step {
        std::string what, name;
        json payload;
        json children; // after the step
    };
    // A put replaces what stands at its path, while a patch merges the keys it names, and those
    // keys may be paths themselves: {"d/t":5,"c/t":6} at the node creates d and updates c. A null
    // deletes, and a child that loses its last field goes with it, as d does after /d/t is set to
    // null.
    const std::vector<Step> steps = {
        {"first put: the whole node",
         "put",
         {{"path", "/"}, {"data", {{"a", {{"t", 1}}}, {"b", {{"t", 2}, {"s", "1"}}}}}},
         {{"a", {{"t", 1}}}, {"b", {{"t", 2}, {"s", "1"}}}}},
        {"a new child",
         "put",
         {{"path", "/c"}, {"data", {{"t", 3}}}},
         {{"a", {{"t", 1}}}, {"b", {{"t", 2}, {"s", "1"}}}, {"c", {{"t", 3}}}}},
        {"a field of a child",
         "put",
         {{"path", "/a/t"}, {"data", 9}},
         {{"a", {{"t", 9}}}, {"b", {{"t", 2}, {"s", "1"}}}, {"c", {{"t", 3}}}}},
        {"a merge keeps what it does not name",
         "patch",
         {{"path", "/b"}, {"data", {{"t", 4}}}},
         {{"a", {{"t", 9}}}, {"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 3}}}}},
        {"a merge of deep keys at the node",
         "patch",
         {{"path", "/"}, {"data", {{"d/t", 5}, {"c/t", 6}}}},
         {{"a", {{"t", 9}}}, {"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}, {"d", {{"t", 5}}}}},
        {"a deleted child",
         "put",
         {{"path", "/a"}, {"data", nullptr}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}, {"d", {{"t", 5}}}}},
        {"the last field of a child",
         "put",
         {{"path", "/d/t"}, {"data", nullptr}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}}},
        {"a payload without a path",
         "put",
         {{"data", nullptr}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}}},
        {"a path that is a number",
         "put",
         {{"path", 5}, {"data", {{"x", 1}}}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}}},
        {"a path deeper than a database nests",
         "put",
         {{"path", deepPath}, {"data", 1}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}}},
        {"a patch key deeper than a database nests",
         "patch",
         {{"path", "/"}, {"data", {{"b/t", 7}, {deepPath, 1}}}},
         {{"b", {{"t", 4}, {"s", "1"}}}, {"c", {{"t", 6}}}}},
        {"the node deleted", "put", {{"path", "/"}, {"data", nullptr}}, json::object()},
    };
    json children = json::object();
    for (auto& s : steps) {
        // A refused event must leave the mirror untouched as a whole. The patch naming both b/t
        // and a key that is too deep keeps b's t at 4, so its good half is not applied on its own.
        bool taken = platform::rtdb::applyStreamEvent(children, s.name, s.payload);
        EXPECT_EQ(children, s.children) << s.what;
        // An event no database sends changes nothing and says so.
        const bool malformed = s.what == "a payload without a path" ||
                               s.what == "a path that is a number" ||
                               s.what.find("deeper than a database nests") != std::string::npos;
        EXPECT_EQ(taken, !malformed) << s.what;
    }

    json inbox = {{"old", {{"t", 1}}}, {"new", {{"t", 30}}}, {"mid", {{"t", 20}}}, {"none", {}}};
    platform::rtdb::QueryOptions lastTwo{"t", 2, {}};
    // The largest t decides, 30 and then 20, not the order of the keys, whose last two would be
    // none and old. The child without a t drops out before those that have a larger one.
    EXPECT_EQ(platform::rtdb::trimChildren(inbox, lastTwo),
              (json{{"new", {{"t", 30}}}, {"mid", {{"t", 20}}}}));
    // A limit above the four children drops nothing, not even the one without a t.
    EXPECT_EQ(platform::rtdb::trimChildren(inbox, {"t", 10, {}}), inbox);
    EXPECT_EQ(platform::rtdb::trimChildren(inbox, {}), inbox) << "no query keeps everything";
}

TEST(PluginAnswers, NoDataIsAnEmptyResultAndErrorsCarryNoMessage) {
    // With no data and no error flag the text makes no difference: "no data" and "" both give an
    // empty success. The flag alone turns the same missing data into a failure.
    auto empty = FirebaseDbPlugin::handleDatabaseResponse(std::nullopt, false, "no data");
    EXPECT_FALSE(empty.isError);
    EXPECT_TRUE(empty.empty);
    EXPECT_EQ(empty.result, json::object());
    EXPECT_TRUE(FirebaseDbPlugin::handleDatabaseResponse(std::nullopt, false, "").empty);
    auto failed = FirebaseDbPlugin::handleDatabaseResponse(std::nullopt, true, "HTTP 401");
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(failed.errorMessage, "");
    json kids = {{"u1", {{"t", 1}}}};
    auto got = FirebaseDbPlugin::handleDatabaseResponse(kids, false, "");
    // The plug-in hands children on as an object, whereas the REST back-end turns them into a list
    // with an id in each item. FirebaseServer::entriesOf therefore has to accept both shapes, as
    // the inbox test below checks.
    EXPECT_EQ(got.result, kids) << "keyed by their keys";
    EXPECT_FALSE(got.empty);
}

TEST(InboxEntries, SenderIsTheKeyAndEntriesComeNewestFirst) {
    struct Case {
        std::string what;
        std::string id;
        bool valid;
    };
    // The length limit includes 128. Characters that could split a path, climb out of it or start
    // a query are refused, and so is the percent sign, because a%2Fb would turn into a/b once
    // decoded.
    for (auto& c : std::vector<Case>{{"account id", "Ab3dEfGhIjKlMnOpQrStUvWxYz12", true},
                                     {"dashes and underscores", "a-b_c", true},
                                     {"128 characters", std::string(128, 'a'), true},
                                     {"129 characters", std::string(129, 'a'), false},
                                     {"empty", "", false},
                                     {"slash", "a/b", false},
                                     {"encoded slash", "a%2Fb", false},
                                     {"dot", "a.b", false},
                                     {"dots", "..", false},
                                     {"query", "a?x=1", false},
                                     {"fragment", "a#b", false},
                                     {"space", "a b", false},
                                     {"arabic", "لاعب", false}}) {
        EXPECT_EQ(FirebaseServer::isValidUserId(c.id), c.valid) << c.what;
    }

    // The refused key carries the largest t, 400, so it would come first if it were let through.
    // The others sort as 300, 200, 100 and 0, and forger keeps its key although its own id field
    // says victim.
    json keyed = {{"old", {{"t", 100}}},
                  {"new", {{"t", 300}, {"s", "1"}}},
                  {"noTime", json::object()},
                  {"forger", {{"t", 200}, {"id", "victim"}}},
                  {"bad%2Fkey", {{"t", 400}}}};
    auto entries = FirebaseServer::entriesOf(keyed);
    std::vector<std::string> ids;
    for (auto& e : entries)
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "forger", "old", "noTime"}))
        << "by t descending, no t as 0, an invalid key dropped, a field never names the sender";
    // An s of "1" is what marks a request as made by a link; forger has no s and so is not marked.
    EXPECT_TRUE(entries[0].byLink);
    EXPECT_FALSE(entries[1].byLink);
    // A missing t sorts as 0 but stays unset in the entry, so it can still be told from a real
    // time of 0.
    EXPECT_FALSE(entries[3].timestamp.has_value());

    // In the list form the key has travelled as id, the shape that queryResult produces. The item
    // with only a t cannot be tied to a sender.
    json listed = json::array({{{"id", "a"}, {"t", 1}}, {{"t", 2}}, {{"id", "b"}, {"t", 3}}});
    auto fromList = FirebaseServer::entriesOf(listed);
    ASSERT_EQ(fromList.size(), 2u) << "a listed child without its key is skipped";
    EXPECT_EQ(fromList[0].id, "b");
    EXPECT_EQ(FriendRequestEntry::fromJson(fromList[0].toJson()).id, "b");
}

TEST(DeleteMarker, OnlyTheMarkerRecordIsADelete) {
    EXPECT_EQ(DBs::DELETE(), (json{{"__op", "Delete"}}));
    EXPECT_TRUE(DBs::IS_DELETE(DBs::DELETE()));
    // Field name and value must both match, and the same two strings in a list do not count,
    // because the marker is an object.
    for (const json& v : {json(), json("Delete"), json{{"op", "Delete"}}, json{{"__op", "Remove"}},
                          json::array({"__op", "Delete"})})
        EXPECT_FALSE(DBs::IS_DELETE(v)) << v.dump();
}

TEST(DatabaseInterface, BaseVersionsMustBeOverridden) {
    // The base class can be created on its own: its calls throw at run time instead of being pure
    // virtual. A back-end that leaves one out still compiles and fails only when that call is
    // made.
    IDatabase base;
    try {
        base.update("a", json::object(), {});
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "This method must be overridden in a child class");
    }
    EXPECT_THROW(base.remove("a", {}), std::logic_error);
    EXPECT_THROW(base.query("a", {}, {}), std::logic_error);
}

// Refusals made on the device: nothing goes out, and the answers say why.
class DeviceRefusalTest : public test::CoreTest {
  protected:
    // Sign-in, database and HTTP state are shared by the whole process, so they are cleared before
    // the back-end is made. Otherwise an account or a request left by another test could upset the
    // zero counts checked below.
    void SetUp() override {
        CoreTest::SetUp();
        platform::auth::resetForNewRun();
        platform::rtdb::resetForNewRun();
        engine::http::reset();
        // An address nothing listens on: a request that went out would fail as a network error.
        rest = std::make_shared<FirebaseDbRest>("http://127.0.0.1:9");
    }
    // The shared state is cleared while the base fixture is still up, so the base's own TearDown
    // comes last.
    void TearDown() override {
        engine::http::reset();
        platform::auth::resetForNewRun();
        CoreTest::TearDown();
    }
    std::shared_ptr<FirebaseDbRest> rest;
};

TEST_F(DeviceRefusalTest, RestWithoutASignedInUserSendsNothing) {
    // The optional tells "never called" from "called with an error". Nothing is polled between the
    // call and the check, so the refusal has to arrive before update returns.
    std::optional<DbEvent> updated;
    rest->update("requests/a/b", {{"t", 1}}, [&](const DbEvent& e) { updated = e; });
    ASSERT_TRUE(updated.has_value()) << "answered at once";
    EXPECT_TRUE(updated->isError);
    EXPECT_EQ(updated->error, "no Token");
    std::optional<DbResult> read;
    // A read refused for the same reason answers with the general message of the "no token" row in
    // the first table, not with "no Token" itself.
    rest->query("requests/a", {}, [&](const DbResult& r) { read = r; });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->errorMessage, "Network error occurred");
    EXPECT_EQ(engine::http::pendingCount(), 0);
    // For a player who is not signed in the refusal comes before a token is even asked for.
    EXPECT_EQ(platform::auth::tokenRequestCount(), 0);

    // An empty listener is allowed: the default one takes its place and writes the event to the
    // log, which is where this refusal shows.
    rest->remove("requests/a/b", {});
    EXPECT_TRUE(loggedContains("defaultListener {isError = true, error = no Token}"));
}

TEST_F(DeviceRefusalTest, IdsThatAreNoAccountIdNeverBecomePaths) {
    // With an account and a service address set, a missing sign-in can no longer explain a
    // refusal, so what stops the calls below is the id.
    platform::auth::setServiceUrl("http://127.0.0.1:9");
    platform::auth::setAccount("me", "refresh");
    FirebaseServer server(rest, std::make_shared<FirebaseDbPlugin>());
    CompositeServer composite(std::make_shared<ParseServer>(),
                              std::make_shared<FirebaseServer>(server));
    // The bad id stands second in addRequest and first in deleteRequest, so both positions are
    // covered.
    for (std::string bad : {"a/b", "a%2Fb", "..", "", "x?auth=y"}) {
        SCOPED_TRACE(bad);
        bool added = false;
        // This callback takes no argument, so the caller is not told about the refusal;
        // deleteRequest below reports it as an error event.
        server.addRequest("me", bad, false, [&] { added = true; });
        EXPECT_TRUE(added) << "the callback still runs";
        std::optional<DbEvent> deleted;
        server.deleteRequest(bad, "me", [&](const DbEvent& e) { deleted = e; });
        ASSERT_TRUE(deleted.has_value());
        EXPECT_TRUE(deleted->isError);
        std::optional<ParseReply> accepted;
        composite.acceptFriendRequest("me", bad, true, [&](const ParseReply& r) { accepted = r; });
        ASSERT_TRUE(accepted.has_value());
        EXPECT_EQ(accepted->status, Status::CLIENT_ERROR);
        EXPECT_EQ(accepted->message, "User is not valid");
        std::optional<CompositeServer::FlowResult> rejected, removed;
        composite.rejectFriendRequest("me", bad, [&](auto& r) { rejected = r; });
        composite.removeFriend("me", bad, [&](auto& r) { removed = r; });
        // Both answers must be in before they are read, as reading an empty optional is undefined
        // behaviour.
        ASSERT_TRUE(rejected && removed);
        EXPECT_TRUE(rejected->isError() && removed->isError());
        // This call returns a promise instead of taking a callback. It must already be rejected
        // when handed back, since nothing runs between the call and the check.
        auto p = server.getAllFriendRequests(bad);
        EXPECT_EQ(p.state(), Promise::State::Rejected);
        p.onError([](const json&) {});
    }
    EXPECT_EQ(engine::http::pendingCount(), 0) << "nothing was sent";
    EXPECT_EQ(platform::auth::tokenRequestCount(), 0);
}

TEST_F(DeviceRefusalTest, SimulatorNeverListensAndLogsASecondPath) {
    testing_support::RemoteValues remote;
    // The device is chosen before the plug-in is created, because the persistence setting is
    // checked straight after construction.
    engine::setCurrentDevice(*engine::deviceProfile("simulator"));
    FirebaseDbPlugin sim;
    EXPECT_FALSE(platform::rtdb::persistenceEnabled());
    sim.setListener(std::string("requests/a"));
    EXPECT_FALSE(platform::rtdb::isListening());
    // The simulator remembers the path without listening to it, so a second path still brings the
    // warning although isListening stays false.
    sim.setListener(std::string("requests/b"));
    EXPECT_TRUE(loggedContains("Warning already listening on another path"));
    sim.setListener(std::nullopt);
    EXPECT_FALSE(sim.listenedPath().has_value());

    engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
    FirebaseDbPlugin phone;
    EXPECT_TRUE(platform::rtdb::persistenceEnabled());
    // The same call on a phone profile does start listening, and nullopt ends it again.
    phone.setListener(std::string("requests/a"));
    EXPECT_TRUE(platform::rtdb::isListening());
    phone.setListener(std::nullopt);
    EXPECT_FALSE(platform::rtdb::isListening());
    // The current device is shared state too, so the default profile is put back for whatever runs
    // next.
    engine::setCurrentDevice(engine::defaultDeviceProfile());
}

} // namespace
