// The Facebook layer over the SDK stand-in: switched off by default, log-in only when the token
// lacks a permission, the log-in listener's setting and event, Graph picture sizes, and the
// token hidden in the simulator.
#include "backend/facebookUtils.h"

#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/services_fixture.h"
#include "engine/runtime.h"
#include "platform/facebook_sdk.h"

namespace vendrix::test {
namespace {

namespace fb = platform::facebook;
using nlohmann::json;

class FacebookTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        fb::reset();
        facebookUtils::resetForNewRun();
        engine::Runtime::get().addEventListener("OnFbEvent", [this](engine::Event& e) {
            events.push_back(e.data.value("action", ""));
            return false;
        });
    }
    void TearDown() override {
        fb::reset();
        facebookUtils::resetForNewRun();
        ServicesTest::TearDown();
    }
    void switchOn(bool init = true) {
        remote->setActive("useFbSDK", "true");
        remote->setActive("fbCallInit", init ? "true" : "false");
    }
    std::vector<facebookUtils::LoginResult> loginNow() {
        std::vector<facebookUtils::LoginResult> got;
        facebookUtils::login([&](const facebookUtils::LoginResult& r) { got.push_back(r); });
        engine::Runtime::get().runVirtualFor(50);
        return got;
    }
    std::vector<std::string> events;
};

TEST_F(FacebookTest, OffByDefaultNothingRuns) {
    EXPECT_FALSE(facebookUtils::isLoaded());
    EXPECT_TRUE(loginNow().empty());
    EXPECT_EQ(fb::loginDialogs(), 0);
    EXPECT_FALSE(fb::isInitialised());
    remote->setActive("useFbSDK", "true");
    EXPECT_FALSE(facebookUtils::isLoaded()) << "read once per run";
}

TEST_F(FacebookTest, LoginAsksTheSdkOnlyWhenAPermissionIsMissing) {
    switchOn();
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> granted;
        int dialogs;
    };
    const Case cases[] = {
        {"no token", std::nullopt, 1},
        {"all three", std::vector<std::string>{"gaming_profile", "gaming_user_picture", "email"},
         0},
        {"no email", std::vector<std::string>{"gaming_profile", "gaming_user_picture"}, 1},
    };
    for (const auto& c : cases) {
        fb::reset();
        facebookUtils::resetForNewRun();
        events.clear();
        app_settings::set(app_settings::fbUserLoggedIn, false);
        if (c.granted) fb::setAccessToken(fb::AccessToken{"tok", *c.granted});
        auto got = loginNow();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_FALSE(got[0].isError) << c.name;
        EXPECT_TRUE(got[0].success) << c.name;
        EXPECT_EQ(fb::loginDialogs(), c.dialogs) << c.name;
        EXPECT_EQ(events,
                  c.dialogs ? std::vector<std::string>{"login"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(app_settings::get(app_settings::fbUserLoggedIn), c.dialogs > 0) << c.name;
        EXPECT_TRUE(facebookUtils::hasPublishPermission()) << c.name;
    }
}

TEST_F(FacebookTest, FailedOrCancelledLoginClearsTheFlagWithoutAnEvent) {
    switchOn();
    for (auto outcome : {fb::LoginOutcome::Fail, fb::LoginOutcome::Cancel}) {
        app_settings::set(app_settings::fbUserLoggedIn, true);
        events.clear();
        fb::scriptLogin(outcome);
        auto got = loginNow();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].isError);
        EXPECT_FALSE(got[0].success);
        EXPECT_EQ(app_settings::get(app_settings::fbUserLoggedIn), false);
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(FacebookTest, WithoutInitTheLoginFailsAtOnce) {
    switchOn(false);
    auto got = loginNow();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].isError);
    EXPECT_EQ(fb::loginDialogs(), 0);
}

TEST_F(FacebookTest, LogoutDefaultClearsTheFlagAndAnnounces) {
    switchOn();
    loginNow();
    facebookUtils::logoutDefault();
    engine::Runtime::get().runVirtualFor(50);
    EXPECT_EQ(app_settings::get(app_settings::fbUserLoggedIn), false);
    EXPECT_EQ(events, (std::vector<std::string>{"login", "logout"}));
}

TEST_F(FacebookTest, GraphPictureUrlsAndTheToken) {
    switchOn();
    const std::string url = "https://graph.facebook.com/12345/picture?type=large";
    EXPECT_TRUE(facebookUtils::isFacebookGraphURL(url));
    EXPECT_FALSE(facebookUtils::isFacebookGraphURL("https://example.org/p.png"));
    EXPECT_EQ(facebookUtils::getFacebookGraphURL(url, 256, 256), url + "&width=256&height=256");
    fb::setAccessToken(fb::AccessToken{"tok9", {}});
    EXPECT_EQ(facebookUtils::getCurrentAccessToken(), "tok9");

    remote->setActive("fbUseToken", "true");
    facebookUtils::resetForNewRun();
    EXPECT_EQ(facebookUtils::getFacebookGraphURL(url, 256, 256),
              url + "?access_token=tok9&width=256&height=256");

    useDevice("simulator");
    switchOn();
    facebookUtils::resetForNewRun();
    EXPECT_EQ(facebookUtils::getCurrentAccessToken(), "");
}

TEST_F(FacebookTest, ShareDialogPerPlatform) {
    switchOn();
    facebookUtils::shareCard3("https://l.ink/a", "نص", "ignored", "f1");
    useDevice("ios-phone");
    switchOn();
    facebookUtils::resetForNewRun();
    facebookUtils::shareCard3("https://l.ink/b", "نص", "ignored", "f2");
    ASSERT_EQ(fb::dialogs().size(), 2u);
    EXPECT_EQ(fb::dialogs()[0]["kind"], "link");
    EXPECT_EQ(fb::dialogs()[0]["params"]["title"], "فندريكس");
    EXPECT_EQ(fb::dialogs()[0]["params"]["description"], "نص");
    EXPECT_EQ(fb::dialogs()[1]["kind"], "feed");
    EXPECT_EQ(fb::dialogs()[1]["params"],
              (json{{"link", "https://l.ink/b"}, {"peopleIds", {"f2"}}}));
}

} // namespace
} // namespace vendrix::test
