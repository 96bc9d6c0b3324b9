// The rewarded interstitial on the virtual clock: the offer popup and its count-down before the
// ad, the decline, the reward popup after a watched ad and what it pays, the waiting show, the
// offer rules with the player's answers, and the offerwall hook on each phone system.
#include "ads_fixture.h"
#include "core/app_settings.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "platform/offerwall_sdk.h"
#include "ui/popup.h"

namespace vendrix::test {
namespace {

namespace sdk = platform::ad_sdk;
namespace ri = comm_rewardedInterstitial;
using nlohmann::json;

class RewardedInterTest : public AdsTest {
  protected:
    // The popups need a display to stand on, so the fixture's own one is made current before a
    // test can open an offer.
    void SetUp() override {
        AdsTest::SetUp();
        engine::Display::setCurrent(&display);
        stage = engine::Group::create(display.scenes().get());
    }
    // The stage and the ads go before the engine is reset. The display is a member that outlives
    // this call only briefly, so the current pointer is cleared before the object is destroyed.
    void TearDown() override {
        stage.reset();
        resetAds();
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        AdsTest::TearDown();
    }
    // The SDK ready and the rewarded interstitial loaded.
    void startLoaded() {
        // A failed ASSERT in here ends only this helper and not the test that called it; the test
        // then runs on with its failure already noted.
        comm_fullscreenAds::init([](const std::string&) {});
        ri::init();
        ri::load("P1");
        frames();
        ASSERT_TRUE(ri::isLoaded("P1"));
        ASSERT_EQ(ri::status("P1"), "loaded");
    }
    static void runFor(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // Touches go through the engine's input rather than straight to a button's handler. The
    // object's own origin is turned into content coordinates, and both phases are sent at that one
    // point without a frame between them.
    static void tapOn(const engine::DisplayObjectPtr& o) {
        auto p = o->localToContent(0, 0);
        engine::Runtime::get().injectTouch("began", p.x, p.y);
        engine::Runtime::get().injectTouch("ended", p.x, p.y);
    }
    // Gives an empty text both when no offer is open and when the offer has no count-down, so
    // comparing the result needs no null checks.
    static std::string countText() {
        auto o = ri::offerPopup();
        auto t = o ? std::dynamic_pointer_cast<engine::Text>(o->content->findByName("riCountDown"))
                   : nullptr;
        return t ? t->text() : "";
    }
    // The answers are one string that grows by a digit per event: 0 for a declined offer, 1 for an
    // ad shown, 2 for the reward popup after it. A setting that is no string reads as empty.
    static std::string answers() {
        auto v = app_settings::get("rewardedInterP1Answer");
        return v.is_string() ? v.get<std::string>() : "";
    }
    // Each payment into the wallet leaves an event with its source, so the number of events tells
    // a single payment from a double one, which the balance alone would not explain.
    static json walletEvents() { return coinsManager::dumpSection()["events"]; }

    engine::Display display{engine::currentDevice()};
    engine::GroupPtr stage;
};

// The whole path in one run: offer, count-down of 5 s, ad, reward popup, payment. The coins must
// not move before the last step, so the balance is compared both after the ad and after the claim.
TEST_F(RewardedInterTest, RewardedInterstitialPaysItsValue) {
    startLoaded();
    const long long before = coinsManager::coins();
    ri::show("P1");

    // The offer: its title, the remote text with the value, the count-down and the decline.
    auto offer = ri::offerPopup();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->content->titleText->text(), "مساعدات مجانيّة");
    EXPECT_EQ(offer->content->textView->text(),
              "تريد نقاط مجانيّة!\n\nشاهد هذا الفيديو وأحصل على 12 قطعة ذهبية");
    // The offer has only a button to decline. Doing nothing accepts it, since the ad starts when
    // the count-down ends.
    ASSERT_TRUE(offer->content->negative);
    EXPECT_FALSE(offer->content->positive);
    EXPECT_EQ(countText(), "الفيديو سيبدأ بعد 5...");
    EXPECT_TRUE(comm_eventRecorder::hasOccured("interPopupShown"));
    runFor(1000);
    EXPECT_EQ(countText(), "الفيديو سيبدأ بعد 4...");
    // 4900 ms have passed now, so the text still says 1 and no ad may have started. The next 200
    // ms carry the clock over the 5000 at which it does.
    runFor(3900);
    EXPECT_EQ(countText(), "الفيديو سيبدأ بعد 1...");
    EXPECT_EQ(sdk::showCount("rewardedInterstitial"), 0) << "nothing shown while it counts";

    // The count-down ends: the ad runs to its end and closes.
    runFor(200);
    EXPECT_EQ(sdk::showCount("rewardedInterstitial"), 1);
    runFor(100);
    EXPECT_FALSE(ri::offerPopup()) << "the offer went with the ad";
    EXPECT_EQ(coinsManager::coins(), before) << "nothing paid before the claim";

    // The reward popup pays on its button, once.
    auto reward = ri::rewardPopup();
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->content->titleText->text(), "مبروك");
    EXPECT_EQ(reward->content->textView->text(), "حصلت على 12 قطعة ذهبية");
    ASSERT_TRUE(reward->content->positive);
    // Without a close icon the button is the visible way out of the reward popup.
    EXPECT_EQ(reward->content->bg->closeIcon, nullptr);
    runFor(800);
    tapOn(reward->content->positive);
    // The second tap arrives before any frame has run. It must find the claim already taken, or
    // the player would get 24 instead of 12.
    tapOn(reward->content->positive);
    runFor(1000);
    EXPECT_EQ(coinsManager::coins(), before + 12);
    ASSERT_EQ(walletEvents().size(), 1u);
    EXPECT_EQ(walletEvents()[0]["src"], "rewardedInterstitial");
    EXPECT_EQ(answers(), "12") << "ad shown, then the reward popup";
    EXPECT_TRUE(comm_eventRecorder::hasOccurredRecently("fullscreenAdShown", 5));
    EXPECT_EQ(ri::status("P1"), "loaded") << "loaded again at the close";
    EXPECT_FALSE(ri::busy());
}

// Covers the two ways to miss the reward: declining the offer, and leaving the ad before its end.
// They leave different answers, 0 and 1.
TEST_F(RewardedInterTest, DeclinedOrClosedEarlyPaysNothing) {
    startLoaded();
    // Declined early, and declined while the popup is still closing as the count would end.
    for (double at : {800.0, 4900.0}) {
        SCOPED_TRACE(at);
        ri::show("P1");
        auto offer = ri::offerPopup();
        ASSERT_TRUE(offer);
        runFor(at);
        tapOn(offer->content->negative);
        // Ten seconds reach well past the end of the count-down in both rounds. At 4900 only 100
        // ms were left when the decline came, so a timer still running behind the closing popup
        // would show itself as a started ad.
        runFor(10000);
        EXPECT_EQ(sdk::showCount("rewardedInterstitial"), 0) << "a declined offer never starts";
        EXPECT_FALSE(ri::offerPopup());
        EXPECT_TRUE(ri::isLoaded("P1")) << "the ad is kept for a later offer";
        // A minute on the device clock is longer than the gap wanted between two offers, which the
        // rules test places between 50 and 56 s.
        engine::Clock::get().shiftDevice(60);
    }
    EXPECT_EQ(answers(), "00");

    // Watched but closed early: the ad counts as shown, there is no reward popup.
    sdk::setWatch(sdk::Watch::Early);
    ri::show("P1");
    // Enough for the 5 s of count-down and for the ad to be left early.
    runFor(5500);
    EXPECT_EQ(sdk::showCount("rewardedInterstitial"), 1);
    EXPECT_FALSE(ri::rewardPopup());
    EXPECT_TRUE(walletEvents().empty());
    // The two declines stay at the front and the ad adds its 1. No 2 follows, because the reward
    // popup did not open.
    EXPECT_EQ(answers(), "001");
}

// With a listener set, the coins go to it in place of the wallet. They are also paid when the
// popup closes without its button, so closing must not lose what the player has earned.
TEST_F(RewardedInterTest, ARewardListenerTakesTheCoinsHoweverThePopupGoes) {
    remote->setActive("rewardedInterVal", "30");
    remote->setActive("rewardedPreShowTime", "2");
    // A remote template with printf specifiers is shown as it stands, "%d" alone filled.
    remote->setActive("rewardedInterMsg", json("%n%s%s%s %d%%").dump());
    startLoaded();
    std::vector<int> paid;
    ri::setRewardListener([&paid](int c) { paid.push_back(c); });
    ri::show("P1");
    ASSERT_TRUE(ri::offerPopup());
    EXPECT_EQ(ri::offerPopup()->content->textView->text(), "%n%s%s%s 30%%");
    EXPECT_EQ(countText(), "الفيديو سيبدأ بعد 2...");
    // The remote count-down of 2 s is over after 2000 ms; the other 300 ms let the ad run and
    // close.
    runFor(2300);
    auto reward = ri::rewardPopup();
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->content->textView->text(), "حصلت على 30 قطعة ذهبية");
    runFor(500);
    reward->close(); // not through its button
    runFor(1000);
    // The single entry of 30 shows both the remote value and that closing pays once.
    EXPECT_EQ(paid, std::vector<int>{30});
    EXPECT_TRUE(walletEvents().empty()) << "the listener, not the wallet";
}

TEST_F(RewardedInterTest, AShowWaitsForItsLoadAndQueuesTheNext) {
    comm_fullscreenAds::init([](const std::string&) {});
    ri::init();
    frames();
    // Nothing loaded: noQueue asks for nothing; a plain show waits for a load.
    ri::show("P1", true, false);
    // The show before this line found nothing loaded and was told not to queue, so it must not
    // have started a load either.
    EXPECT_EQ(sdk::loadCount("rewardedInterstitial"), 0);
    ri::show("P1");
    EXPECT_TRUE(ri::busy());
    EXPECT_EQ(ri::status("P1"), "loading");
    // The first show is still waiting for its load. This one goes behind it without asking the SDK
    // again, which keeps the load count at 1.
    ri::show("P1");
    EXPECT_EQ(sdk::loadCount("rewardedInterstitial"), 1) << "the second show queues";
    frames();
    EXPECT_TRUE(ri::offerPopup()) << "the offer follows the load";
    // Holds the count-down and the ad. The show queued second is dropped along with the first, so
    // the player does not get another offer straight after the ad.
    runFor(5500);
    EXPECT_FALSE(ri::busy()) << "cleared by the shown ad, with the queue";

    // No fill with a single entry: the waiting show is dropped.
    ri::resetForNewRun();
    resetAds();
    sdk::setFill(sdk::Fill::NoFill);
    comm_fullscreenAds::init([](const std::string&) {});
    ri::init();
    frames();
    ri::show("P1");
    frames();
    EXPECT_FALSE(ri::busy());
    EXPECT_EQ(ri::status("P1"), "");
    EXPECT_FALSE(ri::offerPopup());
    // preShow refuses by its return value and opens nothing, for P1 whose load failed as well as
    // for P2, which was never loaded.
    EXPECT_FALSE(ri::preShow("P1")) << "no offer without a loaded ad";
    EXPECT_FALSE(ri::preShow("P2"));

    // Within the span of the last full-screen ad nothing is asked for.
    comm_eventRecorder::record("fullscreenAdShown");
    // The span reads the same event that ordinary interstitials record, so an ad of either kind
    // holds back this one. At 241 s the call answers true although the fill is still off: the
    // answer says that the span has passed, not that an ad was shown.
    EXPECT_FALSE(ri::showImmediateWithSpan("P1", 240, false));
    engine::Clock::get().shiftDevice(241);
    EXPECT_TRUE(ri::showImmediateWithSpan("P1", 240, false));
}

// The rules are checked in two layers. Level, offer gap and ad gap can each refuse alone; the
// chance drawn from the last answers counts only when withProbability is set.
TEST_F(RewardedInterTest, OfferRulesWeighTheLastAnswers) {
    struct Case {
        const char* name;
        long long nextLevel;
        double sinceOffer, sinceAd; // < 0: never
        const char* answers;
        bool withProbability;
        bool expected;
    };
    // Chances: 100 % for a player who took the recent offers, 0 % after a recent decline.
    const Case cases[] = {
        {"below the level", 399, -1, -1, "", false, false},
        {"at the level", 400, -1, -1, "", false, true},
        {"offered 50 s ago", 500, 50, -1, "", false, false},
        {"offered 56 s ago", 500, 56, -1, "", false, true},
        {"an ad 30 s ago", 500, -1, 30, "", false, false},
        {"an ad 36 s ago", 500, -1, 36, "", false, true},
        {"no answers yet", 500, -1, -1, "", true, true},
        {"took the last three", 500, -1, -1, "0112", true, true},
        {"declined one of the last three", 500, -1, -1, "1102", true, false},
    };
    // With 100 and 0 the draw has a fixed outcome, so the expected value tells which of the two
    // chances was picked. For "0112" the last three are 112 without a 0, so the first applies; for
    // "1102" they are 102, and the second does.
    remote->setActive("rewardedInterP1Prob", "100");
    remote->setActive("rewardedInterP1Prob2", "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comm_eventRecorder::store().clear();
        // The setting holds the last level solved, one less than the next to play: the row with
        // 400 stores 399.
        app_settings::set("maxSolvedLevelKey", c.nextLevel - 1);
        app_settings::set("rewardedInterP1Answer", c.answers);
        if (c.sinceOffer >= 0) comm_eventRecorder::record("interPopupShown");
        if (c.sinceAd >= 0) comm_eventRecorder::record("fullscreenAdShown");
        // Events are recorded at the present moment and then aged by moving the clock. No row sets
        // both times, so the larger one is the one in use.
        if (double s = std::max(c.sinceOffer, c.sinceAd); s > 0)
            engine::Clock::get().shiftDevice(s);
        EXPECT_EQ(ri::shouldShow("P1", c.withProbability), c.expected);
    }
    // The last row left level 500 and no recent offer or ad, which would pass for P1 without the
    // chance. The refusal therefore comes from the placement's name.
    EXPECT_FALSE(ri::shouldShow("enterance", false)) << "only its own placement";
}

// Unknown names are skipped, but a known one listed twice is configured twice, so three names give
// 2. The same known name gives 0 on the iOS device.
TEST_F(RewardedInterTest, OfferwallsConfigureKnownProvidersOnAndroidOnly) {
    struct Case {
        const char* device;
        const char* list; // nullptr: the default
        std::size_t configured;
    };
    const Case cases[] = {
        {"android-phone", nullptr, 0},
        {"android-phone", R"(["fyber", "other", "fyber"])", 2},
        {"ios-phone", R"(["fyber"])", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + (c.list ? c.list : "default"));
        useDevice(c.device);
        // comm_device has to be worked out again after the switch, or the configuration would
        // still go by the phone of the row before.
        comm_device::recompute();
        resetAds();
        if (c.list) remote->setActive("offerwalls", c.list);
        comm_offerwalls::configure();
        ASSERT_EQ(platform::offerwall_sdk::configurations().size(), c.configured);
        EXPECT_EQ(comm_offerwalls::configuredCount(), static_cast<int>(c.configured));
        for (const auto& conf : platform::offerwall_sdk::configurations()) {
            EXPECT_EQ(conf.provider, "Fyber");
            EXPECT_EQ(conf.appId, ids().fyber_app_id);
            EXPECT_EQ(conf.securityToken, ids().fyber_token);
        }
        remote->setActive("offerwalls", "");
    }
    useDevice("android-phone");
    comm_device::recompute();
    bool called = false;
    // The last row left nothing configured. Going back to Android alone does not change that, so
    // the callback stays silent through 20 s of virtual time.
    comm_offerwalls::refreshCoins([&called](long long) { called = true; });
    engine::Runtime::get().runVirtualFor(20000);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace vendrix::test
