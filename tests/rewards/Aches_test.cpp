/*
 * Follows achievement progress from the game's events to the platform's game service, or into a
 * waiting list while there is no connection. Most tests call Aches, run a few frames so that the
 * service can answer, then compare the service's records and banners with the store. In the store
 * `achToSubmit` holds what still waits, `achSubmitted` the highest amount sent for each tiered
 * achievement, and `newPageStartTime` the start of the rush hour. Aches is static, so the fixture
 * reloads it after each change of device or restart.
 */
#include "rewards/aches/Aches.h"

#include <set>
#include <string>
#include <vector>

#include "../core/services_fixture.h"
#include "core/Hint.h"
#include "engine/clock.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using platform::SignInOutcome;

class AchesTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Aches keeps its state between tests, so it is reloaded once the base fixture has set up
        // the services and the store of this test.
        Aches::reload();
    }
    // The identifiers in the table depend on the device, so the reload must follow the switch.
    // Lists got from ids() should be fetched again afterwards.
    void on(const char* device) {
        useDevice(device);
        Aches::reload();
    }
    // A restart: the stores read again, the service signed out.
    void restart() {
        newRun();
        Aches::reload();
    }
    platform::GameServicePlugin& service() { return platform::gameServicePlugin(); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            engine::Runtime::get().stepVirtual();
    }
    // The outcome is scripted before the login that uses it, and the frames let the answer arrive.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void connect() {
        auto& gc = comm_QuibGameCenter::getInstance();
        service().scriptSignIn(SignInOutcome::Succeed);
        gc.login(true);
        frames();
        ASSERT_TRUE(gc._isConnected);
    }
    // What the service holds: Android steps add up, Game Center keeps the last percent.
    json atService(const std::string& id) {
        // An identifier the service never heard of gives null, which is what the `nullptr` entries
        // of the tier table are compared with.
        auto a = service().stored()["achievements"];
        return a.contains(id) ? a[id] : json();
    }
    const std::vector<std::string>& ids(const char* key) { return Aches::AchesTable().at(key).id; }
    // Null means the key was never written, while an empty object means that entries were there
    // and have gone out. The tests tell the two apart.
    json file(const char* key) { return Aches::store().get(key, json()); }
    int bannersOf(const std::string& id) {
        int n = 0;
        for (auto& b : service().banners())
            n += b == id;
        return n;
    }
};

TEST_F(AchesTest, TheTableHasEveryTierOnBothPlatforms) {
    struct Row {
        const char* key;
        std::vector<double> amounts;
    };
    const std::vector<Row> rows = {
        {Aches::addicted1, {}},
        {Aches::book_completed, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {Aches::daily, {1, 10, 100, 1000}},
        {Aches::friends, {1, 5, 10}},
        {Aches::hint_bulb, {1, 10}},
        {Aches::mode_drazz, {10}},
        {Aches::page_completed, {10}},
        {Aches::secrets, {1, 3, 5, 10}},
        {Aches::coins_spent, {50, 500, 2000}},
        {Aches::topic_tech, {100}},
        {Aches::share_page, {}},
    };
    std::vector<std::string> seen;
    for (const char* device : {"android-phone", "ios-phone"}) {
        on(device);
        const auto& t = Aches::AchesTable();
        EXPECT_EQ(t.size(), 32u);
        for (const auto& r : rows) {
            ASSERT_TRUE(t.count(r.key)) << r.key;
            const auto& e = t.at(r.key);
            EXPECT_EQ(e.amounts, r.amounts) << r.key;
            // A plain achievement has no amounts but still needs one identifier, hence the minimum
            // of 1; `book_completed` has ten amounts and so ten identifiers.
            EXPECT_EQ(e.id.size(), std::max<size_t>(1, r.amounts.size())) << r.key;
            EXPECT_EQ(e.resLevels, std::string(r.key) == Aches::book_completed);
        }
        std::set<std::string> unique;
        size_t all = 0;
        for (const auto& [key, e] : t) {
            all += e.id.size();
            for (auto& id : e.id)
                unique.insert(id);
        }
        // The set drops duplicates, so it is smaller than the plain count as soon as two tiers or
        // two achievements share an identifier.
        EXPECT_EQ(unique.size(), all) << "no identifier is shared";
        seen.push_back(t.at(Aches::daily).id[0]);
    }
    EXPECT_NE(seen[0], seen[1]) << "each platform has its own identifiers";
}

TEST_F(AchesTest, TieredProgressPerPlatform) {
    struct Case {
        const char* device;
        const char* key;
        double sent;
        double amount;
        std::vector<json> perTier; // what each tier's identifier receives; null: nothing
    };
    // Coins show the usual rule: 600 against tiers of 50, 500 and 2000 gives Android 50, 500 and
    // 600 steps, and iOS 100, 100 and 600/2000 = 30 percent. Book tiers count from the tier
    // before: going from 8 to 13, the first gets 10 - 8 = 2 and the second 13 - 10 = 3, or 30
    // percent of its ten. Tiers past the first unfinished one get nothing. Each pair of device and
    // key appears once, since Android steps add up at the service.
    const std::vector<Case> cases = {
        {"android-phone", Aches::book_completed, 8, 13, {2, 3, nullptr}},
        {"ios-phone", Aches::book_completed, 8, 13, {100, 30, nullptr}},
        {"android-phone", Aches::coins_spent, 0, 600, {50, 500, 600}},
        {"ios-phone", Aches::coins_spent, 0, 600, {100, 100, 30}},
        // a tier that got steps before gets only the new ones; the next one all so far
        {"android-phone", Aches::secrets, 2, 4, {nullptr, 1, 4, nullptr}},
        {"ios-phone", Aches::secrets, 2, 4, {nullptr, 100, 80, nullptr}},
        {"android-phone", Aches::daily, 5, 5, {nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        on(c.device);
        // This stands for progress sent in an earlier run. The service itself starts without it,
        // so it shows only what this unlock adds.
        Aches::store().set("achSubmitted", {{c.key, c.sent}});
        connect();
        Aches::unlock(c.key, c.amount);
        frames();
        const auto& id = ids(c.key);
        for (size_t i = 0; i < c.perTier.size(); ++i)
            EXPECT_EQ(atService(id[i]), c.perTier[i]) << c.device << " " << c.key << " tier " << i;
        // The record keeps the highest amount sent and never falls back to a smaller one.
        EXPECT_EQ(file("achSubmitted")[c.key], std::max(c.sent, c.amount));
        EXPECT_FALSE(file("achToSubmit").is_object() && file("achToSubmit").contains(c.key));
    }
}

TEST_F(AchesTest, OfflineProgressWaitsAcrossARestartAndGoesOutAfterLogin) {
    Aches::unlock(Aches::secrets, 3);
    Aches::unlock(Aches::secrets, 2);
    Aches::unlock(Aches::share_game);
    Aches::unlock("no_such_achievement", 5);
    Aches::unlock("", 5);
    frames();
    // The later 2 does not lower the waiting 3, a plain achievement waits as `true`, and the
    // unknown and empty keys leave no entry.
    EXPECT_EQ(file("achToSubmit"), json({{"secrets", 3}, {"share_game", true}}));
    EXPECT_TRUE(file("achSubmitted").is_null());

    restart();
    EXPECT_EQ(file("achToSubmit"), json({{"secrets", 3}, {"share_game", true}}));
    connect();
    Aches::submit();
    frames();
    EXPECT_EQ(atService(ids(Aches::secrets)[1]), 3);
    EXPECT_EQ(bannersOf(ids(Aches::share_game)[0]), 1);
    EXPECT_EQ(file("achToSubmit"), json::object());
    // Only the tiered achievement leaves a record of what was sent; the plain one is just taken
    // off the waiting list.
    EXPECT_EQ(file("achSubmitted"), json({{"secrets", 3}}));

    // an entry no longer above what was sent is dropped; one that finds the service gone waits
    Aches::store().set("achToSubmit", {{"secrets", 2}, {"overtake", true}});
    service().signOut();
    Aches::submit();
    frames();
    EXPECT_EQ(file("achToSubmit"), json({{"overtake", true}}));

    // Game Center answers at once: the entry put back while offline survives submit
    on("ios-phone");
    Aches::store().set("achToSubmit", {{"facebook", true}});
    Aches::submit();
    EXPECT_EQ(file("achToSubmit"), json({{"facebook", true}}));
}

// On iOS the wrapper answers connected from its own flag: after the player signed out of Game
// Center an unlock waits for the next sign-in and is sent then, not lost.
TEST_F(AchesTest, AfterASignOutUnlocksWaitForTheNextSignIn) {
    on("ios-phone");
    connect();
    service().signOut();
    frames();
    Aches::unlock(Aches::share_game);
    frames();
    EXPECT_EQ(file("achToSubmit"), json({{"share_game", true}})) << "queued, not sent";
    EXPECT_EQ(bannersOf(ids(Aches::share_game)[0]), 0);
    connect();
    Aches::submit();
    frames();
    EXPECT_EQ(bannersOf(ids(Aches::share_game)[0]), 1);
    EXPECT_EQ(file("achToSubmit"), json::object());
}

TEST_F(AchesTest, PlainAchievementsAreReportedEveryTime) {
    connect();
    Aches::unlock(Aches::double_check);
    // A plain achievement ignores both the amount and the increment flag, so this call counts as a
    // second report like the first.
    Aches::unlock(Aches::double_check, 7, true);
    frames();
    EXPECT_EQ(bannersOf(ids(Aches::double_check)[0]), 2);
    EXPECT_TRUE(file("achSubmitted").is_null()) << "plain ones keep no record";
}

TEST_F(AchesTest, IncrementsMadeWhileTheConnectionCheckIsPendingAddUp) {
    connect();
    // two hint uses before the service has answered the first connection question
    Aches::hintUsed(Hint::FLASH, 6);
    Aches::hintUsed(Hint::FLASH, 9);
    Aches::hintUsed(Hint::BULB, 5); // early levels do not count
    Aches::hintUsed(42, 20);
    // With `true` the amount is added to the progress so far. The second call comes before the
    // first is answered, yet must build on it: 30 + 30 = 60. If both started from the stored
    // amount, the record would end at 30.
    Aches::unlock(Aches::coins_spent, 30, true);
    Aches::unlock(Aches::coins_spent, 30, true);
    frames();
    const auto& flash = ids(Aches::hint_flash);
    EXPECT_EQ(atService(flash[0]), 1);
    EXPECT_EQ(atService(flash[1]), 2) << "the second use adds its own step";
    EXPECT_EQ(file("achSubmitted"), json({{"hint_flash", 2}, {"coins_spent", 60}}));
    // The 60 coins fill the first tier, which takes no more than its 50, and the second tier of
    // 500 gets all 60.
    EXPECT_EQ(atService(ids(Aches::coins_spent)[0]), 50);
    EXPECT_EQ(atService(ids(Aches::coins_spent)[1]), 60);
    EXPECT_TRUE(atService(ids(Aches::hint_bulb)[0]).is_null());

    // offline, the increments pile up in the waiting amount
    restart();
    Aches::hintUsed(Hint::PAINT, 7);
    Aches::hintUsed(Hint::PAINT, 7);
    frames();
    // The first two uses have found the service gone by now, so this one must add to the stored 2
    // rather than replace it.
    Aches::hintUsed(Hint::PAINT, 8);
    frames();
    EXPECT_EQ(file("achToSubmit")["hint_paint"], 3);
}

TEST_F(AchesTest, TopicRuleReportsTheMovedTopicsAndTheOneMostBehind) {
    on("ios-phone");
    connect();
    Aches::levelSolved({.index = 10});
    auto sent = file("achSubmitted");
    // The record holds amounts and not percents, on iOS too: `page_completed` is the level index
    // 10 itself.
    EXPECT_EQ(sent, json({{"topic_arabic", 16},
                          {"topic_image", 15},
                          {"topic_islam", 8},
                          {"topic_knowledge", 10},
                          {"topic_science", 6},
                          {"topic_sport", 8},
                          {"topic_tech", 5},
                          {"topic_geography", 3},
                          {"page_completed", 10}}));
    Aches::levelSolved({.index = 11});
    sent = file("achSubmitted");
    EXPECT_EQ(sent["topic_quiz"], 3);
    // A topic that moved by only 1 is not sent again, so the record keeps the last amount sent,
    // which can lag behind the real progress.
    EXPECT_EQ(sent["topic_arabic"], 16) << "moved by 1 only";
    EXPECT_FALSE(sent.contains("topic_art"));

    // golden touch first, then the topics, then the page achievement (complete at 10)
    on("android-phone");
    // Both devices use the same store. With the iOS record of `page_completed` left in place,
    // Android would take its tier of 10 as already reached and send no steps.
    Aches::store().clear();
    connect();
    Aches::levelSolved({.index = 12, .firstTouch = true});
    frames();
    auto banners = service().banners();
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.front(), ids(Aches::golden_touch)[0]);
    EXPECT_EQ(banners.back(), ids(Aches::page_completed)[0]);
    // Level 12 is past the only tier, which takes no more than its 10 steps.
    EXPECT_EQ(atService(ids(Aches::page_completed)[0]), 10);

    // the daily form counts stars on the daily achievement
    Aches::levelSolved({.index = 3, .isDaily = true, .stars = 12});
    frames();
    EXPECT_EQ(file("achSubmitted")["daily"], 12);
}

TEST_F(AchesTest, TwoPageCompletionsWithinAnHourWinRushHour) {
    auto& clock = engine::Clock::get();
    // Nothing connects in this test, so the achievements won here are looked for in the waiting
    // list.
    Aches::pageCompleted(1);
    ASSERT_TRUE(file("newPageStartTime").is_string());
    std::string first = file("newPageStartTime");
    // Ten characters, a dash at index 10 and eight more make the 19.
    EXPECT_EQ(first.size(), 19u);
    EXPECT_EQ(first[10], '-');
    clock.shiftDevice(61 * 60);
    Aches::pageCompleted(2); // more than an hour later: a new start
    EXPECT_NE(file("newPageStartTime"), first);
    // The shifts add up, but the hour runs from the latest start: page 3 comes 59 minutes after
    // page 2, though 120 minutes after page 1.
    clock.shiftDevice(59 * 60);
    Aches::pageCompleted(3);
    frames();
    // Once the rush hour is won, -1 takes the place of the time, and later pages such as page 4
    // leave it alone instead of writing a new start.
    EXPECT_EQ(file("newPageStartTime"), -1);
    EXPECT_EQ(file("achToSubmit")["rush_hour"], true);
    EXPECT_EQ(file("achToSubmit")["book_completed"], 3);
    clock.shiftDevice(60);
    Aches::pageCompleted(4);
    EXPECT_EQ(file("newPageStartTime"), -1);

    // a damaged time reads as no start
    Aches::store().set("newPageStartTime", "yesterday");
    // A text that is no time must not count as a recent start; the page simply writes a new one
    // over it.
    Aches::pageCompleted(5);
    EXPECT_TRUE(file("newPageStartTime").is_string());
    EXPECT_NE(file("newPageStartTime"), "yesterday");
}

} // namespace
} // namespace vendrix::test
