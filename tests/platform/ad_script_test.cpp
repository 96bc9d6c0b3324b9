// The ad network stand-in as the runner scripts it: bad steps are refused whole, good ones change
// how it answers.
#include "core/core_fixture.h"
#include "platform/ad_sdk.h"
#include "platform/platform_script.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace sdk = platform::ad_sdk;

class AdScriptTest : public CoreTest {
  protected:
    void TearDown() override {
        sdk::reset();
        CoreTest::TearDown();
    }
};

TEST_F(AdScriptTest, BadStepsAreRefusedWhole) {
    // Each row has a different flaw: `ads` is a text and not an object, `fill` has an unknown
    // word, `colour` is no setting, `consent` lists one entry where ScriptedAnswers gives two, and
    // the last joins a good `nofill` with an `init` that is not accepted.
    const json bad[] = {
        {{"ads", "fill"}},
        {{"ads", {{"fill", "sometimes"}}}},
        {{"ads", {{"watch", "end"}, {"colour", "red"}}}},
        {{"ads", {{"consent", {"available"}}}}},
        {{"ads", {{"fill", "nofill"}, {"init", 1}}}},
    };
    for (const auto& step : bad) {
        std::string why;
        EXPECT_FALSE(platform::applyPlatformSettings(step, &why)) << step.dump();
        EXPECT_FALSE(why.empty());
    }
    // Nothing of the refused steps took effect: a load still fills.
    int loaded = 0;
    // The last bad row gives this count its force: had its `nofill` been applied before its `init`
    // was refused, the load would report `failed` and the count would stay 0.
    sdk::init([&loaded](const std::string& phase, const std::string&, const std::string&,
                        const std::string&) { loaded += phase == "loaded"; },
              json::object());
    sdk::load("interstitial", "u");
    engine::Runtime::get().stepVirtual(2);
    EXPECT_EQ(loaded, 1);
}

TEST_F(AdScriptTest, ScriptedAnswers) {
    ASSERT_TRUE(platform::applyPlatformSettings(
        {{"ads", {{"fill", "nofill"}, {"consent", {"unavailable", "obtained"}}}}}));
    // Each entry is the phase, a blank and the data, so a phase without data keeps its trailing
    // blank, as `init ` does.
    std::vector<std::string> phases;
    sdk::init([&phases](const std::string& phase, const std::string&, const std::string&,
                        const std::string& data) { phases.push_back(phase + " " + data); },
              json::object());
    sdk::load("rewardedVideo", "v");
    engine::Runtime::get().stepVirtual(2);
    EXPECT_EQ(phases,
              (std::vector<std::string>{"init ", R"(failed {"adUnitId":"v","isError":true})"}));
    EXPECT_EQ(sdk::getConsentFormStatus(),
              std::make_pair(std::string("unavailable"), std::string("obtained")));
}

// In a window the stand-in's ads are timed: one stays for its length and ends watched, and can
// be closed, unwatched, once its skip time has passed; the back key closes it early at any time.
TEST_F(AdScriptTest, ATimedAdStaysItsLengthAndOffersItsCloseAfterItsSkipTime) {
    struct Case {
        const char* what;
        // The loop compares this with 0, 500 and 1500 only, so another value would press nothing.
        // 500 acts at 900 ms, before the skip time, and 1500 acts at 1200 ms, after it.
        double closeAtMs; // 0: left alone
        bool back;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"left alone it ends watched",
         0,
         false,
         {"init ", "loaded rewardedVideo", "displayed rewardedVideo", "reward rewardedVideo",
          "closed rewardedVideo"}},
        {"closed after its skip time it pays nothing",
         1500,
         false,
         {"init ", "loaded rewardedVideo", "displayed rewardedVideo", "closed rewardedVideo"}},
        {"the close does nothing before the skip time",
         500,
         false,
         {"init ", "loaded rewardedVideo", "displayed rewardedVideo", "reward rewardedVideo",
          "closed rewardedVideo"}},
        {"the back key closes it early",
         500,
         true,
         {"init ", "loaded rewardedVideo", "displayed rewardedVideo", "closed rewardedVideo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sdk::reset();
        sdk::setTimedLengths(3000, 1000);
        sdk::setWatch(sdk::Watch::Timed);
        std::vector<std::string> heard;
        sdk::init([&heard](const std::string& phase, const std::string&, const std::string& kind,
                           const std::string&) { heard.push_back(phase + " " + kind); },
                  json::object());
        sdk::load("rewardedVideo", "v");
        engine::Runtime::get().stepVirtual(2);
        sdk::show("rewardedVideo", "v");
        auto& rt = engine::Runtime::get();
        rt.runVirtualFor(900);
        // The next line dereferences the open ad, so the test must stop here when there is none.
        ASSERT_TRUE(sdk::openAd());
        EXPECT_FALSE(sdk::openAd()->skippable) << "no close control before 1000 ms";
        // pressBack returns a value and pressClose does not; the cast gives both arms of the
        // conditional the type void.
        if (c.closeAtMs == 500) c.back ? (void)sdk::pressBack() : sdk::pressClose();
        rt.runVirtualFor(300);
        if (c.closeAtMs == 500 && c.back) {
            EXPECT_FALSE(sdk::openAd());
        } else {
            ASSERT_TRUE(sdk::openAd());
            EXPECT_TRUE(sdk::openAd()->skippable);
        }
        if (c.closeAtMs == 1500) sdk::pressClose();
        rt.runVirtualFor(1000);
        // 900 + 300 + 1000 makes this 2200 ms after the show, so an ad nobody closed is still
        // open. The 1000 ms that follow carry it past its end at 3000.
        if (c.closeAtMs == 0 || (c.closeAtMs == 500 && !c.back)) {
            EXPECT_TRUE(sdk::openAd()) << "it stays its 3000 ms";
        }
        rt.runVirtualFor(1000);
        EXPECT_FALSE(sdk::openAd());
        // The whole list is compared, so a reward after an early close, a reward after `closed` or
        // a phase told twice all fail.
        EXPECT_EQ(heard, c.heard);
    }
}

} // namespace
} // namespace vendrix::test
