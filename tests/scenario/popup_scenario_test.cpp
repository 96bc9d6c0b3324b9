// Popups and the back key through the whole game, headless: the game installs the back-key
// chain itself, the no-connection popup closes on the back key without leaving the game, a
// second back key then leaves it, and the phone-service stand-ins follow the deployment settings
// and the runner's {"platform": ...} step.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "platform/share_service.h"
#include "platform/store_review.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

// Each test calls start first, which builds the game and then a runner on it; the tests then mix
// scripted steps sent through the runner with direct reads of Composer, native and the platform
// services in the same process.
class PopupScenario : public ::testing::Test {
  protected:
    // With the null default no file is written and configFile stays as headlessOptions left it.
    void start(const std::string& name, const json& deployment = nullptr) {
        auto dir = vendrix::testing::outDir(name);
        auto o = vendrix::testing::headlessOptions(dir, 540, 960);
        if (!deployment.is_null()) {
            o.configFile = (dir / "deployment.json").string();
            // The unnamed stream closes at the end of this statement, so the settings are on disk
            // before App is built from them.
            std::ofstream(o.configFile) << deployment.dump();
        }
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        runner = std::make_unique<app::Runner>(*game);
    }
    void TearDown() override {
        // The runner was built on *game, so it goes first.
        runner.reset();
        game.reset();
    }
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

TEST_F(PopupScenario, TheBackKeyClosesThePopupFirstAndThenLeavesTheGame) {
    start("popup_back");
    comm_utils::showNoInternet();
    ASSERT_TRUE(runner->run(json::parse(R"([{"wait": 500}, {"key": "back"}, {"wait": 400}])")))
        << runner->error();
    EXPECT_EQ(Composer::get().overlay(), nullptr);
    // This separates the two back keys: the first is used up by the popup, so the exit request may
    // appear just after the second.
    EXPECT_FALSE(native::exitRequested());
    ASSERT_TRUE(runner->run(json::parse(R"([{"key": "back"}])"))) << runner->error();
    EXPECT_TRUE(native::exitRequested()) << "no scene to return to: the game closes";
}

TEST_F(PopupScenario, APlayerTapsThePopupsButtonByName) {
    start("popup_tap");
    comm_utils::showNoInternet();
    // The button can exist before the popup has settled, hence the further 400 ms before the tap.
    ASSERT_TRUE(runner->run(json::parse(R"([
        {"wait_until": {"object": "popupButton_positive"}, "timeout": 1000},
        {"wait": 400}, {"tap": "popupButton_positive"}, {"wait": 600}])")))
        << runner->error();
    EXPECT_EQ(Composer::get().overlay(), nullptr);
    // Closing by a button must also clear the popup's back handlers, or a later back key could go
    // to a popup that is gone.
    EXPECT_TRUE(Composer::get().popupBack.empty());
    EXPECT_FALSE(Composer::get().overlayOnBack);
}

TEST_F(PopupScenario, PhoneServicesFollowTheDeploymentAndThePlatformStep) {
    start("popup_platform", {{"platform", {{"installed", {"whatsapp"}}}}});
    EXPECT_TRUE(platform::share_service::isAppInstalled("whatsapp"));
    EXPECT_FALSE(platform::share_service::isAppInstalled("twitter"));

    auto dumpFile = vendrix::testing::outDir("popup_platform_dump") / "dump.json";
    json steps =
        json::array({{{"platform", {{"installed", {"twitter"}}, {"review", "unavailable"}}}},
                     {{"dump", dumpFile.string()}}});
    ASSERT_TRUE(runner->run(steps)) << runner->error();
    EXPECT_TRUE(platform::share_service::isAppInstalled("twitter"));
    // The step replaces the installed list instead of adding to it: ["whatsapp"] becomes
    // ["twitter"].
    EXPECT_FALSE(platform::share_service::isAppInstalled("whatsapp"));
    EXPECT_EQ(platform::store_review::availability(),
              platform::store_review::Availability::Unavailable);
    auto dump = vendrix::testing::readJson(dumpFile);
    EXPECT_EQ(dump["platform"]["installed"], json::array({"twitter"}));

    // A malformed step changes nothing and names what was wrong.
    for (const char* bad :
         {R"({"platform": {"review": "maybe"}})", R"({"platform": {"installed": "twitter"}})",
          R"({"platform": {"installed": ["whatsapp"], "colour": 1}})"}) {
        // A fresh runner for each case, so the error read below belongs to this step.
        app::Runner r(*game);
        EXPECT_FALSE(r.run(json::array({json::parse(bad)}))) << bad;
        EXPECT_NE(r.error().find("platform"), std::string::npos) << r.error();
        // The third case carries a valid list beside an unknown key. Had the step applied
        // "installed" before checking "colour", whatsapp would now be present and twitter gone.
        EXPECT_TRUE(platform::share_service::isAppInstalled("twitter"));
        EXPECT_FALSE(platform::share_service::isAppInstalled("whatsapp"));
    }
}

} // namespace
