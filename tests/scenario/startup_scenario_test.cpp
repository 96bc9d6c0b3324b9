// The game's start-up and life cycle, headless on the virtual clock with --now per start: the
// order of the start-up steps as the trace tells them, the game-services login 6 s after start,
// the day check over consecutive starts, the push ask at the threshold levels, the links and
// invites with their memories, and suspend, resume and exit on the level board.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.h"
#include "screens/scene_board.h"
#include "app/deep_links.h"
#include "social/InviteLinkHandler.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "app/startup.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "platform/analytics.h"
#include "platform/auth_service.h"
#include "platform/game_services.h"
#include "rewards/aches/Aches.h"
#include "social/CurrentUserData.h"
#include "social/NotificationCenter.h"
#include "social/NotificationManager.h"
#include "social/Player.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class StartUp : public ::testing::Test {
  protected:
    // One start of the game at a local time, keeping the documents of earlier starts in dir.
    void start(const std::string& now, const json& settings = json::object(),
               const json& launchNotification = nullptr) {
        stop();
        auto o = vendrix::testing::headlessOptions(dir, 540, 960);
        o.now = now;
        if (!launchNotification.is_null()) o.launchNotification = launchNotification.dump();
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        for (const auto& [k, v] : settings.items())
            app_settings::set(k, v);
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        Runtime::get().dispatchSystem("applicationStart");
    }
    void stop() {
        runner.reset();
        game.reset();
    }
    void TearDown() override { stop(); }
    void wait(double ms) { ASSERT_TRUE(runner->waitMs(ms)) << runner->error(); }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& e : startup::trace())
            out.push_back(e.step);
        return out;
    }
    const startup::TraceEntry* traced(const std::string& step) const {
        for (const auto& e : startup::trace())
            if (e.step == step) return &e;
        return nullptr;
    }
    static long long setting(std::string_view key) {
        auto v = app_settings::get(key);
        return v.is_number() ? v.get<long long>() : -1;
    }
    static bool queued(const std::string& ach) {
        auto q = Aches::store().get("achToSubmit");
        if (!q.is_object()) return false;
        return q.contains(ach);
    }
    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

TEST_F(StartUp, StepsRunInTheirOrderAndTheMenuComesLast) {
    dir = vendrix::testing::outDir("startup_order");
    start("2026-03-01T10:00:00");
    const std::vector<std::string> expected = {"dynamicLinks",
                                               "remoteConfig",
                                               "background",
                                               "settings",
                                               "safeArea",
                                               "seed",
                                               "crashReports",
                                               "levelSet",
                                               "recorderAdsWallet",
                                               "networkClock",
                                               "videoAndNotifications",
                                               "adsInit",
                                               "gameServicesTimer",
                                               "listeners",
                                               "mainMenu",
                                               "pushAsk",
                                               "eventListeners",
                                               "applicationStart"};
    EXPECT_EQ(steps(), expected);
    // Every step of the start ran before the first frame, on the device time of --now.
    for (const auto& e : startup::trace()) {
        EXPECT_EQ(e.ms, 0) << e.step;
        EXPECT_DOUBLE_EQ(e.deviceSeconds, traced("dynamicLinks")->deviceSeconds) << e.step;
    }
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_main_menu");

    // The background fades in over 300 ms behind every scene and stays.
    auto bg = runner->findObject("background");
    ASSERT_TRUE(bg);
    EXPECT_LT(bg->alpha, 0.01);
    wait(150);
    EXPECT_GT(bg->alpha, 0.3);
    EXPECT_LT(bg->alpha, 0.7);
    wait(200);
    EXPECT_DOUBLE_EQ(bg->alpha, 1);
    auto b = bg->contentBounds();
    const auto& d = Display::get();
    EXPECT_LE(b.xMin, d.screenOriginX() + 0.5);
    EXPECT_LE(b.yMin, d.screenOriginY() + 0.5);
    EXPECT_GE(b.xMax - b.xMin, d.actualContentWidth() - 0.5);
    EXPECT_GE(b.yMax - b.yMin, d.actualContentHeight() - 0.5);

    // The dump carries the same trace.
    auto dump = app::makeDump();
    ASSERT_TRUE(dump.contains("startup"));
    EXPECT_EQ(dump["startup"].front()["step"], "dynamicLinks");
}

TEST_F(StartUp, TheClockSyncsWithTheDeploymentsTimeAddressAndAgainOnResume) {
    dir = vendrix::testing::outDir("startup_clock");
    std::vector<std::string> asked;
    bool answer = false; // the first GET fails
    NetworkClock::setHttpGet([&](const std::string& url, NetworkClock::HttpDone done) {
        asked.push_back(url);
        NetworkClock::HttpReply r;
        r.ok = answer;
        r.status = 200;
        r.headers = {{"Date", "Sun, 01 Mar 2026 09:00:00 GMT"}};
        done(r);
    });
    auto o = vendrix::testing::headlessOptions(dir, 540, 960);
    o.now = "2026-03-01T10:00:00";
    o.configFile = (dir / "deployment.json").string();
    ASSERT_TRUE(engine::writeFileAtomic(o.configFile, R"({"timeUrl": "http://time.test/now"})"));
    game = std::make_unique<app::App>(o);
    ASSERT_TRUE(game->init());
    runner = std::make_unique<app::Runner>(*game);
    ASSERT_TRUE(game->enterGame());
    EXPECT_EQ(asked, std::vector<std::string>{"http://time.test/now"});
    EXPECT_FALSE(NetworkClock::isSynced());
    answer = true;
    Runtime::get().dispatchSystem("applicationResume");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(NetworkClock::isSynced());
    // Once synced a resume sends nothing.
    Runtime::get().dispatchSystem("applicationResume");
    EXPECT_EQ(asked.size(), 2u);
    NetworkClock::setHttpGet(nullptr);
}

TEST_F(StartUp, TheSeedIsTheTimeUnlessOneIsGiven) {
    dir = vendrix::testing::outDir("startup_seed");
    auto draw = [&](const std::string& now, std::optional<unsigned long long> seed) {
        stop();
        auto o = vendrix::testing::headlessOptions(dir, 540, 960);
        o.now = now;
        o.seed = seed;
        game = std::make_unique<app::App>(o);
        EXPECT_TRUE(game->init());
        // Drawn right after the start-up's steps, before any screen draws.
        return Clock::get().randomInt(1, 1000000);
    };
    long long a = draw("2026-03-01T10:00:00", std::nullopt);
    EXPECT_EQ(draw("2026-03-01T10:00:00", std::nullopt), a);
    EXPECT_NE(draw("2026-03-01T10:00:07", std::nullopt), a);
    long long seeded = draw("2026-03-01T10:00:00", 42);
    EXPECT_EQ(draw("2026-03-01T10:00:07", 42), seeded);
}

TEST_F(StartUp, GameServicesSignInSixSecondsAfterStartUnlessRefused) {
    struct Case {
        const char* what;
        int refusals; // "gcWasRefused" recorded this many times, long ago
        bool logsIn;
    };
    const Case cases[] = {
        {"a new player", 0, true},
        {"two refusals", 2, true},
        {"three refusals", 3, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dir = vendrix::testing::outDir("startup_login");
        if (k.refusals > 0) {
            // Refusals of a day before, so only their count speaks.
            start("2026-02-28T10:00:00");
            for (int i = 0; i < k.refusals; ++i)
                comm_eventRecorder::record("gcWasRefused");
            stop();
        }
        start("2026-03-01T10:00:00");
        EXPECT_EQ(traced("gameServicesLogin"), nullptr);
        // Waits run whole frames of 1000/60 ms.
        wait(5980);
        EXPECT_EQ(traced("gameServicesLogin"), nullptr);
        wait(40);
        auto* login = traced("gameServicesLogin");
        ASSERT_EQ(login != nullptr, k.logsIn);
        if (login) {
            EXPECT_GE(login->ms, 6000);
            EXPECT_LT(login->ms, 6000 + 2 * Clock::kVirtualFrameMs);
            wait(500);
            EXPECT_TRUE(platform::gameServicePlugin().signedIn());
        }
    }
}

TEST_F(StartUp, TheDayCheckCountsConsecutiveDaysOfTheYear) {
    dir = vendrix::testing::outDir("startup_days");
    // A fresh install: no daily spin, the first day counts 0, today is the first open.
    start("2026-03-01T10:00:00");
    EXPECT_EQ(setting(app_settings::wheelDaily), 60);
    EXPECT_EQ(setting(app_settings::lastOpenedDay), 60);
    EXPECT_EQ(setting(app_settings::aggregateOpens), 0);
    EXPECT_EQ(app_settings::get(app_settings::firstOpenDay), "2026-03-01");
    EXPECT_EQ(coinsManager::dailySpins(), 0);

    // The next day: one daily spin and a streak of 1; a second start that day changes nothing.
    start("2026-03-02T08:00:00");
    EXPECT_EQ(coinsManager::dailySpins(), 1);
    EXPECT_EQ(setting(app_settings::aggregateOpens), 1);
    start("2026-03-02T22:00:00");
    EXPECT_EQ(coinsManager::dailySpins(), 1);
    EXPECT_EQ(setting(app_settings::aggregateOpens), 1);

    // The eighth consecutive day after the install brings addicted1, 3 s after the start.
    for (int day = 3; day <= 7; ++day)
        start("2026-03-0" + std::to_string(day) + "T09:00:00");
    EXPECT_EQ(setting(app_settings::aggregateOpens), 6);
    wait(4000);
    EXPECT_FALSE(queued(Aches::addicted1));
    start("2026-03-08T09:00:00");
    EXPECT_EQ(setting(app_settings::aggregateOpens), 7);
    wait(2900);
    EXPECT_FALSE(queued(Aches::addicted1));
    wait(200);
    EXPECT_TRUE(queued(Aches::addicted1));

    // A day missed: the streak starts again at 1, and seven days make it reach 7.
    start("2026-03-10T09:00:00");
    EXPECT_EQ(setting(app_settings::aggregateOpens), 1);

    // 40 days after the first open (counted from the start of that day) bring addicted2.
    // (The game services answer whether they are connected a frame later.)
    start("2026-04-09T23:00:00");
    wait(100);
    EXPECT_FALSE(queued(Aches::addicted2));
    start("2026-04-10T00:30:00");
    wait(100);
    EXPECT_TRUE(queued(Aches::addicted2));
}

TEST_F(StartUp, TheDayCheckAtTheTurnOfTheYear) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
        long long opensAfter; // from a streak of 3
    };
    // Days of the year are compared: day 366 to day 1 breaks the streak, day 365 to 1 does not,
    // and the same day a year later leaves the streak as it is.
    const Case cases[] = {
        {"leap year's last day to new year", "2024-12-31T12:00:00", "2025-01-01T12:00:00", 1},
        {"common year's last day to new year", "2025-12-31T12:00:00", "2026-01-01T12:00:00", 4},
        {"the same day a year later", "2025-03-01T12:00:00", "2026-03-01T12:00:00", 3},
        {"a year and a day later", "2025-03-01T12:00:00", "2026-03-02T12:00:00", 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dir = vendrix::testing::outDir("startup_new_year");
        start(k.before);
        app_settings::set(app_settings::aggregateOpens, 3);
        app_settings::set(app_settings::firstOpenDay, "2020-01-01");
        start(k.after);
        wait(100);
        EXPECT_EQ(setting(app_settings::aggregateOpens), k.opensAfter);
        // The 40-day test runs only when the day changed.
        EXPECT_EQ(queued(Aches::addicted2), k.opensAfter != 3);
    }
}

TEST_F(StartUp, ThePushAskComesAtTheThresholdLevels) {
    struct Case {
        const char* what;
        json maxSolved, lastAsked;
        bool asks, forced;
        long long lastAfter;
    };
    const Case cases[] = {
        {"level 1: below the first threshold", 0, nullptr, false, false, -1},
        {"level 2: the first threshold", 1, nullptr, true, false, 2},
        {"level 5 after the ask at 2", 4, 2, false, false, 2},
        {"level 10 after the ask at 2", 9, 2, true, false, 10},
        {"level 20: forced", 19, 10, true, true, 20},
        {"level 30 after 20", 29, 20, false, false, 20},
        {"level 25 without an ask before: forced", 24, nullptr, true, true, 25},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dir = vendrix::testing::outDir("startup_push");
        start("2026-03-01T10:00:00",
              {{"maxSolvedLevelKey", k.maxSolved}, {"notiAskOpenLastLevel", k.lastAsked}});
        const auto& asks = NotificationManager::asks();
        ASSERT_EQ(asks.size(), k.asks ? 1u : 0u);
        if (k.asks) {
            EXPECT_EQ(asks[0].event, "open");
            EXPECT_EQ(asks[0].forced, k.forced);
        }
        EXPECT_EQ(setting(app_settings::notiAskOpenLastLevel), k.lastAfter);
    }
}

class Links : public StartUp {
  protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this fixture side by side.
        dir = vendrix::testing::outDir(
            std::string("startup_links_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        start("2026-03-01T10:00:00");
        // Players come back at once, as a cached player would.
        InviteLinkHandler::setPlayerFetch([this](const std::string& id, auto done) {
            fetched.push_back(id);
            done(std::make_shared<Player>(json{{"id", id}, {"name", "p"}}));
        });
    }
    void link(const std::string& url) {
        Runtime::get().dispatchEvent("firebaseDynamicLinks", {{"url", url}});
    }
    void invite(const json& data) { Runtime::get().dispatchEvent("invite", data); }
    void signIn(const std::string& id) {
        platform::auth::setAccount(id, "refresh-" + id);
        CurrentUserData::setUser(id);
    }
    json banners() const { return deep_links::dumpSection()["banners"]; }
    std::vector<std::string> fetched;
};

TEST_F(Links, ALinkTwiceWithinFifteenSecondsShowsOneBanner) {
    const std::string url = "https://vendrix.example/friendrequest?senderId=abc12&date=2026";
    link(url);
    // One listener handles the link: one fetch, and the friend-request banner shows the sender.
    EXPECT_EQ(fetched, std::vector<std::string>{"abc12"});
    ASSERT_NE(NotificationCenter::current(), nullptr);
    EXPECT_EQ(NotificationCenter::current()->player->getId(), "abc12");
    wait(14000);
    link(url);
    EXPECT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners()[0], (json{{"player", "abc12"}, {"byLink", true}}));
    EXPECT_EQ(deep_links::dumpSection()["links"].back(),
              (json{{"outcome", "repeated"}, {"senderId", "abc12"}}));
    // Past 15 s since the first it counts again (the second did not renew the memory).
    wait(1100);
    link(url);
    EXPECT_EQ(banners().size(), 2u);
    // A sign-in in between makes the same link new: signed in, the friend check runs first.
    link(url);
    EXPECT_EQ(banners().size(), 2u);
    signIn("me01");
    link(url);
    auto handled = deep_links::dumpSection()["links"];
    EXPECT_EQ(handled.back()["outcome"], "friend check");
}

TEST_F(Links, SenderIdsAreDecodedOnceAndChecked) {
    struct Case {
        const char* url;
        const char* fetchedId; // nullptr: ignored
    };
    const Case cases[] = {
        {"https://x.example/friendrequest?senderId=ab%43d&date=1", "abCd"},
        {"https://x.example/friendrequest?senderId=..%2F..%2Fsettings2", nullptr},
        {"https://x.example/friendrequest?senderId=%252E%252E", nullptr},
        {"https://x.example/friendrequest?senderId=a%2", nullptr},
        {"https://x.example/friendrequest?senderId=&date=1", nullptr},
        {"https://x.example/friendrequest?date=1", nullptr},
        // Signed out, a link of any action shows the sender.
        {"https://x.example/share?senderId=zz9", "zz9"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        fetched.clear();
        link(k.url);
        if (k.fetchedId)
            EXPECT_EQ(fetched, std::vector<std::string>{k.fetchedId});
        else
            EXPECT_TRUE(fetched.empty());
    }
}

TEST_F(Links, SignedInOnlyFriendRequestsOfOthersAreChecked) {
    signIn("me01");
    link("https://x.example/friendrequest?senderId=me01");
    link("https://x.example/share?senderId=other1");
    link("https://x.example/friendrequest?senderId=other2");
    wait(500);
    auto handled = deep_links::dumpSection()["links"];
    ASSERT_GE(handled.size(), 3u);
    EXPECT_EQ(handled[0]["outcome"], "self link");
    EXPECT_EQ(handled[1]["outcome"], "other action");
    EXPECT_EQ(handled[2]["outcome"], "friend check");
    EXPECT_TRUE(fetched.empty());
}

TEST_F(Links, InvitesShowTheNewestRequestMadeInTheGame) {
    // Signed out: ignored.
    invite({{"aa1", {{"t", 5}}}});
    EXPECT_TRUE(fetched.empty());
    signIn("me01");
    // Only link-made requests: nothing.
    invite({{"aa1", {{"t", 5}, {"s", "1"}}}, {"bb2", {{"t", 9}, {"s", "1"}}}});
    EXPECT_TRUE(fetched.empty());
    // The newest in-game request, skipping the own id and an id that is not a user id.
    invite({{"aa1", {{"t", 5}}},
            {"bb2", {{"t", 9}, {"s", "1"}}},
            {"cc3", {{"t", 7}}},
            {"me01", {{"t", 99}}},
            {"../x", {{"t", 50}}},
            {"dd4", json::object()}});
    EXPECT_EQ(fetched, std::vector<std::string>{"cc3"});
    EXPECT_EQ(banners().back(), (json{{"player", "cc3"}, {"byLink", false}}));
    // Within 20 s the sender just shown is skipped; later it is shown again.
    fetched.clear();
    invite({{"cc3", {{"t", 7}}}, {"aa1", {{"t", 5}}}});
    EXPECT_EQ(fetched, std::vector<std::string>{"aa1"});
    wait(20100);
    fetched.clear();
    invite({{"cc3", {{"t", 7}}}, {"aa1", {{"t", 5}}}});
    EXPECT_EQ(fetched, std::vector<std::string>{"cc3"});
}

// A launch notification comes from outside: one of another shape, or nested past any reader's
// depth, is ignored with a log line and the game starts as usual.
TEST_F(StartUp, AMalformedLaunchNotificationIsIgnored) {
    const std::string deep = R"({"type": "remote", "custom": )" + std::string(50000, '[') +
                             std::string(50000, ']') + "}";
    const std::string cases[] = {R"({"type": 5, "custom": "x"})", R"({"type": null})",
                                 R"(["remote"])", R"("remote")", deep};
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        dir = vendrix::testing::outDir("startup_bad_notification");
        stop();
        auto o = vendrix::testing::headlessOptions(dir, 540, 960);
        o.launchNotification = text;
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        wait(500);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_main_menu");
        EXPECT_TRUE(runner->takeErrors().empty());
    }
    EXPECT_FALSE(deep_links::handleNotification(json{{"type", 5}, {"custom", "x"}}));
    EXPECT_FALSE(deep_links::handleNotification(json::array()));
}

TEST_F(StartUp, ANotificationThatLaunchedTheGameIsHandled) {
    dir = vendrix::testing::outDir("startup_launch_notification");
    start("2026-03-01T10:00:00", json::object(),
          {{"type", "remote"}, {"custom", {{"kind", "unknown"}}}});
    EXPECT_NE(traced("launchNotification"), nullptr);
    EXPECT_TRUE(deep_links::handleNotification({{"type", "local"}, {"custom", {{"a", 1}}}}));
    EXPECT_FALSE(deep_links::handleNotification({{"type", "remote"}}));
    EXPECT_FALSE(deep_links::handleNotification({{"type", "other"}, {"custom", {{"a", 1}}}}));
}

TEST_F(StartUp, SuspendResumeAndExitReachTheBoard) {
    dir = vendrix::testing::outDir("startup_board_life");
    start("2026-03-01T10:00:00");
    ASSERT_TRUE(Composer::get().gotoScene("scene_board", {"", 0, {{"puzzleIndex", 3}}}));
    wait(100);
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_board");
    const auto before = scene_board::lifeCycleCalls();
    auto calls = [] { return scene_board::lifeCycleCalls(); };
    Runtime::get().dispatchSystem("applicationSuspend");
    EXPECT_EQ(calls().pauses, before.pauses + 1);
    EXPECT_TRUE(comm_eventRecorder::hasOccurredRecently("appSuspended", 1));
    wait(1000);
    Runtime::get().dispatchSystem("applicationResume");
    EXPECT_EQ(calls().resumes, before.resumes + 1);
    Runtime::get().dispatchSystem("applicationExit");
    EXPECT_EQ(calls().stops, before.stops + 1);
    EXPECT_EQ(app_settings::get(app_settings::fbSessionValid), false);
    const auto& crumbs = platform::reportRecord().breadcrumbs;
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "app event applicationExit"), crumbs.end());
    // On another scene the board is not asked.
    Composer::get().gotoScene("scene_main_menu");
    wait(100);
    Runtime::get().dispatchSystem("applicationSuspend");
    EXPECT_EQ(calls().pauses, before.pauses + 1);
    auto names = steps();
    EXPECT_EQ(std::count(names.begin(), names.end(), "applicationSuspend"), 2);
}

} // namespace
