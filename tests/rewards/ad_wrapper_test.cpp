// The wrapper holds loads until the SDK is ready or its time-out passes, routes events by kind,
// and the rewarded video retries a failed load twice by itself.
#include "ads_fixture.h"

namespace vendrix::test {
namespace {

namespace sdk = platform::ad_sdk;
using nlohmann::json;

TEST_F(AdsTest, LoadsWaitForTheSdkOrItsTimeOut) {
    struct Case {
        const char* name;
        sdk::InitReply reply;
        std::optional<std::string> timeout; // remote text, nothing for the default
        double waitMs;
        int loads;
    };
    // The default time-out lies between the 4900 and 5100 ms rows, and a remote "1000" shortens
    // it. A text that is not a number, or 0, turns the time-out off, so even 60000 ms release
    // nothing.
    const Case cases[] = {
        {"sdk answers", sdk::InitReply::Ready, std::nullopt, 100, 1},
        {"silent sdk, before the default time-out", sdk::InitReply::Silent, std::nullopt, 4900, 0},
        {"silent sdk, after the default time-out", sdk::InitReply::Silent, std::nullopt, 5100, 1},
        {"silent sdk, shorter time-out", sdk::InitReply::Silent, "1000", 1100, 1},
        {"silent sdk, time-out off", sdk::InitReply::Silent, json("xxx").dump(), 60000, 0},
        {"silent sdk, time-out 0", sdk::InitReply::Silent, "0", 60000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetAds();
        newRun();
        // The time-out and the reply are set before fullscreen ads are initialised, because that
        // step starts the SDK and the wait.
        if (c.timeout) remote->setActive("admobInitTimeout", *c.timeout);
        sdk::setInitReply(c.reply);
        comm_videoNetworks::init([] {});
        comm_videoNetworks::load();
        comm_videoNetworks::load(); // duplicates stay queued
        EXPECT_EQ(sdk::loadCount("rewardedVideo"), 0) << "nothing reaches the SDK before init";
        comm_fullscreenAds::init([](const std::string&) {});
        engine::Runtime::get().runVirtualFor(c.waitMs);
        // Both queued loads go out together or not at all, so the count is 2 or 0.
        EXPECT_EQ(sdk::loadCount("rewardedVideo"), c.loads * 2);
        // A late real "init" changes nothing.
        comm_admobWrapper::onSdkEvent("init", "admob", "", "");
        comm_admobWrapper::onSdkEvent("init", "admob", "", "");
        frames();
        // The total is 2 in every row. Where the queue had already run, the late events add
        // nothing; where it was still waiting, the first one releases both loads and the second
        // finds nothing left.
        EXPECT_EQ(sdk::loadCount("rewardedVideo"), 2)
            << "a late init runs only a queue that was still waiting";
        EXPECT_EQ(comm_admobWrapper::pendingCount(), 0u);
    }
    EXPECT_EQ(sdk::initCount(), 1) << "the network initialises the SDK once per run";
}

TEST_F(AdsTest, EventsReachTheListenerOfTheirKind) {
    std::vector<std::pair<std::string, AdEvent>> got;
    // Builds a listener that stores the event under its own name, so a row can tell which listener
    // was called. The name is captured as a pointer, which is fine for string literals.
    auto into = [&got](const char* kind) {
        return [&got, kind](const AdEvent& e) { got.emplace_back(kind, e); };
    };
    comm_admobWrapper::initFullscreen(into("interstitial"), {});
    comm_admobWrapper::initVideo(into("video"));
    comm_admobWrapper::initRewardedInterstitial(into("ri"));
    frames();
    // This call is also where the wrapper meets "ri-unit" as a rewarded interstitial unit, which
    // the reward rows below depend on.
    comm_admobWrapper::showRewardedInterstitial("ri-unit"); // not loaded: a failure event
    frames();
    // Drops the failure event of that show, so it is not counted with the first row.
    got.clear();

    struct Case {
        const char *phase, *kind, *data, *listener, *type, *unit;
        std::optional<bool> isError;
    };
    // Rewards go by ad unit rather than by the kind the SDK names: "ri-unit" reported as
    // rewardedVideo still reaches the rewarded interstitial listener, and "v" reported as
    // rewardedInterstitial reaches the video one. Broken or empty data still delivers the event,
    // with an empty placement. A kind without a listener is dropped.
    const Case cases[] = {
        {"displayed", "interstitial", R"({"adUnitId":"u1"})", "interstitial", "shown", "u1", {}},
        {"failed", "rewardedVideo", R"({"adUnitId":"v","isError":true})", "video", "fail", "v",
         true},
        {"reward", "rewardedVideo", R"({"adUnitId":"ri-unit"})", "ri", "reward", "ri-unit", {}},
        {"reward", "rewardedInterstitial", R"({"adUnitId":"v"})", "video", "reward", "v", {}},
        {"closed", "interstitial", "{not json", "interstitial", "closed", "", {}},
        {"loaded", "interstitial", "", "interstitial", "loaded", "", {}},
        {"loaded", "offerwall", R"({"adUnitId":"x"})", nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " " + c.kind + " " + c.data);
        got.clear();
        comm_admobWrapper::onSdkEvent(c.phase, "admob", c.kind, c.data);
        // The expected texts are null in such a row, so the comparisons below must not be reached.
        if (!c.listener) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].first, c.listener);
        EXPECT_EQ(got[0].second.type, c.type);
        EXPECT_EQ(got[0].second.placement, c.unit);
        EXPECT_EQ(got[0].second.isError, c.isError);
        EXPECT_EQ(got[0].second.provider, "admob");
    }
}

TEST_F(AdsTest, VideoRetriesTwiceThenWaitsForTheCallers) {
    int paid = 0;
    comm_fullscreenAds::init([](const std::string&) {});
    comm_videoNetworks::init([&paid] { ++paid; });
    sdk::setFill(sdk::Fill::NoFill);
    comm_videoNetworks::load();
    // Enough frames for the first load and both retries to fail, one after the other.
    frames(10);
    EXPECT_EQ(sdk::loadCount("rewardedVideo"), 3) << "one load and two retries";
    // The first load counts as well as the retries, so two retries make three failures.
    EXPECT_EQ(comm_videoNetworks::failureCount(), 3);
    EXPECT_TRUE(loggedContains("admob: retry"));

    comm_videoNetworks::show();
    frames();
    EXPECT_EQ(paid, 0) << "no video loaded: show does nothing and never pays";
    EXPECT_EQ(sdk::showCount("rewardedVideo"), 0);

    comm_videoNetworks::load(); // a caller's load still goes through
    frames();
    EXPECT_EQ(sdk::loadCount("rewardedVideo"), 4);
    // The count is already past the retry limit, so the caller's load adds one failure and starts
    // no new series of retries.
    EXPECT_EQ(comm_videoNetworks::failureCount(), 4) << "and no further retry of its own";

    sdk::setFill(sdk::Fill::Fill);
    comm_videoNetworks::load();
    frames();
    ASSERT_TRUE(comm_videoNetworks::isAvailable());
    comm_videoNetworks::load();
    // Four loads had failed and the fifth filled. The extra call is dropped at once, so no frames
    // are needed before the check.
    EXPECT_EQ(sdk::loadCount("rewardedVideo"), 5) << "no second load while one is ready";
    comm_videoNetworks::show();
    EXPECT_EQ(paid, 0) << "the pay never comes from show itself";
    // The reward comes as an SDK event in a later frame; the same frames also let the follow-up
    // load finish.
    frames(5);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(comm_videoNetworks::failureCount(), 0) << "a shown video resets the count";
    EXPECT_TRUE(comm_videoNetworks::isAvailable()) << "the next video is asked for at once";
}

TEST_F(AdsTest, VideoClosedEarlyPaysNothing) {
    int paid = 0;
    comm_fullscreenAds::init([](const std::string&) {});
    comm_videoNetworks::init([&paid] { ++paid; });
    comm_videoNetworks::load();
    frames();
    // Hold keeps the ad open until finishShow is called, so the test decides how the viewing ends.
    sdk::setWatch(sdk::Watch::Hold);
    comm_videoNetworks::show();
    frames();
    ASSERT_TRUE(sdk::openAd());
    EXPECT_EQ(sdk::openAd()->kind, "rewardedVideo");
    // False ends the show without a reward, so the close is all the game hears of and must not pay
    // by itself.
    sdk::finishShow(false);
    frames();
    EXPECT_FALSE(sdk::openAd());
    EXPECT_EQ(paid, 0);
}

TEST_F(AdsTest, BannerStates) {
    using S = comm_admobWrapper::BannerStatus;
    comm_fullscreenAds::init([](const std::string&) {});
    frames();
    // The unit expected on screen comes from the same ids the network uses, not from a literal.
    const std::string unit = ids().admob_ingame_banner;

    comm_bannerNetworks::show();
    comm_bannerNetworks::show();
    EXPECT_EQ(sdk::bannerLoadCount(), 1) << "one request while one stands";
    // The load's answer arrives only with the next frames, so the state is still LOADING here.
    EXPECT_EQ(comm_admobWrapper::bannerStatus(), S::LOADING);
    frames();
    EXPECT_EQ(comm_admobWrapper::bannerStatus(), S::VISIBLE);
    EXPECT_EQ(sdk::shownBanner(), unit);

    comm_bannerNetworks::hide();
    EXPECT_EQ(comm_admobWrapper::bannerStatus(), S::INVISIBLE);
    EXPECT_FALSE(sdk::shownBanner());

    // A banner that loads after the hide stays hidden.
    comm_bannerNetworks::show();
    // The hide comes while the load is still under way. The wrapper keeps the wanted state apart
    // from the present one, and the banner follows the wanted state when it arrives.
    comm_bannerNetworks::hide();
    frames();
    EXPECT_FALSE(sdk::shownBanner());
    EXPECT_EQ(comm_admobWrapper::bannerTargetStatus(), S::INVISIBLE);

    // The only network fails: the waterfall runs out, and the next show asks again.
    sdk::setFill(sdk::Fill::NoFill);
    // Earlier steps have already made requests, so the next ones are counted from here.
    int before = sdk::bannerLoadCount();
    comm_bannerNetworks::show();
    frames();
    EXPECT_EQ(comm_admobWrapper::bannerStatus(), S::INVISIBLE);
    // The flag must be cleared when the last network fails; otherwise the next show would be taken
    // for a repeat and ask for nothing.
    EXPECT_FALSE(comm_bannerNetworks::calledShowBanner());
    comm_bannerNetworks::show();
    // One request from the show that failed and one from the show just made.
    EXPECT_EQ(sdk::bannerLoadCount(), before + 2);

    // The adapter's hide reaches the SDK only after a request.
    comm_bannerNetworks::hide();
    EXPECT_FALSE(comm_admobNetwork::bannerRequested());
}

TEST_F(AdsTest, BannerWaterfallWalksTheListAndHeightModes) {
    // "admob" stands in the list twice, so a waterfall that goes on after a failure asks it twice,
    // with the unknown name between them.
    remote->setActive("bannerNetworks", json({"admob", "other", "admob"}).dump());
    comm_fullscreenAds::init([](const std::string&) {});
    frames();
    sdk::setFill(sdk::Fill::NoFill);
    comm_bannerNetworks::show();
    // Each failure takes some frames to come back before the next name is tried, so this waits
    // longer than the usual three.
    frames(5);
    EXPECT_EQ(sdk::bannerLoadCount(), 2) << "the unknown name is skipped";
    EXPECT_FALSE(comm_bannerNetworks::calledShowBanner());

    const auto& dev = engine::currentDevice();
    struct Case {
        const char* calc;
        const char* calc2;
        bool screenKey;
        double margin;
        double expected; // < 0: the screen key's share of the content height
    };
    // The margin is added to the network's height: 150 + 20 = 170. In "screen" mode a height
    // stored for this screen size wins, and without one the network's 150 is used.
    const Case cases[] = {
        {"sdk", nullptr, false, 0, 150},
        {"sdk", nullptr, false, 20, 170},
        {"screen", nullptr, false, 0, 150},
        {"screen", "legacy", false, 0, 150}, // legacy on Android asks the network
        {"screen", nullptr, true, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.calc) + (c.screenKey ? " with key" : ""));
        newRun();
        comm_bannerNetworks::resetForNewRun();
        // Each row writes all the settings it depends on, with defaults where it has none of its
        // own, so no value from the row before is left over.
        remote->setActive("adsBannerCalc", json(c.calc).dump());
        remote->setActive("adsBannerCalc2", json(c.calc2 ? c.calc2 : "sdk").dump());
        remote->setActive("adsBannerMargin", json(c.margin).dump());
        // The key is built from the device's pixel size, so it has to be worked out at run time to
        // match the one Height looks up.
        std::string key = app_configuration::bannerHeightKey(dev.pixelWidth, dev.pixelHeight);
        remote->setActive(key, c.screenKey ? "240" : json(nullptr).dump());
        double h = comm_bannerNetworks::Height();
        // The stored height is in device pixels and is scaled to content units. On a screen 2400
        // pixels high with a content height of 1920, 240 would become 192.
        if (c.expected >= 0)
            EXPECT_DOUBLE_EQ(h, c.expected);
        else
            EXPECT_DOUBLE_EQ(h, 240.0 / dev.pixelHeight * engine::Display::get().contentHeight());
    }
}

} // namespace
} // namespace vendrix::test
