// The object layer against the recording proxy with scripted replies: the wire form of every
// call, escaping, the id cache (hits, expiry, stale ids), the create rules on failed look-ups,
// a create that lost a race, cloud answers, time-outs, and keys kept out of the log.
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/core_fixture.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "support/frames.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
using vendrix::testing::Recorder;
namespace vt = vendrix::testing;

namespace {

// Both values are distinctive on purpose of the last test, which searches every log line for them
// as substrings; a short or common word here could turn up in a log line by chance and fail it.
const char* kAppId = "app-id-7f3a";
const char* kRestKey = "rest-key-91c2e";

// One recorder serves the whole suite, while the ParseMod singleton is reset and the remote values
// are rebuilt for each test. A test scripts replies on rec, makes a call through mod(), waits with
// await or awaitRaw, then inspects both the reply and the requests the recorder saw.
class ParseModTest : public test::CoreTest {
  protected:
    // Started once for the suite, so scripted rules and logged requests would carry over from test
    // to test; SetUp clears them for that reason.
    static void SetUpTestSuite() { rec = std::make_unique<Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    void SetUp() override {
        CoreTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
        // That is harmless for remote, which is still null then and may be reset.
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        rec->clear();
        // A fixed start for the device clock lets the expiry test move it by exact seconds,
        // independent of the machine's time.
        engine::Clock::get().setDeviceStart(1'800'000'000);
        remote = std::make_unique<testing_support::RemoteValues>();
        // getInstance hands out the same object to every test, so it is reset before init gives it
        // the address and keys. The tests that call init again reset it first as well.
        ParseMod::resetForNewRun();
        mod().init(rec->base(), kAppId, kRestKey);
    }
    void TearDown() override {
        engine::http::reset();
        ParseMod::resetForNewRun();
        remote.reset();
        CoreTest::TearDown();
    }
    static ParseMod& mod() { return ParseMod::getInstance(); }

    // Turns a callback call into a returned value. If no answer arrives, the test gets a failure
    // with the text "test: no answer" rather than a default reply that could be mistaken for a
    // real one.
    static ParseReply await(const std::function<void(ParseMod::ReplyCallback)>& call) {
        return vt::awaitAnswer<ParseReply>(
            call, ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    }
    static ParseModBase::RawReply
    awaitRaw(const std::function<void(ParseModBase::RawCallback)>& call) {
        return vt::awaitAnswer<ParseModBase::RawReply>(call, {});
    }
    // Builds the body of a query reply: rows({}) gives {"results": []}. Starting from
    // json::array() matters for that empty case, since a default json that nothing is pushed to
    // stays null and would no longer be a list.
    static json rows(std::vector<json> r) {
        json list = json::array();
        for (auto& x : r)
            list.push_back(x);
        return {{"results", list}};
    }
    // The condition travels as JSON text inside a query parameter. A request without it gives JSON
    // null, and malformed text gives a discarded value instead of an exception, so the comparison
    // in the test fails with a readable message.
    static json whereOf(const json& request) {
        return json::parse(request["query"].value("where", std::string("null")), nullptr, false);
    }
    // "GET /classes/QZ_User" for each logged request.
    static std::vector<std::string> lines() {
        // Keeps the order and the target of the requests but leaves out query and body; tests that
        // care about those read rec->requests() themselves.
        std::vector<std::string> out;
        for (auto& r : rec->requests())
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }
    using Lines = std::vector<std::string>;

    static std::unique_ptr<Recorder> rec;
    std::unique_ptr<testing_support::RemoteValues> remote;
};
std::unique_ptr<Recorder> ParseModTest::rec;

TEST_F(ParseModTest, GenericCallsSendTheRestWireForm) {
    // Used both in the update call and in the expected body, so the nested operator must reach the
    // server unaltered.
    const json pointer = {{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", "p1"}};
    struct Case {
        const char* name;
        std::function<void(ParseModBase::RawCallback)> call;
        const char* method;
        const char* path;
        json query; // the decoded query (where as JSON)
        json body;  // null: none
    } cases[] = {
        {"create",
         [](auto cb) {
             mod().createobject("QZ_User", {{"name", "منى"}, {"level", 3}}, cb);
         },
         "POST",
         "/classes/QZ_User",
         json::object(),
         {{"name", "منى"}, {"level", 3}}},
        {"fetch", [](auto cb) { mod().getObject("QZ_User", "o1", cb); }, "GET",
         "/classes/QZ_User/o1", json::object(), nullptr},
        {"fetch fields",
         [](auto cb) {
             // The field list becomes one comma-separated parameter: {"name", "level"} is sent as
             // keys=name,level.
             mod().getObjectFields("QZ_User", "o1", {"name", "level"}, cb);
         },
         "GET",
         "/classes/QZ_User/o1",
         {{"keys", "name,level"}},
         nullptr},
        {"update with operators",
         [&](auto cb) {
             // The braces around pointer make an array of one element, because an object is not a
             // name and value pair. AddUnique therefore gets a list, as the expected body below
             // also has it.
             mod().updateObject("QZ_Friends", "o2",
                                {{"friends", {{"__op", "AddUnique"}, {"objects", {pointer}}}},
                                 {"img", {{"__op", "Delete"}}}},
                                cb);
         },
         "PUT",
         "/classes/QZ_Friends/o2",
         json::object(),
         {{"friends", {{"__op", "AddUnique"}, {"objects", {pointer}}}},
          {"img", {{"__op", "Delete"}}}}},
        {"query",
         [](auto cb) {
             // Here {"a", "b"} is an array of two strings, while the braces around "$in" make an
             // object: the condition is {"userId": {"$in": ["a", "b"]}}.
             mod().queryKeys("Progress_QZ", {{"userId", {{"$in", {"a", "b"}}}}},
                             {"objectId", "level"}, cb);
         },
         "GET",
         "/classes/Progress_QZ",
         {{"where", {{"userId", {{"$in", {"a", "b"}}}}}}, {"keys", "objectId,level"}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        // The path "/" matches whatever path the call asks for, so a wrong path shows up in the
        // comparison with c.path and not as a missing reply.
        rec->reply(c.method, "/", 200, {{"objectId", "x"}});
        auto raw = awaitRaw(c.call);
        EXPECT_TRUE(raw.ok);
        EXPECT_EQ(raw.httpStatus, 200);
        EXPECT_EQ(raw.body, json({{"objectId", "x"}}));
        auto reqs = rec->requests();
        ASSERT_EQ(reqs.size(), 1u);
        const auto& r = reqs[0];
        EXPECT_EQ(r["method"], c.method);
        EXPECT_EQ(r["path"], c.path);
        json query = r["query"];
        // Compared as parsed JSON, so the check does not depend on the spacing or key order of the
        // text that was sent.
        if (query.contains("where")) query["where"] = whereOf(r);
        EXPECT_EQ(query, c.query);
        if (c.body.is_null())
            EXPECT_EQ(r["body"], "");
        else
            EXPECT_EQ(json::parse(r["body"].get<std::string>()), c.body);
        EXPECT_EQ(r["headers"]["x-parse-application-id"], kAppId);
        EXPECT_EQ(r["headers"]["x-parse-rest-api-key"], kRestKey);
        EXPECT_EQ(r["headers"]["content-type"], "application/json");
        EXPECT_EQ(r["headers"]["accept"], "application/json");
        // Parse's master key bypasses access control, so a client request must identify itself
        // with the REST key alone.
        EXPECT_FALSE(r["headers"].contains("x-parse-master-key"));
    }
}

// Each id holds characters that are special in JSON, in a URL or in both. Pasted in raw,
// "x&where={}" would end the parameter and start a second where, '#' would cut the URL off, and
// the quote in a"b would end the JSON string early.
TEST_F(ParseModTest, UserIdsReachTheServerAsEscapedJson) {
    for (std::string id : {"a\"b", "back\\slash", "x&where={}", "50%+1 #", "لاعب/١", "\n\t"}) {
        SCOPED_TRACE(id);
        rec->clear();
        // An empty list means nothing is found, so each id ends as NOT_FOUND after exactly one
        // query.
        rec->reply("GET", "/classes/QZ_User", 200, rows({}));
        auto r = await([&](auto cb) { mod().getObjId("QZ_User", id, cb); });
        EXPECT_EQ(r.status, Status::NOT_FOUND);
        auto reqs = rec->requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(whereOf(reqs[0]), json({{"userId", id}}));
        EXPECT_EQ(reqs[0]["query"].size(), 2u) << "where and keys only";
    }
}

TEST_F(ParseModTest, AnObjectIdFromADamagedCacheStaysOnePathSegment) {
    // Put straight into the cache, so the read skips the look-up and builds its path from this id.
    mod().setObjId("QZ_User", "u1", "a/../b?keys=c");
    rec->reply("GET", "/", 200, {{"objectId", "a/../b?keys=c"}, {"name", "n"}});
    auto r = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    EXPECT_EQ(r.status, Status::SUCCESS);
    auto reqs = rec->requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The recorder shows the decoded path. That "?keys=c" appears here, and that the query below
    // holds only the caller's keys, shows that the '?' was escaped and did not begin a query.
    EXPECT_EQ(reqs[0]["path"], "/classes/QZ_User/a/../b?keys=c");
    EXPECT_EQ(reqs[0]["query"], json({{"keys", "name"}}));
}

TEST_F(ParseModTest, LookUpQueriesOnceThenAnswersFromTheCacheAtOnce) {
    rec->reply("GET", "/classes/QZ_User", 200,
               rows({{{"objectId", "o1"}, {"name", "n"}, {"level", 4}}}));
    auto first = await([](auto cb) {
        // objectId is asked for in the middle of the list on purpose: the request must carry it
        // once and in front, giving "objectId,name,level" as checked below.
        mod().objectIds().get("QZ_User", "u1", {"name", "objectId", "level"}, cb);
    });
    EXPECT_EQ(first.status, Status::SUCCESS);
    EXPECT_EQ(first.objectId, "o1");
    EXPECT_FALSE(first.fromCache);
    ASSERT_TRUE(first.data);
    EXPECT_EQ((*first.data)["level"], 4);
    EXPECT_EQ(rec->requests()[0]["query"]["keys"], "objectId,name,level");

    // The optional stays empty until the callback runs, which is how the test tells an answer
    // given inside the call from a later one. No loop is pumped here.
    std::optional<ParseReply> second;
    auto returned = mod().getObjId("QZ_User", "u1", [&](const ParseReply& r) { second = r; });
    ASSERT_TRUE(second) << "a cache hit answers before the call returns";
    EXPECT_TRUE(second->fromCache);
    EXPECT_EQ(second->objectId, "o1");
    EXPECT_EQ(returned, "o1");
    // The form without a callback reads the cache only; the request count below stays at one.
    EXPECT_EQ(mod().getObjId("QZ_User", "u1"), "o1");
    EXPECT_EQ(rec->requests().size(), 1u);
    // The cache is kept in a stored document, where an entry's key is the class name, an
    // underscore and the user id.
    EXPECT_EQ(readDocJson("parse_objects_id")["info"]["QZ_User_u1"]["data"], "o1");
}

TEST_F(ParseModTest, PlayerWithoutARowGetsOneOnTheFirstWrite) {
    // The reply is given twice: once for the read and once for the look-up the write makes. A
    // look-up that found nothing is not remembered, so the write has to ask again.
    rec->reply("GET", "/classes/QZ_User", 200, rows({}), 2);
    auto read = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u9", {"name"}, cb); });
    EXPECT_EQ(read.status, Status::NOT_FOUND);
    EXPECT_TRUE(read.isError);
    EXPECT_EQ(read.msg, "No matching objects found");
    EXPECT_TRUE(read.objectId.empty());

    rec->reply("POST", "/classes/QZ_User", 201, {{"objectId", "new1"}, {"createdAt", "t"}});
    auto wrote = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u9", {{"name", "هند"}, {"level", 2}}, cb);
    });
    EXPECT_EQ(wrote.status, Status::SUCCESS);
    EXPECT_TRUE(wrote.created);
    EXPECT_EQ(wrote.objectId, "new1");
    EXPECT_EQ(lines(),
              (Lines{"GET /classes/QZ_User", "GET /classes/QZ_User", "POST /classes/QZ_User"}));
    // The create adds userId to the caller's fields; without it the new row could not be found by
    // the next look-up, which queries on that field.
    EXPECT_EQ(json::parse(rec->requests()[2]["body"].get<std::string>()),
              json({{"name", "هند"}, {"level", 2}, {"userId", "u9"}}));
    // The id from the create's answer is cached, so this call returns it at once and makes no
    // request.
    EXPECT_TRUE(
        mod().getObjId("QZ_User", "u9", [](const ParseReply& r) { EXPECT_TRUE(r.fromCache); }));
}

TEST_F(ParseModTest, ReadsMakeOneRequestWhetherTheIdIsCachedOrNot) {
    rec->reply("GET", "/classes/QZ_User", 200, rows({{{"objectId", "o1"}, {"name", "n1"}}}));
    auto uncached =
        await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    // value_or(json()) replaces missing data by JSON null, whose "name" is null too, so the check
    // fails cleanly instead of reading an empty optional.
    EXPECT_EQ(uncached.data.value_or(json())["name"], "n1");
    EXPECT_EQ(rec->requests().size(), 1u);

    rec->clear();
    // With the id known, the row is fetched by its path. The different name, n2, shows that the
    // data came from this fetch and that only the id is cached, not the fields.
    rec->reply("GET", "/classes/QZ_User/o1", 200, {{"objectId", "o1"}, {"name", "n2"}});
    auto cached = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    EXPECT_EQ(cached.status, Status::SUCCESS);
    EXPECT_EQ(cached.data.value_or(json())["name"], "n2");
    EXPECT_EQ(lines(), Lines{"GET /classes/QZ_User/o1"});

    // Without keys the look-up brings no fields: the whole object is fetched after it.
    rec->clear();
    rec->reply("GET", "/classes/QZ_User/o7", 200, {{"objectId", "o7"}, {"c", 40}});
    rec->reply("GET", "/classes/QZ_User", 200, rows({{{"objectId", "o7"}}}));
    auto whole = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u7", {}, cb); });
    EXPECT_EQ(whole.data.value_or(json())["c"], 40);
    EXPECT_EQ(lines(), (Lines{"GET /classes/QZ_User", "GET /classes/QZ_User/o7"}));
    EXPECT_FALSE(rec->requests()[1]["query"].contains("keys"));
}

TEST_F(ParseModTest, StaleCachedIdIsDroppedAndTheCallMadeOnceMore) {
    const json gone = {{"code", 101}, {"error", "Object not found."}};
    // An update: the cached row is gone, none is found, so one is made.
    mod().setObjId("QZ_User", "u1", "stale");
    // The replies follow the expected path: the PUT on the cached id gives 404, the id is dropped,
    // the look-up finds no row, and the write creates one whose id replaces the stale entry.
    rec->reply("PUT", "/classes/QZ_User/stale", 404, gone);
    rec->reply("GET", "/classes/QZ_User", 200, rows({}));
    rec->reply("POST", "/classes/QZ_User", 201, {{"objectId", "fresh"}});
    auto up = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u1", {{"level", 8}}, cb);
    });
    EXPECT_EQ(up.status, Status::SUCCESS);
    EXPECT_TRUE(up.created);
    EXPECT_EQ(mod().getObjId("QZ_User", "u1"), "fresh");
    EXPECT_EQ(lines(), (Lines{"PUT /classes/QZ_User/stale", "GET /classes/QZ_User",
                              "POST /classes/QZ_User"}));

    // A read: the fetch fails, the query finds nothing: NOT_FOUND, asked once more only.
    rec->clear();
    mod().setObjId("QZ_User", "u2", "stale2");
    rec->reply("GET", "/classes/QZ_User/stale2", 404, gone);
    rec->reply("GET", "/classes/QZ_User", 200, rows({}));
    auto rd = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u2", {"name"}, cb); });
    EXPECT_EQ(rd.status, Status::NOT_FOUND);
    // Unlike the update above, a read creates nothing, so the cache must be left without an entry
    // for this user.
    EXPECT_FALSE(mod().getObjId("QZ_User", "u2"));
    EXPECT_EQ(lines(), (Lines{"GET /classes/QZ_User/stale2", "GET /classes/QZ_User"}));

    // An id found by query whose update gives 404 is reported, not tried again.
    rec->clear();
    // This id comes fresh from the server and not from the cache, so another look-up has nothing
    // stale to correct. The call ends after the GET and the PUT.
    rec->reply("GET", "/classes/QZ_User", 200, rows({{{"objectId", "q1"}}}));
    rec->reply("PUT", "/classes/QZ_User/q1", 404, gone);
    auto lost = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u3", {{"level", 1}}, cb);
    });
    EXPECT_EQ(lost.status, Status::NOT_FOUND);
    EXPECT_EQ(lost.msg, "Object not found");
    EXPECT_EQ(rec->requests().size(), 2u);
}

TEST_F(ParseModTest, CachedIdsExpireAfterSixtyDays) {
    mod().setObjId("QZ_User", "u1", "o1");
    auto& clock = engine::Clock::get();
    // 1440 * 3600 is 5,184,000 seconds, which is 60 days of 86,400. One second short of that the
    // id still counts; the shift of one more second below reaches the limit exactly, and there it
    // has expired.
    clock.shiftDevice(1440 * 3600 - 1);
    EXPECT_EQ(mod().getObjId("QZ_User", "u1"), "o1");
    clock.shiftDevice(1);
    EXPECT_FALSE(mod().getObjId("QZ_User", "u1"));
    rec->reply("GET", "/classes/QZ_User", 200, rows({{{"objectId", "o2"}}}));
    auto r = await([](auto cb) { mod().getObjId("QZ_User", "u1", cb); });
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.objectId, "o2");
    EXPECT_EQ(rec->requests().size(), 1u);
}

TEST_F(ParseModTest, TwoRowsForOnePlayerTheFirstListedWins) {
    // The order of the list decides, not the contents: level 3 is returned although the second row
    // has 9. Caching "first" keeps later calls on the same row.
    rec->reply(
        "GET", "/classes/QZ_User", 200,
        rows({{{"objectId", "first"}, {"level", 3}}, {{"objectId", "second"}, {"level", 9}}}));
    auto r = await([](auto cb) { mod().getObjectWithUserId("QZ_User", "twin", {"level"}, cb); });
    EXPECT_EQ(r.objectId, "first");
    EXPECT_EQ(r.data.value_or(json())["level"], 3);
    EXPECT_EQ(mod().getObjId("QZ_User", "twin"), "first");
}

// A failed look-up does not show that the player has no row. Creating one then could give the
// player a second row, so the write must report the error instead; only an empty result list
// permits a create.
TEST_F(ParseModTest, FailedLookUpNeverCreatesARow) {
    // One second keeps the stalled case short.
    remote->set("parseGetTimeout", 1);
    struct Case {
        const char* name;
        json rule;
        Status status;
    } cases[] = {
        {"server error",
         {{"action", "reply"}, {"status", 500}, {"body", {{"code", 1}, {"error", "db down"}}}},
         Status::SERVER_ERROR},
        {"dropped connection", {{"action", "drop"}}, Status::NETWORK_ERROR},
        {"HTML page",
         {{"action", "reply"}, {"status", 502}, {"text", "<html>bad gateway</html>"}},
         Status::NETWORK_ERROR},
        {"stalled server", {{"action", "stall"}}, Status::NETWORK_ERROR},
        {"odd answer",
         {{"action", "reply"}, {"status", 200}, {"body", {{"count", 1}}}},
         Status::UNKNOWN_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        json rule = c.rule;
        rule["method"] = "GET";
        rule["path"] = "/classes/QZ_User";
        rule["times"] = 0; // the HTTP client may try a dropped request once more
        rec->script(rule);
        // A create would succeed if it were attempted, so a wrong one shows up among the logged
        // requests and in the cache check below.
        rec->reply("POST", "/classes/QZ_User", 201, {{"objectId", "dup"}});
        auto r = await([](auto cb) {
            mod().updateObjectWithUserId("QZ_User", "u1", {{"level", 5}}, cb);
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.isError);
        for (const auto& line : lines())
            EXPECT_EQ(line, "GET /classes/QZ_User") << "no create after a failed look-up";
        EXPECT_FALSE(mod().getObjId("QZ_User", "u1"));
    }
}

TEST_F(ParseModTest, CreateThatLostARaceUpdatesTheRowThatWon) {
    // This empty list serves the first look-up only; the second GET rule, scripted further down,
    // answers the look-up made after the create has failed. Code 137 in between marks a duplicate
    // value, meaning another writer made the row first.
    rec->reply("GET", "/classes/QZ_User", 200, rows({}));
    rec->reply("POST", "/classes/QZ_User", 400,
               {{"code", 137},
                {"error", "A duplicate value for a field with unique values was provided"}});
    rec->reply("GET", "/classes/QZ_User", 200, rows({{{"objectId", "won"}}}));
    rec->reply("PUT", "/classes/QZ_User/won", 200, {{"updatedAt", "t"}});
    auto r = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u1", {{"level", 6}}, cb);
    });
    EXPECT_EQ(r.status, Status::SUCCESS);
    EXPECT_EQ(r.objectId, "won");
    EXPECT_FALSE(r.created);
    EXPECT_EQ(lines(), (Lines{"GET /classes/QZ_User", "POST /classes/QZ_User",
                              "GET /classes/QZ_User", "PUT /classes/QZ_User/won"}));
    // The caller's fields must survive the detour through the failed create and reach the winning
    // row.
    EXPECT_EQ(json::parse(rec->requests()[3]["body"].get<std::string>())["level"], 6);
    EXPECT_EQ(mod().getObjId("QZ_User", "u1"), "won");

    // Any other create error is reported as it is.
    rec->clear();
    rec->reply("GET", "/classes/QZ_User", 200, rows({}));
    // Code 111 is not the duplicate error, so there is no second look-up: the call stops after GET
    // and POST and passes on the server's own error text.
    rec->reply("POST", "/classes/QZ_User", 400, {{"code", 111}, {"error", "schema mismatch"}});
    auto bad = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u2", {{"level", "x"}}, cb);
    });
    EXPECT_EQ(bad.status, Status::SERVER_ERROR);
    EXPECT_EQ(bad.msg, "schema mismatch");
    EXPECT_EQ(rec->requests().size(), 2u);
}

TEST_F(ParseModTest, CloudAnswersFollowTheirRules) {
    struct Case {
        const char* name;
        json rule;
        // The optional separates two outcomes: JSON null is a function that returned null, while
        // nullopt is an answer that could not be read as JSON. Error records are handed over
        // whole, and a lost connection yields a record made on the device.
        std::optional<json> result;
    } cases[] = {
        {"result field",
         {{"status", 200}, {"body", {{"result", {{"friends", json::array()}}}}}},
         json{{"friends", json::array()}}},
        {"null result", {{"status", 200}, {"body", {{"result", nullptr}}}}, json(nullptr)},
        {"error record",
         {{"status", 400}, {"body", {{"code", 141}, {"error", "no"}}}},
         json{{"code", 141}, {"error", "no"}}},
        {"not JSON", {{"status", 200}, {"text", "<html/>"}}, std::nullopt},
        {"no reply", {{"action", "drop"}}, json{{"error", "network error"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        json rule = c.rule;
        rule["method"] = "POST";
        rule["path"] = "/functions/getFriends";
        rule["times"] = 0;
        rec->script(rule);
        bool answered = false;
        std::optional<json> got;
        mod().callCloud("getFriends", {{"userId", "u1"}, {"returnFields", {"level"}}},
                        [&](const std::optional<json>& r) {
                            answered = true;
                            got = r;
                        });
        // Even a quick server must not be answered for inside the call; the callback runs only
        // once pumpUntil drives the loop.
        EXPECT_FALSE(answered);
        ASSERT_TRUE(vt::pumpUntil([&] { return answered; }));
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(json::parse(rec->requests()[0]["body"].get<std::string>())["userId"], "u1");
    }
}

TEST_F(ParseModTest, TimeOutsComeFromRemoteValuesAndNeverVanish) {
    struct Case {
        json value;
        double seconds;
    } cases[] = {{nullptr, 10}, {3, 3}, {0.5, 0.5}, {0, 10}, {-4, 10}, {"soon", 10}};
    // Only positive numbers are taken, fractions included: 0.5 stays 0.5. A missing value, zero, a
    // negative number and text all fall back to 10 seconds, so a bad remote value can neither
    // remove the limit nor make it expire at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        remote->set("parseGetTimeout", c.value);
        remote->set("parseSetTimeout", c.value);
        EXPECT_EQ(ParseModBase::getTimeoutSec(), c.seconds);
        EXPECT_EQ(ParseModBase::setTimeoutSec(), c.seconds);
    }

    // A stalled server ends as a network error once the second has passed.
    remote->set("parseSetTimeout", 1);
    rec->fault("PUT", "/classes/QZ_User/o1", "stall");
    // With the id cached the write goes straight to the PUT, so the time measured is that of the
    // set time-out alone.
    mod().setObjId("QZ_User", "u1", "o1");
    auto start = std::chrono::steady_clock::now();
    auto r = await([](auto cb) {
        mod().updateObjectWithUserId("QZ_User", "u1", {{"level", 2}}, cb);
    });
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, Status::NETWORK_ERROR);
    // Five seconds leaves room over the one-second limit yet stays below the default of 10, so a
    // write that ignored the remote value would fail here.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(ParseModTest, WithoutAServerEveryCallAnswersLaterAsANetworkError) {
    ParseMod::resetForNewRun();
    // An empty address stands for a deployment without a server. The recorder is still running, so
    // the empty request list at the end shows that nothing was sent to it.
    mod().init("", kAppId, kRestKey);
    bool answered = false;
    ParseReply got;
    mod().updateObjectWithUserId("QZ_User", "u1", {{"level", 1}}, [&](const ParseReply& r) {
        answered = true;
        got = r;
    });
    EXPECT_FALSE(answered) << "never inside the call";
    ASSERT_TRUE(vt::pumpUntil([&] { return answered; }));
    EXPECT_EQ(got.status, Status::NETWORK_ERROR);
    EXPECT_TRUE(rec->requests().empty());
}

TEST_F(ParseModTest, KeysNeverReachTheLog) {
    remote->set("parseGetTimeout", 1);
    // The test goes through different kinds of failure, as each may log something else. The 500
    // reply even repeats the REST key in its error text, so logging a server message unchanged
    // would be caught.
    rec->fault("GET", "/", "drop");
    rec->fault("GET", "/", "stall");
    rec->reply("GET", "/", 500, {{"error", std::string("echo ") + kRestKey}});
    for (int i = 0; i < 3; ++i)
        await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    ParseMod::resetForNewRun();
    // Nothing listens on this port, so the connection itself fails, unlike the drop and the stall,
    // where the recorder had accepted the request.
    mod().init("http://127.0.0.1:" + std::to_string(vendrix::testing::unusedPort()), kAppId,
               kRestKey);
    await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    ParseMod::resetForNewRun();
    mod().init("", kAppId, kRestKey);
    await([](auto cb) { mod().getObjectWithUserId("QZ_User", "u1", {"name"}, cb); });
    // Without this check an empty log would let the loop below pass without having tested
    // anything.
    ASSERT_FALSE(logged.empty());
    for (const auto& line : logged) {
        EXPECT_EQ(line.find(kAppId), std::string::npos) << line;
        EXPECT_EQ(line.find(kRestKey), std::string::npos) << line;
    }
}

} // namespace
