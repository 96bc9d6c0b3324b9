// The whole game, headless, against the loopback peers: a guest signs in with the Google strip
// under Start on the main menu; the strip goes once the account is in, and the side panel shows
// the account's name. Screenshots: build/scenario-out/sign_in_menu/{before,after}.png.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/files.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "screens/scene_main_menu.h"
#include "social/FacebookButton.h"
#include "social/SignInUtils.h"
#include "social/CurrentUserData.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;

namespace {

TEST(SignInScenario, AGuestSignsInFromTheMenusGoogleStrip) {
    const auto& peers = vt::Peers::get();
    ASSERT_TRUE(peers.ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
    auto dir = vt::outDir("sign_in_menu");
    auto options = vt::headlessOptions(dir, 540, 960);
    options.configFile = (dir / "deployment.json").string();
    ASSERT_TRUE(engine::writeFileAtomic(options.configFile, peers.deployment().dump()));
    platform::signin::reset();
    auto game = std::make_unique<app::App>(options);
    ASSERT_TRUE(game->init());
    app::Runner runner(*game);
    ASSERT_TRUE(game->enterGame());
    engine::Runtime::get().dispatchSystem("applicationStart");
    auto steps = [&](const json& s) { ASSERT_TRUE(runner.run(s)) << runner.error(); };
    const std::string subject = vt::uniqueId("menu");
    steps(json::array({{{"wait", 6000}},
                       {{"signin", {{"google", {{"subject", subject}, {"name", "ليلى"}}}}}},
                       {{"shot", (dir / "before.png").string()}}}));
    ASSERT_NE(runner.findObject("googleSignIn"), nullptr);
    EXPECT_FALSE(CurrentUserData::isValid());

    steps(json::array({{{"tap", "googleSignIn"}}}));
    ASSERT_TRUE(vt::pumpUntil([] { return CurrentUserData::isValid(); }));
    vt::pumpUntil([] { return engine::http::pendingCount() == 0; });
    EXPECT_EQ(CurrentUserData::getId(), platform::auth::currentUserId().value_or(""));
    EXPECT_EQ(CurrentUserData::getName(), "ليلى");
    // A first sign-in asks for an avatar in the profile dialog, then for the name: an avatar is
    // chosen and the dialog closed.
    steps(json::array({{{"wait", 1500}}}));
    ASSERT_NE(runner.findObject("avatarPicker"), nullptr);
    steps(vt::firstAvatarSteps());
    steps(json::array({{{"shot", (dir / "after.png").string()}}}));
    EXPECT_EQ(runner.findObject("profileDialog"), nullptr);
    auto strip = runner.findObject("googleSignIn");
    EXPECT_TRUE(!strip || !strip->isVisible) << "a signed-in player gets no strip";

    // The profile's controls on the menu for a look: the Facebook switch of a signed-in player
    // (not connected), and the sign-out button with its confirmation.
    auto view = engine::Composer::get().currentScene()->view();
    auto controls = engine::Group::create(view.get());
    controls->x = engine::Display::get().contentWidth() / 2;
    controls->y = 0.86 * engine::Display::get().contentHeight();
    FacebookButton::Options fo;
    fo.parent = controls.get();
    auto fb = FacebookButton::create(fo);
    EXPECT_EQ(fb->fbButtonState, FacebookButton::Status::Disconnected);
    bool signedOut = false;
    SignInUtils::ButtonOptions so;
    so.y = 120;
    so.signListener = [&](const engine::DisplayObjectPtr&, bool ok) { signedOut = ok; };
    SignInUtils::createSignoutButton(controls.get(), so);
    steps(json::array({{{"wait", 500}},
                       {{"shot", (dir / "controls.png").string()}},
                       {{"tap", "signoutButton"}},
                       {{"wait", 800}},
                       {{"shot", (dir / "confirm.png").string()}},
                       {{"tap", "popupButton_negative"}}}));
    ASSERT_TRUE(vt::pumpUntil([&] { return signedOut; }));
    EXPECT_FALSE(CurrentUserData::isValid());
    EXPECT_EQ(fb->fbButtonState, FacebookButton::Status::SignIn);
    steps(json::array({{{"wait", 1000}}, {{"shot", (dir / "signed_out.png").string()}}}));
    EXPECT_NE(runner.findObject("googleSignIn"), nullptr) << "the strip is back";
    EXPECT_NE(runner.findObject("fbSignInStrip"), nullptr);
    fb->despose(false);
    platform::signin::reset();
    platform::auth::resetForNewRun();
}

} // namespace
