// The friend-request banner over the running game: it slides down into the safe area with the
// sender's name in Arabic and its two buttons inside the frame (or the sign-in button for a
// signed-out player), and the runner's step takes it away. PNGs land in
// scenario-out/friend_banner/ for a person to look at.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "platform/auth_service.h"
#include "social/DynamicLinkGenerator.h"
#include "social/NotificationCenter.h"
#include "social/Player.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::testing;
using json = nlohmann::json;
namespace fs = std::filesystem;

TEST(FriendBannerShots, BannerRestsOnScreenWithItsButtonsAndTheRunnerDismissesIt) {
    auto dir = outDir("friend_banner");
    auto o = headlessOptions(dir, 1080, 1920);
    o.assetDir = (fs::path(VENDRIX_BINARY_DIR) / "assets").string();
    app::App game(o);
    ASSERT_TRUE(game.init());
    app::Runner runner(game);

    struct Case {
        const char* name;
        json user;
        std::vector<std::string> buttons;
    } cases[] = {
        {"signed_in", "me1", {"frAccept", "frReject"}},
        {"signed_out", nullptr, {"frSignIn"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runner.runStep(json{{"user", c.user}})) << runner.error();
        // Signed in is the account service's too.
        if (c.user.is_string())
            platform::auth::setAccount(c.user.get<std::string>(),
                                       "refresh-" + c.user.get<std::string>());
        else
            platform::auth::signOut();
        auto sender = players::updateData("sender1", {{"name", "سارة"}, {"level", 5}});
        NotificationCenter::create({NotificationCenter::FriendRequest, sender, false, 0});
        ASSERT_TRUE(runner.runStep(json{{"wait", 900}})) << runner.error();
        game.renderFrame();
        ASSERT_TRUE(game.renderer()->savePng(dir / (std::string("banner_") + c.name + ".png")));

        auto banner = NotificationCenter::current();
        ASSERT_TRUE(banner);
        auto& d = game.display();
        engine::Bounds frame = banner->contentBounds();
        EXPECT_GE(frame.yMin, d.screenOriginY()) << "the banner rests inside the screen";
        EXPECT_GE(frame.xMin, d.screenOriginX());
        EXPECT_LE(frame.xMax, d.screenOriginX() + d.actualContentWidth());
        for (auto& name : c.buttons) {
            auto button = banner->findByName(name);
            ASSERT_TRUE(button) << name;
            engine::Bounds b = button->contentBounds();
            EXPECT_GE(b.yMin, frame.yMin) << name;
            EXPECT_LE(b.yMax, frame.yMax) << name;
        }
        // Its sound came with it: the file is one of the game's own.
        const auto plays = engine::audio::plays();
        EXPECT_TRUE(std::any_of(plays.begin(), plays.end(), [](const engine::audio::PlayRecord& p) {
            return p.file.ends_with("noti.mp3");
        }));
        auto text = banner->findByName("frText");
        ASSERT_TRUE(text);
        EXPECT_LT(text->contentBounds().yMax,
                  banner->findByName(c.buttons[0])->contentBounds().yMin)
            << "the name stands above the buttons";

        ASSERT_TRUE(runner.runStep(json{{"friend_banner", "dismiss"}})) << runner.error();
        ASSERT_TRUE(runner.runStep(json{{"wait", 800}})) << runner.error();
        EXPECT_EQ(NotificationCenter::current(), nullptr);
        EXPECT_FALSE(runner.runStep(json{{"friend_banner", "accept"}})) << "no banner left";
    }

    // An opened invite link reaches the banner through the runner's event step, once the game
    // is entered: the start-up's last step installs the link listener.
    ASSERT_TRUE(game.enterGame());
    players::updateData("sender2", {{"name", "ليلى"}, {"level", 2}});
    ASSERT_TRUE(runner.runStep(
        json{{"event", "firebaseDynamicLinks"},
             {"data", {{"url", DynamicLinkGenerator::inviteDeepLink("sender2", "2026-12-26")}}}}))
        << runner.error();
    ASSERT_TRUE(runner.runStep(json{{"wait", 900}})) << runner.error();
    auto opened = NotificationCenter::current();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->player->getId(), "sender2");
    ASSERT_TRUE(runner.runStep(json{{"friend_banner", "dismiss"}})) << runner.error();
}
