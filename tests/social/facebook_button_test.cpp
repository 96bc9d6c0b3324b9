// The Facebook button's states: from the sign-in state and the stored log-in at construction,
// then following "OnFbEvent" and "SignEvent" until it is disposed.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/runtime.h"
#include "social/FacebookButton.h"
#include "social/social_fixture.h"

using namespace vendrix;
using FbStatus = FacebookButton::Status;

namespace {

// Adds nothing to SocialTest; it only groups the button's tests under a name of their own.
class FacebookButtonTest : public test::SocialTest {};

TEST_F(FacebookButtonTest, StartsFromTheSignInAndTheStoredLogIn) {
    struct Case {
        const char* user;
        bool fbLoggedIn;
        FbStatus state;
    };
    // The sign-in outranks the stored log-in: "local" with the flag set still gives SignIn. For a
    // real user the flag decides between Disconnected and Connected.
    const Case cases[] = {{"local", true, FbStatus::SignIn},
                          {"playerOne1", false, FbStatus::Disconnected},
                          {"playerOne1", true, FbStatus::Connected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.fbLoggedIn ? " fb" : ""));
        // User and flag must be set before create, which reads them to choose the first state and
        // reports it once through onStatusChanged.
        CurrentUserData::setUser(c.user);
        app_settings::set(app_settings::fbUserLoggedIn, c.fbLoggedIn);
        auto parent = engine::Group::create();
        std::vector<std::pair<std::optional<FbStatus>, FbStatus>> changes;
        FacebookButton::Options o;
        o.parent = parent.get();
        o.onStatusChanged = [&](std::optional<FbStatus> prev, FbStatus now) {
            changes.emplace_back(prev, now);
        };
        auto b = FacebookButton::create(o);
        EXPECT_EQ(b->fbButtonState, c.state);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_FALSE(changes[0].first.has_value()) << "no previous state at construction";
        ASSERT_NE(b->fbConnectButton, nullptr);
        EXPECT_EQ(b->fbConnectButton->name,
                  c.state == FbStatus::SignIn ? "fbSignInStrip" : "fbConnectButton");
        b->despose(false);
        EXPECT_EQ(parent->numChildren(), 0);
    }
}

TEST_F(FacebookButtonTest, FollowsTheEventsUntilDisposed) {
    CurrentUserData::setUser("playerOne1");
    app_settings::set(app_settings::fbUserLoggedIn, false);
    auto parent = engine::Group::create();
    FacebookButton::Options o;
    o.parent = parent.get();
    auto b = FacebookButton::create(o);
    auto& rt = engine::Runtime::get();
    // The log-in outlives a sign-out: after login and signedOut, signedIn leads back to Connected
    // without a second login. A phase that concerns neither, imageChanged, leaves the state alone.
    const struct {
        const char* event;
        nlohmann::json data;
        FbStatus state;
    } steps[] = {
        {"OnFbEvent", {{"action", "login"}}, FbStatus::Connected},
        {"SignEvent", {{"phase", "signedOut"}}, FbStatus::SignIn},
        {"SignEvent", {{"phase", "signedIn"}}, FbStatus::Connected},
        {"OnFbEvent", {{"action", "logout"}}, FbStatus::Disconnected},
        {"SignEvent", {{"phase", "imageChanged"}}, FbStatus::Disconnected},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.data.dump());
        rt.dispatchEvent(s.event, s.data);
        EXPECT_EQ(b->fbButtonState, s.state);
    }
    // A change of state puts in a new inner button while the old one is still on its way out, so
    // the children are counted only after these frames.
    frames(600);
    // Only the newest inner button stays once the transitions are over.
    EXPECT_EQ(b->numChildren(), 1);
    b->despose(false);
    // Were the button still listening, this login would make it Connected. The test still holds b,
    // so its fields can be read after the disposal.
    rt.dispatchEvent("OnFbEvent", {{"action", "login"}});
    EXPECT_EQ(b->fbButtonState, FbStatus::Disconnected);
    EXPECT_EQ(b->fbConnectButton, nullptr);
}

} // namespace
