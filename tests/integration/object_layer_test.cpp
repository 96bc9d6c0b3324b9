// The object layer against the loopback Parse Server, through the recording proxy: rows made,
// read, healed and found again after their cached id expired; user ids that need escaping; field
// operators; time-outs, server errors and lost replies that must leave one row per player; two
// rows in an answer; two creates racing; request counts; a cloud function. Writes go out as the
// signed-in player does them, with the account's ID token.
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/core_fixture.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "support/peers.h"
#include "support/frames.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

class ObjectLayerTest : public test::CoreTest {
  protected:
    static void SetUpTestSuite() { rec = std::make_unique<vt::Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        engine::Clock::get().setDeviceStart(1'800'000'000);
        remote = std::make_unique<testing_support::RemoteValues>();
        newRun();
    }
    void TearDown() override {
        engine::http::reset();
        ParseMod::resetForNewRun();
        platform::auth::resetForNewRun();
        remote.reset();
        CoreTest::TearDown();
    }
    // A player of the account service, signed in on this device: the owner of the rows written.
    static vt::Account player(const std::string& tag) {
        auto a = peers().signIn(vt::uniqueId(tag));
        EXPECT_FALSE(a.uid.empty());
        use(a);
        return a;
    }
    static void use(const vt::Account& a) {
        platform::auth::setServiceUrl(peers().setting("authUrl"));
        platform::auth::setAccount(a.uid, a.refreshToken);
    }
    // A fresh start of the game, with the id cache file as it was left.
    void newRun() {
        engine::http::reset();
        ParseMod::resetForNewRun();
        mod().init(rec->base(), peers().setting("parseAppId"), peers().setting("parseRestKey"));
    }
    // A new install: the id cache is gone too.
    void newInstall() {
        std::filesystem::remove(docPath("parse_objects_id"));
        std::filesystem::remove(docPath("parse_objects_id.bak"));
        newRun();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    static ParseMod& mod() { return ParseMod::getInstance(); }

    static ParseReply await(const std::function<void(ParseMod::ReplyCallback)>& call) {
        return vt::awaitAnswer<ParseReply>(
            call, ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    }
    static ParseReply update(const std::string& cls, const std::string& uid, const json& data) {
        return await([&](auto cb) { mod().updateObjectWithUserId(cls, uid, data, cb); });
    }
    static ParseReply read(const std::string& cls, const std::string& uid,
                           std::vector<std::string> keys) {
        return await([&](auto cb) { mod().getObjectWithUserId(cls, uid, keys, cb); });
    }
    // The player's rows as the server holds them.
    static json rowsOf(const std::string& cls, const std::string& uid) {
        auto r = peers().parseMaster(
            "GET", "/classes/" + cls + "?where=" + vt::urlEncode(json{{"userId", uid}}.dump()));
        auto j = r.json();
        return j.is_object() && j.contains("results") ? j["results"] : json();
    }
    static size_t requestCount() { return rec->requests().size(); }

    static std::unique_ptr<vt::Recorder> rec;
    std::unique_ptr<testing_support::RemoteValues> remote;
};
std::unique_ptr<vt::Recorder> ObjectLayerTest::rec;

TEST_F(ObjectLayerTest, RowIsCreatedReadHealedAndFoundAgainAfterItsIdExpired) {
    auto owner = player("layer");
    std::string uid = owner.uid;
    auto none = read("QZ_User", uid, {"name"});
    EXPECT_EQ(none.status, Status::NOT_FOUND);
    EXPECT_TRUE(none.isError);

    auto made = update("QZ_User", uid, {{"name", "ريم"}, {"level", 4}});
    ASSERT_EQ(made.status, Status::SUCCESS) << made.msg;
    EXPECT_TRUE(made.created);
    auto rows = rowsOf("QZ_User", uid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["objectId"], made.objectId);
    EXPECT_EQ(rows[0]["name"], "ريم");

    rec->clear();
    auto back = read("QZ_User", uid, {"name", "level"});
    EXPECT_EQ(back.status, Status::SUCCESS);
    EXPECT_EQ(back.data.value_or(json())["level"], 4);
    EXPECT_EQ(requestCount(), 1u) << "the cached id costs one fetch";

    // The row disappears behind the cache's back: the write makes a new one, once.
    ASSERT_EQ(peers().parseMaster("DELETE", "/classes/QZ_User/" + made.objectId).status, 200);
    auto healed = update("QZ_User", uid, {{"level", 5}});
    ASSERT_EQ(healed.status, Status::SUCCESS) << healed.msg;
    EXPECT_TRUE(healed.created);
    EXPECT_NE(healed.objectId, made.objectId);
    EXPECT_EQ(rowsOf("QZ_User", uid).size(), 1u);

    // A read with a stale id looks again once and reports the missing row.
    std::string other = player("gone").uid;
    auto otherRow = update("QZ_User", other, {{"level", 1}});
    ASSERT_EQ(otherRow.status, Status::SUCCESS);
    peers().parseMaster("DELETE", "/classes/QZ_User/" + otherRow.objectId);
    EXPECT_EQ(read("QZ_User", other, {"level"}).status, Status::NOT_FOUND);

    // Sixty days on, the id is looked up again and the same row found.
    engine::Clock::get().shiftDevice(1440 * 3600);
    use(owner);
    newRun();
    rec->clear();
    auto later = read("QZ_User", uid, {"level"});
    EXPECT_EQ(later.objectId, healed.objectId);
    EXPECT_FALSE(later.fromCache);
    EXPECT_EQ(later.data.value_or(json())["level"], 5);
    EXPECT_EQ(requestCount(), 1u) << "the query brings the fields";
}

// Account ids are plain; these rows are made with the master key, and the look-up's condition
// must still find each one by its own id only.
TEST_F(ObjectLayerTest, UserIdsThatNeedEscapingFindTheirOwnRowOnly) {
    std::string base = vt::uniqueId("esc");
    for (std::string uid :
         {base + "\"q\"", base + "\\b", base + "&where={}", base + " 50%+", base + " لاعب"}) {
        SCOPED_TRACE(uid);
        auto made =
            peers().parseMaster("POST", "/classes/QZ_User", {{"userId", uid}, {"name", "x"}});
        ASSERT_EQ(made.status, 201) << made.body;
        auto rows = rowsOf("QZ_User", uid);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["userId"], uid);
        newInstall();
        auto found = read("QZ_User", uid, {"userId"});
        EXPECT_EQ(found.objectId, made.json().value("objectId", ""));
        EXPECT_EQ(found.data.value_or(json())["userId"], uid);
    }
    EXPECT_EQ(rowsOf("QZ_User", base).size(), 0u) << "no id matched a prefix";
}

TEST_F(ObjectLayerTest, FieldOperatorsPassThroughUnchanged) {
    auto playerB = player("opB");
    std::string b = playerB.uid;
    auto rowB = update("QZ_User", b, {{"name", "b"}, {"img", "p.png"}});
    ASSERT_EQ(rowB.status, Status::SUCCESS);
    json ptr = {{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", rowB.objectId}};
    json add = {{"friends", {{"__op", "AddUnique"}, {"objects", {ptr}}}}};
    std::string a = player("opA").uid;
    ASSERT_EQ(update("QZ_Friends", a, add).status, Status::SUCCESS);
    ASSERT_EQ(update("QZ_Friends", a, add).status, Status::SUCCESS);
    auto friends = rowsOf("QZ_Friends", a);
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["friends"].size(), 1u) << "AddUnique adds once";
    ASSERT_EQ(
        update("QZ_Friends", a, {{"friends", {{"__op", "Remove"}, {"objects", {ptr}}}}}).status,
        Status::SUCCESS);
    EXPECT_TRUE(rowsOf("QZ_Friends", a)[0]["friends"].empty());

    use(playerB);
    ASSERT_EQ(update("QZ_User", b, {{"img", {{"__op", "Delete"}}}}).status, Status::SUCCESS);
    EXPECT_FALSE(rowsOf("QZ_User", b)[0].contains("img"));
}

TEST_F(ObjectLayerTest, StalledServerEndsInATimeOut) {
    remote->set("parseSetTimeout", 1);
    remote->set("parseGetTimeout", 1);
    std::string uid = player("stall").uid;
    ASSERT_EQ(update("QZ_User", uid, {{"level", 1}}).status, Status::SUCCESS);
    for (const char* method : {"PUT", "GET"}) {
        SCOPED_TRACE(method);
        rec->clear();
        rec->fault(method, "/classes/QZ_User", "stall", 0);
        auto start = std::chrono::steady_clock::now();
        auto r = std::string(method) == "PUT" ? update("QZ_User", uid, {{"level", 2}})
                                              : read("QZ_User", uid, {"level"});
        double sec =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, Status::NETWORK_ERROR);
        EXPECT_GT(sec, 0.5);
        EXPECT_LT(sec, 5.0);
    }
    rec->clear();
    EXPECT_EQ(read("QZ_User", uid, {"level"}).data.value_or(json())["level"], 1);
}

TEST_F(ObjectLayerTest, ServerErrorsAndLostRepliesLeaveOneRow) {
    std::string uid = player("faults").uid;
    ASSERT_EQ(update("QZ_User", uid, {{"level", 1}}).status, Status::SUCCESS);
    struct Case {
        const char* name;
        const char* method; // the request that fails
        json rule;
        bool freshInstall; // the id is not cached: the look-up is what fails
        Status status;
    } cases[] = {
        {"500 on the update",
         "PUT",
         {{"action", "reply"}, {"status", 500}, {"body", {{"code", 1}, {"error", "internal"}}}},
         false,
         Status::SERVER_ERROR},
        {"connection dropped on the update",
         "PUT",
         {{"action", "drop"}},
         false,
         Status::NETWORK_ERROR},
        {"update done, reply lost",
         "PUT",
         {{"action", "forward-drop"}},
         false,
         Status::NETWORK_ERROR},
        {"500 on the look-up",
         "GET",
         {{"action", "reply"}, {"status", 500}, {"body", {{"code", 1}, {"error", "internal"}}}},
         true,
         Status::SERVER_ERROR},
        {"connection dropped on the look-up",
         "GET",
         {{"action", "drop"}},
         true,
         Status::NETWORK_ERROR},
    };
    int level = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.freshInstall) newInstall();
        rec->clear();
        json rule = c.rule;
        rule["method"] = c.method;
        rule["path"] = "/classes/QZ_User";
        rule["times"] = 0;
        rec->script(rule);
        auto failed = update("QZ_User", uid, {{"level", ++level}});
        EXPECT_EQ(failed.status, c.status) << failed.msg;
        EXPECT_TRUE(failed.isError);
        EXPECT_EQ(rowsOf("QZ_User", uid).size(), 1u);
        for (auto& r : rec->requests())
            EXPECT_NE(r["method"], "POST") << "a failed write never tries a create";

        // The caller tries again once the server is well: the same row takes the write.
        rec->clear();
        auto again = update("QZ_User", uid, {{"level", level}});
        EXPECT_EQ(again.status, Status::SUCCESS) << again.msg;
        EXPECT_FALSE(again.created);
        auto rows = rowsOf("QZ_User", uid);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["level"], level);
    }
}

TEST_F(ObjectLayerTest, CreateWhoseReplyWasLostIsFoundByTheNextWrite) {
    std::string uid = player("lostcreate").uid;
    rec->fault("POST", "/classes/QZ_User", "forward-drop", 0);
    auto lost = update("QZ_User", uid, {{"level", 3}});
    // The HTTP client may send the create once more on a new connection; the server's one-row
    // rule then sends it down the lost-race path, which the proxy also drops or lets through.
    EXPECT_LE(rowsOf("QZ_User", uid).size(), 1u);
    rec->clear();
    auto next = update("QZ_User", uid, {{"level", 4}});
    ASSERT_EQ(next.status, Status::SUCCESS) << next.msg << " after " << lost.msg;
    auto rows = rowsOf("QZ_User", uid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["level"], 4);
}

TEST_F(ObjectLayerTest, TwoRowsInTheAnswerTheFirstListedTakesTheWrite) {
    std::string uid = player("twin").uid;
    auto real = update("QZ_User", uid, {{"level", 1}});
    ASSERT_EQ(real.status, Status::SUCCESS);
    newInstall();
    // The server holds one row per player; a server without that rule could list two.
    rec->reply("GET", "/classes/QZ_User", 200,
               {{"results", {{{"objectId", real.objectId}}, {{"objectId", "ghost0000"}}}}});
    auto w = update("QZ_User", uid, {{"level", 9}});
    ASSERT_EQ(w.status, Status::SUCCESS) << w.msg;
    EXPECT_EQ(w.objectId, real.objectId);
    EXPECT_EQ(mod().getObjId("QZ_User", uid), real.objectId);
    EXPECT_EQ(rowsOf("QZ_User", uid)[0]["level"], 9);
}

TEST_F(ObjectLayerTest, TwoFirstWritesAtOnceMakeOneRow) {
    std::string uid = player("race").uid;
    std::optional<ParseReply> a, b;
    mod().updateObjectWithUserId("QZ_User", uid, {{"name", "first"}},
                                 [&](const ParseReply& r) { a = r; });
    mod().updateObjectWithUserId("QZ_User", uid, {{"level", 7}},
                                 [&](const ParseReply& r) { b = r; });
    ASSERT_TRUE(vt::pumpUntil([&] { return a && b; }));
    EXPECT_EQ(a->status, Status::SUCCESS) << a->msg;
    EXPECT_EQ(b->status, Status::SUCCESS) << b->msg;
    EXPECT_EQ(a->objectId, b->objectId);
    EXPECT_NE(a->created, b->created) << "one made the row, the other wrote into it";
    auto rows = rowsOf("QZ_User", uid);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "first");
    EXPECT_EQ(rows[0]["level"], 7);
    int posts = 0;
    for (auto& r : rec->requests())
        posts += r["method"] == "POST";
    // Both creates go out when both look-ups finish first; a slow second look-up finds the row.
    EXPECT_GE(posts, 1);
    EXPECT_LE(posts, 2);

    // Writes to one row land in the order they were asked for: the newer value stays.
    std::string other = player("order").uid;
    std::vector<ParseReply> done;
    for (const char* name : {"old", "new"})
        mod().updateObjectWithUserId("QZ_User", other, {{"name", name}},
                                     [&](const ParseReply& r) { done.push_back(r); });
    ASSERT_TRUE(vt::pumpUntil([&] { return done.size() == 2; }));
    EXPECT_TRUE(done[0].created) << "the first write makes the row";
    EXPECT_FALSE(done[1].created);
    auto ordered = rowsOf("QZ_User", other);
    ASSERT_EQ(ordered.size(), 1u);
    EXPECT_EQ(ordered[0]["name"], "new");
}

TEST_F(ObjectLayerTest, RequestCountsOfTheRowCalls) {
    std::string uid = player("count").uid;
    struct Step {
        const char* name;
        std::function<ParseReply()> call;
        size_t requests;
    } steps[] = {
        {"first write: query, create",
         [&] {
             return update("QZ_User", uid, {{"level", 1}});
         },
         2},
        {"write with cached id",
         [&] {
             return update("QZ_User", uid, {{"level", 2}});
         },
         1},
        {"read with cached id", [&] { return read("QZ_User", uid, {"level"}); }, 1},
        {"id look-up from the cache",
         [&] { return await([&](auto cb) { mod().getObjId("QZ_User", uid, cb); }); }, 0},
        {"read on a new install",
         [&] {
             newInstall();
             return read("QZ_User", uid, {"level"});
         },
         1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        rec->clear();
        auto r = s.call();
        EXPECT_EQ(r.status, Status::SUCCESS) << r.msg;
        EXPECT_EQ(requestCount(), s.requests);
    }
}

TEST_F(ObjectLayerTest, CloudFunctionAnswersItsResultOrItsError) {
    std::string uid = vt::uniqueId("cloud");
    std::optional<json> got;
    bool answered = false;
    mod().callCloud("getFriends", {{"userId", uid}, {"returnFields", {"name", "level"}}},
                    [&](const std::optional<json>& r) {
                        got = r;
                        answered = true;
                    });
    ASSERT_TRUE(vt::pumpUntil([&] { return answered; }));
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["friends"], json::array());

    answered = false;
    mod().callCloud("getFriends", {{"returnFields", {"name"}}}, [&](const std::optional<json>& r) {
        got = r;
        answered = true;
    });
    ASSERT_TRUE(vt::pumpUntil([&] { return answered; }));
    ASSERT_TRUE(got && got->is_object());
    EXPECT_TRUE(got->contains("code"));
    EXPECT_TRUE(got->contains("error"));
}

// Every request of a signed-in player carries its ID token; one the server no longer takes is
// replaced once, and a guest's requests carry none (the server then refuses the write).
TEST_F(ObjectLayerTest, RequestsCarryTheIdTokenAndARefusedOneIsReplacedOnce) {
    std::string uid = player("token").uid;
    ASSERT_EQ(update("QZ_User", uid, {{"level", 1}}).status, Status::SUCCESS);
    rec->clear();
    rec->reply("PUT", "/classes/QZ_User", 400, {{"code", 209}, {"error", "ID token not valid"}});
    int tokens = platform::auth::tokenRequestCount();
    auto again = update("QZ_User", uid, {{"level", 2}});
    EXPECT_EQ(again.status, Status::SUCCESS) << again.msg;
    EXPECT_EQ(platform::auth::tokenRequestCount(), tokens + 1) << "one new token";
    auto sent = rec->requests();
    ASSERT_EQ(sent.size(), 2u) << sent.dump();
    for (auto& r : sent)
        EXPECT_FALSE(r["headers"].value("x-id-token", "").empty()) << r.dump();
    EXPECT_EQ(rowsOf("QZ_User", uid)[0]["level"], 2);

    // Signed out: no token goes, and the server keeps the row as it was.
    platform::auth::setAccount("", "");
    rec->clear();
    auto guest = update("QZ_User", uid, {{"level", 3}});
    EXPECT_TRUE(guest.isError);
    ASSERT_FALSE(rec->requests().empty());
    EXPECT_FALSE(rec->requests()[0]["headers"].contains("x-id-token"));
    EXPECT_EQ(rowsOf("QZ_User", uid)[0]["level"], 2);
}

} // namespace
