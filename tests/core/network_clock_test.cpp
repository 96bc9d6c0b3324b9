/*
 * Checks NetworkClock, which takes the time once from the Date header of an HTTP reply and then
 * runs on independently of the device clock. Header parsing is tested first on its own. Next come
 * the sync states with a fake HTTP getter that holds each request until the test answers it, and
 * last the engine's own client against a local server. The order in a sync is settings, sync(),
 * reply, OnClockSynced event; until a reply succeeds, timestamp() follows the device.
 */
#include "core/NetworkClock.h"

#include <memory>

#include "core_fixture.h"
#include "engine/http.h"
#include "support/dev_server.h"

namespace vendrix::test {
namespace {

using engine::Clock;
namespace NC = NetworkClock;

TEST(HttpDateTest, ParsesTheThreeFormsAndRefusesTheRest) {
    const long long k1994 = 784111777; // 1994-11-06T08:49:37Z
    struct Case {
        const char* text;
        std::optional<long long> unix;
    };
    // A two-digit year is read in the current century unless that lies more than 50 years ahead:
    // from 2026, 94 would be 2094, 68 years on, so it means 1994. The form without GMT pads the
    // day to two columns, so "Nov  6" needs both spaces. A leap second gets the number of the
    // midnight after it. 1970 gives 0, a valid time and distinct from nullopt.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
        {"  Sun, 06 Nov 1994 08:49:37 GMT\r", k1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", k1994},
        {"Sun Nov  6 08:49:37 1994", k1994},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Sat, 29 Feb 2020 23:59:59 GMT", 1583020799},
        {"Tuesday, 01-Jan-80 00:00:00 GMT", 315532800},    // more than 50 years ahead: 1980
        {"Wednesday, 01-Jan-70 00:00:00 GMT", 3155760000}, // 44 years ahead: 2070
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"Sun, 31 Feb 2026 10:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:61:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 PST", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"Sun, 06 Nov -994 08:49:37 GMT", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT\xff", std::nullopt},
        // a leap second only ends a month, and must leave a time the date can still name
        {"Tue, 30 Jun 2015 23:59:60 GMT", 1435708800},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"Fri, 31 Dec 9999 23:59:60 GMT", std::nullopt},
        {"Fri Dec 31 23:59:60 9999", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:60 GMT", std::nullopt},
        {"Mon, 15 Jun 2015 23:59:60 GMT", std::nullopt},
        // a date is named by its own weekday, in every form, and there is no year 0
        {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Monday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"Mon Nov  6 08:49:37 1994", std::nullopt},
        {"Thursday, 01-Jan-70 00:00:00 GMT", std::nullopt}, // 2070 is a Wednesday
        {"Sat, 01 Jan 0000 00:00:00 GMT", std::nullopt},
        {"Sat Jan  1 00:00:00 0000", std::nullopt},
        {"Mon, 01 Jan 0001 00:00:00 GMT", -62135596800},
    };
    // The current year is passed in as 2026, so the two-digit cases do not change with the day the
    // test runs.
    for (auto& c : cases)
        EXPECT_EQ(NC::parseHttpDate(c.text, 2026), c.unix) << c.text;
}

// Keeps requests open: sync() only queues its callback, and the test decides when reply()
// completes it. This makes the state between request and answer visible.
class NetworkClockTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Must follow CoreTest::SetUp, which empties the settings and removes the HTTP getter.
        deployment::setAll({{"timeUrl", "http://127.0.0.1:9/time"}});
        NC::setHttpGet([this](const std::string& url, NC::HttpDone done) {
            urls.push_back(url);
            pending.push_back(std::move(done));
        });
        engine::Runtime::get().addEventListener("OnClockSynced", [this](engine::Event& e) {
            events.push_back(e.data);
            return false;
        });
    }
    // Answers the oldest open request. The callback is taken out of the list before it runs, so a
    // callback that starts another request can add to pending without disturbing this one.
    void reply(NC::HttpReply r) {
        ASSERT_FALSE(pending.empty());
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(r);
    }
    // The header name can be changed to test that its case does not matter.
    static NC::HttpReply withDate(const std::string& date, const char* name = "Date") {
        return {true, 200, {{"Content-Type", "text/html"}, {name, date}}};
    }
    // Counts local wall-clock seconds, which is Unix time plus the UTC offset, so it compares
    // directly with deviceLocalSeconds().
    static long long localSeconds(NC::LocalTime t) {
        return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
    }

    std::vector<std::string> urls;
    std::vector<NC::HttpDone> pending;
    std::vector<nlohmann::json> events;
};

TEST_F(NetworkClockTest, BeforeSyncItIsTheDeviceClock) {
    auto& clock = Clock::get();
    clock.setUtcOffsetSeconds(3 * 3600);
    EXPECT_FALSE(NC::isSynced());
    EXPECT_EQ(NC::timestamp(), static_cast<long long>(clock.deviceUnixSeconds()));
    EXPECT_EQ(localSeconds(NC::localTime()), static_cast<long long>(clock.deviceLocalSeconds()));
    // There is no date before a sync, even though timestamp() already answers; a caller must
    // handle the empty case.
    EXPECT_FALSE(NC::todayDate());
    clock.shiftDevice(3600);
    EXPECT_EQ(NC::timestamp(), static_cast<long long>(clock.deviceUnixSeconds()));
    clock.setDeviceStart(0);
    EXPECT_EQ(NC::serverTimeStamp(), 0);
}

TEST_F(NetworkClockTest, AfterSyncTheDeviceClockNoLongerMatters) {
    auto& clock = Clock::get();
    clock.setUtcOffsetSeconds(3 * 3600);
    long long deviceBefore = NC::timestamp();
    NC::sync();
    EXPECT_TRUE(NC::isSyncing());
    NC::sync(); // one request at a time
    ASSERT_EQ(urls, std::vector<std::string>{"http://127.0.0.1:9/time"});

    // 22:30 UTC plus the 3 hour offset falls on the next day, so a date taken from UTC would be
    // caught below.
    const long long server = *NC::parseHttpDate("Sun, 20 Dec 2026 22:30:00 GMT");
    reply(withDate("Sun, 20 Dec 2026 22:30:00 GMT"));
    EXPECT_TRUE(NC::isSynced());
    EXPECT_FALSE(NC::isSyncing());
    EXPECT_EQ(NC::timestamp(), server);
    EXPECT_EQ(NC::timestamp() - deviceBefore, server - deviceBefore) << "same Unix scale";
    EXPECT_EQ(NC::serverTimeStamp(), server * 1000);
    EXPECT_EQ(NC::todayDate(), "2026-12-21"); // 01:30 local
    EXPECT_EQ(localSeconds(NC::localTime()), server + 3 * 3600);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "OnClockSynced");
    EXPECT_EQ(events[0]["time"], "2026-12-21 01:30:00");

    clock.shiftDevice(5 * 86400); // the player moves the phone's clock
    EXPECT_EQ(NC::timestamp(), server);
    clock.advanceBy(2500); // real time passes
    // After 2500 ms the whole seconds are rounded down to 2, while serverTimeStamp() keeps the
    // milliseconds.
    EXPECT_EQ(NC::timestamp(), server + 2);
    EXPECT_EQ(NC::serverTimeStamp(), server * 1000 + 2500);
    NC::sync(); // synced for the rest of the run
    // Neither the sync during the open request nor the one after success sent anything, so one
    // address is recorded in total.
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(NetworkClockTest, FailedSyncsStayOnDeviceTimeAndRetry) {
    struct Case {
        const char* what;
        NC::HttpReply reply;
        const char* line;
    };
    // An empty HttpReply stands for a request that failed outright. The others arrive with status
    // 200 but hold no usable Date, and they share one log line.
    const Case cases[] = {
        {"network error", {}, "NetworkClock: Sync Network error!"},
        {"no Date header", {true, 200, {{"Server", "x"}}}, "dateString is NIL !!!"},
        {"Date that does not parse", withDate("Sun, 99 Dec 2026 22:30:00 GMT"),
         "dateString is NIL !!!"},
        {"empty Date", withDate(""), "dateString is NIL !!!"},
        {"year 0", withDate("Sat, 01 Jan 0000 00:00:00 GMT"), "dateString is NIL !!!"},
        {"a weekday not of its date", withDate("Mon, 20 Dec 2026 22:30:00 GMT"),
         "dateString is NIL !!!"},
    };
    for (auto& c : cases) {
        // Several cases expect the same line, so the log is cleared to keep an earlier case from
        // answering for this one.
        logged.clear();
        size_t before = urls.size();
        NC::sync();
        // A new request shows that the failure before it ended the syncing state; otherwise sync()
        // would do nothing.
        ASSERT_EQ(urls.size(), before + 1) << c.what << ": a failed sync is tried again";
        reply(c.reply);
        EXPECT_FALSE(NC::isSynced()) << c.what;
        EXPECT_FALSE(NC::isSyncing()) << c.what;
        EXPECT_FALSE(NC::todayDate()) << c.what;
        EXPECT_EQ(NC::timestamp(), static_cast<long long>(Clock::get().deviceUnixSeconds()));
        EXPECT_TRUE(loggedContains(c.line)) << c.what;
    }
    // Listeners are told about successful syncs only.
    EXPECT_TRUE(events.empty());
    // A later reply that works, with the header's name in lower case.
    NC::sync();
    // The epoch itself is a valid server time. Synced must therefore be tracked apart from the
    // time value, as 0 does not mean unsynced.
    reply(withDate("Thu, 01 Jan 1970 00:00:00 GMT", "date"));
    EXPECT_TRUE(NC::isSynced());
    EXPECT_EQ(NC::serverTimeStamp(), 0);
}

TEST_F(NetworkClockTest, NoTimeAddressMeansNoRequest) {
    // Four unusable settings: no address, an empty one, a number, and an address that is not HTTP.
    // In each case sync() gives up before it enters the syncing state, so nothing is left waiting.
    for (auto settings :
         {nlohmann::json::object(), nlohmann::json{{"timeUrl", ""}}, nlohmann::json{{"timeUrl", 5}},
          nlohmann::json{{"timeUrl", "file:///etc/passwd"}}}) {
        deployment::setAll(settings);
        NC::sync();
        EXPECT_FALSE(NC::isSyncing()) << settings.dump();
    }
    EXPECT_TRUE(urls.empty());
}

TEST_F(NetworkClockTest, AReplyFromBeforeAResetIsIgnored) {
    NC::sync();
    // The request is still open when the clock is reset. Its callback can run later, but it must
    // not sync the new state or send an event.
    NC::reset();
    reply(withDate("Sun, 20 Dec 2026 22:30:00 GMT"));
    EXPECT_FALSE(NC::isSynced());
    EXPECT_TRUE(events.empty());
}

// The engine's HTTP client against the loopback time page.
class NetworkClockLoopbackTest : public CoreTest {
  protected:
    // One server is shared by the suite, as starting it for each test would be slow; the tests
    // only read from it.
    static void SetUpTestSuite() { server = std::make_unique<vendrix::testing::DevServer>("time"); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        CoreTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so a machine that cannot start the
        // server does not report false failures.
        if (!server->ok()) GTEST_SKIP() << "the loopback server did not start";
    }
    // Uses the engine's client, since CoreTest::SetUp left no getter in place. The reply is
    // handled inside poll, so sync() alone would never finish.
    void syncWith(const std::string& url) {
        deployment::setAll({{"timeUrl", url}});
        NC::sync();
        EXPECT_TRUE(NC::isSyncing());
        // The number of polls is bounded, so a lost reply fails the check below instead of hanging
        // the test.
        for (int i = 0; i < 500 && NC::isSyncing(); ++i)
            engine::http::poll(10);
        EXPECT_FALSE(NC::isSyncing());
    }
    static std::unique_ptr<vendrix::testing::DevServer> server;
};
std::unique_ptr<vendrix::testing::DevServer> NetworkClockLoopbackTest::server;

TEST_F(NetworkClockLoopbackTest, SyncsFromTheDateHeader) {
    std::string date = "Sun, 20 Dec 2026 10:00:00 GMT";
    // The server sends back the date named in the query; its spaces are written as %20 to make a
    // valid address.
    syncWith(
        server->url("/time/at?date=" + std::string("Sun,%2020%20Dec%202026%2010:00:00%20GMT")));
    ASSERT_TRUE(NC::isSynced());
    EXPECT_EQ(NC::timestamp(), *NC::parseHttpDate(date));
    EXPECT_EQ(NC::todayDate(), "2026-12-20");
}

TEST_F(NetworkClockLoopbackTest, TheServersOwnDateSyncs) {
    syncWith(server->url("/time/"));
    ASSERT_TRUE(NC::isSynced());
    // The server's real time is not known here, so the test only asks for a plausible one: this
    // bound lies in November 2023.
    EXPECT_GT(NC::timestamp(), 1700000000);
}

TEST_F(NetworkClockLoopbackTest, FailuresStayOnDeviceTime) {
    // The first two replies arrive without a usable date: one has none, the other lacks weekday
    // and time. The third goes to a port where no server is expected, so the request itself fails
    // and the log line differs.
    const std::pair<std::string, const char*> cases[] = {
        {server->url("/time/none"), "dateString is NIL !!!"},
        {server->url("/time/at?date=20%20Feb%202025"), "dateString is NIL !!!"},
        {"http://127.0.0.1:1/time", "NetworkClock: Sync Network error!"},
    };
    for (auto& [url, line] : cases) {
        logged.clear();
        syncWith(url);
        EXPECT_FALSE(NC::isSynced()) << url;
        EXPECT_TRUE(loggedContains(line)) << url;
    }
}

} // namespace
} // namespace vendrix::test
