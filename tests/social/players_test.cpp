// Public records and levels of other players (shared fetches, call order, the own id, stale
// records), the board of levels and ranks, and the friend manager's fetch rules over a scripted
// friends call: step tables, immediate answers, shared fetches, the "leaders" file and a late
// answer after the user changed.
#include <deque>

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "social/FriendsManager.h"
#include "social/Leaderboard.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "social_fixture.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

// Tests start from this fixed device time and move it only through after(), so record and level
// ages don't depend on when the suite runs.
constexpr double kStart = 1'800'000'000;

// Wraps a row as a successful server reply. A test hands it to a held callback to play the
// server's answer.
ParseReply found(json data) {
    ParseReply r = ParseReply::success("oid");
    r.status = Status::SUCCESS;
    r.data = std::move(data);
    return r;
}

// The backends set here answer nothing themselves: they note what was asked and keep the callback.
// A test decides when, in what order and whether an answer arrives, which is what lets it look at
// the state in between.
class PlayersTest : public test::SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        engine::Clock::get().setDeviceStart(kStart);
        engine::Clock::get().setUtcOffsetSeconds(0);
        UserDataCache::resetForNewRun();
        UserData::resetForNewRun();
        FriendsManager::resetForNewRun();
        Leaderboard::getInstance().reset();
        // The first function stands in for record requests, the second for level-only requests.
        // Ask and callback are pushed together, so recordReplies[i] answers recordAsks[i], and the
        // same holds for the score lists.
        UserData::setBackend(
            {[this](const std::string& id, const std::vector<std::string>&, auto cb) {
                 recordAsks.push_back(id);
                 recordReplies.push_back(cb);
             },
             [this](const std::string& id, auto cb) {
                 scoreAsks.push_back(id);
                 scoreReplies.push_back(cb);
             }});
        FriendsManager::setBackend(
            [this](const std::string& id, const std::vector<std::string>& fields, auto cb) {
                // The kind of request is told by the number of fields alone: two means a
                // levels-only fetch, any other count a full one. A change to the levels-only field
                // list would need a change here too.
                friendAsks.push_back({id, fields.size() == 2 ? "scores" : "all"});
                friendReplies.push_back(cb);
            });
    }
    void TearDown() override {
        FriendsManager::resetForNewRun();
        UserData::resetForNewRun();
        // The backend functions hold this fixture's address, so they are taken out before the
        // fixture is destroyed.
        UserData::setBackend({});
        Leaderboard::getInstance().reset();
        UserDataCache::resetForNewRun();
        SocialTest::TearDown();
    }
    // Moves the device clock by seconds from where it is now, so calls add up. A negative value
    // moves it back.
    void after(double seconds) { engine::Clock::get().shiftDevice(seconds); }
    // The solved level is stored before the user is set, so it is already in place when the change
    // of user takes effect.
    void signIn(const std::string& id, long long maxSolved) {
        app_settings::set("maxSolvedLevelKey", maxSolved);
        CurrentUserData::setUser(id);
    }
    // at() throws when request i was never made, so a missing request fails the test instead of
    // reading past the list.
    void answerFriends(size_t i, json answer) { friendReplies.at(i)(answer); }

    std::vector<std::string> recordAsks, scoreAsks;
    std::vector<std::function<void(const ParseReply&)>> recordReplies, scoreReplies;
    std::vector<std::pair<std::string, std::string>> friendAsks;
    std::vector<std::function<void(const json&)>> friendReplies;
};

// --- public records ---

TEST_F(PlayersTest, WaitersOfOneRecordFetchShareItInCallOrder) {
    signIn("me", 4);
    std::vector<std::string> heard;
    // A false result means no record is at hand yet. The callback is held until the request is
    // answered.
    EXPECT_FALSE(UserData::getUserData("f1", false, [&](const UserData::UserDataReply& r) {
        heard.push_back("a " + r.data->value("name", ""));
    }));
    EXPECT_FALSE(UserData::getUserData("f1", false, [&](const UserData::UserDataReply& r) {
        heard.push_back("b " + std::string(r.fromCache ? "cache" : "server"));
    }));
    ASSERT_EQ(recordAsks, std::vector<std::string>{"f1"}) << "one request for both";
    // One answer serves both waiters, in the order they called, and both hear it as coming from
    // the server, not from the cache.
    recordReplies[0](found({{"userId", "f1"}, {"name", "Sara"}, {"level", 7}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"a Sara", "b server"}));

    // Now cached with a fresh level: answered at once, before the call returns.
    bool called = false;
    auto rec = UserData::getUserData("f1", false, [&](const UserData::UserDataReply& r) {
        called = true;
        EXPECT_TRUE(r.fromCache);
        EXPECT_EQ(r.status, "SUCCESS");
    });
    EXPECT_TRUE(called);
    ASSERT_TRUE(rec);
    // The server row carried only "userId". The stored record has the same value under "id" as
    // well.
    EXPECT_EQ((*rec)["id"], "f1");
    EXPECT_EQ((*rec)["level"], 7);
    EXPECT_EQ(recordAsks.size(), 1u);
}

TEST_F(PlayersTest, RecordFetchOutcomes) {
    signIn("me", 4);
    // A row without userId takes the asked id; a failure caches nothing and asks again next time.
    std::optional<UserData::UserDataReply> got;
    UserData::getUserData("f2", false, [&](const auto& r) { got = r; });
    recordReplies[0](found({{"name", "NoId"}, {"level", 3}}));
    ASSERT_TRUE(got && got->data);
    EXPECT_EQ((*got->data)["id"], "f2");
    EXPECT_EQ(got->isError, false);

    UserData::getUserData("f3", false, [&](const auto& r) { got = r; });
    recordReplies[1](ParseReply::failure(Status::NOT_FOUND, "no row"));
    EXPECT_FALSE(got->data);
    EXPECT_EQ(got->status, "NOT_FOUND");
    EXPECT_EQ(got->isError, true);
    // The failure left nothing behind for "f3", so this call sends a second request for it. That
    // is why "f3" stands twice in the list below.
    UserData::getUserData("f3", false, [](const auto&) {});
    EXPECT_EQ(recordAsks, (std::vector<std::string>{"f2", "f3", "f3"}));

    // No callback for an unknown player: nothing at all is asked.
    EXPECT_FALSE(UserData::getUserData("f4"));
    EXPECT_EQ(recordAsks.size(), 3u);
}

TEST_F(PlayersTest, OwnIdNeverAsksTheBackend) {
    // The order matters: "local" is checked while nobody is signed in, and the second round signs
    // "me" in first. Both ids are answered at once from the player's own data, but only the
    // signed-in one yields a record.
    for (std::string id : {"local", "me"}) {
        SCOPED_TRACE(id);
        if (id != "local") signIn(id, 9);
        std::optional<UserData::UserDataReply> got;
        auto own = UserData::getUserData(id, false, [&](const auto& r) { got = r; });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, "SUCCESS");
        EXPECT_TRUE(got->fromCache);
        EXPECT_EQ(own.has_value(), id != "local") << "no record while no user is set";
        EXPECT_EQ(UserData::getUserScore(id), CurrentUserData::getScore());
    }
    EXPECT_TRUE(recordAsks.empty());
    EXPECT_TRUE(scoreAsks.empty());
}

TEST_F(PlayersTest, StaleLevelsAreRefreshedAndAFailedRefreshKeepsTheRecord) {
    signIn("me", 4);
    // Puts the record straight into the cache, with no request, so its age counts from the start
    // time. The level in it is 5.
    UserDataCache::getInstance().addData("f1", {{"userId", "f1"}, {"level", 5}, {"id", "f1"}});
    after(2 * 3600); // level stale, record fresh
    EXPECT_FALSE(UserData::getUserScore("f1")) << "a level fetch starts without a callback";
    EXPECT_EQ(scoreAsks, std::vector<std::string>{"f1"});
    scoreReplies[0](found({{"level", 6}}));
    // The new level 6 is now served without another request. It is kept apart from the record,
    // which still says 5, as the failed refresh further down shows.
    EXPECT_EQ(UserData::getUserScore("f1"), 6);

    // Five hours after the start the record is still within its 48 hours, but the level fetched at
    // two hours is three hours old and stale again.
    after(3 * 3600);
    std::optional<UserData::UserDataReply> got;
    // The record is returned at once, while the callback is held back until the level request
    // ends, so the two can be seen at different times.
    auto rec = UserData::getUserData("f1", false, [&](const auto& r) { got = r; });
    ASSERT_TRUE(rec);
    EXPECT_FALSE(got) << "waits for the level";
    // A failed level refresh is not passed on as an error: the caller hears SUCCESS with the
    // cached record.
    scoreReplies[1](ParseReply::failure(Status::NETWORK_ERROR, "down"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, "SUCCESS");
    EXPECT_TRUE(got->fromCache);
    EXPECT_EQ((*got->data)["level"], 5) << "the record's own level; a stale one is not laid over";

    // Past 48 hours only ignoreExpiry finds it, and its level is asked again.
    after(48 * 3600);
    EXPECT_FALSE(UserData::getUserData("f1"));
    EXPECT_TRUE(UserData::getUserData("f1", true));
    // The third level request, after those made at two and at five hours. The stale record is
    // returned without waiting for it.
    EXPECT_EQ(scoreAsks.size(), 3u);
}

TEST_F(PlayersTest, AnswerAfterANewRunIsDropped) {
    signIn("me", 4);
    bool called = false;
    UserData::getUserData("f1", false, [&](const auto&) { called = true; });
    // The reset comes while the request is still open. Its answer must neither call the old waiter
    // nor put a record in the new run's cache.
    UserData::resetForNewRun();
    recordReplies[0](found({{"userId", "f1"}, {"level", 2}}));
    EXPECT_FALSE(called);
    EXPECT_FALSE(UserDataCache::getInstance().getData("f1"));
}

// --- the board ---

TEST_F(PlayersTest, BoardRanksAndTable) {
    auto& b = Leaderboard::getInstance();
    b.addUserScore("me", 10);
    b.addUserScore("a", 12);
    b.addUserScore("b", 12);
    b.addUserScore("c", 10);
    // A player without a level is put on the board at level 1, as the last row of the table below
    // shows.
    b.addUserScore("d", std::nullopt);
    struct Case {
        // A rank is one more than the number of players with a strictly higher level, so equal
        // levels share it. With two players at 12 and two at 10, level 11 gets 3, level 9 gets 5,
        // and level 0, below all five, gets 6.
        long long level;
        int rank;
    } cases[] = {{13, 1}, {12, 1}, {11, 3}, {10, 3}, {9, 5}, {1, 5}, {0, 6}};
    for (auto c : cases)
        EXPECT_EQ(b.getRank(c.level), c.rank) << c.level;
    using E = Leaderboard::Entry;
    // The table runs from the highest level down, and players on the same level keep the order in
    // which they were added.
    EXPECT_EQ(b.getLevelTable(),
              (std::vector<E>{{12, "a"}, {12, "b"}, {10, "me"}, {10, "c"}, {1, "d"}}));
    // Even an update to the same level takes the player out and adds them again at the end of that
    // level's list.
    b.updateUserScore("me", 10);
    EXPECT_EQ(b.getPlayers(10), (std::vector<std::string>{"c", "me"})) << "moves after them";
    EXPECT_TRUE(b.removeUserScore("a"));
    EXPECT_FALSE(b.removeUserScore("a"));
    EXPECT_EQ(b.maxLevel, 12) << "removing never lowers the top";
    // With "a" gone only "b" is above level 10, so the rank moves up from 3 to 2.
    EXPECT_EQ(b.getRank(10), 2);
    b.reset();
    EXPECT_EQ(b.maxLevel, -1);
    EXPECT_FALSE(b.hasData());
    EXPECT_TRUE(b.getLevelTable().empty());
}

// --- the friend manager ---

TEST_F(PlayersTest, StepTableValues) {
    // Each pair is a starting level and a number of seconds, and the last pair whose start is not
    // above the level applies: level 9 still gets 179, level 10 gets 299. A level below the first
    // start takes the first pair, a plain number holds for every level, and a string or an empty
    // list gives no value.
    json def = json::array({json::array({0, 179}), json::array({10, 299})});
    struct Case {
        json table;
        long long level;
        std::optional<double> seconds;
    } cases[] = {
        {def, 1, 179},
        {def, 9, 179},
        {def, 10, 299},
        {def, 500, 299},
        {json::array({json::array({5, 60}), json::array({8, 90})}), 2, 60},
        {42, 3, 42},
        {"x", 3, std::nullopt},
        {json::array(), 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FriendsManager::stepValue(c.table, c.level), c.seconds)
            << c.table.dump() << " @" << c.level;
    // The stored form has nothing between the day and the hour. Parsing is strict about it: a
    // space there, a month 13, or a value that isn't a string gives no time.
    EXPECT_EQ(FriendsManager::formatFetchTime(1709820309), "2024-03-0714:05:09");
    EXPECT_EQ(FriendsManager::parseFetchTime("2024-03-0714:05:09"), 1709820309);
    for (json bad : {json("2024-03-07 14:05:09"), json("2024-13-0714:05:09"), json(5), json()})
        EXPECT_FALSE(FriendsManager::parseFetchTime(bad)) << bad.dump();
}

TEST_F(PlayersTest, FetchesFollowTheLevelsStepTable) {
    struct Case {
        long long maxSolved;
        // The two cases sit on either side of the step: with 8 levels solved the shorter times
        // apply, with 9 the longer ones.
        double scoreSeconds, dataSeconds;
    } cases[] = {{8, 179, 180}, {9, 299, 300}};
    for (auto c : cases) {
        SCOPED_TRACE(c.maxSolved);
        // The manager of the case before is dropped and the lists are emptied, so the new one is
        // built for this case's level and its requests count from 0 again.
        FriendsManager::clear();
        friendAsks.clear();
        friendReplies.clear();
        signIn("me", c.maxSolved);
        auto& m = FriendsManager::getInstance();
        EXPECT_TRUE(friendAsks.empty()) << "building a manager asks nothing";
        m.getLeaderboard();
        ASSERT_EQ(friendAsks.size(), 1u);
        EXPECT_EQ(friendAsks[0].second, "all");
        answerFriends(0, json::array({{{"userId", "f1"}, {"level", 3}}}));

        // An age equal to the step still counts as fresh. Only the further second below makes the
        // levels stale, at 180 or 300 seconds.
        after(c.scoreSeconds);
        m.getLeaderboard();
        EXPECT_EQ(friendAsks.size(), 1u) << "levels still fresh at the step";
        after(1);
        m.getLeaderboard();
        ASSERT_EQ(friendAsks.size(), 2u);
        // In the first case the full data is now exactly 180 seconds old, which equals its own
        // step, so a levels-only request is still enough.
        EXPECT_EQ(friendAsks[1].second, "scores");
        answerFriends(1, json::array({{{"userId", "f1"}, {"level", 4}}}));
        // The full fetch's own age: its step passed since the first answer.
        after(c.dataSeconds - c.scoreSeconds);
        // The full data is now 181 or 301 seconds old, one past its step. The levels-only answer
        // didn't renew that age, so a full request goes out although the levels are a second old.
        m.getLeaderboard();
        ASSERT_EQ(friendAsks.size(), 3u);
        EXPECT_EQ(friendAsks[2].second, "all");
        answerFriends(2, json::array());
        after(-1000); // leave the clock near where the next case starts
    }
}

TEST_F(PlayersTest, ImmediateAndSignedOutNeverAsk) {
    // Signed out: only the own player, filled.
    auto& out = FriendsManager::getInstance();
    EXPECT_FALSE(out.signedIn());
    out.getLeaderboard();
    EXPECT_TRUE(Leaderboard::getInstance().hasData());
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.size(), 1u);
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.count("local"), 1u);
    json reason;
    // Signed out, the fetch is rejected with a plain string as its reason, and no request reaches
    // the backend.
    out.fetchFriendsDataFromServer(false).onError([&](const json& r) -> Promise::Outcome {
        reason = r;
        return nullptr;
    });
    EXPECT_EQ(reason, "User not signed in");
    std::optional<UserData::UserDataReply> added;
    out.addFriend("f1", [&](const auto& r) { added = r; });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status, "not signed in");
    EXPECT_EQ(added->isError, true);

    signIn("me", 2);
    auto& m = FriendsManager::getInstance();
    // An immediate call works from what the device holds and sends no request. With no saved
    // friend list the board stays empty.
    m.getLeaderboard({.immediate = true});
    EXPECT_TRUE(friendAsks.empty());
    EXPECT_FALSE(Leaderboard::getInstance().hasData()) << "no file list yet";
    EXPECT_FALSE(m.hasFriendsNow());
}

TEST_F(PlayersTest, SharedFetchesAndFailures) {
    signIn("me", 2);
    auto& m = FriendsManager::getInstance();
    int resolved = 0;
    auto count = [&](const json&) -> Promise::Outcome {
        ++resolved;
        return nullptr;
    };
    // Four callers ask while nothing has been answered. The first starts the full fetch and the
    // other three join it.
    m.getLeaderboard().onComplete(count);
    m.fetchFriendsDataFromServer(true).onComplete(count);
    m.getFriends().onComplete(count);
    m.hasFriends().onComplete(count);
    ASSERT_EQ(friendAsks.size(), 1u) << "the levels-only ask waits on the full fetch";
    // A failure keeps everything and the fetch times stay unset.
    std::optional<FriendsManager::BoardResult> failed;
    // The promises above have no error handler, so the failure below would reach the default one.
    // It is switched off here and put back at the end of the test.
    Promise::unhandledRejectionHandler() = nullptr;
    // An object in place of a list counts as a failure, so none of the four completion handlers
    // runs.
    answerFriends(0, json{{"code", 141}, {"error", "boom"}});
    EXPECT_EQ(resolved, 0);
    m.getLeaderboard({}, [&](const auto& r) { failed = r; });
    ASSERT_EQ(friendAsks.size(), 2u) << "a failure is tried again";
    // A null answer carries no error text, so the caller gets a general message. The board is
    // handed over all the same.
    answerFriends(1, json());
    ASSERT_TRUE(failed && failed->error);
    EXPECT_EQ(*failed->error, "Unknown error");
    EXPECT_TRUE(failed->leaderboard);
    // The time is written only after a success. Were it set here, the next call would take the
    // levels for fresh and not try again.
    EXPECT_TRUE(app_settings::get("friendsScoreFetchTime").is_null());

    json hasAny;
    m.hasFriends().onComplete([&](const json& v) -> Promise::Outcome {
        hasAny = v;
        return nullptr;
    });
    answerFriends(
        2, json::array({{{"userId", "f1"}, {"level", 5}, {"name", "A"}}, {{"userId", "f2"}}}));
    EXPECT_EQ(hasAny, true);
    // A friend row without a level goes on the board at level 1.
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.at("f2"), 1);
    EXPECT_TRUE(UserDataCache::getInstance().getData("f1"));
    EXPECT_FALSE(app_settings::get("friendsDataFetchTime").is_null());
    Promise::restoreDefaultRejectionHandler();
}

TEST_F(PlayersTest, DeviceCopyLoadsFriendsWithoutRecordsOffTheBoard) {
    signIn("me", 2);
    auto& m = FriendsManager::getInstance();
    m.getLeaderboard();
    answerFriends(0, json::array({{{"userId", "f1"}, {"level", 5}}, {{"userId", "f2"}}}));
    // Leaves "f2" in the saved friend list but without a record, so the two device copies disagree
    // when the next run loads them.
    UserDataCache::getInstance().userDataCache().remove("f2");

    // A new run: the file and the cache load; the friend with no record is only in the set.
    FriendsManager::resetForNewRun();
    // This backend keeps only callbacks, so requests are counted by friendReplies from here on.
    // The one already there belongs to the first run, and a size of 1 therefore means that
    // building the manager asked nothing.
    FriendsManager::setBackend(
        [this](const std::string&, const auto&, auto cb) { friendReplies.push_back(cb); });
    Leaderboard::getInstance().reset();
    auto& again = FriendsManager::getInstance();
    EXPECT_EQ(friendReplies.size(), 1u);
    EXPECT_TRUE(Leaderboard::getInstance().hasData());
    EXPECT_EQ(again.friends(), (std::set<std::string>{"f1", "f2"}));
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.count("f2"), 0u);
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.at("f1"), 5);

    // Removing a friend also changes the saved list, not just the set in memory.
    again.removeFriend("f1");
    EXPECT_EQ(again.getCachedFriends(), (std::set<std::string>{"f2"}));
}

TEST_F(PlayersTest, UserSwitchEmptiesTheFileAndDropsTheLateAnswer) {
    signIn("u1", 2);
    auto& m1 = FriendsManager::getInstance();
    m1.getLeaderboard();
    answerFriends(0, json::array({{{"userId", "f1"}, {"level", 5}}}));
    // The data was answered just now, so this call sends no request. The count of 2 below relies
    // on that.
    m1.getLeaderboard({.immediate = false});
    after(400);
    m1.getLeaderboard(); // a full fetch in flight for u1
    ASSERT_EQ(friendAsks.size(), 2u);

    FriendsManager::clear();
    signIn("u2", 2);
    auto& m2 = FriendsManager::getInstance();
    EXPECT_EQ(m2.getCachedFriends(), std::nullopt) << "the file was emptied";
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.count("f1"), 0u);
    Promise::unhandledRejectionHandler() = nullptr;
    // The answer to u1's request arrives when u2 is already signed in. It must not reach u2's
    // board, friend set or saved list.
    answerFriends(1, json::array({{{"userId", "old"}, {"level", 9}}}));
    Promise::restoreDefaultRejectionHandler();
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.count("old"), 0u);
    EXPECT_EQ(m2.friends().count("old"), 0u);
    EXPECT_EQ(m2.getCachedFriends(), std::nullopt);
}

} // namespace
