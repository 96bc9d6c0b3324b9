// The game's Parse Server on the loopback peers, as the game's requests meet it: the rows of the
// five classes written by their signed-in owners, what the public keys may and may not do, and
// the cloud functions (the push functions send for the signed-in caller only).
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/peers.h"

using namespace vendrix::testing;

namespace {

// Every test here begins on purged peers, puts rows in place, sends requests through the Peers
// helpers and then reads status, body and stored state back. Rows go in by two routes: create()
// uses the owner's token and so meets the same access rules as the game, while setUp() uses the
// master key for rows a test merely needs. GetFriendsTest and PushTest derive from this fixture
// and build their friend lists on it. Accounts and ids come from uniqueId, and requests name rows
// by the objectId these helpers return, which is a different value from the player's userId.
class ParseServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so with no peers a
        // test ends here instead of failing again at each request.
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        // The purge comes before the test and there is no TearDown, so the rows of a finished test
        // stay until the next test of this fixture begins.
        peers().purge();
    }
    static const Peers& peers() { return Peers::get(); }

    // A player of the account service.
    static Account player(const std::string& tag) {
        // The tag goes through uniqueId, so calling this repeatedly with one tag, as the loop over
        // the classes does with "row", gives a new account each time.
        auto a = peers().signIn(uniqueId(tag));
        // The ASSERT macros return void, so helpers that return a value have to use EXPECT. The
        // caller goes on after a failure here and would work with an empty uid.
        EXPECT_FALSE(a.uid.empty());
        return a;
    }
    // Creates the owner's row as the game does (the owner's token) and answers its objectId.
    std::string create(const std::string& className, const Account& owner, json row) {
        // The row is taken by value, so the caller's JSON stays as it was. A userId already in it
        // is replaced by the owner's.
        row["userId"] = owner.uid;
        auto r = peers().parseAs(owner, "POST", "/classes/" + className, row);
        EXPECT_EQ(r.status, 201) << className << " " << r.body;
        // A refused create gives an empty id, which callers can test for before they build a path
        // from it.
        return r.json().value("objectId", "");
    }
    // Sets up a row with the master key (a row the test needs, not a write it checks).
    std::string setUp(const std::string& className, const json& row) {
        // This name differs from GoogleTest's SetUp only in the case of its first letter; the two
        // are separate methods. Nothing is added to the row here, so the caller must put the
        // userId in itself.
        auto r = peers().parseMaster("POST", "/classes/" + className, row);
        EXPECT_EQ(r.status, 201) << className << " " << r.body;
        return r.json().value("objectId", "");
    }
    static json pointer(const std::string& objectId) { return friendPointer(objectId); }
};

// One row goes through its whole life: created with the owner's token, found by userId, fetched by
// objectId, updated, then read again. The reads use the public keys alone.
TEST_F(ParseServerTest, PlayerRowIsCreatedQueriedFetchedAndUpdatedAsTheGameDoesIt) {
    auto owner = player("player");
    std::string uid = owner.uid;
    std::string id = create("QZ_User", owner,
                            {{"name", "لاعب عربي"},
                             {"country", "sa"},
                             {"level", 12},
                             {"img", "avatar3.png"},
                             {"c", 150}});
    ASSERT_FALSE(id.empty());

    // The last argument lists the keys wanted. The query leaves out country although the row has
    // it, and the fetch by id below asks for country and c to show that both were stored.
    auto q = peers().query("QZ_User", {{"userId", uid}}, "objectId,name,level");
    ASSERT_EQ(q.status, 200) << q.body;
    auto rows = q.json()["results"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["objectId"], id);
    EXPECT_EQ(rows[0]["name"], "لاعب عربي");
    EXPECT_EQ(rows[0]["level"], 12);
    EXPECT_FALSE(rows[0].contains("country")) << "only the asked keys come back";

    auto f = peers().parse("GET", "/classes/QZ_User/" + id + "?keys=country,c");
    ASSERT_EQ(f.status, 200) << f.body;
    EXPECT_EQ(f.json()["country"], "sa");
    EXPECT_EQ(f.json()["c"], 150);

    // One PUT both sets and removes: level goes from 12 to 13 while img is deleted by its marker.
    auto u = peers().parseAs(owner, "PUT", "/classes/QZ_User/" + id,
                             {{"level", 13}, {"img", {{"__op", "Delete"}}}});
    ASSERT_EQ(u.status, 200) << u.body;
    EXPECT_TRUE(u.json().contains("updatedAt"));
    auto after = peers().parse("GET", "/classes/QZ_User/" + id).json();
    EXPECT_EQ(after["level"], 13);
    EXPECT_FALSE(after.contains("img")) << "the DELETE marker removes the field";

    // A query that matches nothing still answers 200, with an empty list. A caller has to look at
    // the results and not at the status to learn that a player has no row.
    auto none = peers().query("QZ_User", {{"userId", uniqueId("nobody")}}, "objectId");
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(none.json()["results"].empty());
}

// The same sequence runs for each class in the table: create, fetch by id, query by player,
// update, then a second create that must fail.
TEST_F(ParseServerTest, EveryPlayerClassTakesItsRowsAndOnlyOneRowPerPlayer) {
    struct Case {
        std::string className;
        json fields;
    };
    // The fields are the least each case needs, and the userId is added in the loop. The first
    // daily value, 3221225472, is above the signed 32-bit maximum of 2147483647, and level may be
    // negative.
    const std::vector<Case> cases = {
        {"QZ_User", {{"name", "أ"}, {"level", 1}}},
        {"QZ_Friends", {{"friends", json::array()}}},
        {"QZ_DLG", {{"dl", "AbC12"}}},
        {"QZ_IDs", {{"e", "p@example.com"}}},
        {"Progress_QZ", {{"daily", {3221225472LL, 2, 1}}, {"level", -57}, {"stars", 9}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.className);
        // A new account for each class means that the row made for one class cannot be what causes
        // the refusal in the next.
        auto owner = player("row");
        std::string uid = owner.uid;
        // The row keeps its userId here because the second create below sends it directly. That
        // one cannot go through create(), which expects a 201.
        json row = c.fields;
        row["userId"] = uid;
        std::string id = create(c.className, owner, row);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(peers().parse("GET", "/classes/" + c.className + "/" + id).status, 200)
            << "fetch by id";
        auto q = peers().query(c.className, {{"userId", uid}}, "objectId");
        ASSERT_EQ(q.status, 200);
        EXPECT_EQ(q.json()["results"].size(), 1u);
        // The update sends the fields without a userId, so it shows that an owner can rewrite the
        // row without naming the player again.
        EXPECT_EQ(
            peers().parseAs(owner, "PUT", "/classes/" + c.className + "/" + id, c.fields).status,
            200);

        // The second row is sent with the same token and the same content as the first, so the
        // duplicate player is the one thing left to refuse. 137 is Parse's code for a duplicate
        // value.
        auto second = peers().parseAs(owner, "POST", "/classes/" + c.className, row);
        EXPECT_EQ(second.status, 400) << second.body;
        EXPECT_EQ(second.json().value("code", 0), 137) << "a second row for the player is refused";
    }
}

// Three rows are made and two are asked for, so the query by list has to leave one out as well as
// find the others.
TEST_F(ParseServerTest, ProgressRowsAreFoundByOneIdOrByAListOfIds) {
    std::string a = uniqueId("p"), b = uniqueId("p"), c = uniqueId("p");
    setUp("Progress_QZ", {{"userId", a}, {"level", -57}, {"daily", {3221225472LL, 2}}});
    setUp("Progress_QZ", {{"userId", b}, {"level", -3}});
    setUp("Progress_QZ", {{"userId", c}, {"level", -9}});

    auto one = peers().query("Progress_QZ", {{"userId", a}}, "objectId,daily,level").json();
    ASSERT_EQ(one["results"].size(), 1u);
    EXPECT_EQ(one["results"][0]["level"], -57);
    // Read as a signed 32-bit number, 3221225472 would come out as -1073741824, so the value is
    // taken as 64 bits.
    EXPECT_EQ(one["results"][0]["daily"][0].get<int64_t>(), 3221225472LL) << "32-bit month values";

    // The list names a, c and an id that has no row. The unknown id adds nothing and causes no
    // error, and b must be missing from the answer because it was not named.
    auto some =
        peers().query("Progress_QZ", {{"userId", {{"$in", {a, c, uniqueId("none")}}}}}, "userId");
    // The ids are gathered in a set because the query asks for no order, so the rows may come back
    // either way round.
    std::set<std::string> found;
    auto rows = some.json()["results"];
    for (auto& r : rows)
        found.insert(r["userId"].get<std::string>());
    EXPECT_EQ(found, (std::set<std::string>{a, c})) << some.body;
}

TEST_F(ParseServerTest, AddUniqueTwiceListsAFriendOnceAndTheFriendMayTakeItsOwnEntryOut) {
    // Two accounts are needed: "me" owns the friend list, and friendOne owns the player row that
    // the list points to.
    auto me = player("me"), friendOne = player("friend");
    // The list holds pointers to QZ_User rows, so what goes into it is the objectId of the
    // friend's row and not the friend's uid.
    std::string friendRow = create("QZ_User", friendOne, {{"name", "صديق"}});
    std::string row = create("QZ_Friends", me, json::object());

    // Both passes send the same pointer and both must answer 200: adding a friend who is already
    // listed is a success that changes nothing, so a repeated request does no harm.
    for (int i = 0; i < 2; ++i) {
        auto r = peers().parseAs(me, "PUT", "/classes/QZ_Friends/" + row,
                                 friendsOp("AddUnique", {friendRow}));
        ASSERT_EQ(r.status, 200) << r.body;
    }
    auto list = peers().parse("GET", "/classes/QZ_Friends/" + row).json()["friends"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], pointer(friendRow))
        << "compared as JSON: the server orders keys its own way";

    // Rejecting a request undoes the sender's side: the friend writes another player's row, but
    // only its own entry.
    auto r = peers().parseAs(friendOne, "PUT", "/classes/QZ_Friends/" + row,
                             friendsOp("Remove", {friendRow}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(peers().parse("GET", "/classes/QZ_Friends/" + row).json()["friends"].empty());
}

TEST_F(ParseServerTest, RequestsWithoutBothKeysAreRefused) {
    // These headers are built by hand so that each case controls exactly which keys are sent.
    const std::string app = "X-Parse-Application-Id: " + peers().setting("parseAppId");
    const std::string rest = "X-Parse-REST-API-Key: " + peers().setting("parseRestKey");
    // Each wrong key is paired with a correct application id or REST key, so a single bad value is
    // enough for the refusal. The wrong master key stands beside a valid application id and must
    // not pass on the strength of it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"no keys", {}},
        {"application id only", {app}},
        {"REST key only", {rest}},
        {"wrong REST key", {app, "X-Parse-REST-API-Key: not-the-key"}},
        {"wrong application id", {"X-Parse-Application-Id: other", rest}},
        {"wrong master key", {app, "X-Parse-Master-Key: not-the-key"}},
    };
    for (auto& [what, headers] : cases) {
        SCOPED_TRACE(what);
        // Each set of headers is tried on a read and on a create, since a rule that guarded just
        // one of them would leave the other open.
        auto q = peers().parseWith("GET", "/classes/QZ_User", nullptr, headers);
        EXPECT_EQ(q.status, 403) << q.body;
        auto c =
            peers().parseWith("POST", "/classes/QZ_User", {{"userId", uniqueId("k")}}, headers);
        EXPECT_EQ(c.status, 403) << c.body;
    }
    // The same read with both keys answers 200, which shows that the 403s above come from the
    // headers and not from the path or the class.
    EXPECT_EQ(peers().parse("GET", "/classes/QZ_User").status, 200) << "both keys pass";
}

// The owner writes the two private values, and the public keys then try to get them back by
// fetching, by listing and by filtering.
TEST_F(ParseServerTest, PublicKeysCannotReadEmailsOrPushTokens) {
    auto owner = player("private");
    std::string uid = owner.uid;
    std::string userRow = create("QZ_User", owner, {{"name", "خاص"}, {"pushToken", "tok-123"}});
    std::string idsRow = create("QZ_IDs", owner, {{"e", "secret@example.com"}});

    struct Case {
        std::string what, method, path;
    };
    // These reads are expected to succeed with 200. A hidden field is dropped from the answer and
    // the request is not refused, even when keys asks for that field by name.
    const std::vector<Case> reads = {
        {"user fetched", "GET", "/classes/QZ_User/" + userRow},
        {"user fetched asking for the token", "GET",
         "/classes/QZ_User/" + userRow + "?keys=pushToken"},
        {"users listed", "GET", "/classes/QZ_User?keys=pushToken,name"},
        {"e-mail row fetched", "GET", "/classes/QZ_IDs/" + idsRow},
        {"e-mail rows listed", "GET", "/classes/QZ_IDs?keys=e"},
    };
    for (auto& c : reads) {
        SCOPED_TRACE(c.what);
        auto r = peers().parse(c.method, c.path);
        EXPECT_EQ(r.status, 200) << r.body;
        // The raw body is searched instead of one field, so the value would be caught wherever in
        // the answer it turned up.
        EXPECT_EQ(r.body.find("tok-123"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("secret@example.com"), std::string::npos) << r.body;
    }
    // Guessing through a condition on the hidden field is refused outright.
    for (auto& [cls, where] :
         std::vector<std::pair<std::string, json>>{{"QZ_User", {{"pushToken", "tok-123"}}},
                                                   {"QZ_IDs", {{"e", "secret@example.com"}}},
                                                   {"QZ_IDs", {{"e", {{"$regex", "^s"}}}}}}) {
        SCOPED_TRACE(where.dump());
        auto r = peers().query(cls, where, "objectId");
        // An answer to such a condition would reveal the value without showing it: "^s" matches
        // the stored e-mail, so a returned row would give away its first letter. The exact status
        // is left open, and the row's id must not appear either.
        EXPECT_NE(r.status, 200) << r.body;
        EXPECT_EQ(r.body.find(idsRow), std::string::npos);
    }
    // The object layer still finds the e-mail row by its player.
    auto own = peers().query("QZ_IDs", {{"userId", uid}}, "objectId");
    ASSERT_EQ(own.status, 200);
    EXPECT_EQ(own.json()["results"][0]["objectId"], idsRow);
    // The values are stored: the master key sees them.
    EXPECT_EQ(peers().parseMaster("GET", "/classes/QZ_IDs/" + idsRow).json()["e"],
              "secret@example.com");
}

// All the refused requests carry the owner's own token, so they fail because of what they ask and
// not because of who asks.
TEST_F(ParseServerTest, PublicKeysCannotMoveDeleteOrReshapeRows) {
    auto owner = player("owner");
    std::string uid = owner.uid;
    std::string row = create("QZ_User", owner, {{"name", "مالك"}});
    std::string friends = create("QZ_Friends", owner, json::object());

    struct Case {
        std::string what, method, path;
        json body;
    };
    // A null body is used where the request has none, for the DELETE and for the GET. The other
    // cases differ in what they try to change: the row's owner, the fields of a class, the set of
    // classes, the push log or the schema.
    const std::vector<Case> refused = {
        {"userId changed", "PUT", "/classes/QZ_User/" + row, {{"userId", uniqueId("thief")}}},
        {"userId removed", "PUT", "/classes/QZ_User/" + row, {{"userId", {{"__op", "Delete"}}}}},
        {"friends row moved", "PUT", "/classes/QZ_Friends/" + friends, {{"userId", uniqueId("x")}}},
        {"row deleted", "DELETE", "/classes/QZ_User/" + row, nullptr},
        {"new field", "PUT", "/classes/QZ_User/" + row, {{"admin", true}}},
        {"new class", "POST", "/classes/QZ_Other", {{"userId", uid}}},
        {"push log read", "GET", "/classes/QZ_PushLog", nullptr},
        {"push log written", "POST", "/classes/QZ_PushLog", {{"recId", uid}}},
        {"schema changed", "POST", "/schemas/QZ_User", {{"className", "QZ_User"}}},
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.what);
        auto r = peers().parseAs(owner, c.method, c.path, c.body);
        // Different rules turn these requests down, so any status from 400 up counts as a refusal.
        EXPECT_GE(r.status, 400) << r.body;
    }
    // A refusal status alone would not prove that nothing was written. The master key reads the
    // row again: it survived the DELETE, still belongs to its owner and gained no new field.
    auto kept = peers().parseMaster("GET", "/classes/QZ_User/" + row).json();
    EXPECT_EQ(kept["userId"], uid);
    EXPECT_FALSE(kept.contains("admin"));
    auto same =
        peers().parseAs(owner, "PUT", "/classes/QZ_User/" + row, {{"userId", uid}, {"level", 2}});
    EXPECT_EQ(same.status, 200) << "writing the same userId back is an ordinary update: "
                                << same.body;
}

// It adds no members; it gives the getFriends tests a suite name of their own while keeping the
// purge and the row helpers.
class GetFriendsTest : public ParseServerTest {};

// 130 friends are used because an ordinary Parse query returns 100 rows unless told otherwise, so
// a function that forgot this would lose 30 of them.
TEST_F(GetFriendsTest, AnswersEveryFriendPastAHundredWithThePublicFieldsAskedFor) {
    std::string me = uniqueId("many");
    const int count = 130;
    std::vector<std::string> rows;
    std::string url = peers().setting("parseUrl");
    // The paths inside a batch must begin with the path the server is mounted on. The search skips
    // the two slashes after the scheme and finds the next one, so a URL whose path is /parse gives
    // "/parse". A parseUrl with no path would make substr throw.
    std::string mount = url.substr(url.find('/', url.find("//") + 2));
    // Parse accepts 50 requests in a batch by default. With 130 rows, start takes the values 0, 50
    // and 100, and std::min cuts the last batch to 30.
    for (int start = 0; start < count; start += 50) {
        json requests = json::array();
        for (int i = start; i < std::min(count, start + 50); ++i)
            requests.push_back({{"method", "POST"},
                                {"path", mount + "/classes/QZ_User"},
                                {"body",
                                 {{"userId", me + "-f" + std::to_string(i)},
                                  {"name", "صديق " + std::to_string(i)},
                                  {"level", i + 1},
                                  {"pushToken", "tok" + std::to_string(i)},
                                  {"c", 1000}}}});
        auto b = peers().parseMaster("POST", "/batch", {{"requests", requests}});
        ASSERT_EQ(b.status, 200) << b.body;
        // Batch answers come in the order of the requests, so rows[i] is the objectId of friend i.
        // The lookup table below depends on that.
        for (auto& r : b.json())
            rows.push_back(r["success"]["objectId"].get<std::string>());
    }
    ASSERT_EQ(rows.size(), size_t(count));
    std::string row = setUp("QZ_Friends", {{"userId", me}});
    ASSERT_EQ(peers()
                  .parseMaster("PUT", "/classes/QZ_Friends/" + row, friendsOp("AddUnique", rows))
                  .status,
              200);
    // The answer follows the list as the row holds it.
    std::vector<std::string> order;
    auto stored = peers().parse("GET", "/classes/QZ_Friends/" + row).json()["friends"];
    for (auto& p : stored)
        order.push_back(p["objectId"].get<std::string>());
    ASSERT_EQ(order.size(), size_t(count));
    // This leads from an objectId back to the number the friend was created with, which is needed
    // because the list may be held in an order other than that of creation.
    std::map<std::string, int> indexOf;
    for (int i = 0; i < count; ++i)
        indexOf[rows[i]] = i;

    // The request also asks for pushToken and c. Every friend row holds both, so their absence
    // from the answer is the function's doing and not a gap in the data.
    auto r = peers().cloud(
        "getFriends",
        {{"userId", me}, {"returnFields", {"userId", "level", "name", "pushToken", "c"}}});
    ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
    auto result = r.json()["result"];
    EXPECT_EQ(result["objectId"], row);
    auto friends = result["friends"];
    // This has to be a fatal check, because the loop below indexes the list up to count.
    ASSERT_EQ(friends.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        auto& f = friends[i];
        EXPECT_EQ(f["objectId"], order[i]) << "in the order of the list";
        // The place in the answer gives the objectId, and the objectId gives the creation number.
        // If the first friend listed was made with i = 7, its userId must end in "-f7" and its
        // level must be 8.
        int made = indexOf[order[i]];
        EXPECT_EQ(f["userId"], me + "-f" + std::to_string(made));
        EXPECT_EQ(f["level"], made + 1);
        // Comparing the whole set of keys catches an extra field as well as a missing one.
        // objectId is expected although it was not asked for.
        std::set<std::string> keys;
        for (auto& [k, v] : f.items())
            keys.insert(k);
        EXPECT_EQ(keys, (std::set<std::string>{"objectId", "userId", "level", "name"}))
            << "push tokens and wallets are never handed out";
    }
}

// Two players each have a list with one friend, so an answer built from the wrong list would show
// the other friend's name.
TEST_F(GetFriendsTest, FindsTheCallersOwnRowWhateverObjectIdItSends) {
    std::string me = uniqueId("me"), other = uniqueId("other");
    std::string mine =
        setUp("QZ_User", {{"userId", me + "-f"}, {"name", "صديقي"}, {"img", "a.png"}});
    std::string theirs = setUp("QZ_User", {{"userId", other + "-f"}, {"name", "غريب"}});
    std::string myRow = setUp("QZ_Friends", {{"userId", me}});
    std::string otherRow = setUp("QZ_Friends", {{"userId", other}});
    // The status of these two writes is not checked here; if the first one failed, it would show
    // below as a friend list of the wrong size.
    peers().parseMaster("PUT", "/classes/QZ_Friends/" + myRow, friendsOp("AddUnique", {mine}));
    peers().parseMaster("PUT", "/classes/QZ_Friends/" + otherRow, friendsOp("AddUnique", {theirs}));

    struct Case {
        std::string what;
        json objectId;
    };
    for (auto& c : std::vector<Case>{{"no objectId", nullptr},
                                     {"its own objectId", myRow},
                                     {"another player's row", otherRow},
                                     {"a stale id", "doesNotExist"}}) {
        SCOPED_TRACE(c.what);
        json params = {{"userId", me}, {"returnFields", {"name", "img"}}};
        // A null in the table means that the parameter is left out altogether, not that a null is
        // sent.
        if (!c.objectId.is_null()) params["objectId"] = c.objectId;
        // All four cases must give the same answer, so the list is chosen by userId and the
        // objectId sent has no influence on it.
        auto result = peers().cloud("getFriends", params).json()["result"];
        EXPECT_EQ(result["objectId"], myRow);
        ASSERT_EQ(result["friends"].size(), 1u);
        EXPECT_EQ(result["friends"][0]["name"], "صديقي");
        EXPECT_EQ(result["friends"][0]["img"], "a.png");
    }
}

TEST_F(GetFriendsTest, PlayerWithoutAListGetsAnEmptyOneAndBadRequestsGetParseErrors) {
    auto none =
        peers().cloud("getFriends", {{"userId", uniqueId("lonely")}, {"returnFields", {"name"}}});
    ASSERT_EQ(none.status, 200) << none.body;
    // The whole result is compared, so an objectId in it would fail the test just as a friend
    // would.
    EXPECT_EQ(none.json()["result"], (json{{"friends", json::array()}}))
        << "no row: an empty list and no objectId";

    // The first three cases have a missing, an empty and a non-string userId. The last two have a
    // usable userId, so the refusal must come from returnFields: a string where a list belongs,
    // then a list holding numbers.
    for (auto& params : std::vector<json>{json::object(),
                                          {{"userId", ""}},
                                          {{"userId", 5}},
                                          {{"userId", "x"}, {"returnFields", "name"}},
                                          {{"userId", "x"}, {"returnFields", {1, 2}}}}) {
        SCOPED_TRACE(params.dump());
        auto r = peers().cloud("getFriends", params);
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.json().contains("code") && r.json().contains("error")) << r.body;
    }
}

// Pushes are observed through QZ_PushLog: the tests count and read its rows to learn what was
// sent, to whom and with which text.
class PushTest : public ParseServerTest {
  protected:
    json pushLog(const std::string& recId) {
        // The log is read with the master key because the public keys are refused on this class,
        // even with a player's token.
        auto r = peers().parseMaster("GET", "/classes/QZ_PushLog?where=" +
                                                urlEncode(json{{"recId", recId}}.dump()));
        return r.json()["results"];
    }
    // A player's row (with a push token when given) and its objectId.
    std::string row(const std::string& uid, const std::string& token = "") {
        json r = {{"userId", uid}, {"name", "لاعب"}};
        // Without a token the field is left out of the row, so "no token" means a missing field
        // and not an empty string.
        if (!token.empty()) r["pushToken"] = token;
        return setUp("QZ_User", r);
    }
    // The sender's friend list: the rows given.
    void friendsOf(const Account& sender, const std::vector<std::string>& rows) {
        // The rows are objectIds of QZ_User rows, not uids. Call this once for each sender, since
        // a player has a single list row.
        std::string list = setUp("QZ_Friends", {{"userId", sender.uid}});
        // A fatal failure here leaves just this helper, and the calling test continues with a list
        // that may be empty.
        ASSERT_EQ(
            peers()
                .parseMaster("PUT", "/classes/QZ_Friends/" + list, friendsOp("AddUnique", rows))
                .status,
            200);
    }
};

TEST_F(PushTest, PushReachesOnlyAFriendWithATokenAndCarriesACleanShortName) {
    auto sender = player("sender");
    // The three recipients separate the conditions: rec is a friend with a token, silent is a
    // friend without one, and stranger has a token but is no friend.
    std::string rec = uniqueId("rec"), silent = uniqueId("silent"), stranger = uniqueId("stranger");
    std::string recRow = row(rec, "device-token-1");
    std::string silentRow = row(silent);
    row(stranger, "device-token-2");
    friendsOf(sender, {recRow, silentRow});

    struct Case {
        std::string senderName, shown;
    };
    // In the second name the direction marks and the bell character disappear, and the run of
    // spaces and newline becomes one space. A name that is empty, or empty once its direction
    // marks are gone, is shown as "ضيف". Sixty letters are cut to 24.
    const std::vector<Case> names = {
        {"سارة", "سارة"},
        {"\u202eسارة\u202c\u0007 \n  الثانية", "سارة الثانية"},
        {"", "ضيف"},
        {"\u2066\u2067", "ضيف"},
        {std::string(60, 'x'), std::string(24, 'x')},
    };
    for (auto& c : names) {
        SCOPED_TRACE(c.senderName);
        auto r = peers().cloudAs(
            sender, "QZ_sendPushToUser",
            {{"senderName", c.senderName}, {"recId", rec}, {"recName", "مستلم"}, {"atLevel", 40}});
        ASSERT_EQ(r.status, 200) << r.body;
        auto log = pushLog(rec);
        ASSERT_FALSE(log.empty());
        auto& last = log.back();
        EXPECT_EQ(last["senderName"], c.shown);
        // No senderId was sent; the function takes it from the caller's token.
        EXPECT_EQ(last["senderId"], sender.uid);
        EXPECT_EQ(last["pushToken"], "device-token-1");
        EXPECT_EQ(last["atLevel"], 40);
        EXPECT_NE(last["body"].get<std::string>().find(c.shown), std::string::npos);
        // Deleting the row keeps the log to the one push just made, so back() is the right entry
        // in each round. It also matters for the hourly limit, which counts these rows, and for
        // the check at the end of the test that the log is empty.
        peers().parseMaster("DELETE", "/classes/QZ_PushLog/" + last["objectId"].get<std::string>());
    }

    // A friend without a token, a player who is no friend, and nobody: the same refusal.
    for (auto& recId : {silent, stranger, uniqueId("unknown"), sender.uid}) {
        SCOPED_TRACE(recId);
        auto r = peers().cloudAs(sender, "QZ_sendPushToUser",
                                 {{"senderName", "س"}, {"recId", recId}, {"atLevel", 2}});
        // The four ids fail for different reasons, the last being the sender itself, yet all get
        // code 101, so the answer does not tell a caller whether such a player exists.
        EXPECT_EQ(r.json().value("code", 0), 101)
            << "the same refusal with or without a row: " << r.body;
        EXPECT_TRUE(pushLog(recId).empty());
    }
    // Nobody signed in, or a token that is not one: no push at all.
    auto anonymous = peers().cloud("QZ_sendPushToUser", {{"recId", rec}, {"atLevel", 2}});
    // Two codes are told apart: 119 when no player is signed in, and 209 when a token is given but
    // does not hold.
    EXPECT_EQ(anonymous.json().value("code", 0), 119) << anonymous.body;
    // A copy is altered, so the sender's own token stays valid.
    Account forged = sender;
    forged.idToken += "x";
    auto bad = peers().cloudAs(forged, "QZ_sendPushToUser", {{"recId", rec}, {"atLevel", 2}});
    EXPECT_EQ(bad.json().value("code", 0), 209) << bad.body;
    EXPECT_TRUE(pushLog(rec).empty());
}

TEST_F(PushTest, EachRecipientGetsOnlyAFewPushesAnHour) {
    auto sender = player("sender");
    std::string rec = uniqueId("busy"), other = uniqueId("calm");
    friendsOf(sender, {row(rec, "t1"), row(other, "t2")});
    int sent = 0;
    json refusal;
    // Eight attempts are made against a limit of five: the rounds with i from 0 to 4 succeed, and
    // 5 to 7 are refused. refusal keeps the last refused answer, whose code is checked below.
    for (int i = 0; i < 8; ++i) {
        auto r = peers().cloudAs(
            sender, "QZ_sendPushToUser",
            {{"senderName", "s" + std::to_string(i)}, {"recId", rec}, {"atLevel", i + 1}});
        if (r.status == 200)
            ++sent;
        else
            refusal = r.json();
    }
    EXPECT_EQ(sent, 5) << "the peers allow five per recipient per hour";
    EXPECT_EQ(refusal.value("code", 0), 155) << refusal.dump();
    // The refused attempts leave no row in the log, so trying again does not use up more of the
    // limit.
    EXPECT_EQ(pushLog(rec).size(), 5u);
    // The same sender gets through to a second recipient, so the count belongs to the recipient
    // and not to the sender.
    EXPECT_EQ(
        peers().cloudAs(sender, "QZ_sendPushToUser", {{"recId", other}, {"atLevel", 3}}).status,
        200)
        << "another recipient is not held back";
}

// The map page's announcement of a completed page or book to the player's friends.
TEST_F(PushTest, FriendsPushGoesFromTheCallerToItsFriendsWithTokensWithinTheLimit) {
    auto sender = player("sender"), impostor = player("impostor");
    std::string b = uniqueId("b"), c = uniqueId("c"), quiet = uniqueId("quiet"),
                busy = uniqueId("busy"), outsider = uniqueId("outsider");
    std::string busyRow = row(busy, "tok-busy");
    row(outsider, "tok-outsider");
    // Four friends cover the outcomes: b and c can be reached, quiet has no token, and busy has a
    // token but will be at its limit. outsider has a token and is on no list.
    friendsOf(sender, {row(b, "tok-b"), row(c, "tok-c"), row(quiet), busyRow});
    // The busy friend already had the hour's pushes.
    for (int i = 0; i < 5; ++i)
        setUp("QZ_PushLog", {{"recId", busy}, {"pushToken", "tok-busy"}, {"body", "x"}});

    const std::string island = "الصفحة الأولى من كتاب الصحراء";
    // The call claims the impostor's id and puts control characters in both texts. The caller's
    // token has to decide the sender, and the cleaning has to apply to the island text as well as
    // to the name.
    auto r = peers().cloudAs(sender, "QZ_sendPushToFriends",
                             {{"senderId", impostor.uid},
                              {"senderName", "\u202eنور\u202c"},
                              {"island", island + "\u0007"}});
    ASSERT_EQ(r.status, 200) << r.body;
    // Four friends give two sent and one skipped, so one of quiet and busy appears in neither
    // number. The counts need not add up to the length of the list.
    EXPECT_EQ(r.json()["result"], (json{{"sent", 2}, {"skipped", 1}}));
    for (auto& [rec, token] :
         std::vector<std::pair<std::string, std::string>>{{b, "tok-b"}, {c, "tok-c"}}) {
        SCOPED_TRACE(rec);
        auto log = pushLog(rec);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0]["senderId"], sender.uid) << "the caller, whatever senderId says";
        EXPECT_EQ(log[0]["senderName"], "نور");
        EXPECT_EQ(log[0]["pushToken"], token);
        // The text is compared in full: the cleaned name, the verb, the island without its
        // trailing bell character, and an exclamation mark.
        EXPECT_EQ(log[0]["body"], "نور أكمل " + island + "!");
    }
    EXPECT_TRUE(pushLog(quiet).empty()) << "no token, no push";
    EXPECT_EQ(pushLog(busy).size(), 5u) << "the per-recipient limit holds";
    EXPECT_TRUE(pushLog(outsider).empty()) << "only friends";

    // The impostor, with friends of its own, sends only to those; nobody signed in sends nothing.
    auto none =
        peers().cloudAs(impostor, "QZ_sendPushToFriends",
                        {{"senderId", sender.uid}, {"senderName", "x"}, {"island", island}});
    // The impostor has no friend list in this test. The call still succeeds, with both counts at
    // zero, although its senderId names a player who has friends.
    ASSERT_EQ(none.status, 200) << none.body;
    EXPECT_EQ(none.json()["result"], (json{{"sent", 0}, {"skipped", 0}}));
    auto anonymous =
        peers().cloud("QZ_sendPushToFriends",
                      {{"senderId", sender.uid}, {"senderName", "x"}, {"island", island}});
    EXPECT_EQ(anonymous.json().value("code", 0), 119) << anonymous.body;
    // The single row is the one from the first call, so neither of the two later calls reached
    // this friend.
    EXPECT_EQ(pushLog(b).size(), 1u);
}

} // namespace
