// The progress upload policy: the policy table (friends, level, rich and poor countries, the
// forced policy), the weighted worth check with its border cases that sit exactly on 1, and the
// manager's refusals, hold and force against a scripted backend that records every write.
#include "social/UserDataSyncManager.h"

#include <memory>

#include "backend/ParseMod.h"
#include "core/coinsManager.h"
#include "engine/http.h"
#include "social/DBs.h"
#include "social/FriendsManager.h"
#include "social_fixture.h"
#include "support/frames.h"
#include "support/recorder.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace M = UserDataSyncManager;
namespace U = CurrentUserData;
namespace vt = vendrix::testing;

class SyncPolicyTest : public SocialTest {
  protected:
    // A null stands for "not configured" and is passed as empty text, not as the JSON word null,
    // so the cases can fall back to the built-in defaults.
    void setRemote(const std::string& key, const json& value) {
        remote->setActive(key, value.is_null() ? std::string() : value.dump());
    }
};

TEST_F(SyncPolicyTest, PolicyFromFriendsLevelAndCountry) {
    struct Case {
        const char* name;
        bool friends;
        long long level;
        std::optional<std::string> country;
        json forced, richBoost, poorDec;
        int policy;
    };
    // Friends start at 1, no friends at 3 below level 10 and at 2 from there on. A rich country
    // adds the boost, 1 by default, up to a ceiling of 3: "us" at level 12 gives 2 + 1 = 3, and
    // boost 5 on 1 gives 6, cut to 3. A poor country subtracts its step, down to 1. A forced
    // policy other than 0 replaces the whole calculation, limits included.
    const Case cases[] = {
        {"friends", true, 3, std::nullopt, nullptr, nullptr, nullptr, 1},
        {"no friends below 10", false, 9, std::nullopt, nullptr, nullptr, nullptr, 3},
        {"no friends at 10", false, 10, std::nullopt, nullptr, nullptr, nullptr, 2},
        {"friends in sa", true, 50, "sa", nullptr, nullptr, nullptr, 2},
        {"no friends below 10 in sa stays 3", false, 2, "sa", nullptr, nullptr, nullptr, 3},
        {"no friends from 10 in us", false, 12, "us", nullptr, nullptr, nullptr, 3},
        {"boost 5 is clamped", true, 50, "gb", nullptr, 5, nullptr, 3},
        {"boost 0 does nothing", true, 50, "sa", nullptr, 0, nullptr, 1},
        {"poor country with the default step 0", false, 12, "sy", nullptr, nullptr, nullptr, 2},
        {"poor country step 1", false, 12, "sy", nullptr, nullptr, 1, 1},
        {"poor step never goes below 1", true, 50, "ye", nullptr, nullptr, 3, 1},
        {"country of neither list", true, 50, "de", nullptr, nullptr, nullptr, 1},
        {"forced 2", false, 2, "sa", 2, nullptr, nullptr, 2},
        {"forced 7 is not clamped", true, 50, std::nullopt, 7, nullptr, nullptr, 7},
        {"forced 0 means none", true, 50, std::nullopt, 0, nullptr, nullptr, 1},
    };
    for (const auto& c : cases) {
        // The three keys are written for each case, nulls too, so a value from an earlier case
        // cannot leak into the next.
        setRemote("forcedPolicy", c.forced);
        setRemote("richCountryBoost", c.richBoost);
        setRemote("poorCountryDec", c.poorDec);
        M::PolicyInputs in{c.friends, c.level, c.country};
        EXPECT_EQ(M::choosePolicy(in), c.policy) << c.name;
    }
}

TEST_F(SyncPolicyTest, WorthScoresWithTheDefaultWeights) {
    struct Case {
        const char* name;
        int policy;
        json fresh, snapshot;
        double score;
        bool worth;
    };
    const json none = json::object();
    // A score is the sum over the fields of the size of the change times a weight, and gains and
    // losses weigh differently. Under policy 2 a gained coin counts 0.05 and a spent one 0.06, so
    // 17 spent give 1.02 while 19 gained give only 0.95. Under policy 3 the mixed case is 5 levels
    // at 0.1, 25 coins at 0.02 and 2 hints lost at 0.1, together 1.2.
    const Case cases[] = {
        {"policy 1: one level", 1, {{"level", 8}}, {{"level", 7}}, 1.0, true},
        {"policy 1: 9 coins", 1, {{"c", 109}}, {{"c", 100}}, 1.08, true},
        {"policy 1: 8 coins", 1, {{"c", 108}}, {{"c", 100}}, 0.96, false},
        {"policy 1: 3 hints of one kind", 1, {{"h2", 3}}, {{"h2", 0}}, 1.02, true},
        {"policy 2: one level alone", 2, {{"level", 8}}, {{"level", 7}}, 0.3, false},
        {"policy 2: one level and 14 coins",
         2,
         {{"level", 8}, {"c", 114}},
         {{"level", 7}, {"c", 100}},
         1.0,
         true},
        {"policy 2: 4 levels", 2, {{"level", 14}}, {{"level", 10}}, 1.2, true},
        {"policy 2: 20 coins", 2, {{"c", 120}}, {{"c", 100}}, 1.0, true},
        {"policy 2: 19 coins", 2, {{"c", 119}}, {{"c", 100}}, 0.95, false},
        {"policy 2: 17 coins spent", 2, {{"c", 83}}, {{"c", 100}}, 1.02, true},
        {"policy 2: 2 spins", 2, {{"s", 3}}, {{"s", 1}}, 1.0, true},
        {"policy 3: 10 levels", 3, {{"level", 20}}, {{"level", 10}}, 1.0, true},
        {"policy 3: 9 levels", 3, {{"level", 19}}, {{"level", 10}}, 0.9, false},
        {"policy 3: 50 coins", 3, {{"c", 150}}, {{"c", 100}}, 1.0, true},
        {"policy 3: 49 coins", 3, {{"c", 149}}, {{"c", 100}}, 0.98, false},
        {"policy 3: 20 coins spent", 3, {{"c", 80}}, {{"c", 100}}, 1.0, true},
        {"changes add up across fields",
         3,
         {{"level", 15}, {"c", 125}, {"h1", 1}},
         {{"level", 10}, {"c", 100}, {"h1", 3}},
         0.5 + 0.5 + 0.2,
         true},
        {"a field the snapshot lacks counts from 0", 3, {{"c", 40}}, none, 0.8, false},
        {"policy 7 uses the last entry", 7, {{"level", 20}}, {{"level", 10}}, 1.0, true},
        {"nothing changed", 1, {{"level", 3}, {"c", 5}}, {{"level", 3}, {"c", 5}}, 0, false},
    };
    for (const auto& c : cases) {
        double score = M::worthScore(c.fresh, c.snapshot, c.policy);
        EXPECT_NEAR(score, c.score, 1e-9) << c.name;
        // Takes the computed score, not the expected one, so the cases that land on 1 also prove
        // that floating-point rounding does not push them under the limit.
        EXPECT_EQ(M::isWorth(score), c.worth) << c.name;
    }
}

TEST_F(SyncPolicyTest, RemoteWeightsReplaceTheDefaultsAndABrokenListDoesNot) {
    // The outer list has one entry per policy and holds just one here. The first number of a row
    // weighs the level, so two levels at 0.5 give 1.0. Policy 3 lies past the end of the list and
    // falls back to its last entry.
    setRemote("policyWeights", json::array({json::array({json::array({0.5, 0, 0, 0, 0, 0}),
                                                         json::array({0.5, 0, 0, 0, 0, 0})})}));
    EXPECT_NEAR(M::worthScore({{"level", 4}}, {{"level", 2}}, 1), 1.0, 1e-9);
    EXPECT_NEAR(M::worthScore({{"level", 4}}, {{"level", 2}}, 3), 1.0, 1e-9) << "last entry";
    // Text where rows of numbers belong makes the list unusable, and the built-in weights return:
    // two levels at 0.1 under policy 3 give 0.2.
    setRemote("policyWeights", json::array({json::array({"x"})}));
    EXPECT_NEAR(M::worthScore({{"level", 4}}, {{"level", 2}}, 3), 0.2, 1e-9) << "defaults";
}

// The manager against a backend whose row "o1" answers every read and write, so the writes the
// manager makes can be read back from the proxy's log.
class SyncManagerTest : public SocialTest {
  protected:
    // The recorder is shared by the whole suite, so its log and scripted replies carry over from
    // test to test unless SetUp clears them.
    static void SetUpTestSuite() { rec = std::make_unique<vt::Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    void SetUp() override {
        SocialTest::SetUp();
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        rec->clear();
        // Level 7 is also the device's own level, which follows from the highest solved level 6
        // set below. The row and the device therefore start out in agreement.
        rowLevel(7);
        rec->reply("PUT", "/classes/QZ_User/o1", 200, {{"updatedAt", "2026-03-01T10:00:00.000Z"}},
                   0);
        rec->reply("PUT", "/classes/QZ_IDs", 200, {{"updatedAt", "2026-03-01T10:00:00.000Z"}}, 0);
        ParseMod::resetForNewRun();
        // The backend address must point at the recorder before a test makes the managers send
        // anything.
        ParseMod::getInstance().init(rec->base(), "app", "rest");
        DBs::resetForNewRun();
        FriendsManager::resetForNewRun();
        M::resetForNewRun();
        // Called only so that the manager exists. The wallet tests change coins without calling
        // the manager, and still expect it to react.
        M::getInstance();
        app_settings::set(app_settings::maxSolvedLevelKey, 6);
        coinsManager::setValues({.coins = 100, .spins = 1, .flash = 2, .bulb = 2, .paint = 2});
        U::setUser("player1");
        // Comes after the level, wallet and user are set, so the snapshot equals the current
        // progress. Each test then starts with nothing to upload, and its score counts only its
        // own changes.
        U::mergeIntoSnapshot(U::getProgress().toJson());
    }
    void TearDown() override {
        // The network is reset ahead of the managers that use it, and the base fixture is torn
        // down last, the reverse of SetUp.
        engine::http::reset();
        ParseMod::resetForNewRun();
        DBs::resetForNewRun();
        FriendsManager::resetForNewRun();
        M::resetForNewRun();
        SocialTest::TearDown();
    }
    // The row as reads see it (level only matters here).
    void rowLevel(long long level) {
        rec->script({{"method", "GET"},
                     {"path", "/classes/QZ_User/o1"},
                     {"action", "reply"},
                     {"body", {{"objectId", "o1"}, {"level", level}}},
                     {"times", 0}});
        // The row can be read by its id or through a query that returns a results list. Both forms
        // are scripted with the same level, so the answer does not depend on which one the code
        // uses.
        rec->reply("GET", "/classes/QZ_User", 200,
                   {{"results", json::array({{{"objectId", "o1"}, {"level", level}}})}}, 0);
    }
    // The bodies of the row writes sent so far.
    static std::vector<json> writes() {
        std::vector<json> out;
        for (auto& r : rec->requests())
            if (r["method"] == "PUT" && r["path"] == "/classes/QZ_User/o1")
                out.push_back(json::parse(r["body"].get<std::string>(), nullptr, false));
        return out;
    }
    // Turns a callback call into a return value. If no reply arrives, the prepared failure comes
    // back, and the test fails on its message or status.
    static ParseReply await(const std::function<void(M::ReplyCallback)>& call) {
        return vt::awaitAnswer<ParseReply>(
            call, ParseReply::failure(Status::UNKNOWN_ERROR, "test: no answer"));
    }
    // Waits until no request is pending, then runs 50 ms of frames for work that follows a reply.
    // Tests that expect no write depend on it, since a check straight after the change would pass
    // too early.
    static void settle() {
        vt::pumpUntil([] { return engine::http::pendingCount() == 0; });
        frames(50);
    }
    static void frames(double ms) { engine::Runtime::get().runVirtualFor(ms); }

    static std::unique_ptr<vt::Recorder> rec;
};
std::unique_ptr<vt::Recorder> SyncManagerTest::rec;

TEST_F(SyncManagerTest, WalletChangesGoUpOnlyWhenWorthIt) {
    // No friends below level 10: policy 3, 50 coins make an upload.
    coinsManager::update({.coins = 30});
    settle();
    EXPECT_TRUE(writes().empty()) << "30 coins score 0.6";
    // The refused 30 coins are not lost. The snapshot still says 100, so the difference is now 50
    // coins, which at 0.02 each reaches exactly 1.
    coinsManager::update({.coins = 20});
    settle();
    auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], (json{{"c", 150}})) << "only the field that differs";
    EXPECT_EQ(U::getUploadedData().value()["c"], 150) << "merged into the snapshot";
    // Against the new snapshot of 150 this is 10 coins, a score of 0.2. Measured from the old 100
    // it would be 60 coins and 1.2, and a second write would go out.
    coinsManager::update({.coins = 10});
    settle();
    EXPECT_EQ(writes().size(), 1u) << "weighed against the new snapshot";
}

TEST_F(SyncManagerTest, HoldRefusesAutomaticUploadsAndUnholdUploadsAtOnce) {
    M::hold();
    // 500 coins score 10 under policy 3, far over the limit, so the hold alone is what keeps this
    // change back.
    coinsManager::update({.coins = 500});
    auto held = await([](auto cb) { M::syncProgress(cb); });
    EXPECT_TRUE(held.isError);
    EXPECT_EQ(held.status, Status::CLIENT_ERROR);
    EXPECT_EQ(held.message, "Data synchronization is on hold");
    settle();
    EXPECT_TRUE(writes().empty());
    // Nothing changes between here and the write, so releasing the hold must itself start the
    // upload of what piled up: 100 + 500 = 600.
    M::unhold();
    settle();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0], (json{{"c", 600}}));
}

TEST_F(SyncManagerTest, ForceSyncPassesTheHoldAndSendsEveryChangedField) {
    M::hold();
    // One coin gained and one flash spent score 0.02 + 0.1 = 0.12. An automatic upload would be
    // refused even without the hold, so the force passes the worth check as well. The flash count
    // goes up as "h1", here 2 - 1 = 1.
    coinsManager::update({.coins = 1, .flash = -1});
    auto r = await([](auto cb) { M::forceSync(cb); });
    EXPECT_FALSE(r.isError) << r.msg;
    EXPECT_EQ(r.status, Status::SUCCESS);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0], (json{{"h1", 1}, {"c", 101}}));
}

TEST_F(SyncManagerTest, ForceSyncWithNothingChangedReadsTheRowAndMendsOnlyARowBehind) {
    struct Case {
        const char* name;
        long long rowLevel;
        bool rewritten;
    };
    // With no local difference the stored row decides. The device is at level 7, so a row at 7 or
    // 20 is left alone and only the one at 3 is written again.
    for (auto c : {Case{"row at the device's level", 7, false},
                   Case{"row ahead (the merge decides that)", 20, false},
                   Case{"another device wrote a lower level", 3, true}}) {
        // Starts the log afresh so that writes() sees this case only, and then scripts the replies
        // again with the level of the case.
        rec->clear();
        rec->reply("PUT", "/classes/QZ_User/o1", 200, {{"updatedAt", "2026-03-01T10:00:00.000Z"}},
                   0);
        rowLevel(c.rowLevel);
        auto r = await([](auto cb) { M::forceSync(cb); });
        EXPECT_FALSE(r.isError) << c.name;
        EXPECT_EQ(r.status, Status::SUCCESS) << c.name;
        auto w = writes();
        if (!c.rewritten) {
            EXPECT_TRUE(w.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(w.size(), 1u) << c.name;
        // The whole progress is expected, not a difference: the snapshot already equals the
        // device, so a difference would be empty and the row would stay behind.
        EXPECT_EQ(w[0], U::getProgress().toJson()) << "every progress field";
    }
}

TEST_F(SyncManagerTest, ForceSyncWhenTheRowCannotBeReadAnswersNothingToDo) {
    rec->clear();
    // The read fails while nothing has changed locally. The caller still gets SUCCESS, so that
    // status does not prove that the row was compared.
    rec->reply("GET", "/classes/QZ_User", 500, {{"error", "down"}}, 0);
    auto r = await([](auto cb) { M::forceSync(cb); });
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.status, Status::SUCCESS);
    EXPECT_TRUE(writes().empty());
}

TEST_F(SyncManagerTest, RefusalsChangeNothing) {
    // Two kinds of unusable user are tried: nobody logged in, and then the guest "local". Both get
    // the same message, from the forced and from the automatic path.
    U::logout();
    auto notValid = await([](auto cb) { M::forceSync(cb); });
    EXPECT_EQ(notValid.message, "User is not valid");
    EXPECT_EQ(notValid.status, Status::CLIENT_ERROR);
    U::setUser("local");
    // Enough coins to be worth an upload under each default policy, so the refusal can only come
    // from the user.
    coinsManager::update({.coins = 1000});
    EXPECT_EQ(await([](auto cb) { M::syncProgress(cb); }).message, "User is not valid");
    settle();
    // Looks at the whole log rather than writes(), so a mere read would fail the test too.
    EXPECT_TRUE(rec->requests().empty()) << "a guest sends nothing";
}

TEST_F(SyncManagerTest, ChangesAskedDuringAWriteGoTogetherAfterIt) {
    rec->clear();
    rowLevel(7);
    // Keeps the first write under way long enough for the next two calls to arrive during it.
    rec->delay("PUT", "/classes/QZ_User/o1", 300);
    rec->reply("PUT", "/classes/QZ_User/o1", 200, {{"updatedAt", "2026-03-01T10:00:00.000Z"}}, 0);
    std::vector<ParseReply> answers;
    auto note = [&](const ParseReply& r) { answers.push_back(r); };
    U::syncProgress({{"c", 1}}, note);
    // Lets the first write leave by itself. Without this step the three changes might be gathered
    // before anything is sent.
    frames(20);
    U::syncProgress({{"c", 2}, {"h1", 5}}, note);
    U::syncProgress({{"c", 3}}, note);
    // Three callers are answered by two writes: the waiting changes {c: 2, h1: 5} and {c: 3} are
    // merged into one body, and both of their callbacks still run.
    ASSERT_TRUE(vt::pumpUntil([&] { return answers.size() == 3; }));
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], (json{{"c", 1}}));
    EXPECT_EQ(w[1], (json{{"c", 3}, {"h1", 5}})) << "the later value wins";
    EXPECT_EQ(U::getUploadedData().value()["c"], 3) << "the snapshot ends as the row";
}

TEST_F(SyncManagerTest, ProfileSyncSendsTheAvatarAndItsRemovalOnlyWhenTheRowNeedsThem) {
    struct Case {
        const char* name;
        json snapshotImg;                  // null: the row holds no avatar
        std::optional<std::string> chosen; // nothing: the own photo (the DELETE marker)
        json sent;                         // null: no img in the write
    };
    // What is sent depends on the avatar the row is believed to hold and on the new choice. The
    // removal marker goes out only if there is an avatar to remove; with none in the row, choosing
    // the own photo sends nothing.
    const Case cases[] = {
        {"a built-in avatar after the removal was sent", nullptr, "a4.png", "a4.png"},
        {"another built-in avatar", "a4.png", "a5.png", "a5.png"},
        {"the same avatar again", "a5.png", "a5.png", nullptr},
        {"the own photo while the row holds an avatar", "a5.png", std::nullopt, U::deleteMarker()},
        {"the own photo again after the removal", nullptr, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        rec->clear();
        rowLevel(7);
        rec->reply("PUT", "/classes/QZ_User/o1", 200, {{"updatedAt", "2026-03-01T10:00:00.000Z"}},
                   0);
        U::setName("ريم");
        // Edits the stored snapshot directly to stand for an earlier upload. The name is made
        // equal on both sides, which leaves the avatar as the only possible difference.
        json snap = U::getUploadedData().value();
        snap["name"] = "ريم";
        // A row without an avatar is represented by a missing key, not by a null value.
        if (c.snapshotImg.is_null())
            snap.erase("img");
        else
            snap["img"] = c.snapshotImg;
        U::userStore()->set("uploadedUserData", snap);
        U::setImage(c.chosen);
        std::optional<bool> ok;
        U::sync([&](bool allOk, const json&) { ok = allOk; });
        ASSERT_TRUE(vt::pumpUntil([&] { return ok.has_value(); })) << c.name;
        EXPECT_TRUE(*ok) << c.name;
        auto w = writes();
        // Having nothing to send still counts as success: ok was already checked as true above,
        // although no request was written.
        if (c.sent.is_null()) {
            EXPECT_TRUE(w.empty()) << c.name << ": " << (w.empty() ? "" : w[0].dump());
            continue;
        }
        ASSERT_EQ(w.size(), 1u) << c.name;
        EXPECT_EQ(w[0], (json{{"img", c.sent}})) << c.name;
    }
}

TEST_F(SyncManagerTest, AGuestsProfileSyncSendsNothing) {
    U::setUser("local");
    U::setName("سلمى");
    std::optional<std::pair<bool, json>> got;
    U::sync([&](bool ok, const json& results) { got = {ok, results}; }, true);
    // Checked without pumping the network or frames, so a guest's refusal has to arrive before
    // sync() returns.
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->first);
    EXPECT_EQ(got->second, json::object());
    settle();
    EXPECT_TRUE(rec->requests().empty());
}

TEST_F(SyncManagerTest, ManualSyncGate) {
    struct Case {
        json minTime, lastSync;
        double now;
        bool allowed;
    };
    const double t = 1'800'000'000;
    // Without a configured value the gap is 300 seconds: 299 is refused and exactly 300 allowed. A
    // device that has never synced may go at once. A gap of 0 removes the wait, while -1 switches
    // manual sync off, even after 100000 seconds or with no earlier sync.
    const Case cases[] = {
        {nullptr, t - 299, t, false},
        {nullptr, t - 300, t, true},
        {nullptr, nullptr, t, true},
        {60, t - 60, t, true},
        {-1, nullptr, t, false},
        {-1, t - 100000, t, false},
        {0, t, t, true},
    };
    for (const auto& c : cases) {
        // The clock's elapsed time is subtracted because it is added to the start again. With 2
        // seconds elapsed the start becomes now - 2, and the device reads exactly c.now, as the
        // cases on the limit need.
        engine::Clock::get().setDeviceStart(c.now - engine::Clock::get().nowMs() / 1000);
        remote->setActive("minTimeBetweenSyncs", c.minTime.is_null() ? "" : c.minTime.dump());
        app_settings::set(app_settings::lastSyncTime, c.lastSync);
        EXPECT_EQ(U::canSyncWithServer(), c.allowed)
            << c.minTime.dump() << " " << c.lastSync.dump();
    }
    // Repeats the -1 setting through the manager, to show that it obeys the same gate and refuses
    // before it contacts the server.
    remote->setActive("minTimeBetweenSyncs", "-1");
    auto r = await([](auto cb) { M::syncWithServer(cb); });
    EXPECT_EQ(r.message, "Cannot sync with server yet");
    settle();
    EXPECT_TRUE(rec->requests().empty());
}

} // namespace
} // namespace vendrix::test
