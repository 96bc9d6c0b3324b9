// The friends dialog's scenarios on the virtual clock: the headless game signed in as "me" on the
// map page over the in-process backend of friends_backend.h. The dialog opens through the map
// page's friends button.
#pragma once
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "platform/auth_service.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/FriendsUI.h"
#include "social/Invite.h"
#include "social/Leaderboard.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "support/friends_backend.h"
#include "support/level_play.h"

namespace vendrix::testing {

class FriendsPlay : public LevelPlay {
  protected:
    // The game on the device, signed in as "me" at the level (its highest solved level is one
    // below), with the backend in place.
    void startSignedIn(const std::string& folder, long long level = 12,
                       const char* device = "android-phone", int w = 540, int h = 1200) {
        start(folder, device, w, h);
        backend.install();
        backend.player("me", "أنا", level, "eg");
        app_settings::set("maxSolvedLevelKey", level - 1);
        // Signed in with the account service, as the device keeps it after a sign-in.
        platform::auth::setAccount("me", "refresh-me");
        run(nlohmann::json::array({{{"user", "me"}}}));
        CurrentUserData::setName("أنا");
    }
    void TearDown() override {
        FriendsBackend::uninstall();
        platform::auth::resetForNewRun();
        LevelPlay::TearDown();
    }
    // The map page of the player's level.
    void toMap() {
        ASSERT_TRUE(engine::Composer::get().gotoScene("scene_page", {}));
        wait(1200);
    }
    // Taps the map's friends button and waits for the dialog to open.
    FriendsUI::DialogPtr openDialog(double waitMs = 800) {
        tapObject("friendsButton");
        wait(waitMs);
        return FriendsUI::current();
    }
    // Waits until the device clock has just begun a new whole second (delete mode comes at most
    // once a second).
    void nextSecond() {
        double now = engine::Clock::get().deviceUnixSeconds();
        wait((std::floor(now) + 1 - now) * 1000 + 20);
    }
    // Where an object stands on the screen (the middle of its bounds).
    std::pair<double, double> centreOf(const engine::DisplayObjectPtr& o) const {
        auto b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tapAt(std::pair<double, double> p) {
        run(nlohmann::json::array({{{"tap", {p.first, p.second}}}}));
    }
    // A finger that rests ms on a point, then lifts.
    void hold(std::pair<double, double> p, double ms) {
        run(nlohmann::json::array(
            {{{"touch", {{"phase", "began"}, {"at", {p.first, p.second}}}}},
             {{"wait", ms}},
             {{"touch", {{"phase", "ended"}, {"at", {p.first, p.second}}}}}}));
    }

    FriendsBackend backend;
};

} // namespace vendrix::testing
