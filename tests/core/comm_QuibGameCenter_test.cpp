/*
 * Tests the game network module against a scripted platform service on iOS, Android, simulator and
 * generic profiles. A test picks a device, fetches the module through watched(), scripts the
 * service's next outcome, makes a call and then steps frames, because answers arrive later and not
 * inside the call. The listeners feed the fixture's login counter and refusal list, while refusals
 * are also stored in the event recorder, where autoLoginAllowed finds them. Scores and
 * achievements are checked in the document "game_services".
 */
#include "core/comm/comm_QuibGameCenter.h"

#include <optional>

#include "services_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using GC = comm_QuibGameCenter;
using platform::ScoreOutcome;
using platform::SignInOutcome;

class GameCenterTest : public ServicesTest {
  protected:
    // A desktop that is neither iOS nor Android: the generic game network.
    void useOtherPlatform() {
        // Starts from a complete Android profile and changes its identity, so code asking for iOS
        // or Android matches neither. The device is set before newRun(), so the new run begins on
        // it.
        auto p = *engine::deviceProfile("android-phone");
        p.id = "desktop";
        p.platform = engine::Platform::Other;
        p.platformName = "linux";
        engine::setCurrentDevice(p);
        newRun();
    }
    platform::GameServicePlugin& service() { return platform::gameServicePlugin(); }
    // The service answers on the next frames.
    void frames(int n = 3) {
        // Expectations placed before this call see a request still in flight; those after it see
        // the answer.
        for (int i = 0; i < n; ++i)
            engine::Runtime::get().stepVirtual();
    }
    GC& watched() {
        // Tests fetch the instance again after switching devices instead of keeping an earlier
        // reference. The counters belong to the fixture and carry over, so loops that need exact
        // numbers reset them.
        auto& gc = GC::getInstance();
        gc.setLoginListener([this] { ++logins; });
        gc.setRefuseListener([this](const json& r) { refusals.push_back(r["times"]); });
        return gc;
    }
    int logins = 0;
    std::vector<json> refusals;
};

TEST_F(GameCenterTest, ACancelIsRememberedForTheAutoLoginOnEveryPlatformBranch) {
    for (const char* device : {"ios-phone", "android-phone", "other"}) {
        SCOPED_TRACE(device);
        if (std::string(device) == "other")
            useOtherPlatform();
        else
            useDevice(device);
        // Refusals are stored outside the module. Without emptying them, the second device would
        // start with the three refusals of the first.
        comm_eventRecorder::store().clear();
        comm_eventRecorder::reload();
        logins = 0;
        refusals.clear();
        auto& gc = watched();
        EXPECT_TRUE(GC::autoLoginAllowed(false, 0));
        for (int i = 0; i < 3; ++i) {
            // A scripted outcome serves one sign-in: the login at the end of this loop scripts
            // nothing and succeeds.
            service().scriptSignIn(SignInOutcome::Cancel);
            gc.login(true);
            // In round i there are still just the i refusals of earlier rounds; the new one
            // arrives with the frames.
            EXPECT_EQ(refusals.size(), static_cast<size_t>(i)) << "no answer inside the call";
            frames();
        }
        EXPECT_EQ(refusals, (std::vector<json>{1, 2, 3}));
        EXPECT_EQ(comm_eventRecorder::timesOccured("gcWasRefused"), 3);
        EXPECT_TRUE(loggedContains("cancelled by user"));
        EXPECT_FALSE(gc._isConnected);
        EXPECT_EQ(logins, 0);
        // within gcRefuseMemorySec of the last refusal, and after 3 refusals: no auto-login
        EXPECT_FALSE(GC::autoLoginAllowed(false, 10));
        // Takes away the count of three, leaving the time since the last refusal as the reason for
        // the next "no". Moving the clock 301 seconds ends that one as well.
        comm_eventRecorder::resetTimesOccured("gcWasRefused");
        EXPECT_FALSE(GC::autoLoginAllowed(false, 10));
        engine::Clock::get().shiftDevice(301);
        EXPECT_TRUE(GC::autoLoginAllowed(false, 10));
        EXPECT_TRUE(GC::autoLoginAllowed(true, 0)) << "the store-review window always allows";
        // and a sign-in that goes through connects
        gc.login(false);
        frames();
        EXPECT_EQ(logins, 1);
        EXPECT_TRUE(gc._isConnected);
    }
}

TEST_F(GameCenterTest, AFailureWithoutTheSignInViewIsNoRefusal) {
    useDevice("ios-phone");
    auto& gc = watched();
    // A plain failure must leave no refusal behind, or a broken service would count against later
    // automatic sign-ins as if the player had declined.
    service().scriptSignIn(SignInOutcome::Fail);
    gc.login(false);
    frames();
    EXPECT_TRUE(loggedContains("fail to login"));
    EXPECT_FALSE(loggedContains("cancelled by user"));
    EXPECT_FALSE(comm_eventRecorder::hasOccured("gcWasRefused"));
    EXPECT_TRUE(refusals.empty());
    EXPECT_FALSE(gc._isConnected);
}

TEST_F(GameCenterTest, OddAnswersAreFailuresNotCrashes) {
    for (const char* device : {"ios-phone", "android-phone"}) {
        SCOPED_TRACE(device);
        useDevice(device);
        auto& gc = watched();
        // Set so that a real cancel would count as a refusal. The texts "true" and "12501" must
        // still not be read as a flag and an error code.
        gc.loginWasShown = true;
        gc.onLogin(json{{"isError", "yes"},
                        {"errorCode", "12501"},
                        {"isCancelled", "true"},
                        {"data", json::object()},
                        {"errorMessage", 5}},
                   nullptr);
        EXPECT_FALSE(gc._isConnected);
        EXPECT_FALSE(comm_eventRecorder::hasOccured("gcWasRefused"));
        // Starts as null, so finding an object afterwards proves that the callback ran, even
        // though no player is signed in.
        json got;
        gc.loadLocalPlayerScore("lb", [&](const json& r) { got = r; });
        frames();
        EXPECT_TRUE(got.is_object());
    }
    // a damaged store file of the stand-in starts what it cannot read afresh
    writeDoc("game_services", R"({"scores": {"lb": "x"}, "achievements": {"tier": "y"}})");
    // Selected after the damaged document is written, so the service has to cope with it. Both bad
    // entries then start from nothing: 2 steps give 2 and a score of 4 gives 4.
    useDevice("android-phone");
    auto& gc = watched();
    gc.login(false);
    frames();
    gc.unlockAchievement("tier", {}, 2);
    gc.setHighScore("lb", 4);
    frames();
    EXPECT_EQ(readDocJson("game_services")["achievements"]["tier"], 2.0);
    EXPECT_EQ(readDocJson("game_services")["scores"]["lb"], 4.0);
}

TEST_F(GameCenterTest, AndroidAnswersOfAnotherPhaseEndTheSignIn) {
    auto& gc = watched();
    // An answer of this kind is neither a success nor a failure: the callback does not run, the
    // listener stays quiet and no failure is logged.
    service().scriptSignIn(SignInOutcome::OtherPhase);
    bool succeeded = false;
    gc.login(true, [&](GC&) { succeeded = true; });
    frames();
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(loggedContains("fail to login"));
    EXPECT_EQ(logins, 0);
}

TEST_F(GameCenterTest, OfTwoOverlappingSignInsOnlyTheFirstAnswerCounts) {
    for (const char* device : {"ios-phone", "android-phone"}) {
        SCOPED_TRACE(device);
        useDevice(device);
        logins = 0;
        auto& gc = watched();
        int firstDone = 0, secondDone = 0;
        gc.login(false, [&](GC&) { ++firstDone; });
        // Called before any frame has passed, so both requests are open together. The sum is
        // checked, since what matters is one callback and one listener call for the pair.
        gc.login(true, [&](GC&) { ++secondDone; });
        frames();
        EXPECT_EQ(firstDone + secondDone, 1);
        EXPECT_EQ(logins, 1);
        bool connected = false;
        // The question is answered through a callback, so frames are needed before the result can
        // be read.
        gc.isConnected([&](bool c) { connected = c; });
        frames();
        EXPECT_TRUE(connected);
    }
}

TEST_F(GameCenterTest, ConnectedOnlyWhenTheServiceSignedIn) {
    // The start-up answer of a service is no sign-in: on every profile the module counts as
    // connected exactly when the service has signed the player in.
    struct Case {
        const char* device;
        SignInOutcome outcome;
        bool connected;
    };
    const Case cases[] = {
        {"ios-phone", SignInOutcome::Succeed, true},
        {"ios-phone", SignInOutcome::Fail, false},
        {"android-phone", SignInOutcome::Succeed, true},
        {"android-phone", SignInOutcome::Fail, false},
        {"simulator", SignInOutcome::Succeed, true},
        {"simulator", SignInOutcome::Cancel, false},
        {"simulator", SignInOutcome::Fail, false},
        {"other", SignInOutcome::Fail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(int(c.outcome)));
        if (std::string(c.device) == "other")
            useOtherPlatform();
        else
            useDevice(c.device);
        logins = 0;
        auto& gc = watched();
        frames(); // the simulator starts its service when the module is made
        // Scripted after the start-up frames, so the outcome is meant for the login below. The
        // service's own state is then compared with the module's flag.
        service().scriptSignIn(c.outcome);
        gc.login(false);
        frames();
        EXPECT_EQ(service().signedIn(), c.connected);
        EXPECT_EQ(gc._isConnected, c.connected);
        EXPECT_EQ(logins, c.connected ? 1 : 0);
    }
}

TEST_F(GameCenterTest, ServiceMissingOnTheGenericNetwork) {
    useOtherPlatform();
    auto& gc = watched();
    service().scriptSignIn(SignInOutcome::NoService);
    gc.login(true);
    frames();
    // A missing service sets a flag of its own besides the log line. The service name is still
    // "Google Play" on this platform.
    EXPECT_TRUE(gc.noGsInDevice);
    EXPECT_TRUE(loggedContains("fail to init, no GS installed?"));
    EXPECT_EQ(GC::getServiceName(), "Google Play");
}

TEST_F(GameCenterTest, ScoresAndTheirReadBack) {
    struct Case {
        const char* device;
        ScoreOutcome outcome;
        json expected;
    };
    const std::string failText = "فشل في تسجيل الدخول للGame Center\nحاول لاحقاً";
    // Key spelling depends on the branch: iOS and the simulator answer with leaderBoardId, Android
    // with leaderboardId. On iOS, having no score yet is an answer with score 0 and no rank, while
    // both error outcomes give the same text.
    const Case cases[] = {
        {"ios-phone",
         ScoreOutcome::Stored,
         {{"leaderBoardId", "lb"}, {"score", 14.0}, {"rank", 1}}},
        {"ios-phone", ScoreOutcome::NoScoreYet, {{"leaderBoardId", "lb"}, {"score", 0}}},
        {"ios-phone", ScoreOutcome::NotSignedIn, {{"errorType", failText}}},
        {"ios-phone", ScoreOutcome::OtherError, {{"errorType", failText}}},
        {"android-phone",
         ScoreOutcome::Stored,
         {{"score", 14.0}, {"rank", 1}, {"leaderboardId", "lb"}}},
        // The simulator plays iOS on the generic network: a real sign-in, then the score.
        {"simulator",
         ScoreOutcome::Stored,
         {{"leaderBoardId", "lb"}, {"score", 14.0}, {"rank", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(int(c.outcome)));
        useDevice(c.device);
        auto& gc = watched();
        gc.login(false);
        frames();
        gc.setHighScore("lb", 14);
        gc.setHighScore("lb", 9); // the best score stays
        frames();
        service().scriptScoreLoad(c.outcome);
        // Collected in a list and not in one variable, so that a second answer to the same request
        // would be noticed.
        std::vector<json> got;
        gc.loadLocalPlayerScore("lb", [&](const json& r) { got.push_back(r); });
        frames();
        ASSERT_EQ(got.size(), 1u) << "the caller always hears back";
        EXPECT_EQ(got[0], c.expected);
    }
    // the stand-in keeps scores across runs
    EXPECT_EQ(readDocJson("game_services")["scores"]["lb"], 14.0);
}

TEST_F(GameCenterTest, AScoreLoadThatNeverAnswersEndsInTheFailureOnce) {
    for (const char* device : {"ios-phone", "android-phone"}) {
        SCOPED_TRACE(device);
        useDevice(device);
        auto& gc = watched();
        gc.login(false);
        frames();
        service().scriptScoreLoad(ScoreOutcome::Silent);
        std::vector<json> got;
        gc.loadLocalPlayerScore("lb", [&](const json& r) { got.push_back(r); });
        // Stops 100 ms before the limit, where nothing may have arrived; the next 200 ms carry the
        // time 100 ms past it.
        engine::Runtime::get().runVirtualFor(GC::kScoreTimeoutMs - 100);
        EXPECT_TRUE(got.empty()) << "still waiting";
        engine::Runtime::get().runVirtualFor(200);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].contains("errorType"));
        // An answer that comes in time is the only one.
        gc.loadLocalPlayerScore("lb", [&](const json& r) { got.push_back(r); });
        // Runs past the limit again after an answered request. A timer left running would add a
        // third entry; the total of 2 is one failure plus one answer.
        engine::Runtime::get().runVirtualFor(GC::kScoreTimeoutMs + 100);
        EXPECT_EQ(got.size(), 2u);
    }
}

// Connected follows the service: a sign-out it tells of (an Android "logout" answer, a Game
// Center one) and a call that fails because the player is signed out both end it, so the
// achievements wait for the next sign-in instead of being sent into nothing.
TEST_F(GameCenterTest, ASignOutOrAFailedCallEndsTheConnection) {
    for (const char* device : {"ios-phone", "android-phone", "simulator"}) {
        // With told the service announces the sign-out itself. Without it the module has to learn
        // of it from a call that fails.
        for (bool told : {true, false}) {
            SCOPED_TRACE(std::string(device) + (told ? " told" : " found by a call"));
            useDevice(device);
            auto& gc = watched();
            frames();
            gc.login(false);
            frames();
            auto connected = [&] {
                // An answer that does not come counts as not connected. The callback writes to
                // this local by reference, so the answer has to arrive during the frames below,
                // before the lambda returns.
                std::optional<bool> c;
                gc.isConnected([&](bool v) { c = v; });
                frames();
                return c.value_or(false);
            };
            ASSERT_TRUE(connected());
            service().signOut(told);
            frames();
            if (!told) {
                // This failing call is what reveals the silent sign-out, and the achievement is
                // lost rather than stored.
                gc.unlockAchievement("a1");
                frames();
                EXPECT_EQ(service().stored()["achievements"].count("a1"), 0u) << "not kept";
            }
            EXPECT_FALSE(connected());
            EXPECT_FALSE(gc._isConnected);
            // Signing in again connects again.
            gc.login(true);
            frames();
            EXPECT_TRUE(connected());
        }
    }
}

TEST_F(GameCenterTest, ViewsFriendRequestsAndAchievements) {
    useDevice("ios-phone");
    auto& gc = watched();
    // A single id or address is wrapped in a list, and the number 42 becomes the text "G:42".
    // Lists, as in the next request, go through unchanged.
    gc.requestFriend("hi", 42, "a@b.c");
    EXPECT_EQ(gc.currentView, "friendRequest");
    gc.requestFriend("hi", json::array({"p1", "p2"}), json::array());
    const auto& views = service().shownViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["params"]["playerIDs"], json::array({"G:42"}));
    EXPECT_EQ(views[0]["params"]["emailAddresses"], json::array({"a@b.c"}));
    EXPECT_EQ(views[1]["params"]["playerIDs"], json::array({"p1", "p2"}));
    gc.showLeaderboards("lb", GC::TimeScope::Week);
    EXPECT_EQ(service().shownViews().back()["params"]["leaderboard"],
              json({{"category", "lb"}, {"timeScope", "Week"}}));

    json answer;
    gc.login(false); // a player signed in: the service keeps what is unlocked
    frames();
    gc.unlockAchievement("ach1", [&](const json& a) { answer = a; });
    // The empty braces mean no callback, 50 is the progress stored in place of the default 100,
    // and false suppresses the banner, which is why just ach1 appears among the banners.
    gc.unlockAchievement("ach2", {}, 50, false);
    frames();
    EXPECT_EQ(service().banners(), json::array({"ach1"}));
    EXPECT_EQ(answer["data"]["achievementId"], "ach1");
    EXPECT_EQ(readDocJson("game_services")["achievements"],
              json({{"ach1", 100.0}, {"ach2", 50.0}}));
    gc.resetAll();
    frames();
    EXPECT_TRUE(loggedContains("resetAll"));
    EXPECT_EQ(readDocJson("game_services")["achievements"], json::object());

    // Android advances a tiered achievement by steps
    useDevice("android-phone");
    auto& android = watched();
    android.login(false);
    frames();
    // On Android the number is a count of steps to add, so 2 and then 3 give 5; on iOS above, the
    // given 50 was stored as it stood.
    android.unlockAchievement("tier", {}, 2);
    android.unlockAchievement("tier", {}, 3);
    frames();
    EXPECT_EQ(readDocJson("game_services")["achievements"]["tier"], 5.0);
    // resetting exists for Game Center only: on Android it does nothing at all
    logged.clear();
    android.resetAll();
    android.resetAchievements();
    frames();
    EXPECT_EQ(readDocJson("game_services")["achievements"]["tier"], 5.0);
    EXPECT_FALSE(loggedContains("resetAll"));

    android.loadLocalPlayer();
    android.loadFriends();
    frames();
    EXPECT_EQ(android.getLocalPlayer()["playerID"], "local");
    EXPECT_TRUE(android.getFriends().is_array());
    // Drops the loaded player and the login listener, so the module no longer holds the callback
    // into this fixture.
    android.destroy();
    EXPECT_TRUE(android.getLocalPlayer().is_null());
    EXPECT_FALSE(android.loginListener);
}

TEST_F(GameCenterTest, LateAnswersAfterTheObjectIsGoneDoNothing) {
    auto& gc = watched();
    gc.login(false);
    // The reference gc is dead from here on and must not be used. The pending answer has to notice
    // that its object is gone, so the listener is not called.
    GC::resetInstance(); // the object goes while its answer is on the way
    frames();
    EXPECT_EQ(logins, 0);
}

} // namespace
} // namespace vendrix::test
