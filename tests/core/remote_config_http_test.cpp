// Remote configuration from the loopback server: the start-up set-up, the fetch that completes
// later, the cache and its expiry, and a server that is down, slow or answers nonsense.
#include <chrono>
#include <thread>

#include "backend/comm_parse.h"
#include "core/comm/remoteConfSetup.h"
#include "engine/http.h"
#include "services_fixture.h"
#include "support/dev_server.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using vendrix::testing::DevServer;
namespace cfg = app_configuration;

// One DevServer is shared by every test of the suite, so its entries and its fetch count outlive a
// single test. SetUp therefore empties the entries, and a test that looks at the count compares it
// with a reading it took itself.
class RemoteConfigHttpTest : public ServicesTest {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<DevServer>("remoteconfig,test"); }
    static void TearDownTestSuite() { server.reset(); }
    // The base set-up comes first because it resets the engine whose HTTP layer putEntries uses.
    // The ok() assertion stops a test at once if the server did not start, before any request is
    // sent to it.
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server->ok());
        putEntries(json::object());
    }
    // Requests a test left open, such as the last fetch of the caching test, are dropped here
    // before the base class takes the configuration service away.
    void TearDown() override {
        engine::http::reset();
        remoteConfSetup::resetForNewRun();
        comm_parse::resetForNewRun();
        ServicesTest::TearDown();
    }
    // A new start of the game with these deployment settings.
    void start(json deploymentSettings) {
        // The order matters: newRun() clears the setting lookup and the configuration state, so
        // run() has to come last or what it sets up there would be wiped again.
        deployment::setAll(std::move(deploymentSettings));
        newRun();
        remoteConfSetup::resetForNewRun();
        comm_parse::resetForNewRun();
        remoteConfSetup::run();
    }
    // Pumps the engine's HTTP layer until done() holds. The condition is tested before the
    // deadline, so one that already holds returns true without a poll. The deadline uses the real
    // steady clock, because the tests move the engine's own clock by hours.
    static bool pollUntil(const std::function<bool()>& done, int budgetMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::http::poll(10);
        }
        return true;
    }
    // Turns an asynchronous request into a blocking one for talking to the test server. The
    // request's 3000 ms timeout is shorter than the 5000 ms polling budget, so a silent server
    // ends the request before the polling gives up.
    static json call(const std::string& method, const std::string& path, std::string body = "") {
        engine::http::Request req;
        req.method = method;
        req.url = server->url(path);
        req.body = std::move(body);
        req.timeoutMs = 3000;
        std::optional<json> got;
        // A reply that is not JSON becomes a discarded value instead of an exception. It still
        // fills the optional, so the wait ends on any answer.
        engine::http::request(req, [&](const engine::http::Response& r) {
            got = json::parse(r.response, nullptr, false);
        });
        EXPECT_TRUE(pollUntil([&] { return got.has_value(); }));
        return got.value_or(json());
    }
    static void putEntries(const json& entries) {
        call("PUT", "/remoteconfig/entries", entries.dump());
    }
    // The default of -1 cannot be mistaken for a real count when the reply has no "fetches" entry.
    static int serverFetches() { return call("GET", "/remoteconfig/stats").value("fetches", -1); }

    static std::unique_ptr<DevServer> server;
};
std::unique_ptr<DevServer> RemoteConfigHttpTest::server;

TEST_F(RemoteConfigHttpTest, FetchedValuesAreSeenByLaterReadsAndCachedForTheNextRun) {
    // The server holds strings, while reads give typed values: "7" is later seen as the number 7.
    // A master key is planted both here and in the deployment settings, to show that neither
    // source hands it out.
    putEntries({{"adsFsLevel", "7"}, {"parseAppId", "app-from-remote"}, {"masterKey", "secret"}});
    int before = serverFetches();
    start({{"remoteConfigUrl", server->url("/remoteconfig/fetch")},
           {"parseUrl", "http://127.0.0.1:9/parse"},
           {"masterKey", "also-secret"}});
    // the fetch completes later; reads never wait for it
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(4));
    // the backend client took what was active at start-up: no master key anywhere
    EXPECT_EQ(comm_parse::config().serverUrl, "http://127.0.0.1:9/parse");
    // parseAppId exists only on the server at this point and nothing has been polled since the
    // start, so the client still has an empty id. The second run below sees it.
    EXPECT_EQ(comm_parse::config().appId, "");
    EXPECT_FALSE(cfg::get(cfg::masterKey));
    ASSERT_TRUE(pollUntil([] { return cfg::get(cfg::adsFsLevel) == json(7); }));
    EXPECT_EQ(serverFetches(), before + 1);

    // within the 4-hour expiry a refresh does not go to the network
    cfg::refresh();
    EXPECT_EQ(engine::http::pendingCount(), 0);

    // the next run starts from the cached values, and its backend client sees them
    start({{"remoteConfigUrl", server->url("/remoteconfig/fetch")}});
    // Nothing is polled between the start and this read, so the 7 can only come from the cache
    // file.
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(7));
    EXPECT_EQ(comm_parse::config().appId, "app-from-remote");
    EXPECT_FALSE(cfg::get(cfg::masterKey)) << "the fetched master key is never handed out";
    auto cached =
        engine::readFile(engine::pathForFile("remote_config_cache", engine::BaseDir::Documents));
    ASSERT_TRUE(cached);
    // One search covers both planted keys, since "also-secret" contains "secret" too.
    EXPECT_EQ(cached->find("secret"), std::string::npos) << "nor kept in the cache file";
    EXPECT_EQ(engine::http::pendingCount(), 0) << "the cache is young: no fetch";

    // past the 4 hours the next refresh fetches again; from then on "ParseTTL" 1 means 1 hour
    putEntries({{"adsFsLevel", "8"}, {"ParseTTL", "1"}});
    // 4 * 3600 + 1 is 14401 seconds, one second past the expiry.
    engine::Clock::get().shiftDevice(4 * 3600 + 1);
    cfg::refresh();
    ASSERT_TRUE(pollUntil([] { return cfg::get(cfg::adsFsLevel) == json(8); }));
    EXPECT_EQ(cfg::get(cfg::ParseTTL), json(1));
    engine::Clock::get().shiftDevice(3000);
    cfg::refresh();
    EXPECT_EQ(engine::http::pendingCount(), 0) << "1 hour has not passed since";
    // 3000 + 700 is 3700 seconds since the last fetch, past the 3600 of the new expiry.
    engine::Clock::get().shiftDevice(700);
    cfg::refresh();
    EXPECT_EQ(engine::http::pendingCount(), 1);
}

TEST_F(RemoteConfigHttpTest, WithoutAServiceOrWithABrokenOneTheDefaultsHold) {
    struct Case {
        const char* name;
        json deploymentSettings;
    };
    const Case cases[] = {
        {"no service", json::object()},
        {"server down",
         {{"remoteConfigUrl", "http://127.0.0.1:" + std::to_string(vendrix::testing::unusedPort()) +
                                  "/remoteconfig/fetch"}}},
        {"error status", {{"remoteConfigUrl", server->url("/test/status/500")}}},
        {"not entries", {{"remoteConfigUrl", server->url("/test/echo")}}},
        // replies that would be good entries but for their size or shape: never used or cached
        {"a 1 MB gzip answer of 1 KB",
         {{"remoteConfigUrl", server->url("/test/large?bytes=1000000&encoding=gzip")}}},
        {"a 1 MB plain answer", {{"remoteConfigUrl", server->url("/test/large?bytes=1000000")}}},
        {"brotli, which we do not ask for",
         {{"remoteConfigUrl", server->url("/test/large?bytes=100&encoding=br")}}},
        {"an entry 100000 deep",
         {{"remoteConfigUrl", server->url("/test/nested?depth=100000&encoding=gzip")}}},
    };
    // Each case starts without a cache file, so values kept by an earlier test or case cannot hide
    // a failure or trip the last check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(docPath("remote_config_cache"));
        start(c.deploymentSettings);
        // Zero pending requests means finished or never begun, so the case without a service
        // passes here at once.
        ASSERT_TRUE(pollUntil([] { return engine::http::pendingCount() == 0; }));
        EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(4));
        EXPECT_EQ(cfg::get(cfg::notiAskOpenLevels), json::array({2, 10, 20}));
        EXPECT_FALSE(std::filesystem::exists(docPath("remote_config_cache")));
    }
    // The log is read once after all cases, so this shows that a failure was logged, not that each
    // case logged one.
    EXPECT_TRUE(loggedContains("remote config: fetch failed"));
}

TEST_F(RemoteConfigHttpTest, ASlowServerStallsNothing) {
    putEntries({{"adsFsLevel", "7"}});
    start({{"remoteConfigUrl", server->url("/remoteconfig/fetch")}});
    ASSERT_TRUE(pollUntil([] { return cfg::get(cfg::adsFsLevel) == json(7); }));
    // The service now hangs. A fetch that never answers keeps the active values, reads answer at
    // once, and no second fetch piles up behind it.
    auto hanging = std::make_shared<platform::HttpRemoteConfig>(server->url("/test/hang"),
                                                                "remote_config_cache", 300);
    // This service uses the cache file name the first one wrote to, which is why 7 still holds
    // after the switch.
    hanging->init();
    platform::setRemoteConfigService(hanging);
    // Five hours is past the 4-hour expiry; without the shift refresh() would not go to the
    // network at all.
    engine::Clock::get().shiftDevice(5 * 3600);
    cfg::refresh();
    cfg::refresh();
    EXPECT_EQ(hanging->networkFetches(), 1);
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(7));
    ASSERT_TRUE(pollUntil([] { return engine::http::pendingCount() == 0; }));
    EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(7));
    EXPECT_TRUE(loggedContains("remote config: fetch failed"));
}

TEST_F(RemoteConfigHttpTest, AGzipAnswerWithinTheLimitIsTaken) {
    start({{"remoteConfigUrl", server->url("/test/large?bytes=200000&encoding=gzip")}});
    ASSERT_TRUE(pollUntil([] { return engine::http::pendingCount() == 0; }));
    // The value is 22 characters shorter than the 200000 bytes asked for, so an answer cut short
    // would fail here.
    EXPECT_EQ(platform::remoteConfigService().getString("pad").size(), 200000u - 22u);
    EXPECT_TRUE(std::filesystem::exists(docPath("remote_config_cache")));
}

TEST_F(RemoteConfigHttpTest, ADamagedCacheFileStartsFromDefaults) {
    // The first text below breaks off in the middle; the second is complete JSON but 100000 levels
    // deep, and its "7" must not be used either.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string cases[] = {
        "{\"fetchedAt\": 1, \"entries\": [",
        "{\"fetchedAt\": 1, \"entries\": {\"adsFsLevel\": \"7\", \"deep\": " + deep + "}}",
    };
    for (const auto& text : cases) {
        // Cleared for each case so that each damaged file has to log its own message.
        logged.clear();
        writeDoc("remote_config_cache", text);
        // The address hangs, so no fetched value can take the place of the defaults during the
        // check.
        start({{"remoteConfigUrl", server->url("/test/hang")}});
        EXPECT_EQ(cfg::get(cfg::adsFsLevel), json(4));
        EXPECT_TRUE(loggedContains("cached values are unreadable"));
    }
}

} // namespace
} // namespace vendrix::test
