/*
 * Drives the push notification handler on simulated phones and checks what reaches the system, the
 * player and the caller. A test picks a device profile, scripts the answers of the fake
 * notification service "noti", calls the handler and then moves time forward with frames, in
 * milliseconds. Callback answers collect in the fixture, while alerts, opened addresses, toasts
 * and events are read back from the fake engine. The count of permission requests is a stored
 * setting that outlives a run, so tests that ask for permission several times clear it first.
 */
#include "social/notifications_handler.h"

#include "engine/native.h"
#include "social_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace N = notifications_handler;

// Collects callback answers so that a test can check their number and order as well as their
// values.
class PushHandlerTest : public SocialTest {
  protected:
    // The answers of the callbacks of setupNotifications, in order: 1 for true, 0 for nothing.
    std::function<void(std::optional<bool>)> recorder() {
        // Comparing the optional with true maps an empty value and an explicit false both to 0, so
        // these tests cannot tell the two apart.
        return [this](std::optional<bool> v) { answers.push_back(v == true ? 1 : 0); };
    }
    std::vector<int> answers;
};

// The first two calls return true and raise the stored count to 2; the third finds the limit
// reached and returns nothing. Registration for push is separate from asking, which is why it
// happens in all three calls.
TEST_F(PushHandlerTest, TheSystemIsAskedTwiceAtMost) {
    for (const char* device : {"android-phone", "ios-phone"}) {
        useDevice(device);
        freshPlayerModules();
        app_settings::set(app_settings::notiAsked, nullptr); // a fresh installation
        answers.clear();
        EXPECT_EQ(N::setupNotifications("levelUp", recorder()), true) << device;
        EXPECT_EQ(N::setupNotifications("levelUp", recorder()), true) << device;
        EXPECT_EQ(N::setupNotifications("levelUp", recorder()), std::nullopt) << device;
        EXPECT_EQ(noti->registrations(), 3) << "every call registers for push";
        EXPECT_EQ(app_settings::get(app_settings::notiAsked), 2) << device;
        // Twenty seconds is well past the 13 second wait, so a late callback from the third call
        // would show up here as an extra entry.
        frames(20000);
        EXPECT_EQ(answers, (std::vector<int>{1, 1})) << device << ": the third never calls back";
        // The limit holds across runs.
        app_settings::reload();
        EXPECT_EQ(N::setupNotifications("open", recorder()), std::nullopt) << device;
    }
}

// The answer falls between 12900 and 13100 ms. It is true although the registration was refused,
// so on iOS it only means that the wait is over; areNotificationsEnabled tells the real state.
TEST_F(PushHandlerTest, IosAnswersThirteenSecondsLater) {
    useDevice("ios-phone");
    freshPlayerModules();
    noti->setRegistrationGrants(false); // whatever the player answered
    N::setupNotifications("open", recorder());
    frames(12900);
    EXPECT_TRUE(answers.empty());
    frames(200);
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_TRUE(noti->permissionRequests().empty()) << "no runtime request on iOS";
    EXPECT_FALSE(N::areNotificationsEnabled());
}

// From API level 33 on, Android needs a runtime request, and its answer reaches the callback
// within 100 ms. A refusal also shows a toast and reports an event. Level 32 sends no request and
// falls back to the timed wait.
TEST_F(PushHandlerTest, AndroidRuntimePermission) {
    struct Case {
        int apiLevel;
        bool grant;
        std::vector<int> answers;
        bool toast;
    };
    const Case cases[] = {
        {34, true, {1}, false},
        {33, false, {0}, true},
        {32, false, {}, false}, // older Android waits like iOS
    };
    for (const auto& c : cases) {
        // The profile is copied before its API level is changed, so the shared "android-phone"
        // profile is not altered for other tests.
        auto d = *engine::deviceProfile("android-phone");
        d.androidApiLevel = c.apiLevel;
        engine::setCurrentDevice(d);
        newRun();
        freshPlayerModules();
        // Without this the third case would meet a count of 2 and never get its callback.
        app_settings::set(app_settings::notiAsked, nullptr);
        Toast::reset();
        answers.clear();
        noti->scriptPermission(c.grant);
        N::setupNotifications("open", recorder());
        frames(100);
        EXPECT_EQ(answers, c.answers) << c.apiLevel;
        bool asked = c.apiLevel >= 33;
        ASSERT_EQ(noti->permissionRequests().size(), asked ? 1u : 0u) << c.apiLevel;
        if (asked) {
            const auto& r = noti->permissionRequests()[0];
            EXPECT_EQ(r.permission, "android.permission.POST_NOTIFICATIONS");
            EXPECT_EQ(r.urgency, "Critical");
            EXPECT_EQ(r.rationaleTitle, "من بعد إذنك");
            EXPECT_EQ(N::areNotificationsEnabled(), c.grant);
        }
        EXPECT_EQ(Toast::showing(), c.toast ? 1 : 0) << c.apiLevel;
        // The event is recognised by its text anywhere in the dump, so its exact shape is not
        // pinned. The level 32 case expects none right after a case that reported one, so it
        // relies on events starting over between cases.
        bool reported = false;
        for (const auto& e : events())
            reported = reported || e.dump().find("noti_native") != std::string::npos;
        EXPECT_EQ(reported, c.toast) << c.apiLevel;
        if (c.apiLevel < 33) {
            // Together with the 100 ms above this makes 13100 ms, just past the wait.
            frames(13000);
            EXPECT_EQ(answers, std::vector<int>{1});
        }
    }
}

// "unknown" is treated as no token and is not cached, which accounts for the first two queries.
// "t1" is cached by the third, still served after 59000 ms, and dropped by 60100 ms, when the
// fourth query finds "t2".
TEST_F(PushHandlerTest, TokenCachedForAMinute) {
    noti->setToken("unknown");
    EXPECT_EQ(N::getDeviceToken(), std::nullopt);
    EXPECT_EQ(N::getDeviceToken(), std::nullopt);
    EXPECT_EQ(noti->tokenQueries(), 2) << "an unknown token is asked again";
    noti->setToken("t1");
    EXPECT_EQ(N::getDeviceToken(), "t1");
    noti->setToken("t2");
    frames(59000);
    EXPECT_EQ(N::getDeviceToken(), "t1");
    EXPECT_EQ(noti->tokenQueries(), 3) << "twice within a minute asks once";
    frames(1100);
    EXPECT_EQ(N::getDeviceToken(), "t2");
    EXPECT_EQ(noti->tokenQueries(), 4);
}

// The returned id is the only handle for cancelling a single notification. An id that is already
// gone is ignored, and a call without an id clears everything.
TEST_F(PushHandlerTest, CancelOneOrAll) {
    N::NotificationOptions o{"تعال العب", 1, "noti.mp3", {{"messageType", "question"}}};
    int a = N::scheduleNotification(3600, o);
    int b = N::scheduleNotification(7200, o);
    int c = N::scheduleNotification(86400, o);
    EXPECT_EQ(noti->pending().size(), 3u);
    // The options are renamed on their way to the system: the text goes under "alert" and the
    // message's own data under "custom".
    EXPECT_EQ(noti->pending()[0].options, json({{"alert", "تعال العب"},
                                                {"badge", 1},
                                                {"sound", "noti.mp3"},
                                                {"custom", {{"messageType", "question"}}}}));
    N::cancelNotification(b);
    ASSERT_EQ(noti->pending().size(), 2u);
    EXPECT_EQ(noti->pending()[0].id, a);
    EXPECT_EQ(noti->pending()[1].id, c);
    N::cancelNotification(b); // already gone
    EXPECT_EQ(noti->pending().size(), 2u);
    N::cancelNotification();
    EXPECT_TRUE(noti->pending().empty());
}

// Android compares the integer version code with the release number, given as text or as a number.
// iOS compares the version text part by part, so "1.10" is newer than "1.9", which a plain text or
// decimal comparison would reverse. An unreadable or missing number shows no alert, yet the
// message still counts as handled.
TEST_F(PushHandlerTest, NewReleaseOffersTheUpdate) {
    struct Case {
        const char* device;
        int versionCode;
        const char* versionText;
        json releaseNumber;
        bool alert;
    };
    const Case cases[] = {
        {"android-phone", 134, "1.0", "135", true},    {"android-phone", 135, "1.0", "135", false},
        {"android-phone", 136, "1.0", "135", false},   {"android-phone", 134, "1.0", 135, true},
        {"ios-phone", 0, "1.9", "1.10", true},         {"ios-phone", 0, "1.10", "1.9", false},
        {"ios-phone", 0, "1.10", "1.10", false},       {"android-phone", 134, "1.0", "soon", false},
        {"android-phone", 134, "1.0", nullptr, false},
    };
    for (const auto& c : cases) {
        auto d = *engine::deviceProfile(c.device);
        d.appVersionCode = c.versionCode;
        d.appVersion = c.versionText;
        engine::setCurrentDevice(d);
        // An alert left open by the previous case would spoil the count of this one.
        for (auto& a : engine::native::openAlerts())
            engine::native::cancelAlert(a);
        json msg = {{"type", "new release"}};
        if (!c.releaseNumber.is_null()) msg["releaseNumber"] = c.releaseNumber;
        EXPECT_EQ(N::handleMsg(msg), true) << c.releaseNumber;
        auto alerts = engine::native::openAlerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u) << c.device << " " << c.releaseNumber;
        if (c.alert) {
            EXPECT_EQ(alerts[0]->title(), "يتوفر تحديث للتطبيق");
            EXPECT_EQ(alerts[0]->message(), "يحوي تحسينات وإضافات. هل تريد التحديث الان ؟");
            EXPECT_EQ(alerts[0]->buttons(), (std::vector<std::string>{"لاحقا", "نعم"}));
        }
    }
}

TEST_F(PushHandlerTest, YesOpensTheStorePage) {
    // The remote value is itself JSON text, so the address is dumped with its quotes.
    remote->setActive("appPageLink", json("https://store.example/app/vendrix").dump());
    engine::native::reset();
    auto d = *engine::deviceProfile("android-phone");
    d.appVersionCode = 10;
    engine::setCurrentDevice(d);
    N::handleMsg({{"type", "new release"}, {"releaseNumber", "11"}, {"dialogBody", "جديد"}});
    auto alerts = engine::native::openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "جديد");
    // Buttons are numbered from 1 in the order of the alert's list: 1 is "later" and 2 is "yes".
    alerts[0]->press(1);
    frames(100);
    EXPECT_TRUE(engine::native::openedUrls().empty()) << "later opens nothing";
    N::handleMsg({{"type", "new release"}, {"releaseNumber", "11"}});
    engine::native::openAlerts()[0]->press(2);
    frames(100);
    EXPECT_EQ(engine::native::openedUrls(),
              std::vector<std::string>{"https://store.example/app/vendrix"});
}

// An empty result tells the caller that the message is still open for other handlers to treat.
// Only an object whose "type" is "new release" is taken; null, bare text and arrays must be passed
// over without throwing.
TEST_F(PushHandlerTest, OtherMessagesAreNotHandled) {
    for (const json& m : {json({{"messageType", "question"}}), json({{"type", "reminder"}}),
                          json(nullptr), json("new release"), json::array()})
        EXPECT_EQ(N::handleMsg(m), std::nullopt) << m;
    EXPECT_TRUE(engine::native::openAlerts().empty());
}

} // namespace
} // namespace vendrix::test
