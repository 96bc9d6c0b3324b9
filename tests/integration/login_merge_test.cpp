// The login merge and the progress uploads against the loopback Parse Server, through the
// recording proxy that delays, drops or fails requests. Each case starts a device (level and
// wallet) and an account row, signs in, answers the popups, and checks what "settings2", "fans"
// and the "QZ_User" row hold afterwards: no case may lose a level it should keep.
#include <memory>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/deployment.h"
#include "engine/http.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "social/DBs.h"
#include "social/FriendsManager.h"
#include "social/PlayerCloudData.h"
#include "social/UserDataSyncManager.h"
#include "social/merge_popups.h"
#include "social/social_fixture.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
namespace U = vendrix::CurrentUserData;
namespace M = vendrix::UserDataSyncManager;

namespace {

// Every key has a different number in the two wallets, so a merge that mixes them or takes the
// wrong one shows up in a plain comparison. The cloud's h1, h2 and h3 also differ from each other
// (9, 8, 7), which would reveal swapped fields.
const json kDeviceWallet = {{"c", 100}, {"s", 1}, {"h1", 2}, {"h2", 2}, {"h3", 2}};
const json kCloudWallet = {{"c", 900}, {"s", 4}, {"h1", 9}, {"h2", 8}, {"h3", 7}};

// The cloud wallet on a row of that level.
json withCloud(long long level) {
    json row = kCloudWallet;
    row["level"] = level;
    return row;
}

// The fixture puts two sides against each other: the device, set through device(), and the server
// row, set through cloudRow(). login() starts the merge between them, the presenter installed in
// SetUp answers its questions from "answers", and the readers below look at the result in memory,
// on disk and on the server.
class LoginMergeTest : public test::SocialTest {
  protected:
    // One recorder serves the whole suite. Faults and recorded requests would therefore carry over
    // from case to case, which is why SetUp clears it each time.
    static void SetUpTestSuite() { rec = std::make_unique<vt::Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    // The order matters: the deployment values and the recorder's target are in place before
    // restart() initialises the services against the recorder's address.
    void SetUp() override {
        SocialTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        // The account service signs the players in; the row calls go through the recorder.
        deployment::setAll(peers().deployment());
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        restart();
        // A question is noted in "popups" and "texts" before an answer is looked for, so one that
        // no case expected can still be seen in the failure text. Answers are used up from the
        // front, one per popup, whatever its kind.
        merge_popups::setPresenter([this](merge_popups::Kind kind, const merge_popups::Texts& t,
                                          merge_popups::Answer answer) {
            popups.push_back(merge_popups::toString(kind));
            texts.push_back(t);
            if (answers.empty()) return; // left open: the case did not expect it
            // The explicit bool copies the value. With auto this would be a vector<bool> proxy
            // that refers to a bit in the vector, and the erase on the next line would change what
            // it reads.
            bool a = answers.front();
            answers.erase(answers.begin());
            // As on the screen: the answer comes after the popup has closed.
            engine::performWithDelay(0, [answer, a] { answer(a); });
        });
    }
    // The presenter goes first because its lambda holds this fixture's pointer. The services are
    // reset next, before the base class takes down what they stand on.
    void TearDown() override {
        merge_popups::setPresenter(nullptr);
        engine::http::reset();
        ParseMod::resetForNewRun();
        DBs::resetForNewRun();
        FriendsManager::resetForNewRun();
        M::resetForNewRun();
        SocialTest::TearDown();
    }
    // A new start of the game on this device: the stores are read again, the services anew.
    void restart() {
        // Requests are reset before the services that send them. getInstance() at the end is
        // called for its effect alone, so that a new sync manager exists before the case goes on.
        // Level and wallet are not set here: a case that calls device() and then restart() expects
        // to find its values again.
        engine::http::reset();
        CurrentUserData::resetForNewRun();
        ParseMod::resetForNewRun();
        ParseMod::getInstance().init(rec->base(), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
        DBs::resetForNewRun();
        FriendsManager::resetForNewRun();
        M::resetForNewRun();
        M::getInstance();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }

    // A player of the account service, signed in on this device as a sign-in leaves it: the
    // merge's writes carry its ID token.
    static std::string account(const std::string& tag) {
        // The unique id gives each call its own account, so the rows of one case or table entry
        // are not met by the next. The check below is an EXPECT because ASSERT macros cannot be
        // used in a function that returns a value.
        auto a = peers().signIn(vt::uniqueId(tag));
        EXPECT_FALSE(a.uid.empty());
        platform::auth::setServiceUrl(peers().setting("authUrl"));
        platform::auth::setAccount(a.uid, a.refreshToken);
        return a.uid;
    }

    static void device(long long level, const json& wallet) {
        // The setting holds the last solved level, one below the level the player is on:
        // device(30, ...) stores 29. Expected maxSolved values throughout the cases follow the
        // same rule.
        app_settings::set(app_settings::maxSolvedLevelKey, level - 1);
        coinsManager::setValues({.coins = wallet["c"].get<long long>(),
                                 .spins = wallet["s"].get<long long>(),
                                 .flash = wallet["h1"].get<long long>(),
                                 .bulb = wallet["h2"].get<long long>(),
                                 .paint = wallet["h3"].get<long long>()});
    }
    // The row is written straight to the server and not through the recorder, so rowWrites() does
    // not count it. A failed ASSERT here leaves only this helper; the case itself runs on with the
    // failure recorded.
    static void cloudRow(const std::string& uid, json fields) {
        fields["userId"] = uid;
        auto r = peers().parseMaster("POST", "/classes/QZ_User", fields);
        ASSERT_EQ(r.status, 201) << r.body;
    }
    static json rows(const char* cls, const std::string& uid) {
        auto j = peers().query(cls, {{"userId", uid}}).json();
        return j.is_object() && j.contains("results") ? j["results"] : json::array();
    }
    // The same query as rows(), but sent with parseMaster. The cases use it for "QZ_IDs", and for
    // "QZ_User" where they want the raw list without userRow()'s check for exactly one row.
    static json rowsMaster(const char* cls, const std::string& uid) {
        auto r = peers().parseMaster("GET", "/classes/" + std::string(cls) + "?where=" +
                                                vt::urlEncode(json{{"userId", uid}}.dump()));
        auto j = r.json();
        return j.is_object() && j.contains("results") ? j["results"] : json::array();
    }
    // The one row of the player (a second row would be a fault of its own).
    static json userRow(const std::string& uid) {
        auto list = rows("QZ_User", uid);
        EXPECT_EQ(list.size(), 1u) << "rows of " << uid << ": " << list.dump();
        return list.empty() ? json::object() : list[0];
    }
    // The wallet in memory, under the short keys of the server row, so that it can be compared
    // directly with kDeviceWallet, kCloudWallet and walletStored().
    json walletNow() const {
        return {{"c", coinsManager::coins()},
                {"s", coinsManager::spins()},
                {"h1", coinsManager::flash()},
                {"h2", coinsManager::bulb()},
                {"h3", coinsManager::paint()}};
    }
    // The wallet as "fans" holds it on disk.
    json walletStored() const {
        auto f = readDocJson("fans");
        // A key missing on disk becomes null. That cannot equal a number, so the comparison fails
        // and prints the gap instead of the read throwing.
        auto at = [&](const char* k) { return f.contains(k) ? f[k] : json(); };
        return {{"c", at(coinsManager::kCoinsKey)},
                {"s", at(coinsManager::kSpinsKey)},
                {"h1", at(coinsManager::kFlashKey)},
                {"h2", at(coinsManager::kBulbKey)},
                {"h3", at(coinsManager::kPaintKey)}};
    }
    json storedMaxSolved() const { return readDocJson("settings2")["maxSolvedLevelKey"]; }
    // Row writes the game sent to QZ_User (creates and updates).
    static int rowWrites() {
        int n = 0;
        // Only requests that went through the recorder since its last clear() are counted. The
        // rfind from position 0 is a prefix test, so it matches both the create on the class path
        // and an update with an object id behind it.
        for (auto& r : rec->requests())
            if ((r["method"] == "POST" || r["method"] == "PUT") &&
                r["path"].get<std::string>().rfind("/classes/QZ_User", 0) == 0)
                ++n;
        return n;
    }

    // Signs in and waits for the login's answer; nothing when it never came.
    std::optional<bool> login(const std::string& uid, const json& signData, int budgetMs = 15000) {
        std::optional<bool> flag;
        U::onLogin(uid, signData, [&flag](bool local) { flag = local; });
        vt::pumpUntil([&] { return flag.has_value(); }, budgetMs);
        return flag;
    }
    // Call this before reading rows or files after a login or sync: it waits until no request is
    // pending, then runs a little virtual time for work that the last reply may have scheduled.
    static void settle() {
        vt::pumpUntil([] { return engine::http::pendingCount() == 0; });
        engine::Runtime::get().runVirtualFor(50);
    }
    int signedInEvents() const {
        int n = 0;
        for (auto& e : signEvents)
            n += e.value("phase", "") == "signedIn";
        return n;
    }

    std::vector<bool> answers;
    std::vector<std::string> popups;
    std::vector<merge_popups::Texts> texts;
    static std::unique_ptr<vt::Recorder> rec;
};
// A static member declared in the class needs this one definition outside it; the recorder itself
// is made in SetUpTestSuite.
std::unique_ptr<vt::Recorder> LoginMergeTest::rec;

// Each entry is one sign-in of a fresh account. The outcome is checked in five places: the answer,
// the questions asked, the stored level, the wallet in memory and on disk, and the server row.
TEST_F(LoginMergeTest, DeviceAgainstCloudTable) {
    auto withLevel = [](long long level, json wallet) {
        wallet["level"] = level;
        return wallet;
    };
    // The wallet and the row are expected separately because they can differ: with equal levels
    // (20 and 20) the device keeps its 100 coins while the row keeps its 900.
    struct Row {
        const char* name;
        long long local;
        json cloud; // the row before the sign-in; null: none
        std::vector<bool> answers;
        std::vector<std::string> popups;
        // True means the device's progress was kept. Equal levels also give false, although the
        // device's wallet is left alone.
        bool flag;
        long long maxSolved; // settings2 afterwards
        json wallet;         // fans afterwards
        json row;            // the QZ_User fields afterwards
    };
    const std::vector<std::string> ask = {"chooseProgress"}, none = {};
    // The entries sit on both sides of the limit: a difference of 7 is settled silently and one of
    // 8 asks. Device 6 against cloud 13 passes without a question, against 14 it asks; a row
    // without level counts as 1, so device 8 is silent and device 9 asks. The low guest is the
    // exception: 3 against 40 takes the cloud unasked, while 10 against 40 asks. In "answers",
    // true takes the earlier progress and false keeps the current one.
    const Row table[] = {
        {"fresh device, new account",
         1,
         nullptr,
         {},
         none,
         true,
         0,
         kDeviceWallet,
         withLevel(1, kDeviceWallet)},
        {"guest ahead within the thresholds",
         30,
         withLevel(25, kCloudWallet),
         {},
         none,
         true,
         29,
         kDeviceWallet,
         withLevel(30, kDeviceWallet)},
        {"guest ahead beyond them keeps the current",
         30,
         withLevel(22, kCloudWallet),
         {false},
         ask,
         true,
         29,
         kDeviceWallet,
         withLevel(30, kDeviceWallet)},
        {"guest ahead beyond them takes the earlier",
         30,
         withLevel(22, kCloudWallet),
         {true},
         ask,
         false,
         21,
         kCloudWallet,
         withLevel(22, kCloudWallet)},
        {"a low guest yields to any cloud",
         3,
         withLevel(40, kCloudWallet),
         {},
         none,
         false,
         39,
         kCloudWallet,
         withLevel(40, kCloudWallet)},
        {"cloud ahead within the thresholds",
         6,
         withLevel(13, kCloudWallet),
         {},
         none,
         false,
         12,
         kCloudWallet,
         withLevel(13, kCloudWallet)},
        {"cloud ahead beyond them, taken",
         6,
         withLevel(14, kCloudWallet),
         {true},
         ask,
         false,
         13,
         kCloudWallet,
         withLevel(14, kCloudWallet)},
        {"the current kept below the cloud",
         10,
         withLevel(40, kCloudWallet),
         {false},
         ask,
         true,
         9,
         kDeviceWallet,
         withLevel(10, kDeviceWallet)},
        {"equal levels leave both wallets",
         20,
         withLevel(20, kCloudWallet),
         {},
         none,
         false,
         19,
         kDeviceWallet,
         withLevel(20, kCloudWallet)},
        {"a row without level counts as 1",
         8,
         kCloudWallet,
         {},
         none,
         true,
         7,
         kDeviceWallet,
         withLevel(8, kDeviceWallet)},
        {"a row without level, device at 9",
         9,
         kCloudWallet,
         {false},
         ask,
         true,
         8,
         kDeviceWallet,
         withLevel(9, kDeviceWallet)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string uid = account("merge");
        // From the second entry on, the player of the entry before is still signed in. It is
        // logged out before the device gets its new level and wallet, so that these belong to a
        // guest.
        U::logout();
        device(row.local, kDeviceWallet);
        // Without a row on the server the login meets a new account, and the merge has to create
        // the row itself.
        if (!row.cloud.is_null()) cloudRow(uid, row.cloud);
        popups.clear();
        answers = row.answers;
        auto flag = login(uid, {{"email", uid + "@example.org"}, {"name", "ريم"}});
        ASSERT_TRUE(flag.has_value()) << "popups: " << ::testing::PrintToString(popups);
        settle();
        EXPECT_EQ(*flag, row.flag);
        EXPECT_EQ(popups, row.popups);
        EXPECT_EQ(storedMaxSolved(), row.maxSolved);
        EXPECT_EQ(walletNow(), row.wallet);
        EXPECT_EQ(walletStored(), row.wallet);
        json r = userRow(uid);
        // Only the listed fields are compared, since the row also carries others such as its
        // object id and name. A missing field reads as null and fails against the expected number.
        for (const auto& [k, v] : row.row.items())
            EXPECT_EQ(r.value(k, json()), v) << k;
        EXPECT_EQ(r.value("name", ""), "ريم") << "a given name stays the player's";
        EXPECT_FALSE(U::failedToFetch());
        if (row.cloud.is_null()) {
            auto ids = rowsMaster("QZ_IDs", uid);
            ASSERT_EQ(ids.size(), 1u);
            EXPECT_EQ(ids[0].value("e", ""), uid + "@example.org");
        }
    }
}

TEST_F(LoginMergeTest, ChooseProgressTextsNameBothLevels) {
    const std::string uid = account("texts");
    device(30, kDeviceWallet);
    cloudRow(uid, {{"level", 22}});
    // The levels differ by 8, the smallest difference that asks. The false answer presses the
    // negative button, the one for the current progress.
    answers = {false};
    ASSERT_TRUE(login(uid, {{"name", "ريم"}}));
    // This has to be an ASSERT, because the lines below read texts[0].
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].title, "إختر تقدّمك");
    EXPECT_EQ(texts[0].text, "هذا الحساب مربوط بتقدّم سابق هل تود إسترجاع تقدمك السابق (مرحلة 22) "
                             "او الاستمرار بالتقدّم الحالي (مرحلة 30) ?");
    EXPECT_EQ(texts[0].positive, "السابق (22)");
    EXPECT_EQ(texts[0].negative, "الحالي (30)");
}

// Both sides are on level 12, so no progress question comes up and only name and avatar are
// decided. A missing name and the guest name "ضيف" both give way to the row's name; a real name
// stays and must also be on the row afterwards.
TEST_F(LoginMergeTest, TheRowGivesNameAndAvatarOnlyWhereTheRecordHasNone) {
    struct Case {
        const char* name;
        json signData;
        std::string expectedName;
        json expectedImg;
    };
    const Case cases[] = {
        {"no name given", json::object(), "لاعب سابق", "a3.png"},
        {"the guest name", {{"name", "ضيف"}}, "لاعب سابق", "a3.png"},
        {"a name of the player's", {{"name", "سلمى"}}, "سلمى", "a3.png"},
        {"a built-in avatar from the sign-in", {{"photoUrl", "a7.png"}}, "لاعب سابق", "a7.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uid = account("names");
        U::logout();
        device(12, kDeviceWallet);
        cloudRow(uid, {{"level", 12}, {"name", "لاعب سابق"}, {"img", "a3.png"}});
        // With equal levels the login answers false, which still passes here: the optional is only
        // tested for holding an answer.
        ASSERT_TRUE(login(uid, c.signData));
        settle();
        EXPECT_EQ(U::getName(), c.expectedName);
        EXPECT_EQ(U::getData()->img, c.expectedImg);
        EXPECT_EQ(userRow(uid).value("name", ""), c.expectedName);
    }
}

TEST_F(LoginMergeTest, MalformedRowNumbersAreCheckedBeforeUse) {
    const std::string uid = account("bad");
    device(3, kDeviceWallet);
    // The device is on level 3, so the cloud is taken without a question and each number goes
    // through the checks. The value 7.9 is the telling one: cutting off the fraction would give 7,
    // but the wallet must keep its own 2. For 2.5 both ways give 2. The whole numbers 4 and 7 are
    // taken as they are.
    cloudRow(uid, {{"level", 9999}, {"c", -5}, {"h1", 2.5}, {"h2", 7.9}, {"h3", 7}, {"s", 4}});
    auto flag = login(uid, {{"name", "ريم"}});
    ASSERT_TRUE(flag);
    settle();
    EXPECT_FALSE(*flag);
    EXPECT_EQ(storedMaxSolved(), 310) << "the last level of the list, not past it";
    EXPECT_EQ(walletNow(), (json{{"c", 0}, {"s", 4}, {"h1", 2}, {"h2", 2}, {"h3", 7}}))
        << "negative coins count as 0, fractions leave the wallet's own";
}

TEST_F(LoginMergeTest, TwoDevicesOnOneAccountTheOneAheadIsNotOverwritten) {
    const std::string uid = account("two");
    device(50, kDeviceWallet);
    // The account has no row yet, so this login creates it at level 50, and the device now knows
    // what it last wrote.
    ASSERT_EQ(login(uid, {{"name", "ريم"}}), true);
    settle();
    ASSERT_EQ(userRow(uid).value("level", 0), 50);

    // The other device, whose snapshot says 30, wins a level and writes 31 over 50.
    auto objectId = userRow(uid)["objectId"].get<std::string>();
    // The write goes straight to the server, so this device has no sign of it until it reads the
    // row again.
    ASSERT_EQ(peers().parseMaster("PUT", "/classes/QZ_User/" + objectId, {{"level", 31}}).status,
              200);

    // This device signs out: nothing differs from its own snapshot, yet the row is mended.
    auto r = vt::awaitAnswer<ParseReply>([](auto cb) { M::forceSync(cb); },
                                         ParseReply::failure(Status::UNKNOWN_ERROR, "none"));
    EXPECT_FALSE(r.isError) << r.msg;
    json row = userRow(uid);
    EXPECT_EQ(row.value("level", 0), 50);
    EXPECT_EQ(row.value("c", 0), 100);

    // Later this device plays eight levels without an upload and starts again: the row still
    // holds what this device wrote, so its progress is kept without asking.
    device(58, kDeviceWallet);
    restart();
    popups.clear();
    ASSERT_EQ(login(uid, {{"name", "ريم"}}), true);
    settle();
    EXPECT_TRUE(popups.empty()) << ::testing::PrintToString(popups);
    EXPECT_EQ(userRow(uid).value("level", 0), 58);
}

TEST_F(LoginMergeTest, AFailedFetchIsMergedAfterARestart) {
    const std::string uid = account("failed");
    device(30, kDeviceWallet);
    cloudRow(uid, withCloud(25));
    // The trailing 0 keeps the reply in force for every matching request until clear(), so the
    // second try fails like the first, and so does the sync further down.
    rec->reply("GET", "/classes/QZ_User", 500, {{"code", 1}, {"error", "down"}}, 0);
    answers = {true, true}; // try again; then go on with the current progress
    auto flag = login(uid, {{"name", "ريم"}});
    ASSERT_TRUE(flag.has_value());
    EXPECT_TRUE(*flag);
    EXPECT_EQ(popups, (std::vector<std::string>{"noPreviousData", "connectionError"}));
    EXPECT_EQ(signedInEvents(), 1);
    EXPECT_TRUE(U::failedToFetch());
    EXPECT_EQ(rowWrites(), 0) << "nothing is written over a row that was never read";

    // While the row stays unreadable, a sync reports the failure itself.
    std::optional<bool> allOk;
    U::sync([&](bool ok, const json&) { allOk = ok; }, false);
    ASSERT_TRUE(vt::pumpUntil([&] { return allOk.has_value(); }));
    EXPECT_FALSE(*allOk);

    restart();
    // Clearing the recorder removes the failing reply, and the target is then set again, so that
    // the row can be read from here on.
    rec->clear();
    rec->target(peers().setting("parseUrl"));
    ASSERT_TRUE(U::isValid());
    EXPECT_TRUE(U::failedToFetch()) << "kept across the restart";
    // A wallet event worth an upload merges first.
    coinsManager::update({.coins = 1000});
    // Both conditions are needed: the failed fetch must be made good and the merge that did it
    // must have ended before the row is read.
    ASSERT_TRUE(vt::pumpUntil([] { return !U::failedToFetch() && !U::isMerging(); }));
    settle();
    json row = userRow(uid);
    EXPECT_EQ(row.value("level", 0), 30);
    EXPECT_EQ(row.value("c", 0), 1100);
    EXPECT_EQ(storedMaxSolved(), 29);
    // The list was not cleared after the restart, so the two entries are those of the first login.
    EXPECT_EQ(popups.size(), 2u) << "no question: the device is 5 levels ahead";
}

TEST_F(LoginMergeTest, OneMergeAtATimeEveryCallerJoinsIt) {
    const std::string uid = account("joined");
    device(30, kDeviceWallet);
    cloudRow(uid, withCloud(22));
    rec->reply("GET", "/classes/QZ_User", 500, {{"code", 1}, {"error", "down"}}, 0);
    answers = {false}; // "نعم": go on with the current progress at once
    // The login fails to read the row and goes on with the device's progress after a single popup,
    // which leaves the merge still to be done for the callers below.
    ASSERT_EQ(login(uid, {{"name", "ريم"}}), true);
    ASSERT_TRUE(U::failedToFetch());
    rec->clear();
    rec->target(peers().setting("parseUrl"));
    popups.clear();

    // A sync, a progress upload and a wallet event while the row is readable again: one merge,
    // one question, every caller answered once.
    answers = {false};
    std::vector<std::string> got;
    U::sync([&](bool ok, const json&) { got.push_back(ok ? "sync" : "sync failed"); });
    U::syncProgress(json::object(), [&](const ParseReply& r) {
        got.push_back(r.isError ? "upload failed" : "upload");
    });
    coinsManager::update({.coins = 1000});
    // Only the sync and the upload have a callback, so two answers are complete; the wallet event
    // is checked through the coins on the row.
    ASSERT_TRUE(vt::pumpUntil([&] { return got.size() == 2; }));
    settle();
    EXPECT_EQ(popups, std::vector<std::string>{"chooseProgress"});
    EXPECT_EQ(got, (std::vector<std::string>{"sync", "upload"}));
    EXPECT_FALSE(U::failedToFetch());
    json row = userRow(uid);
    EXPECT_EQ(row.value("level", 0), 30);
    EXPECT_EQ(row.value("c", 0), 1100) << "the coins earned meanwhile went up with the decision";
}

// The case calls onLogin directly, because login() would wait out its whole budget for an answer
// that must not come. The sign-out is the event to wait for instead.
TEST_F(LoginMergeTest, CancellingAfterTwoFailuresSignsOutWithoutSignedIn) {
    const std::string uid = account("cancel");
    device(30, kDeviceWallet);
    cloudRow(uid, withCloud(25));
    rec->fault("GET", "/classes/QZ_User", "drop", 0);
    answers = {true, false}; // try again; then "إلغاء التسجيل"
    std::optional<bool> flag;
    U::onLogin(uid, {{"name", "ريم"}}, [&flag](bool local) { flag = local; });
    ASSERT_TRUE(vt::pumpUntil([&] { return !U::isValid(); }));
    // The condition is never true, so this simply runs the game for the 300 of the budget and
    // gives a late completion the chance to show itself.
    vt::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(flag.has_value()) << "the login's completion never runs";
    EXPECT_EQ(popups, (std::vector<std::string>{"noPreviousData", "connectionError"}));
    EXPECT_EQ(signedInEvents(), 0);
    ASSERT_FALSE(signEvents.empty());
    EXPECT_EQ(signEvents.back().value("phase", ""), "signedOut");
    EXPECT_FALSE(U::isValid());
    EXPECT_EQ(storedMaxSolved(), 29);
    EXPECT_EQ(walletNow(), kDeviceWallet);
    EXPECT_EQ(rowWrites(), 0);
    EXPECT_EQ(rowsMaster("QZ_User", uid)[0].value("level", 0), 25);
}

// Neither pair of levels asks: 3 is a low guest and 30 is only 5 ahead of 25. The device starts
// with 100 coins and earns 500 during the merge, so keeping it gives 600, while taking the cloud
// gives the row's 900.
TEST_F(LoginMergeTest, WalletEventsDuringTheMergeWaitForItsDecision) {
    struct Case {
        const char* name;
        long long local, cloud;
        long long maxSolved, coins, rowLevel, rowCoins;
    };
    // Taking the cloud replaces the wallet, coins earned meanwhile included; keeping the device
    // uploads them.
    for (auto c : {Case{"cloud taken", 3, 40, 39, 900, 40, 900},
                   Case{"device kept", 30, 25, 29, 600, 30, 600}}) {
        SCOPED_TRACE(c.name);
        const std::string uid = account("during");
        U::logout();
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        device(c.local, kDeviceWallet);
        cloudRow(uid, withCloud(c.cloud));
        // The delayed fetch holds the merge open, so that the steps after the 300 of pumping fall
        // before the decision; the isMerging() check confirms it.
        rec->delay("GET", "/classes/QZ_User", 2000);
        std::vector<std::string> order;
        std::optional<bool> flag;
        U::onLogin(uid, {{"name", "ريم"}}, [&](bool f) {
            flag = f;
            order.push_back("login");
        });
        vt::pumpUntil([] { return false; }, 300);
        ASSERT_TRUE(U::isMerging());
        coinsManager::update({.coins = 500}, std::string("video"));
        // The two uploads behave differently during a merge: syncProgress is answered at once with
        // the "on hold" message, while forceSync waits and is answered after the login, as "order"
        // shows.
        auto held = vt::awaitAnswer<ParseReply>([](auto cb) { M::syncProgress(cb); },
                                                ParseReply::failure(Status::UNKNOWN_ERROR, ""));
        EXPECT_EQ(held.message, "Data synchronization is on hold");
        EXPECT_EQ(rowWrites(), 0) << "nothing written before the decision";
        M::forceSync(
            [&](const ParseReply& r) { order.push_back(r.isError ? "forced failed" : "forced"); });
        ASSERT_TRUE(vt::pumpUntil([&] { return order.size() == 2; }));
        settle();
        EXPECT_EQ(order, (std::vector<std::string>{"login", "forced"}));
        EXPECT_EQ(storedMaxSolved(), c.maxSolved);
        EXPECT_EQ(coinsManager::coins(), c.coins);
        json row = userRow(uid);
        EXPECT_EQ(row.value("level", 0), c.rowLevel);
        EXPECT_EQ(row.value("c", 0), c.rowCoins);
    }
}

TEST_F(LoginMergeTest, TheGuestBackupStaysUntilTheUploadSucceededAndOneRowIsMade) {
    useDevice("ios-phone");
    useCloud();
    // The restart comes after the device and cloud were chosen, so that the services start anew on
    // them.
    restart();
    const std::string uid = account("backup");
    device(12, kDeviceWallet);
    PlayerCloudData::SetMaxSolved(11, true);
    ASSERT_EQ(PlayerCloudData::GetMaxSolved(), 11);
    // A new account: the server makes the row but its answer is lost on the way, and any
    // repetition of the create fails.
    rec->fault("POST", "/classes/QZ_User", "forward-drop");
    rec->reply("POST", "/classes/QZ_User", 500, {{"code", 1}, {"error", "down"}}, 0);
    auto flag = login(uid, {{"name", "ريم"}});
    ASSERT_TRUE(flag);
    EXPECT_TRUE(*flag);
    settle();
    U::logout();
    // The login went on with the device's progress, yet without a confirmed upload the backup of
    // level 11 must outlast the sign-out.
    EXPECT_EQ(PlayerCloudData::GetMaxSolved(), 11) << "the backup stays until an upload succeeded";

    // One level later the row the lost create made is found rather than made twice, the
    // progress goes up, and now the backup goes.
    device(13, kDeviceWallet);
    restart();
    rec->clear();
    rec->target(peers().setting("parseUrl"));
    ASSERT_TRUE(login(uid, {{"name", "ريم"}}));
    settle();
    // A second create would leave two rows for this player, so the raw count is checked before
    // userRow() reads the level.
    EXPECT_EQ(rowsMaster("QZ_User", uid).size(), 1u);
    EXPECT_EQ(userRow(uid).value("level", 0), 13);
    U::logout();
    EXPECT_EQ(PlayerCloudData::GetMaxSolved(), std::nullopt);
}

TEST_F(LoginMergeTest, AFailedEmailSaveIsRetriedByTheNextUpload) {
    const std::string uid = account("mail");
    device(4, kDeviceWallet);
    // There is no trailing 0 here, unlike in the cases where the failure has to last. The recorder
    // is not cleared later either, and the retry below still gets through.
    rec->reply("POST", "/classes/QZ_IDs", 500, {{"code", 1}, {"error", "down"}});
    ASSERT_EQ(login(uid, {{"name", "ريم"}, {"email", "reem@example.org"}}), true);
    settle();
    // The setting remembers the failed save. The login itself must still succeed, since the email
    // row is separate from the progress.
    EXPECT_EQ(app_settings::get("failedSaveEmail"), true);
    EXPECT_TRUE(rowsMaster("QZ_IDs", uid).empty());
    coinsManager::update({.coins = 100});
    auto r = vt::awaitAnswer<ParseReply>([](auto cb) { M::forceSync(cb); },
                                         ParseReply::failure(Status::UNKNOWN_ERROR, ""));
    EXPECT_FALSE(r.isError);
    settle();
    EXPECT_EQ(app_settings::get("failedSaveEmail"), false);
    auto ids = rowsMaster("QZ_IDs", uid);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].value("e", ""), "reem@example.org");
}

// The gate is tried three times: refused directly after the login, open once the device clock has
// moved on, and open again after a second shift, this time with a failing fetch.
TEST_F(LoginMergeTest, ManualSyncIsGatedAndAnnouncesTheUser) {
    const std::string uid = account("manual");
    device(15, kDeviceWallet);
    cloudRow(uid, withCloud(15));
    ASSERT_TRUE(login(uid, {{"name", "ريم"}}));
    settle();
    auto refused = vt::awaitAnswer<ParseReply>([](auto cb) { M::syncWithServer(cb); },
                                               ParseReply::failure(Status::UNKNOWN_ERROR, ""));
    EXPECT_EQ(refused.message, "Cannot sync with server yet");
    EXPECT_EQ(refused.status, Status::CLIENT_ERROR);

    engine::Clock::get().shiftDevice(300);
    // Dropping the login's own events leaves only those the manual sync announces for the exact
    // comparison below.
    signEvents.clear();
    // The row went ahead meanwhile (another device), within the silent difference.
    auto objectId = userRow(uid)["objectId"].get<std::string>();
    // Cloud 19 against device 15 is a difference of 4, below the 8 that asks, so the row is taken
    // silently and the stored level becomes 19 - 1 = 18.
    peers().parseMaster("PUT", "/classes/QZ_User/" + objectId, {{"level", 19}});
    auto ok = vt::awaitAnswer<ParseReply>([](auto cb) { M::syncWithServer(cb); },
                                          ParseReply::failure(Status::UNKNOWN_ERROR, ""));
    EXPECT_FALSE(ok.isError) << ok.msg;
    EXPECT_EQ(storedMaxSolved(), 18);
    std::vector<std::string> phases;
    for (auto& e : signEvents)
        phases.push_back(e.value("phase", ""));
    EXPECT_EQ(phases, (std::vector<std::string>{"signedIn", "imageChanged"}));

    // A failed fetch is a failure, never a "SUCCESS" with an error flag.
    engine::Clock::get().shiftDevice(300);
    rec->reply("GET", "/classes/QZ_User", 500, {{"code", 1}, {"error", "down"}}, 0);
    auto failed = vt::awaitAnswer<ParseReply>([](auto cb) { M::syncWithServer(cb); },
                                              ParseReply::failure(Status::UNKNOWN_ERROR, ""));
    EXPECT_TRUE(failed.isError);
    EXPECT_NE(failed.status, Status::SUCCESS);
}

} // namespace
