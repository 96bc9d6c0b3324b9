// Stored and remote numbers that no whole number holds (1e308, -1e308, one past the unsigned
// range, texts) through the screens that read them: the map page with the player's head, a level
// played to its win and back, the hint offers, the rewarded interstitial's level rule, the map's
// update rule and the stored local notifications. Each read falls back to its default; under the
// sanitizer build an unchecked conversion stops the run.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "platform/notifications.h"
#include "rewards/HintUtils.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "screens/scene_page.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class HostileValues : public vendrix::testing::LevelPlay {};

TEST_F(HostileValues, StoredNumbersPastAnyWholeNumberFallBackToTheirDefaults) {
    const json values[] = {1e308, -1e308, json::parse("18446744073709551615"), 9.3e18, "x"};
    for (const auto& value : values) {
        SCOPED_TRACE(value.dump());
        start("hostile_values");
        skipTutorials();
        for (auto key : {app_settings::lastPlayedLevel, app_settings::mapShowProg,
                         app_settings::achQuickNextLevel, app_settings::videoExpTimes,
                         app_settings::rateTimes, app_settings::rateSuggested})
            app_settings::set(key, value);
        remote->set("updateOnLevel", {{"forceLevels", {"1e300", 1e300}}});
        // The map page and the head, read from mapShowProg.
        run(R"([{"goto": "scene_page"}, {"wait": 3000}])"_json);
        ASSERT_EQ(Composer::get().currentSceneName(), "scene_page");
        EXPECT_TRUE(runner->findObject("myHead"));
        // The hint offers and the rewarded interstitial's level rule.
        (void)HintUtils::standingOffers();
        (void)comm_rewardedInterstitial::shouldShow("P1", false);
        // A level played to its win: the board and the win flow read the rest.
        auto* s = open({{"puzzleIndex", 1}});
        ASSERT_TRUE(s);
        playToWin(*s);
        wait(4000);
        EXPECT_TRUE(runner->takeErrors().empty());
        TearDown();
    }
    // The highest solved level itself: the map still opens where it can.
    for (const auto& value : values) {
        SCOPED_TRACE("maxSolvedLevelKey " + value.dump());
        start("hostile_max_solved");
        app_settings::set(app_settings::maxSolvedLevelKey, value);
        run(R"([{"goto": "scene_page"}, {"wait": 2000}])"_json);
        EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
        TearDown();
    }
}

// The stored local notifications: ids and delays of any shape are skipped or read as none.
TEST_F(HostileValues, StoredNotificationsOfAnyShapeLoad) {
    start("hostile_notifications");
    ASSERT_TRUE(writeFileAtomic(pathForFile("local_notifications", BaseDir::Documents),
                                R"({"pending": [{"id": 1e308}, {"id": 2147483647, "seconds": "x"},
                        {"id": 18446744073709551615}, {"id": -3, "seconds": 1e308},
                        5, {"seconds": 2}]})"));
    boot();
    wait(100);
    EXPECT_TRUE(runner->takeErrors().empty());
}

} // namespace
