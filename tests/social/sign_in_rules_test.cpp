// The sign-in rules that need no peer: where Apple sign-in is offered, the fresh-install guard,
// and the sign-in controls' wiring (strips, sign-out counting of answers).
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/device_profile.h"
#include "engine/native.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "social/SignIn.h"
#include "social/SignInUtils.h"
#include "social/merge_popups.h"
#include "social/social_fixture.h"
#include "ui/Toast.h"

using namespace vendrix;

namespace {

// Account and provider state is reset both before and after each test, so scripted answers and
// held accounts don't carry over from one test to another.
class SignInRulesTest : public test::SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        platform::auth::resetForNewRun();
        platform::signin::reset();
        // No backend here: a merge that starts asks nobody.
        merge_popups::setPresenter(
            [](merge_popups::Kind, const merge_popups::Texts&, merge_popups::Answer) {});
    }
    void TearDown() override {
        merge_popups::setPresenter(nullptr);
        // Alerts outlive the test that opened them unless they are cancelled, and a later test
        // that counts open alerts would count them too.
        for (auto& a : engine::native::openAlerts())
            engine::native::cancelAlert(a);
        platform::auth::resetForNewRun();
        platform::signin::reset();
        SocialTest::TearDown();
    }
};

// The version is compared as a number: as text, "9.3.5" would sort after "13". An unreadable
// version counts as too old, and the simulator passes whatever its version. The remote switch can
// only turn the offer off, since "true" doesn't bring it to Android.
TEST_F(SignInRulesTest, AppleSignInIsOfferedFromIos13AndInTheSimulator) {
    struct Case {
        const char* device;
        const char* version;
        const char* remote; // "appleSignin", or null for its default
        bool enabled;
    };
    const Case cases[] = {
        {"ios-phone", "12.4", nullptr, false},  {"ios-phone", "13.0", nullptr, true},
        {"ios-phone", "17.4", nullptr, true},   {"ios-phone", "13.0", "false", false},
        {"ios-phone", "", nullptr, false},      {"ios-phone", "beta", nullptr, false},
        {"ios-phone", "9.3.5", nullptr, false}, {"simulator", "12.0", nullptr, true},
        {"simulator", "12.0", "false", false},  {"android-phone", "14", nullptr, false},
        {"android-phone", "14", "true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.version + " " + (c.remote ? c.remote : "-"));
        // Works on a copy, so the changed version doesn't stay in the shared device profile for
        // the next case.
        auto p = *engine::deviceProfile(c.device);
        p.platformVersion = c.version;
        engine::setCurrentDevice(p);
        remote->setActive("appleSignin", c.remote ? c.remote : "");
        // Comes after the remote value is set and before the question, so that a setting read for
        // the previous case can't decide this one.
        app_configuration::resetForNewRun();
        EXPECT_EQ(AppleSignin::isEnabled(), c.enabled);
    }
}

TEST_F(SignInRulesTest, AFreshInstallAdoptsTheHeldAccountOnlyBeforeAnyLevelWasPlayed) {
    platform::auth::setAccount("heldAccount1", "refresh");
    app_settings::set(app_settings::lastPlayedLevel, 3);
    SignIn::signInFreshInstall();
    // Gives a delayed sign-in time to show up, so the checks below don't pass merely because they
    // came too early.
    frames(50);
    EXPECT_EQ(Toast::showing(), 0);
    EXPECT_NE(CurrentUserData::getId(), "heldAccount1");

    // Clearing the played level is the only change between the two calls, so it alone decides
    // whether the held account is adopted. This time the result is there without running a frame.
    app_settings::set(app_settings::lastPlayedLevel, nullptr);
    SignIn::signInFreshInstall();
    EXPECT_EQ(Toast::showing(), 1);
    EXPECT_EQ(CurrentUserData::getId(), "heldAccount1");
}

// The account service alone settles the outcome. With Google included, its failure doesn't stop a
// sign-out the service accepted, and its success doesn't rescue one the service refused.
TEST_F(SignInRulesTest, SignOutWaitsForEveryAnswerAndTheServiceDecides) {
    struct Case {
        bool alsoGoogle, authOk, googleOk, out;
    };
    const Case cases[] = {{false, true, true, true},
                          {false, false, true, false},
                          {true, true, false, true},
                          {true, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alsoGoogle << c.authOk << c.googleOk);
        // Signs in afresh for each case, because the case before may have ended signed out.
        CurrentUserData::setUser("accountOne1");
        platform::auth::setAccount("accountOne1", "refresh");
        platform::auth::scriptSignOut(c.authOk);
        platform::signin::scriptGoogleSignOut(c.googleOk);
        std::optional<bool> heard;
        SignIn::signout([&](bool ok) { heard = ok; }, c.alsoGoogle);
        // Nothing is decided before the answers arrive.
        EXPECT_FALSE(heard.has_value());
        EXPECT_TRUE(CurrentUserData::isValid());
        frames(50);
        ASSERT_TRUE(heard.has_value());
        EXPECT_EQ(*heard, c.out);
        // After a refused sign-out the player stays signed in both here and with the account
        // service, so the two don't drift apart.
        EXPECT_EQ(CurrentUserData::isValid(), !c.out);
        EXPECT_EQ(platform::auth::isSignedIn(), !c.out);
        // An unused Google answer stays for the next sign-out.
        if (!c.alsoGoogle) platform::signin::reset();
    }
}

// The sign-out was asked for the first account, so its answer must not clear whoever is current by
// then. The caller still hears true, because the service did sign out.
TEST_F(SignInRulesTest, ASignOutAnsweredAfterAnotherPlayerSignedInLogsNobodyOut) {
    CurrentUserData::setUser("accountOne1");
    platform::auth::setAccount("accountOne1", "refresh");
    std::optional<bool> heard;
    SignIn::signout([&](bool ok) { heard = ok; }, true);
    // Before the answers arrive, another account signs in on this device.
    CurrentUserData::setUser("accountTwo2");
    // Events from the change of player are thrown away, so the list shows only what the late
    // answers cause.
    signEvents.clear();
    frames(50);
    ASSERT_TRUE(heard.has_value());
    EXPECT_TRUE(*heard);
    EXPECT_EQ(CurrentUserData::getId(), "accountTwo2");
    EXPECT_TRUE(CurrentUserData::isValid());
    EXPECT_TRUE(signEvents.empty()) << "no signedOut for the player who stayed";
}

// A failed sign-in doesn't call the listener in either mode, so callers can't rely on it to learn
// of a failure. The flow must also end, which the count of pending flows shows.
TEST_F(SignInRulesTest, WithoutAnAccountServiceASignInFailsAndAlertsUnlessSilent) {
    for (bool silent : {false, true}) {
        SignIn::Options o;
        o.silent = silent;
        bool listened = false;
        o.listener = [&](bool) { listened = true; };
        SignIn::signIn(SignIn::Method::Google, o);
        frames(100);
        EXPECT_FALSE(listened);
        EXPECT_EQ(SignIn::pendingFlows(), 0);
        auto alerts = engine::native::openAlerts();
        EXPECT_EQ(alerts.size(), silent ? 0u : 1u);
        // The silent round runs second and expects no alerts, so the one from the first round has
        // to be gone by then.
        for (auto& a : alerts)
            engine::native::cancelAlert(a);
    }
    EXPECT_FALSE(CurrentUserData::isValid());
}

} // namespace
