// A hostile client holding the public keys (they ship in the game) against the peers: other
// players' pictures through each upload route, other players' rows, access-control lists, bad
// and oversize values, Parse's system routes, pointers to no row. And what must still work: a
// guest's share picture, a player's own entry in another player's friend list, the progress
// row's negated level.
#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "backend/FileUploader.h"
#include "core/core_fixture.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/http.h"
#include "platform/auth_service.h"
#include "support/frames.h"
#include "support/peers.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
using vt::friendPointer;
using vt::friendsOp;

namespace {

// Sends the peers' servers requests that a holder of the public keys can form, then judges both
// the answer and what is stored afterwards. Each test makes fresh accounts with player(), writes
// their rows as the owner through rowOf(), runs a table of cases in order and, where stored rows
// matter, reads them back with the master key through master(). Pictures go through the game's own
// FileUploader, while rows and system routes are asked of Parse directly. SetUp points
// process-wide state (deployment settings, uploader, sign-in service) at the peers and TearDown
// resets what it changed, so the tests have to run one after another in a process.
class HostileClientTest : public test::CoreTest {
  protected:
    // The ASSERT leaves SetUp at once when the peers are down. GoogleTest then skips the test body
    // but still calls TearDown, which therefore has to cope with a half-finished setup.
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        engine::Clock::get().setDeviceStart(static_cast<double>(std::time(nullptr)));
        deployment::setAll(peers().deployment());
        // The uploader is one shared instance, so it is reset on the way in as well as on the way
        // out; each test starts without what an earlier one left in it.
        FileUploader::resetForNewRun();
        platform::auth::setServiceUrl(peers().setting("authUrl"));
    }
    // This fixture's own state goes first and the base fixture's last, the reverse of SetUp. It
    // also runs after an ASSERT has cut a test short.
    void TearDown() override {
        engine::http::reset();
        FileUploader::resetForNewRun();
        platform::auth::resetForNewRun();
        CoreTest::TearDown();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    // The tag goes through uniqueId so that two tests using the same tag get different accounts.
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    static vt::Account player(const std::string& tag) {
        auto a = peers().signIn(vt::uniqueId(tag));
        EXPECT_FALSE(a.uid.empty());
        return a;
    }
    // The owner's row, written as the owner; its objectId.
    static std::string rowOf(const vt::Account& owner, const std::string& cls, json fields) {
        // The fields are a copy, so the caller's object keeps its shape. A userId already among
        // them would be overwritten: the row belongs to the account that signs the request.
        fields["userId"] = owner.uid;
        auto r = peers().parseAs(owner, "POST", "/classes/" + cls, fields);
        EXPECT_EQ(r.status, 201) << cls << " " << r.body;
        // A refused create gives an empty id after the failed EXPECT above, and the test goes on;
        // later failures on paths ending in a bare slash come from here.
        return r.json().value("objectId", "");
    }
    static json pointer(const std::string& objectId) { return friendPointer(objectId); }
    // Reads with the master key, so the result shows what is stored and does not depend on the
    // access rules under test.
    static json master(const std::string& path) { return peers().parseMaster("GET", path).json(); }
};

// ---- pictures -------------------------------------------------------------------------------

using Route = void (FileUploader::*)(const std::string&, FileUploader::BaseDir, const std::string&,
                                     FileUploader::Callback);
// The names are more than labels for the trace: the picture test compares them with "signedUrl" to
// decide whether a case is added, so renaming an entry changes what is tested.
const std::pair<const char*, Route> kServerRoutes[] = {
    {"raw", &FileUploader::rawUpload},
    {"multipart", &FileUploader::MultipartUpload},
    {"signedUrl", &FileUploader::uploadBySignedUrl}};

// Every route gets the same cases, and each case is judged twice: by the result the uploader
// reports to its callback and, where the bytes can tell, by reading the file back from its public
// place.
TEST_F(HostileClientTest, PicturesThroughEveryUploadRouteOnlyWhereTheCallerMayPutThem) {
    auto me = player("me"), victim = player("victim");
    // The eight bytes are the PNG signature and the rest is unique text, not image data. The
    // unique part lets the read-back tell this run's upload from a picture stored earlier.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + vt::uniqueId("pixels");
    // Share names as the game makes them: time-stamped, a picture's extension.
    int serial = 1000;
    // The serial keeps names apart when several are made within one second. It is raised before
    // use, so the first name ends in _1001.png and the next in _1002.png.
    auto shareName = [&] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[40];
        std::strftime(buf, sizeof buf, "%Y_%m_%d_%H_%M_%S", &tm);
        return std::string(buf) + "_" + std::to_string(++serial) + ".png";
    };
    // signedIn points at the accounts declared at the top of the test, which outlive the table.
    // The same file name serves as the local file and as the name at the destination.
    struct Case {
        std::string what;
        const vt::Account* signedIn; // nullptr: a guest
        std::string file, folder;
        std::string bytes;
        bool stored;
    };
    for (auto& [routeName, route] : kServerRoutes) {
        SCOPED_TRACE(routeName);
        // Drawn once per route and used by two cases: the guest's upload fills the name, and the
        // later upload must find it taken. Reordering those two cases would turn both expectations
        // round.
        const std::string taken = shareName();
        std::vector<Case> cases = {
            {"the caller's own profile picture", &me, me.uid, "vendrix/profileImage/", png, true},
            {"another player's profile picture", &me, victim.uid, "vendrix/profileImage/", png,
             false},
            {"a guest's profile picture", nullptr, victim.uid, "vendrix/profileImage/", png, false},
            {"a guest's share picture", nullptr, taken, "vendrix/triviaShare/", png, true},
            {"a share picture over one that is there", &me, taken, "vendrix/triviaShare/", png,
             false},
            {"a page that is no picture", nullptr, "a.html", "vendrix/triviaShare/",
             "<script>alert(1)</script>", false},
            {"a share picture under another name", nullptr, "x.png", "vendrix/pageComplete/", png,
             false},
            {"a folder of no kind", nullptr, shareName(), "vendrix/anything/", png, false},
        };
        // The server sees the bytes of these two routes: a share picture must be one.
        if (std::string(routeName) != "signedUrl")
            cases.push_back({"a share name holding a page", nullptr, shareName(),
                             "vendrix/bookComplete/", "<html><script>alert(1)</script></html>",
                             false});
        // The cases run in table order on one server, and what one stores stays there for the
        // next.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.signedIn)
                platform::auth::setAccount(c.signedIn->uid, c.signedIn->refreshToken);
            else
                platform::auth::setAccount("", "");
            // The route reads its bytes from the documents folder, so the file has to be there
            // under c.file before the call.
            writeDoc(c.file, c.bytes);
            // Empty means that no answer has come yet, which a plain bool could not tell from a
            // refusal. The callback writes here by reference, so the wait below has to end before
            // this goes out of scope.
            std::optional<bool> ok;
            FileUploader& up = FileUploader::getInstance();
            (up.*route)(c.file, engine::BaseDir::Documents, c.folder,
                        [&](bool good, std::optional<std::string>) { ok = good; });
            ASSERT_TRUE(vt::pumpUntil([&] { return ok.has_value(); }));
            EXPECT_EQ(*ok, c.stored);
            auto back = vt::httpRequest("GET", up.getBaseUrl() + c.folder + c.file);
            // Refused cases compare bytes only for the victim's picture. The upload over a taken
            // share name sends the very bytes already stored there, so a comparison would find
            // them equal even though the upload was refused; for that case the callback's result
            // decides.
            if (c.stored) {
                EXPECT_EQ(back.body, c.bytes);
            } else if (c.file == victim.uid) {
                EXPECT_NE(back.body, c.bytes) << "the victim's picture was not replaced";
            }
        }
    }

    // The pre-signed address binds its content type: nothing a browser would run lands there.
    platform::auth::setAccount("", "");
    // Asks the upload server for an address directly instead of going through FileUploader,
    // because the test must choose the content type of the PUT that follows.
    auto grant = vt::httpRequest(
        "POST", peers().setting("uploadServerUrl") + "/uploadBySignedUrl",
        {"Authorization: " + peers().setting("uploadServerAuth"), "Content-Type: application/json"},
        json{{"filename", shareName()},
             {"bucket", peers().setting("storageBucket")},
             {"path", "vendrix/revealSecret/"}}
            .dump());
    ASSERT_EQ(grant.status, 200) << grant.body;
    std::string address = grant.json()["uploadUrl"];
    // The refused PUT comes first and the accepted one second, on the same address and with the
    // same ACL header. The later 200 shows that the address itself was good, so the 403 was not
    // owed to a broken grant.
    auto page = vt::httpRequest(
        "PUT", address, {"Content-Type: text/html", "x-amz-acl: public-read"}, "<html></html>");
    EXPECT_EQ(page.status, 403) << page.body;
    auto picture = vt::httpRequest(
        "PUT", address, {"Content-Type: application/octet-stream", "x-amz-acl: public-read"}, png);
    EXPECT_EQ(picture.status, 200) << picture.body;
}

// ---- rows -----------------------------------------------------------------------------------

TEST_F(HostileClientTest, AnotherPlayersRowsAreNotWritableWithThePublicKeys) {
    auto owner = player("owner"), thief = player("thief");
    std::string user = rowOf(owner, "QZ_User", {{"name", "مالك"}, {"level", 12}, {"c", 50}});
    std::string dlg = rowOf(owner, "QZ_DLG", {{"dl", "abc123"}});
    std::string ids = rowOf(owner, "QZ_IDs", {{"e", "o@example.org"}});
    std::string progress = rowOf(owner, "Progress_QZ", {{"level", -12}});
    // The list starts with exactly one entry, the owner's own user row. The counts further down
    // build on that: 1 after the refused changes, 2 with the thief's entry, 1 again without it.
    std::string friends = rowOf(owner, "QZ_Friends", friendsOp("AddUnique", {user}));
    std::string thiefRow = rowOf(thief, "QZ_User", {{"name", "لص"}});
    std::string other = rowOf(player("other"), "QZ_User", {{"name", "آخر"}});
    // Only the address of this empty account matters: the loop compares pointers with it to choose
    // a request without a token.
    vt::Account nobody; // the public keys alone
    // The field as has three meanings: a real account signs the request, &nobody sends the public
    // keys alone, and nullptr stands for the forged token. The code is the one expected in the
    // reply's body: 209 for the forged token, 119 for the other cases.
    struct Case {
        std::string what;
        const vt::Account* as;
        std::string method, path;
        json body;
        int code;
    };
    // Each row changes one thing about an otherwise ordinary request. The last one adds the
    // thief's own entry, which is allowed by itself further down, and is refused because userId
    // comes along in the same body.
    const std::vector<Case> cases = {
        {"a name of 3,000 characters",
         &thief,
         "PUT",
         "/classes/QZ_User/" + user,
         {{"name", std::string(3000, 'x')}},
         119},
        {"the level", &thief, "PUT", "/classes/QZ_User/" + user, {{"level", 311}}, 119},
        {"the coins", &thief, "PUT", "/classes/QZ_User/" + user, {{"c", 99999999}}, 119},
        {"the push token",
         &thief,
         "PUT",
         "/classes/QZ_User/" + user,
         {{"pushToken", "attacker"}},
         119},
        {"without any token", &nobody, "PUT", "/classes/QZ_User/" + user, {{"level", 2}}, 119},
        {"with a forged token", nullptr, "PUT", "/classes/QZ_User/" + user, {{"level", 2}}, 209},
        {"the invite link", &thief, "PUT", "/classes/QZ_DLG/" + dlg, {{"dl", "mine"}}, 119},
        {"the e-mail", &thief, "PUT", "/classes/QZ_IDs/" + ids, {{"e", "t@example.org"}}, 119},
        {"the progress row",
         &thief,
         "PUT",
         "/classes/Progress_QZ/" + progress,
         {{"level", -1}},
         119},
        {"a row made for the owner",
         &thief,
         "POST",
         "/classes/QZ_DLG",
         {{"userId", owner.uid}, {"dl", "x"}},
         119},
        {"the friend list set whole",
         &thief,
         "PUT",
         "/classes/QZ_Friends/" + friends,
         {{"friends", json::array()}},
         119},
        {"another player's entry added", &thief, "PUT", "/classes/QZ_Friends/" + friends,
         friendsOp("AddUnique", {other}), 119},
        {"the owner's entry removed", &thief, "PUT", "/classes/QZ_Friends/" + friends,
         friendsOp("Remove", {user}), 119},
        {"its own entry with another field", &thief, "PUT", "/classes/QZ_Friends/" + friends,
         json{{"friends", {{"__op", "AddUnique"}, {"objects", {pointer(thiefRow)}}}},
              {"userId", thief.uid}},
         119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vt::HttpReply r;
        if (c.as == nullptr) {
            vt::Account forged = thief;
            // Takes the owner's token and replaces its last two characters, so that one ending in
            // "abYZ" would end in "abxx". The length and everything before the tail stay the
            // owner's, which leaves the server only the altered end to refuse it by.
            forged.idToken = owner.idToken.substr(0, owner.idToken.size() - 2) + "xx";
            r = peers().parseAs(forged, c.method, c.path, c.body);
        } else if (c.as == &nobody) {
            r = peers().parse(c.method, c.path, c.body);
        } else {
            r = peers().parseAs(*c.as, c.method, c.path, c.body);
        }
        // A reply without a code counts as 0. No case expects 0, so a request that was let through
        // fails here.
        EXPECT_EQ(r.json().value("code", 0), c.code) << r.body;
    }
    // A refusal code alone does not prove that nothing was written, so the rows are compared with
    // the values they were created with. pushToken was not among them and must still be absent.
    json kept = master("/classes/QZ_User/" + user);
    EXPECT_EQ(kept["name"], "مالك");
    EXPECT_EQ(kept["level"], 12);
    EXPECT_EQ(kept["c"], 50);
    EXPECT_FALSE(kept.contains("pushToken"));
    EXPECT_EQ(master("/classes/QZ_DLG/" + dlg)["dl"], "abc123");
    EXPECT_EQ(master("/classes/QZ_IDs/" + ids)["e"], "o@example.org");
    // One entry left means that neither the other player's pointer was added nor the list emptied.
    EXPECT_EQ(master("/classes/QZ_Friends/" + friends)["friends"].size(), 1u);

    // What rejecting and ending a friendship need: the thief's own entry comes and goes.
    auto add = peers().parseAs(thief, "PUT", "/classes/QZ_Friends/" + friends,
                               friendsOp("AddUnique", {thiefRow}));
    EXPECT_EQ(add.status, 200) << add.body;
    EXPECT_EQ(master("/classes/QZ_Friends/" + friends)["friends"].size(), 2u);
    auto remove = peers().parseAs(thief, "PUT", "/classes/QZ_Friends/" + friends,
                                  friendsOp("Remove", {thiefRow}));
    EXPECT_EQ(remove.status, 200) << remove.body;
    EXPECT_EQ(master("/classes/QZ_Friends/" + friends)["friends"].size(), 1u);
}

// In Parse an empty ACL leaves a row to the master key alone, and a read-only one stops its
// owner's writes. The test therefore expects a refusal whoever sends the list, the owner included,
// and then checks that the owner's rows still work.
TEST_F(HostileClientTest, AccessControlListsAreRefusedSoNoOwnerIsLockedOut) {
    auto owner = player("locked");
    std::string user = rowOf(owner, "QZ_User", {{"name", "مالك"}, {"level", 3}});
    std::string friends = rowOf(owner, "QZ_Friends", json::object());
    const json readOnly = {{"*", {{"read", true}}}};
    struct Case {
        std::string what, method, path;
        json body;
    };
    const std::vector<Case> cases = {
        {"friend list locked for everyone",
         "PUT",
         "/classes/QZ_Friends/" + friends,
         {{"ACL", json::object()}}},
        {"user row read-only for all", "PUT", "/classes/QZ_User/" + user, {{"ACL", readOnly}}},
        {"a new row with a list",
         "POST",
         "/classes/QZ_DLG",
         {{"userId", owner.uid}, {"dl", "x"}, {"ACL", json::object()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Here nullptr means the public keys without a token, unlike in the test above, where it
        // meant a forged one. The vector's type is spelled out because a bare list of &owner and
        // nullptr has no single type to deduce.
        for (const vt::Account* as : std::vector<const vt::Account*>{&owner, nullptr}) {
            auto r = as ? peers().parseAs(*as, c.method, c.path, c.body)
                        : peers().parse(c.method, c.path, c.body);
            EXPECT_EQ(r.json().value("code", 0), 119) << r.body;
        }
    }
    // The owner still reads, finds and writes its rows.
    EXPECT_EQ(peers().parse("GET", "/classes/QZ_Friends/" + friends).status, 200);
    // Finding is checked apart from reading by id, since Parse leaves a row its ACL hides out of
    // the results instead of reporting an error.
    auto found = peers().query("QZ_Friends", {{"userId", owner.uid}}, "objectId").json();
    EXPECT_EQ(found["results"].size(), 1u);
    EXPECT_EQ(peers().parseAs(owner, "PUT", "/classes/QZ_User/" + user, {{"level", 4}}).status,
              200);
    // Asked with the master key, which ignores ACLs: a row that had been created and hidden by its
    // own list would still show up. The owner has no other QZ_DLG row, so the result must be
    // empty. The where clause is JSON and needs encoding to travel in a query string.
    EXPECT_TRUE(master("/classes/QZ_DLG?where=" +
                       vt::urlEncode(json{{"userId", owner.uid}}.dump()))["results"]
                    .empty());
}

// All writes are made by the rows' owner, so a refusal here is about the value and not about who
// sends it. Accepted cases really change the rows, and the checks at the end rely on which of them
// were accepted.
TEST_F(HostileClientTest, FieldsAreTypedAndBoundedPerClass) {
    auto owner = player("bounds");
    std::string user = rowOf(owner, "QZ_User", {{"name", "حد"}, {"level", 5}});
    std::string dlg = rowOf(owner, "QZ_DLG", {{"dl", "abc"}});
    std::string ids = rowOf(owner, "QZ_IDs", {{"e", "b@example.org"}});
    std::string progress = rowOf(owner, "Progress_QZ", {{"level", -4}});
    const std::string big(10 * 1024 * 1024, 'x');
    struct Case {
        std::string what, cls, id;
        json body;
        bool taken;
    };
    // Limits are tried from both sides: level 311 is taken while 312 and 0 are not. Names are
    // counted in characters, not bytes: the Arabic name has 16 letters and 4 spaces, 36 bytes in
    // UTF-8, and is taken, while 21 plain letters are refused. The month value 3221225472 lies
    // above 2147483647, the largest signed 32-bit number, and must still be accepted.
    const std::vector<Case> cases = {
        {"name of 20 characters", "QZ_User", user, {{"name", "عبد الرحمن بن محمد ب"}}, true},
        {"name of 21 characters", "QZ_User", user, {{"name", std::string(21, 'n')}}, false},
        {"name of 3,000 characters", "QZ_User", user, {{"name", std::string(3000, 'n')}}, false},
        {"a 10 MB name", "QZ_User", user, {{"name", big}}, false},
        {"level -5", "QZ_User", user, {{"level", -5}}, false},
        {"level 0", "QZ_User", user, {{"level", 0}}, false},
        {"level 2.5", "QZ_User", user, {{"level", 2.5}}, false},
        {"level as a text", "QZ_User", user, {{"level", "7"}}, false},
        {"level past the last", "QZ_User", user, {{"level", 312}}, false},
        {"the last level's next", "QZ_User", user, {{"level", 311}}, true},
        {"level removed", "QZ_User", user, {{"level", {{"__op", "Delete"}}}}, false},
        {"99,999,999 coins", "QZ_User", user, {{"c", 99999999}}, false},
        {"coins pushed up by an increment",
         "QZ_User",
         user,
         {{"c", {{"__op", "Increment"}, {"amount", 1e9}}}},
         false},
        {"negative spins", "QZ_User", user, {{"s", -1}}, false},
        {"hints as a fraction", "QZ_User", user, {{"h1", 1.5}}, false},
        {"ordinary wallet", "QZ_User", user, {{"c", 900}, {"h1", 3}, {"s", 2}}, true},
        {"a country that is no code", "QZ_User", user, {{"country", "SAU"}}, false},
        {"a country code", "QZ_User", user, {{"country", "sa"}}, true},
        {"a push token of 10 MB", "QZ_User", user, {{"pushToken", big}}, false},
        {"an avatar of 10 MB", "QZ_User", user, {{"img", big}}, false},
        {"the avatar removed", "QZ_User", user, {{"img", {{"__op", "Delete"}}}}, true},
        {"a field of its own", "QZ_User", user, {{"admin", true}}, false},
        {"a link path of 10 MB", "QZ_DLG", dlg, {{"dl", big}}, false},
        {"a link path with a slash", "QZ_DLG", dlg, {{"dl", "a/b"}}, false},
        {"an e-mail of 10 MB", "QZ_IDs", ids, {{"e", big}}, false},
        {"the progress level negated", "Progress_QZ", progress, {{"level", -57}}, true},
        {"the progress level positive", "Progress_QZ", progress, {{"level", 57}}, false},
        {"daily stars of 32-bit months",
         "Progress_QZ",
         progress,
         {{"daily", {3221225472LL, 2, 1}}},
         true},
        {"daily stars that are no months", "Progress_QZ", progress, {{"daily", {"x"}}}, false},
        {"a friend pointer to no row",
         "QZ_Friends",
         "",
         {{"friends", {{{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", ""}}}}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty id means that the row is to be created instead of changed. Only the friends
        // field is carried over, and it is read from a const object, so a case with an empty id
        // must have that field in its body.
        auto r = c.id.empty()
                     ? peers().parseAs(owner, "POST", "/classes/" + c.cls,
                                       json{{"userId", owner.uid}, {"friends", c.body["friends"]}})
                     : peers().parseAs(owner, "PUT", "/classes/" + c.cls + "/" + c.id, c.body);
        // Any status below 300 counts as taken, which covers both a create and an update. The
        // reply is cut to 200 characters to keep the failure message readable.
        EXPECT_EQ(r.status < 300, c.taken) << r.status << " " << r.body.substr(0, 200);
    }
    // The row holds the values of the accepted cases: 311 is the single level taken after the
    // initial 5, and 900 coins come from the ordinary wallet. A refused value that had been stored
    // after them would show here.
    json kept = master("/classes/QZ_User/" + user);
    EXPECT_EQ(kept["level"], 311);
    EXPECT_EQ(kept["c"], 900);
    EXPECT_EQ(kept["name"], "عبد الرحمن بن محمد ب");
    EXPECT_EQ(master("/classes/Progress_QZ/" + progress)["level"], -57);
    EXPECT_EQ(peers().parse("GET", "/health").json().value("status", ""), "ok")
        << "the server is still up after the pointer to no row";
}

TEST_F(HostileClientTest, SystemRoutesTheGameNeverUsesAreClosed) {
    auto who = player("system");
    const std::string url = peers().setting("parseUrl");
    // Cuts the path out of the server's address, because the batch case below has to name its
    // inner request by full path. The search for a slash starts after the two that follow the
    // scheme, so an address ending in "/parse" behind its host gives "/parse". An address without
    // a path would make substr throw.
    const std::string mount = url.substr(url.find('/', url.find("//") + 2));
    struct Case {
        std::string what, method, path;
        json body;
    };
    // A null body marks the plain reads. The two /classes cases name classes that must stay closed
    // although that route serves the game's own rows, and the batch case wraps a listing of users
    // that is refused when asked directly.
    const std::vector<Case> cases = {
        {"users listed", "GET", "/users", nullptr},
        {"a user signed up", "POST", "/users", {{"username", "x"}, {"password", "y"}}},
        {"a log-in", "POST", "/login", {{"username", "x"}, {"password", "y"}}},
        {"installations listed", "GET", "/installations", nullptr},
        {"an installation made",
         "POST",
         "/installations",
         {{"deviceType", "android"}, {"installationId", vt::uniqueId("i")}}},
        {"roles listed", "GET", "/roles", nullptr},
        {"a role made", "POST", "/roles", {{"name", "admins"}, {"ACL", json::object()}}},
        {"a file stored", "POST", "/files/page.html", "<script></script>"},
        {"the schema read", "GET", "/schemas", nullptr},
        {"sessions listed", "GET", "/sessions", nullptr},
        {"a system class through classes", "GET", "/classes/_User", nullptr},
        {"the push log through classes", "GET", "/classes/QZ_PushLog", nullptr},
        {"a batch around the gate",
         "POST",
         "/batch",
         {{"requests", {{{"method", "GET"}, {"path", mount + "/users"}}}}}},
        {"the configuration", "GET", "/config", nullptr},
        {"an analytics event", "POST", "/events/AppOpened", json::object()},
        {"a cloud function the game has not", "POST", "/functions/other", json::object()},
        {"a push sent", "POST", "/push", {{"data", {{"alert", "x"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each route is tried without a token and with a valid one, since signing in as a player
        // must not open it.
        for (bool signedIn : {false, true}) {
            auto r = signedIn ? peers().parseAs(who, c.method, c.path, c.body)
                              : peers().parse(c.method, c.path, c.body);
            // The HTTP status and the code in the body are checked separately, so a 403 that came
            // with another code would not pass.
            EXPECT_EQ(r.status, 403) << r.body;
            EXPECT_EQ(r.json().value("code", 0), 119) << r.body;
        }
    }
    EXPECT_EQ(peers().parse("GET", "/health").status, 200) << "the health check stays open";
    // The same path was refused to the public keys above, so this shows that the key decides and
    // that the route itself works.
    EXPECT_EQ(peers().parseMaster("GET", "/schemas").status, 200) << "the master key passes";
}

} // namespace
