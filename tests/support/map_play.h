// Scenario tests on the map page: the progress set as the board leaves it, the page entered (a
// page that shows is rebuilt through the empty scene, as the game does), a spot tapped where a
// player can reach it, and frames run until something holds.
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
    // Taps a spot's tap area, on its side away from an arrow that stands over part of it (the
    // previous arrow covers much of some spots on phone screens).
    void tapSpot(const std::string& name) {
        auto area = runner->findObject(name);
        ASSERT_TRUE(area) << name;
        auto b = area->contentBounds();
        double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        for (const char* arrowName : {"arrowPrev", "arrowNext"}) {
            auto arrow = runner->findObject(arrowName);
            if (!arrow || !arrow->isVisible) continue;
            auto a = arrow->contentBounds();
            if (a.xMax < b.xMin || a.xMin > b.xMax || a.yMax < b.yMin || a.yMin > b.yMax) continue;
            x = (a.xMin + a.xMax) / 2 < x ? b.xMax - 6 : b.xMin + 6;
        }
        run(nlohmann::json::array({{{"tap", {x, y}}}}));
    }
    void tapLevel(long long level) { tapSpot("tapArea_" + std::to_string(level)); }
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
