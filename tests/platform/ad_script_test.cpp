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

} // namespace
} // namespace vendrix::test
