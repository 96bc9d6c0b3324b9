// Scenario tests on the map page: the progress set as the board leaves it, the page entered (a
// page that shows is rebuilt through the empty scene, as the game does), a spot tapped in its
// middle, and frames run until something holds.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "screens/scene_page.h"
#include "support/level_play.h"

namespace vendrix::testing {

class MapPlay : public LevelPlay {
  protected:
    // Settings as the board leaves them; null keys are removed.
    void progress(const nlohmann::json& keys) {
        for (auto& [k, v] : keys.items())
            app_settings::set(k, v);
    }
    std::shared_ptr<scene_page::ScenePage> enter(const nlohmann::json& params = {},
                                                 double waitMs = 50) {
        auto& c = engine::Composer::get();
        if (c.currentSceneName() == "scene_page") {
            EXPECT_TRUE(c.gotoScene("scene_reference", {.time = 0}));
            wait(20);
        }
        engine::SceneOptions o;
        o.params = params.is_object() ? params : nlohmann::json::object();
        EXPECT_TRUE(c.gotoScene("scene_page", o));
        wait(waitMs);
        return scene_page::current();
    }
    // Taps the middle of the spot, where a player's finger goes: whatever stands over it there
    // takes the tap instead.
    void tapLevel(long long level) {
        auto spot = runner->findObject("level_" + std::to_string(level));
        ASSERT_TRUE(spot) << level;
        auto at = spot->localToContent(0, 0);
        run(nlohmann::json::array({{{"tap", {at.x, at.y}}}}));
    }
    // Taps the spot as a player who wants to play it: while the page's secret takes the taps
    // (it gives its hints on the first two), the spot is tapped again.
    void tapLevelToPlay(long long level) {
        auto page = scene_page::current();
        for (int i = 0; i < 3; ++i) {
            tapLevel(level);
            if (!page || page->lastTap != scene_page::ScenePage::TapResult::Secret) return;
            wait(300);
        }
    }
    // Frames until the condition holds, at most ms of the virtual clock; false when it never did.
    bool frameUntil(const std::function<bool()>& done, double ms) {
        const double end = engine::Clock::get().nowMs() + ms;
        while (!done()) {
            if (engine::Clock::get().nowMs() > end) return false;
            if (!runner->frame()) return false;
        }
        return true;
    }
};

} // namespace vendrix::testing
