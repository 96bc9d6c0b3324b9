// A headless game entered at the main menu for the menu's scenario tests: remote values and
// settings set before the menu is built, the virtual clock run to an instant of the menu's build,
// and the network clock synced as on a phone with a connection.
#pragma once
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "screens/scene_main_menu.h"
#include "support/level_play.h"

namespace vendrix::testing {

class MenuPlay : public LevelPlay {
  protected:
    // A fresh game with these remote values and settings, entered at the menu.
    void startMenu(const std::string& folder, const nlohmann::json& remoteKeys = {},
                   const nlohmann::json& settings = {}, std::pair<int, int> size = {540, 960},
                   const char* device = "android-phone") {
        start(folder, device, size.first, size.second);
        beforeEntry();
        for (const auto& [k, v] : remoteKeys.items())
            remote->set(k, v);
        // These players were asked for notifications before: the start-up's pre-prompt, which
        // would stand over the menu, stays away unless a case says otherwise.
        app_settings::set(app_settings::notiAsked, 1);
        for (const auto& [k, v] : settings.items())
            app_settings::set(k, v);
        ASSERT_TRUE(game->enterGame());
    }
    // What a fixture sets up between the start-up and the menu's build.
    virtual void beforeEntry() {}
    scene_main_menu::Menu* menu() const {
        return dynamic_cast<scene_main_menu::Menu*>(
            engine::Composer::get().getScene(scene_main_menu::kName).get());
    }
    // Runs the game until ms after the menu was built.
    void until(double ms) {
        ASSERT_NE(menu(), nullptr);
        const double left = menu()->buildMs + ms - engine::Clock::get().nowMs();
        if (left > 0) wait(left);
    }
    static void syncClock() {
        deployment::setAll({{"timeUrl", "http://time.test/now"}});
        NetworkClock::setHttpGet([](const std::string&, NetworkClock::HttpDone done) {
            done({.ok = true,
                  .status = 200,
                  .headers = {{"Date", "Sun, 01 Mar 2026 09:00:00 GMT"}}});
        });
        NetworkClock::sync();
        NetworkClock::setHttpGet(nullptr);
    }
};

} // namespace vendrix::testing
