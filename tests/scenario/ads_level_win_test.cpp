// Levels played to their win with the ad network stand-in, headless on the virtual clock: level 3
// is below the interstitial's level and its way back shows none; entering level 4 preloads the
// "P1" interstitial and shows the banner, the free video hint watched to the end pays a flash
// spent at once on a letter, and the win's way back shows the ad; level 5 won within the span of
// that ad shows none. Pictures of the banner under the level and of the placeholder ad over it
// land in scenario-out/ads_win/.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "platform/ad_sdk.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "screens/scene_board.h"
#include "screens/scene_page.h"
#include "support/level_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class AdsWin : public vendrix::testing::LevelPlay {
  protected:
    void SetUp() override {
        start("ads_win");
        skipTutorials();
    }
    // Waits for the level-done popup and its button, taps it and waits the given time (by
    // default until the map page has settled).
    void leaveThroughTheLevelDonePopup(double afterTapMs = 3000) {
        wait(3000);
        ASSERT_TRUE(runner->findObject("levelDonePopup"));
        tapObject("levelDoneNext");
        wait(afterTapMs);
    }
    // What the level told the map page about its ad.
    static json showingAd() {
        auto page = scene_page::current();
        if (!page) return json();
        return page->params.value("showingAd", json());
    }
    static bool walletEvent(const json& d, const std::string& src, const std::string& key,
                            int change) {
        for (const auto& e : d["wallet"]["events"])
            if (e.value("src", "") == src && e["change"].value(key, 0) == change) return true;
        return false;
    }
};

TEST_F(AdsWin, AFreeVideoHintAndTheInterstitialOnTheWayBackFromAWin) {
    app_settings::set(app_settings::maxSolvedLevelKey, 2);
    app_settings::set(app_settings::videoExpTimes, 30); // no warning before the video
    coinsManager::setValues({.coins = 100, .flash = 0, .bulb = 0, .paint = 0});
    run(json::array({{{"platform", {{"ads", {{"watch", "end"}}}}}}}));

    // Level 3 is below the interstitial's level: nothing is loaded, so its way back shows none
    // (the show is still asked for, which is what the map page is told).
    auto* s = open({{"puzzleIndex", 3}}, 2500);
    ASSERT_TRUE(s && s->board);
    EXPECT_EQ(comm_fullscreenAds::status("P1"), "");
    playToWin(*s);
    leaveThroughTheLevelDonePopup();
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(platform::ad_sdk::showCount("interstitial"), 0);
    EXPECT_EQ(showingAd(), true);

    // Level 4: entered, it preloads its interstitial and shows the banner.
    s = open({{"puzzleIndex", 4}}, 2500);
    ASSERT_TRUE(s && s->board);
    ASSERT_TRUE(s->toShowBanner);
    auto d = dump("entered");
    EXPECT_EQ(d["ads"]["P1"], "loaded") << "the level the pacing allows preloads its ad";
    EXPECT_TRUE(d["ads"]["bannerRequested"]);
    EXPECT_TRUE(d["platform"]["ads"]["banner"].is_string()) << d["platform"]["ads"].dump();
    EXPECT_TRUE(d["ads"]["videoAvailable"]);
    shot("banner_under_level");

    // The free video hint: watched to the end, one flash paid by the video and spent on a letter.
    const auto flashes = coinsManager::getHints(1);
    tapObject("hintButtonVideo");
    wait(1500);
    d = dump("video_hint");
    EXPECT_EQ(d["platform"]["ads"]["shows"]["rewardedVideo"], 1);
    EXPECT_TRUE(walletEvent(d, "video", "flash", 1)) << d["wallet"]["events"].dump();
    EXPECT_TRUE(walletEvent(d, "hint", "flash", -1) || walletEvent(d, "", "flash", -1))
        << d["wallet"]["events"].dump();
    EXPECT_EQ(d["wallet"]["file"][coinsManager::kFlashKey], flashes) << "spent at once";
    const int card =
        s->board->cardsManager->getCardIndex2ClueIndex(s->board->cardsManager->getCurCardIndex())
            .value_or(0);
    EXPECT_EQ(s->puzzle->getExposed(card).second.size(), 1u) << "one letter shown";
    EXPECT_FALSE(s->freeHintVideo);

    // Played to its win; the way back shows the loaded interstitial, held open on screen.
    playToWin(*s);
    run(json::array({{{"platform", {{"ads", {{"watch", "hold"}}}}}}}));
    leaveThroughTheLevelDonePopup(0);
    for (int i = 0; i < 300 && !platform::ad_sdk::openAd(); ++i)
        ASSERT_TRUE(runner->frame());
    wait(100); // the SDK tells of the show a frame later
    d = dump("ad_open");
    ASSERT_TRUE(d["platform"]["ads"]["open"].is_object()) << d["platform"]["ads"].dump();
    EXPECT_EQ(d["platform"]["ads"]["open"]["kind"], "interstitial");
    EXPECT_TRUE(comm_eventRecorder::hasOccurredRecently("fullscreenAdShown", 5));
    shot("interstitial_over_level");
    run(json::array({{{"platform", {{"ads", {{"finish", "early"}, {"watch", "end"}}}}}}}));
    wait(2500);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(showingAd(), true);
    EXPECT_EQ(platform::ad_sdk::showCount("interstitial"), 1);
    EXPECT_EQ(comm_fullscreenAds::status("P1"), "loaded") << "loaded again at the close";

    // Level 5 won within the span of the last ad: its way back shows nothing, and says so.
    s = open({{"puzzleIndex", 5}}, 2500);
    ASSERT_TRUE(s && s->board);
    playToWin(*s);
    leaveThroughTheLevelDonePopup();
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    EXPECT_EQ(showingAd(), false);
    EXPECT_EQ(platform::ad_sdk::showCount("interstitial"), 1);
    EXPECT_EQ(app_settings::get(app_settings::maxSolvedLevelKey), 5);
}

} // namespace
