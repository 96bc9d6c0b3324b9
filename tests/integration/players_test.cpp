// Public records and the friend board against the loopback Parse Server: a board of five friends
// read through "getFriends", records of real rows and of a player without one, and a user switch
// while a fetch is on its way.
#include <algorithm>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "core/app_settings.h"
#include "core/core_fixture.h"
#include "core/deployment.h"
#include "engine/http.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/FriendsManager.h"
#include "social/Leaderboard.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/remote_values.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

class PlayersBackendTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        deployment::setAll(peers().deployment());
        remote = std::make_unique<testing_support::RemoteValues>();
        // HTTP is reset before ParseMod is set up again, and ParseMod before DBs, so the layers
        // are renewed from the bottom up. TearDown undoes them in a different order, starting with
        // the social state.
        engine::http::reset();
        ParseMod::resetForNewRun();
        ParseMod::getInstance().init(peers().setting("parseUrl"), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
        DBs::resetForNewRun();
        fresh();
    }
    void TearDown() override {
        fresh();
        DBs::resetForNewRun();
        engine::http::reset();
        ParseMod::resetForNewRun();
        remote.reset();
        CoreTest::TearDown();
    }
    // These singletons outlive a single test. They are emptied both before and after each one,
    // because a leftover friend or score would change the board's size and ranks.
    void fresh() {
        FriendsManager::resetForNewRun();
        UserData::resetForNewRun();
        UserDataCache::resetForNewRun();
        CurrentUserData::resetForNewRun();
        Leaderboard::getInstance().reset();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }

    // The server's rows, set up with the master key: other players' rows are theirs to write.
    void makeRow(const std::string& uid, long long level) {
        auto r = peers().parseMaster("POST", "/classes/QZ_User",
                                     {{"userId", uid}, {"name", "لاعب " + uid}, {"level", level}});
        // A failed ASSERT in a helper returns from the helper only. The test goes on, so the
        // failure recorded here explains any odd results that follow it.
        ASSERT_EQ(r.status, 201) << r.body;
    }
    // The query is JSON and has to be URL-encoded to fit in the address. The result is the first
    // match's objectId, or an empty string when there is no row; befriend relies on that empty
    // string to choose between creating and updating.
    static std::string firstId(const char* cls, const std::string& uid) {
        auto r = peers().parseMaster("GET", std::string("/classes/") + cls + "?where=" +
                                                vt::urlEncode(json{{"userId", uid}}.dump()));
        auto rows = r.json().value("results", json::array());
        return rows.empty() ? "" : rows[0].value("objectId", "");
    }
    // The link goes one way: other is added to me's list, and other's own list is left alone. The
    // row of other must exist already, since the list holds pointers to rows and not user ids.
    void befriend(const std::string& me, const std::string& other) {
        std::string friendRow = firstId("QZ_User", other);
        ASSERT_FALSE(friendRow.empty()) << other << " has no row";
        // AddUnique leaves the friends already listed in place and does not add the same pointer
        // twice, so the helper can be called once per friend.
        json add = {
            {"friends",
             {{"__op", "AddUnique"},
              {"objects",
               {{{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", friendRow}}}}}}};
        std::string list = firstId("QZ_Friends", me);
        vt::HttpReply r;
        // The first friend creates the list's row, which then needs its userId; later ones update
        // it. For the board of five that makes one POST followed by four PUTs.
        if (list.empty()) {
            json row = add;
            row["userId"] = me;
            r = peers().parseMaster("POST", "/classes/QZ_Friends", row);
        } else {
            r = peers().parseMaster("PUT", "/classes/QZ_Friends/" + list, add);
        }
        // Parse answers 201 to a create and 200 to an update, so the check takes both.
        ASSERT_LT(r.status, 300) << r.body;
    }
    // True means only that the promise is no longer pending. It may have been rejected, so callers
    // check its state as well.
    static bool settle(const Promise& p) {
        return vt::pumpUntil([&] { return !p.isPending(); });
    }

    std::unique_ptr<testing_support::RemoteValues> remote;
};

TEST_F(PlayersBackendTest, BoardOfFiveFriendsIsOrderedByLevel) {
    std::string me = vt::uniqueId("me");
    makeRow(me, 5);
    // Two friends share level 7 so that ties are covered, and the player's own level 5 falls
    // between friends above and below.
    struct Friend {
        std::string tag;
        long long level;
    } friends[] = {{"f1", 3}, {"f2", 7}, {"f3", 7}, {"f4", 12}, {"f5", 1}};
    std::map<std::string, std::string> idOf;
    for (auto& f : friends) {
        idOf[f.tag] = vt::uniqueId(f.tag);
        makeRow(idOf[f.tag], f.level);
        befriend(me, idOf[f.tag]);
    }
    // A highest solved level of 4 goes with level 5 in the player's own row, so the device and the
    // server agree about where the player stands.
    app_settings::set("maxSolvedLevelKey", 4);
    CurrentUserData::setUser(me);
    auto& m = FriendsManager::getInstance();
    auto p = m.getLeaderboard();
    ASSERT_TRUE(settle(p));
    ASSERT_EQ(p.state(), Promise::State::Fulfilled) << p.value().dump();

    auto& b = Leaderboard::getInstance();
    std::vector<std::pair<long long, std::string>> table;
    for (auto& e : b.getLevelTable())
        table.push_back({e.level, e.userId});
    // Friends of one level in the order the server listed them.
    std::vector<std::string> on7 = {table.at(1).second, table.at(2).second};
    std::sort(on7.begin(), on7.end());
    std::vector<std::string> want7 = {idOf["f2"], idOf["f3"]};
    std::sort(want7.begin(), want7.end());
    EXPECT_EQ(on7, want7);
    // Five friends and the player make six rows.
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[0], (std::pair<long long, std::string>{12, idOf["f4"]}));
    EXPECT_EQ(table[3], (std::pair<long long, std::string>{5, me}));
    EXPECT_EQ(table[4], (std::pair<long long, std::string>{3, idOf["f1"]}));
    EXPECT_EQ(table[5], (std::pair<long long, std::string>{1, idOf["f5"]}));
    // Players on one level share a rank and the next level skips the places they took: 12 is
    // first, both 7s are second, and 5 is fourth because three players stand above it.
    struct Rank {
        long long level;
        int rank;
    } ranks[] = {{12, 1}, {7, 2}, {5, 4}, {3, 5}, {1, 6}};
    for (auto r : ranks)
        EXPECT_EQ(b.getRank(r.level), r.rank) << r.level;
    EXPECT_TRUE(m.hasFriendsNow());

    // The full fetch cached the friends' records: read at once, nothing asked.
    auto rec = UserData::getUserData(idOf["f4"]);
    ASSERT_TRUE(rec);
    EXPECT_EQ((*rec)["name"], "لاعب " + idOf["f4"]);
    // The cached set holds friends only, so it counts five where the table, with the player in it,
    // has six.
    EXPECT_EQ(m.getCachedFriends()->size(), 5u);

    // Removed here and on the server, the next full fetch agrees.
    m.removeFriend(idOf["f5"]);
    EXPECT_EQ(b.userToLevel.count(idOf["f5"]), 0u);
    // The fetch brings the server's list back to the board: f5 was gone from userToLevel just
    // before and is counted once again afterwards. A removal on the board alone does not outlast a
    // full fetch while the server lists the friend.
    auto again = m.fetchFriendsDataFromServer(false);
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(b.userToLevel.count(idOf["f5"]), 1u) << "the server still lists the friend";
}

TEST_F(PlayersBackendTest, RecordsOfRowsAndOfPlayersWithoutOne) {
    std::string me = vt::uniqueId("me"), f = vt::uniqueId("rec"), none = vt::uniqueId("none");
    makeRow(f, 8);
    CurrentUserData::setUser(me);
    std::vector<UserData::UserDataReply> got;
    // The same record is asked for twice before any frame runs, and each caller must get a reply
    // of its own.
    UserData::getUserData(f, false, [&](const auto& r) { got.push_back(r); });
    UserData::getUserData(f, false, [&](const auto& r) { got.push_back(r); });
    UserData::getUserData(none, false, [&](const auto& r) { got.push_back(r); });
    ASSERT_TRUE(vt::pumpUntil([&] { return got.size() == 3; }));
    // The replies may come in any order, so they are told apart by their data and counted. Two
    // must carry the record of f, which leaves exactly one for the player without a row.
    int found = 0;
    for (auto& r : got) {
        if (r.data) {
            ++found;
            EXPECT_EQ((*r.data)["id"], f);
            EXPECT_EQ((*r.data)["level"], 8);
            EXPECT_FALSE(r.fromCache);
        } else {
            EXPECT_EQ(r.status, "NOT_FOUND");
            EXPECT_EQ(r.isError, true);
        }
    }
    EXPECT_EQ(found, 2);
    // The replies have left the record behind, so the overload without a callback can now return
    // it at once.
    EXPECT_TRUE(UserData::getUserData(f));
    EXPECT_EQ(UserData::getUserScore(f), 8);
}

TEST_F(PlayersBackendTest, UserSwitchDropsTheLateFriendsAnswer) {
    std::string u1 = vt::uniqueId("u1"), u2 = vt::uniqueId("u2"), f = vt::uniqueId("fr");
    makeRow(u1, 2);
    makeRow(u2, 2);
    makeRow(f, 6);
    befriend(u1, f);
    CurrentUserData::setUser(u1);
    // The fetch is started for u1 and deliberately not waited for; no frame is pumped between this
    // call and the switch to u2.
    auto p = FriendsManager::getInstance().getLeaderboard();
    // The promise is going to be rejected and nothing here handles that, so the handler for
    // unhandled rejections is taken out until the checks are done.
    Promise::unhandledRejectionHandler() = nullptr;
    // Sign-out, then another account, before the answer is in.
    FriendsManager::clear();
    CurrentUserData::setUser(u2);
    // The manager is fetched again after clear, so the checks look at the one that serves u2.
    auto& m2 = FriendsManager::getInstance();
    ASSERT_TRUE(settle(p));
    // The abandoned fetch must still settle. A promise left pending would keep its caller waiting
    // for good.
    EXPECT_EQ(p.state(), Promise::State::Rejected);
    EXPECT_TRUE(m2.friends().empty());
    EXPECT_EQ(Leaderboard::getInstance().userToLevel.count(f), 0u);
    // No value at all differs from an empty set: here no list has been cached for u2 yet, while
    // after u2's own fetch below the cache holds a list with nobody in it.
    EXPECT_EQ(m2.getCachedFriends(), std::nullopt) << "\"leaders\" holds nothing of u1";
    Promise::restoreDefaultRejectionHandler();

    // The switch must not block later fetches. befriend was never called for u2, so success with
    // no friends is the right answer.
    auto mine = m2.getLeaderboard();
    ASSERT_TRUE(settle(mine));
    EXPECT_EQ(mine.state(), Promise::State::Fulfilled);
    EXPECT_FALSE(m2.hasFriendsNow());
    EXPECT_EQ(m2.getCachedFriends(), std::set<std::string>{});
}

} // namespace
