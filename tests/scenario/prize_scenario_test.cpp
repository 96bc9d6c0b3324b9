// The prize-claim popup over a resources header in its host scene, headless on the virtual
// clock: a plain claim, a claim doubled by a watched video, the back key during a claim, and the
// header that refreshes and ends itself. Screenshots of each prize kind and of the header are
// kept under build/scenario-out/prizes.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "platform/ad_sdk.h"
#include "rewards/ResourcesHeader.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/popup_prize.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

// Tests call start, then open to enter the host scene with a prize, then move time on with "wait"
// steps. The lookups search the display tree afresh at each call, so a null result means that the
// object is not on screen at that moment.
class PrizeScenario : public ::testing::Test {
  protected:
    void start(const std::string& name, const json& deployment = nullptr) {
        dir = vendrix::testing::outDir(name);
        auto o = vendrix::testing::headlessOptions(dir, 540, 960);
        if (!deployment.is_null()) {
            o.configFile = (dir / "deployment.json").string();
            std::ofstream(o.configFile) << deployment.dump();
        }
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        runner = std::make_unique<app::Runner>(*game);
    }
    void TearDown() override {
        runner.reset();
        game.reset();
    }
    void run(const json& steps) { ASSERT_TRUE(runner->run(steps)) << runner->error(); }
    // The params reach the scene as given; the tests pass "kind" for the sort of prize and "count"
    // for its amount.
    void open(const json& params) {
        run(json::array({{{"goto", "prize_host"}, {"params", params}}}));
    }
    static DisplayObjectPtr named(const std::string& n) {
        return Display::get().root().findByName(n);
    }
    // Null both when no object has the name and when it has another type. The shared pointer keeps
    // a popup readable after it has left the screen.
    static std::shared_ptr<popup_prize> popup() {
        return std::dynamic_pointer_cast<popup_prize>(named("popup_prize_content"));
    }
    // Finds the header by type, depth first, testing each child before going into it. The raw
    // pointer owns nothing, so use it at once and do not keep it across a run.
    static ResourcesHeader* header() {
        for (auto* g : {&Display::get().root()}) {
            // A std::function, since the lambda has to call itself by name.
            std::function<ResourcesHeader*(const Group&)> find = [&](const Group& grp) {
                for (auto& c : grp.children()) {
                    if (auto h = std::dynamic_pointer_cast<ResourcesHeader>(c)) return h.get();
                    if (auto sub = std::dynamic_pointer_cast<Group>(c))
                        if (auto* f = find(*sub)) return f;
                }
                // The cast gives this return the same type as the others, which the lambda's
                // deduced return type requires.
                return static_cast<ResourcesHeader*>(nullptr);
            };
            return find(*g);
        }
        return nullptr;
    }
    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

const json kNoVideo = {{"platform", {{"ads", {{"fill", "nofill"}}}}}};

TEST_F(PrizeScenario, PlainClaimGrantsAtItsTimeInOneWriteAndTheBackKeyDoesNothing) {
    start("prize_plain", kNoVideo);
    // Balance and event count are taken before the popup opens, so the checks below measure the
    // change and do not depend on the starting values.
    const long long coins = coinsManager::coins();
    const size_t events = coinsManager::dumpSection()["events"].size();
    open({{"kind", 4}, {"count", 20}});
    run(json::parse(R"([{"wait": 1600}])"));
    auto p = popup();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->claimButton);
    EXPECT_FALSE(p->doubleButton) << "no video: the claim is the only control";
    EXPECT_FALSE(p->closeIconImage);
    run(json::array(
        {{{"shot", (dir / "coins_plain.png").string()}}, {{"key", "back"}}, {{"wait", 300}}}));
    ASSERT_TRUE(popup()) << "the back key does not close the claim";

    run(json::parse(R"([{"tap": "prizeClaim"}, {"wait": 100}])"));
    // The flag is set as soon as the claim is taken; the coins follow later. About 800 ms after
    // the tap the balance is still the old one, and some 200 ms later it has grown by 20.
    EXPECT_TRUE(p->granted);
    run(json::parse(R"([{"wait": 700}])"));
    EXPECT_EQ(coinsManager::coins(), coins) << "nothing is granted before the figure lands";
    // This second tap falls while the first claim is still under way. Were it accepted, the
    // balance would end at coins + 40 with two events.
    run(json::parse(R"([{"tap": "prizeClaim"}, {"wait": 200}])"));
    EXPECT_EQ(coinsManager::coins(), coins + 20);
    ASSERT_EQ(coinsManager::dumpSection()["events"].size(), events + 1) << "one write, one event";
    EXPECT_EQ(coinsManager::dumpSection()["events"].back()["change"]["coins"], 20);
    ASSERT_NE(header(), nullptr);
    run(json::parse(R"([{"wait": 3000}])"));
    EXPECT_EQ(header(), nullptr) << "the header ends itself after the update";
    EXPECT_FALSE(popup());
    EXPECT_EQ(coinsManager::coins(), coins + 20) << "the second tap granted nothing";
}

TEST_F(PrizeScenario, AWatchedVideoDoublesTheClaimOnce) {
    start("prize_double");
    // The video has to be loaded before the popup opens for the offer to be made, so the game runs
    // for half a second first.
    ASSERT_TRUE(runner->run(json::parse(R"([{"wait": 500}])")));
    ASSERT_TRUE(comm_videoNetworks::isAvailable()) << "the stand-in fills the video at start";
    const long long flash = coinsManager::flash();
    open({{"kind", 2}, {"count", 1}});
    run(json::parse(R"([{"wait": 1600}])"));
    auto p = popup();
    ASSERT_TRUE(p && p->doubleButton && p->closeIconImage);
    // A close icon is present here, yet closing is blocked at this point.
    EXPECT_TRUE(p->blockClose);
    run(json::array({{{"shot", (dir / "flash_offer.png").string()}},
                     {{"tap", "prizeDouble"}},
                     {{"wait", 600}}}));
    // The video plays to its end (the stand-in's default) and pays the double.
    run(json::parse(R"([{"wait_until": {"object": "prizeClaim"}, "timeout": 3000},
                        {"wait": 2600}])"));
    ASSERT_TRUE(popup()->prize->doubled);
    EXPECT_EQ(popup()->countText->text, "2x");
    // A second double event leaves it doubled once.
    coinsManager::update({.isDouble = true}, "video");
    run(json::array({{{"wait", 2600}},
                     {{"shot", (dir / "flash_doubled.png").string()}},
                     {{"tap", "prizeClaim"}},
                     {{"wait", 1000}}}));
    // The count of 1 was doubled to 2 and paid once; a second doubling would have paid more than
    // 2.
    EXPECT_EQ(coinsManager::flash(), flash + 2);
}

TEST_F(PrizeScenario, EveryKindAndTheHeaderOnScreen) {
    // Pairs of kind and count. The last, {0, 0}, is the case without a prize: it shows an OK
    // button and no prize figure.
    const std::pair<int, int> kinds[] = {{1, 3}, {2, 1}, {3, 5}, {4, 20}, {5, 2}, {6, 1}, {0, 0}};
    for (auto [kind, count] : kinds) {
        SCOPED_TRACE(kind);
        // Each kind gets its own game and output directory, so no balance or popup carries over
        // from the kind before.
        start("prizes_" + std::to_string(kind), kNoVideo);
        open({{"kind", kind}, {"count", count}});
        run(json::array({{{"wait", 1700}},
                         {{"shot", (dir / ("kind" + std::to_string(kind) + ".png")).string()}}}));
        if (kind == 0) {
            ASSERT_TRUE(named("prizeOk"));
            EXPECT_FALSE(popup()->prizeObj);
        }
    }
}

} // namespace
