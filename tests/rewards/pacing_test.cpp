// Interstitial placements: loading down the entries, the one waiting show, staleness, and the
// span between two ads measured on the event recorder.
#include "ads_fixture.h"

namespace vendrix::test {
namespace {

namespace sdk = platform::ad_sdk;
using nlohmann::json;

class PacingTest : public AdsTest {
  protected:
    // The listener notes the placement of each ad it is told about, and the frames let the SDK
    // become ready before a test loads anything.
    void start() {
        comm_fullscreenAds::init([this](const std::string& n) { shownAt.push_back(n); });
        frames();
    }
    // This moves the device clock without running a frame, so an ad can age for an hour while no
    // load, show or close goes on meanwhile.
    static void passSeconds(double s) { engine::Clock::get().shiftDevice(s); }
    std::vector<std::string> shownAt;
};

// The answer of showImmediateWithSpan and the ad on screen are separate results. It answers true
// for a stale ad that has yet to reload, and also with nothing loaded, where neither a load nor a
// show follows.
TEST_F(PacingTest, SpanAndFreshnessPerPlacement) {
    struct Case {
        const char* name;
        const char* placement;
        double sinceLastAd; // < 0: never shown
        double loadedAgo;   // < 0: nothing loaded
        bool checkFresh;
        bool answer;
        bool shownNow;   // shown from the ad already loaded
        bool shownLater; // shown from a new load
    };
    const Case cases[] = {
        {"never shown, fresh ad", "enterance", -1, 10, false, true, true, false},
        {"within the span", "enterance", 200, 10, false, false, false, false},
        {"just past the span", "enterance", 241, 10, false, true, true, false},
        {"P1 within its span", "P1", 239, 10, true, false, false, false},
        {"P1 fresh", "P1", 300, 10, true, true, true, false},
        {"P1 stale: reloaded and shown when it loads", "P1", -1, 3600, true, true, false, true},
        {"enterance stale but unchecked", "enterance", -1, 3600, false, true, true, false},
        {"nothing loaded: asked, nothing shown", "P1", -1, -1, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so ads, run state, recorded events and noted placements are
        // all cleared. An event left by an earlier row would count as the last ad and hold this
        // one back.
        resetAds();
        newRun();
        comm_eventRecorder::store().clear();
        shownAt.clear();
        start();
        // The load comes before the recorded ad, so the two waits add up for the loaded ad's age.
        // In the row "P1 fresh" it is 10 + 300 = 310 s old and still fresh, whereas 3600 s is
        // stale.
        if (c.loadedAgo >= 0) {
            comm_fullscreenAds::load(c.placement);
            frames();
            ASSERT_EQ(comm_fullscreenAds::status(c.placement), "loaded");
            passSeconds(c.loadedAgo);
        }
        if (c.sinceLastAd >= 0) {
            comm_eventRecorder::record("fullscreenAdShown");
            passSeconds(c.sinceLastAd);
        }
        // Taken after the row's own load, so that the difference below counts only what the show
        // and the close ask for.
        int loadsBefore = sdk::loadCount("interstitial");
        double span = std::string(c.placement) == "P1" ? 240 : 240;
        EXPECT_EQ(comm_fullscreenAds::showImmediateWithSpan(c.placement, span, c.checkFresh),
                  c.answer);
        // Checked before any frame runs: a usable ad is shown within the call, while a reloaded
        // one needs the frames that follow.
        EXPECT_EQ(sdk::showCount("interstitial"), c.shownNow ? 1 : 0);
        frames(6);
        EXPECT_EQ(sdk::showCount("interstitial"), c.shownNow || c.shownLater ? 1 : 0);
        // A refused show makes no load, a fresh ad makes 1 at its close, and a stale ad makes 2,
        // its reload and the one at the close.
        EXPECT_EQ(sdk::loadCount("interstitial") - loadsBefore,
                  (c.shownLater ? 1 : 0) + (c.shownNow || c.shownLater ? 1 : 0))
            << "a stale ad is loaded again; every close starts the next load";
        if (c.shownNow || c.shownLater) {
            EXPECT_EQ(shownAt, std::vector<std::string>{c.placement});
            // Just past the span this is 1 + 2 = 3, the earlier ad plus show and close. With no
            // earlier ad it is 2.
            EXPECT_EQ(comm_eventRecorder::timesOccured("fullscreenAdShown"),
                      (c.sinceLastAd >= 0 ? 1 : 0) + 2)
                << "recorded at the show and again at the close";
            EXPECT_FALSE(comm_fullscreenAds::busy());
        }
    }
}

// The span is shared by the placements: the ad shown for enterance holds back P1 as well, although
// P1 has its own ad loaded.
TEST_F(PacingTest, AShowJustAfterTheCloseIsHeldBackBySpan) {
    start();
    comm_fullscreenAds::load("enterance");
    comm_fullscreenAds::load("P1");
    frames();
    EXPECT_TRUE(comm_eventRecorder::hasOccured("fullscreenAdLoadedenterance"));
    EXPECT_TRUE(comm_eventRecorder::hasOccured("fullscreenAdLoadedP1"));
    EXPECT_TRUE(comm_fullscreenAds::showImmediateWithSpan("enterance", 240, false));
    frames(6);
    // One second short of the span of 240. The frames before have let the ad close, and the close
    // is recorded too, so the time counts from there.
    passSeconds(239);
    EXPECT_FALSE(comm_fullscreenAds::showImmediateWithSpan("P1", 240, true));
    EXPECT_FALSE(comm_fullscreenAds::showImmediateWithSpan("enterance", 240, false));
    EXPECT_EQ(sdk::showCount("interstitial"), 1);
}

TEST_F(PacingTest, FailuresWalkTheEntriesAndUnknownUnitsClearAll) {
    // The list is set before start() so that init finds it. Two items give each placement two
    // entries to try, although both name the same network.
    remote->setActive("interstitialNetworks", json({"admob", "admob"}).dump());
    start();
    EXPECT_EQ(sdk::initCount(), 1) << "the network listed twice is initialised once";
    sdk::setFill(sdk::Fill::NoFill);
    comm_fullscreenAds::show("P1", false, true);
    EXPECT_TRUE(comm_fullscreenAds::busy());
    comm_fullscreenAds::show("enterance", false, false);
    EXPECT_EQ(comm_fullscreenAds::queued(), 1u) << "a second show waits behind the first";
    frames(10);
    // P1's two entries fail, then the queued enterance walks its own two.
    EXPECT_EQ(sdk::loadCount("interstitial"), 4);
    EXPECT_FALSE(comm_fullscreenAds::busy());
    EXPECT_EQ(comm_fullscreenAds::queued(), 0u);
    EXPECT_EQ(comm_fullscreenAds::status("P1"), "");

    // With Silent the SDK gives no answer, so a load and a waiting show stay open together. That
    // is the state in which the event without a unit has to clear both placements.
    sdk::setFill(sdk::Fill::Silent);
    comm_fullscreenAds::load("P1");
    comm_fullscreenAds::show("enterance", false, false);
    ASSERT_EQ(comm_fullscreenAds::status("P1"), "loading");
    ASSERT_TRUE(comm_fullscreenAds::busy());
    comm_admobWrapper::onSdkEvent("failed", "admob", "interstitial", "");
    EXPECT_EQ(comm_fullscreenAds::status("P1"), "");
    EXPECT_EQ(comm_fullscreenAds::status("enterance"), "");
    EXPECT_FALSE(comm_fullscreenAds::busy());

    comm_fullscreenAds::load("nowhere");
    EXPECT_TRUE(loggedContains("no such placement"));
}

// The second load comes after 100000 s, far beyond the 3600 s that made an ad stale in the table.
// With -1 the loaded ad still serves, so no second request goes out.
TEST_F(PacingTest, NeverStaleWhenFreshnessIsOff) {
    remote->setActive("adsFreshSec", "-1");
    start();
    comm_fullscreenAds::load("P1");
    frames();
    passSeconds(100000);
    comm_fullscreenAds::load("P1");
    EXPECT_EQ(sdk::loadCount("interstitial"), 1);
}

TEST_F(PacingTest, CloseRecordsOnlyWhenAsked) {
    remote->setActive("adsRecordClose", "false");
    start();
    comm_fullscreenAds::load("enterance");
    frames();
    // Hold keeps the ad open until finishShow, so the count can be read between the show and the
    // close. It stays at 1 here, where the default setting records a second event at the close.
    sdk::setWatch(sdk::Watch::Hold);
    comm_fullscreenAds::show("enterance", true, false);
    frames();
    ASSERT_TRUE(sdk::openAd());
    EXPECT_EQ(comm_eventRecorder::timesOccured("fullscreenAdShown"), 1);
    sdk::finishShow(false);
    frames(3);
    EXPECT_EQ(comm_eventRecorder::timesOccured("fullscreenAdShown"), 1);
    EXPECT_EQ(comm_fullscreenAds::status("enterance"), "loaded") << "reloaded at the close";
    // The ad is closed by now, so the back key is not taken.
    EXPECT_FALSE(comm_fullscreenAds::onBackPressed());
}

} // namespace
} // namespace vendrix::test
