// The prize wheel played from the main menu's mini wheel, headless on the virtual clock: a new
// player's first spin, the daily spin paid before a bought one, the notices before wheel videos,
// a watched video that spins at once, the cool-down on the button, a Spins prize that flies to
// the button, a doubled claim that does not carry over, the popup that refuses to close while
// the wheel turns, the notification ask after the first claim, and a close in the moment before
// a claim. Screenshots of the wheel go to scenario-out/wheel_*.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/native.h"
#include "engine/text.h"
#include "platform/ad_sdk.h"
#include "rewards/FortuneWheel.h"
#include "rewards/ResourcesHeader.h"
#include "rewards/popup_prize.h"
#include "rewards/popup_wheel.h"
#include "screens/scene_main_menu.h"
#include "social/NotificationManager.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
namespace ad_sdk = vendrix::platform::ad_sdk;

namespace {

using popup_wheel::WheelContent;

// Prize lists where one prize always wins (after the fixed first spin).
json onlyWins(int type, int count) {
    // The winner goes in first, so it is always index 0; the doubling test relies on that when it
    // reads prizes[0]. The callers pass types 4, 1 and 0, none of which clashes with the fillers 2
    // and 5, so a won type points to one entry of the list.
    json list = json::array();
    list.push_back({{"type", type}, {"count", count}, {"prob", 100}});
    for (int other : {2, 5})
        list.push_back({{"type", other}, {"count", 1}, {"prob", 0}});
    return list;
}

// Drives one game from a script. A test calls start, sets the wallet with coinsManager::setValues,
// opens the popup with openWheel, then spins and claims with spinToClaim and takeClaim. Time moves
// only through the runner, so the waits are virtual milliseconds and their sums decide what stands
// on the screen. The helpers that assert return void, as gtest requires, and a failed ASSERT_
// leaves the helper, not the test that called it.
class WheelScenario : public ::testing::Test {
  protected:
    // A game entered at the menu with these settings and remote values; syncedClock gives it a
    // network time (2026-03-01 10:00:00).
    void start(const std::string& folder, const json& settings = json::object(),
               const json& remoteKeys = json::object(), bool syncedClock = false,
               const char* device = "android-phone", std::pair<int, int> size = {540, 960}) {
        // The order below matters: the options and the time stub come before the App is built, the
        // remote values and settings are written after init, and enterGame comes last so that the
        // menu is built with them in place.
        dir = vendrix::testing::outDir(folder);
        auto o = vendrix::testing::headlessOptions(dir, size.first, size.second);
        o.device = device;
        o.seed = 11;
        if (syncedClock) {
            // The stub calls done before it returns, so a time request is answered within the
            // call. That is why isSynced can be asserted right after enterGame with no wait
            // between.
            NetworkClock::setHttpGet([](const std::string&, NetworkClock::HttpDone done) {
                done({true, 200, {{"Date", "Sun, 01 Mar 2026 10:00:00 GMT"}}});
            });
            // The time address reaches the game through a configuration file, which has to be
            // written before the App is built from these options.
            o.configFile = (dir / "deployment.json").string();
            ASSERT_TRUE(writeFileAtomic(o.configFile, R"({"timeUrl": "http://time.test/now"})"));
        }
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        remote = std::make_unique<testing_support::RemoteValues>();
        runner = std::make_unique<app::Runner>(*game);
        for (const auto& [k, v] : remoteKeys.items())
            remote->set(k, v);
        for (const auto& [k, v] : settings.items())
            app_settings::set(k, v);
        ASSERT_TRUE(game->enterGame());
        if (syncedClock) {
            ASSERT_TRUE(NetworkClock::isSynced());
        }
        // A held ad stays open until the test calls finishShow, with true for watched and false
        // for not, so a test can look at the game while the video is showing.
        ad_sdk::setWatch(ad_sdk::Watch::Hold);
    }
    // Runs after a test, and also by hand at the end of each turn of the Screens loop, so it must
    // cope with a second call: resetting an empty pointer does nothing, and the ad is finished
    // only if one is open.
    void TearDown() override {
        // An ad still held is ended as unwatched while the game is alive to hear of it.
        if (ad_sdk::openAd()) ad_sdk::finishShow(false);
        // The runner was built on a reference to the game, so it has to go first.
        runner.reset();
        game.reset();
        remote.reset();
        ad_sdk::reset(); // what this game scripted stays with it
        NetworkClock::setHttpGet(nullptr);
    }
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }
    void wait(double ms) { ASSERT_TRUE(runner->waitMs(ms)) << runner->takeErrors(); }
    void tap(const std::string& name) {
        // Looking the object up first makes a missing one fail with its name.
        ASSERT_TRUE(runner->findObject(name)) << name;
        // json::array keeps the outer braces a list; the inner pair becomes an object, giving
        // [{"tap": name}].
        steps(json::array({{{"tap", name}}}));
    }
    void shot(const std::string& name) {
        steps(json::array({{{"shot", (dir / (name + ".png")).string()}}}));
    }
    // Through the menu: the mini wheel opens the popup.
    void openWheel() {
        // The menu gets five seconds to settle before its mini wheel is tapped.
        wait(5000);
        tap("miniwheel");
        wait(1500);
        ASSERT_TRUE(popup()) << "the wheel popup did not open";
    }
    static std::shared_ptr<WheelContent> popup() {
        // Looked up anew at each call, since a closed and reopened popup is another object. The
        // result is null when no popup stands or the name belongs to another type, so it serves as
        // the test for open or closed too.
        return std::dynamic_pointer_cast<WheelContent>(
            Display::get().root().findByName("popup_wheel"));
    }
    static std::shared_ptr<popup_prize> claim() {
        return std::dynamic_pointer_cast<popup_prize>(
            Display::get().root().findByName("popup_prize_content"));
    }
    // Taps the spin button and waits for the claim popup to stand ready.
    void spinToClaim() {
        tap("spinButton");
        // 10600 ms in all. The wheel already stands by 8100 ms, as the close-before-claim test
        // shows, and the rest lets the claim popup arrive and settle.
        wait(8000 + 1300 + 1300);
        ASSERT_TRUE(claim()) << "no claim popup after the spin";
    }
    // Claims through the popup's own control (the close icon while a double is offered).
    void takeClaim() {
        auto c = claim();
        ASSERT_TRUE(c);
        // With a double on offer the close icon takes the plain prize, so 20 coins stay 20.
        // Without one the popup's claim button is tapped under its own name, and a popup with
        // neither falls back to prizeOk.
        tap(c->closeIconImage ? "prizeClose" : c->claimButton ? c->claimButton->name : "prizeOk");
        wait(2500);
    }
    std::string spinCountText() const {
        auto p = popup();
        // An empty text stands for no popup or no count on the button, so a comparison fails with
        // a message instead of reading through null.
        return p && p->spinCount ? p->spinCount->text() : "";
    }
    std::vector<json> walletEvents() const {
        // The events are returned as a copy, so a list taken before a spin does not change
        // afterwards. Tests note its size first and use that as the index of the next event.
        const json wallet = coinsManager::dumpSection();
        return wallet["events"].get<std::vector<json>>();
    }

    static int prizeAsks() {
        int n = 0;
        // The comparison adds 1 for a prize ask and 0 for asks made by other events.
        for (const auto& a : NotificationManager::asks())
            n += a.event == NotificationManager::Event::PRIZE;
        return n;
    }

    // Members are destroyed in reverse order, so the runner goes before the game it refers to even
    // if TearDown has not reset them.
    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    std::unique_ptr<testing_support::RemoteValues> remote;
};

// No settings or remote prizes are given, so this is the one test here that plays the built-in
// first spin.
TEST_F(WheelScenario, ANewPlayersFirstSpinWinsPaintIntoTheHeader) {
    start("wheel_first_spin");
    openWheel();
    auto p = popup();
    EXPECT_EQ(spinCountText(), "(1)") << "a new player owns one spin";
    EXPECT_TRUE(p->dailyText) << "the title shows until the first spin";
    EXPECT_TRUE(runner->findObject("fortuneWheel"));
    ASSERT_TRUE(p->headerGroup);
    // Read before the spin, so the test checks a gain of one and does not depend on how much paint
    // a new player starts with.
    const long long paint = coinsManager::paint();
    shot("wheel_rest");
    spinToClaim();
    EXPECT_EQ(app_settings::get(app_settings::firstSpin), false);
    EXPECT_EQ(app_settings::get(app_settings::wheelSpinned), true);
    EXPECT_EQ(claim()->prize->type, Prize::Paint) << "the third prize";
    // Compared by pointer: the target must be the very header item whose text is read again after
    // the claim.
    EXPECT_EQ(claim()->prizeTarget, p->headerGroup->hintItems[2]) << "the Paint item";
    EXPECT_EQ(p->buttonKind, WheelContent::ButtonKind::Video) << "no spin left";
    shot("wheel_claim");
    takeClaim();
    EXPECT_EQ(coinsManager::paint(), paint + 1);
    EXPECT_EQ(p->headerGroup->hintItems[2]->text->text, std::to_string(paint + 1));
    // Long after the claim's flight has ended, so a header that was removed late would show up
    // here.
    wait(4000);
    EXPECT_TRUE(p->headerGroup->alive()) << "the header stays while the popup is open";
    EXPECT_EQ(p->headerGroup->parent(), p.get());
    auto analytics = app::makeDump()["analytics"].dump();
    EXPECT_NE(analytics.find("scene_wheel"), std::string::npos);
}

TEST_F(WheelScenario, TheDailySpinIsPaidBeforeABoughtOne) {
    start("wheel_daily_then_bought", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(4, 20)}});
    // The daily spin is counted within spins: the button shows (2), not (3), and paying the daily
    // one takes dailySpins from 1 to 0 and spins from 2 to 1.
    coinsManager::setValues({.spins = 2, .dailySpins = 1});
    openWheel();
    EXPECT_EQ(spinCountText(), "(2)");
    const size_t before = walletEvents().size();
    tap("spinButton");
    // No wait since the tap: the spin is paid as it starts, not when the wheel stops. The text on
    // the button follows a little later, hence the 600 ms before it is read.
    EXPECT_EQ(coinsManager::dailySpins(), 0);
    EXPECT_EQ(coinsManager::spins(), 1);
    EXPECT_TRUE(popup()->spinButton->disabled) << "no second spin while it turns";
    wait(600);
    EXPECT_EQ(spinCountText(), "(1)");
    // With the 600 ms above this makes 10600 ms, the same span spinToClaim waits.
    wait(10000);
    takeClaim();
    tap("spinButton");
    EXPECT_EQ(coinsManager::dailySpins(), 0);
    EXPECT_EQ(coinsManager::spins(), 0);
    auto events = walletEvents();
    // At least three new events: the daily spin, the claimed coins and the bought spin. The first
    // and last are checked, and each names the kind of spin that was used.
    ASSERT_GE(events.size(), before + 3);
    EXPECT_EQ(events[before]["change"], json({{"dailySpins", -1}}));
    EXPECT_EQ(events.back()["change"], json({{"spins", -1}}));
}

TEST_F(WheelScenario, SixNoticesThenStraightToTheVideo) {
    start("wheel_notices", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}});
    coinsManager::setValues({.spins = 0});
    openWheel();
    auto p = popup();
    ASSERT_EQ(p->buttonKind, WheelContent::ButtonKind::Video);
    ASSERT_EQ(p->videoState, WheelContent::VideoState::CanStart) << "a video is ready";
    // The counter goes up as a notice is shown, so backing out still counts: after turn i it holds
    // i. The seventh tap finds 6, shows no notice and leaves the counter at 6.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        tap("videoButton");
        wait(700);
        auto title = std::dynamic_pointer_cast<Text>(runner->findObject("popupTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "تدويرة مجانية");
        EXPECT_EQ(app_settings::get(app_settings::spinVideoExpTimes), i);
        EXPECT_FALSE(ad_sdk::openAd());
        steps(json::parse(R"([{"key": "back"}, {"wait": 900}])"));
        EXPECT_FALSE(runner->findObject("popupTitle")) << "closed without a video";
        ASSERT_TRUE(popup()) << "the back key closed only the notice";
    }
    tap("videoButton");
    wait(300);
    EXPECT_FALSE(runner->findObject("popupTitle")) << "the seventh goes straight to the video";
    ASSERT_TRUE(ad_sdk::openAd());
    EXPECT_EQ(ad_sdk::openAd()->kind, "rewardedVideo");
    EXPECT_EQ(app_settings::get(app_settings::VidwatchedFor), "spins");
    // The ad is still held here, so the stamp the cool-down counts from is written when the video
    // starts, not when it has been watched.
    EXPECT_TRUE(app_settings::get(app_settings::wheelLastVid).is_string());
    EXPECT_EQ(app_settings::get(app_settings::spinVideoExpTimes), 6);
}

TEST_F(WheelScenario, AWatchedVideoSpinsAtOnceAndTheCoolDownRunsOut) {
    start("wheel_video_spin", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(4, 20)}}, true);
    // With no spin owned the button offers a video, and a later total of 0 proves that the
    // rewarded spin was both added and used.
    coinsManager::setValues({.spins = 0});
    openWheel();
    tap("videoButton");
    wait(700);
    tap("popupButton_positive");
    wait(1000);
    ASSERT_TRUE(ad_sdk::openAd()) << "the notice's button starts the video";
    ad_sdk::finishShow(true);
    wait(100);
    EXPECT_TRUE(FortuneWheel::isSpinning()) << "the reward spins the wheel at once";
    EXPECT_EQ(coinsManager::spins(), 0) << "and pays for it: the total is unchanged";
    EXPECT_TRUE(popup()->blockClose);
    auto events = walletEvents();
    ASSERT_GE(events.size(), 2u);
    // The last two events are the pair the reward makes: one spin in from the video, then one out
    // for the turn. Reading from the end keeps the check free of earlier events.
    EXPECT_EQ(events[events.size() - 2]["src"], "video");
    EXPECT_EQ(events[events.size() - 2]["change"], json({{"spins", 1}}));
    EXPECT_EQ(events.back()["change"], json({{"spins", -1}}));
    shot("wheel_mid_spin");
    wait(8000 + 1300 + 1300);
    takeClaim();

    // After the spin the video button counts the cool-down down from just under 8:00:00.
    auto p = popup();
    ASSERT_EQ(p->buttonKind, WheelContent::ButtonKind::Video);
    EXPECT_EQ(p->videoState, WheelContent::VideoState::CountingDown);
    ASSERT_TRUE(p->videoText);
    const std::string first = p->videoText->text;
    // The stamp is roughly 14 s old by now (up to 1 s of ad, 0.1 s, 10.6 s of spin and claim, 2.5
    // s after it), which leaves about 7:59:46.
    EXPECT_TRUE(first.starts_with("7:59:")) << first;
    EXPECT_DOUBLE_EQ(p->videoIcon->alpha, 0.8);
    wait(1000);
    EXPECT_NE(p->videoText->text, first) << "one step a second";
    tap("videoButton");
    wait(300);
    EXPECT_FALSE(runner->findObject("popupTitle")) << "no video while it counts";
    EXPECT_FALSE(ad_sdk::openAd());
    shot("wheel_countdown");
    steps(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
    ASSERT_FALSE(popup());

    // The last seconds: a video 8 h less 12 s ago; the count reaches its end and offers a video.
    app_settings::set(
        app_settings::wheelLastVid,
        NetworkClock::formatStamp(NetworkClock::localTime() - std::chrono::seconds{8 * 3600 - 12}));
    // The stamp was changed while the popup was closed, so the popup opened here starts its count
    // from the new value.
    tap("miniwheel");
    wait(1500);
    p = popup();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->videoState, WheelContent::VideoState::CountingDown);
    // 12 s were left and opening took 1.5 s, so about 10.5 s remain and the text still has a 1 in
    // the tens place.
    EXPECT_TRUE(p->videoText->text.starts_with("0:00:1")) << p->videoText->text;
    // More than the seconds left, so the count passes its end while the popup is open and the
    // button has to change by itself.
    wait(13000);
    EXPECT_EQ(p->videoState, WheelContent::VideoState::CanStart);
    EXPECT_EQ(p->videoText->text, "تدوير");
    EXPECT_DOUBLE_EQ(p->videoIcon->alpha, 1);
    EXPECT_FALSE(p->countDown);
}

TEST_F(WheelScenario, ASpinsPrizeFliesToTheButtonWhichShowsTheNewTotal) {
    start("wheel_spins_prize", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(1, 2)}});
    coinsManager::setValues({.spins = 1});
    openWheel();
    spinToClaim();
    auto p = popup();
    EXPECT_EQ(claim()->prize->type, Prize::Spins);
    EXPECT_EQ(claim()->prizeTarget, p->spinButton) << "the button under the wheel";
    EXPECT_EQ(p->buttonKind, WheelContent::ButtonKind::Video) << "the last spin was used";
    takeClaim();
    // One owned, one used, two won: 1 - 1 + 2 = 2, which also turns the video button back into a
    // spin button.
    EXPECT_EQ(coinsManager::spins(), 2);
    EXPECT_EQ(popup()->buttonKind, WheelContent::ButtonKind::Spin);
    EXPECT_EQ(spinCountText(), "(2)");
}

TEST_F(WheelScenario, ADoubledPrizeWonAgainIsOfferedUndoubled) {
    start("wheel_double_once", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(4, 20)}});
    coinsManager::setValues({.coins = 100, .spins = 2});
    openWheel();
    spinToClaim();
    tap("prizeDouble");
    wait(300);
    ASSERT_TRUE(ad_sdk::openAd());
    // Finished as watched, which doubles the prize of the claim popup that is already open.
    ad_sdk::finishShow(true);
    wait(2500);
    EXPECT_TRUE(claim()->prize->doubled);
    tap("prizeClaim");
    wait(2500);
    // 100 + 2 x 20 = 140. The second claim adds the plain 20, giving 160; a doubling kept on the
    // segment would give 180.
    EXPECT_EQ(coinsManager::coins(), 140);
    EXPECT_FALSE(popup()->prizes[0]->doubled) << "the segment keeps its prize undoubled";
    spinToClaim();
    EXPECT_FALSE(claim()->prize->doubled);
    ASSERT_TRUE(claim()->countText);
    EXPECT_EQ(claim()->countText->text, "20");
    takeClaim();
    EXPECT_EQ(coinsManager::coins(), 160);
}

TEST_F(WheelScenario, TheCloseIconAndTheBackKeyAreRefusedWhileTheWheelTurns) {
    start("wheel_no_close", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(4, 20)}});
    coinsManager::setValues({.spins = 1});
    openWheel();
    tap("spinButton");
    wait(1500);
    auto close = runner->findObject("wheelClose");
    // The test keeps this pointer, so the same icon can be checked again once the wheel has
    // stopped.
    ASSERT_TRUE(close);
    EXPECT_EQ(close->alpha, 0) << "the wheel hides the close icon while it turns";
    // Both ways of closing are tried while the wheel turns: the back key, then a tap on the hidden
    // icon, which is still found by name.
    steps(json::parse(R"([{"key": "back"}, {"wait": 800}, {"tap": "wheelClose"}, {"wait": 800}])"));
    auto p = popup();
    ASSERT_TRUE(p) << "still open";
    EXPECT_FALSE(p->getPopup()->closing);
    // The refused back key must not pass on to the app and ask it to exit.
    EXPECT_FALSE(native::exitRequested());
    wait(8000 + 1300 + 1300);
    takeClaim();
    wait(1500);
    EXPECT_DOUBLE_EQ(close->alpha, 1);
    tap("wheelClose");
    wait(1500);
    EXPECT_FALSE(popup()) << "closes once the wheel stands";
    auto* menu = dynamic_cast<scene_main_menu::Menu*>(
        Composer::get().getScene(scene_main_menu::kName).get());
    ASSERT_TRUE(menu);
    EXPECT_DOUBLE_EQ(menu->miniwheel->alpha, 1) << "the mini wheel is back";
}

TEST_F(WheelScenario, TheNotificationAskComesOnceAfterTheFirstClaimEvenANone) {
    // Level 1, where the start-up does not ask yet, so the wheel's ask is the first.
    start("wheel_prize_ask", {{"wheelSpinned", true}, {"firstSpin", false}},
          {{"wheelPrizes", onlyWins(0, 0)}});
    // Two spins, one for each claim, so the second can show that no further ask follows.
    coinsManager::setValues({.spins = 2});
    openWheel();
    spinToClaim();
    EXPECT_EQ(claim()->prize->type, Prize::None);
    EXPECT_EQ(prizeAsks(), 0) << "not before the claim popup has closed";
    tap("prizeOk");
    wait(1500);
    EXPECT_EQ(prizeAsks(), 1);
    EXPECT_EQ(app_settings::get(app_settings::notiAskedWheel), true);
    ASSERT_TRUE(runner->findObject("pushPrePrompt")) << "the reminders' question comes first";
    // The question lies over the wheel and has to be answered before the spin button can be tapped
    // again.
    tap("popupButton_negative");
    wait(1000);
    spinToClaim();
    tap("prizeOk");
    wait(1500);
    EXPECT_EQ(prizeAsks(), 1) << "once per install";
    EXPECT_FALSE(runner->findObject("pushPrePrompt"));
}

TEST_F(WheelScenario, AClaimAfterTheWheelClosedGrantsWithoutAFlightAndABackedOutVideoPaysNothing) {
    start("wheel_closed_before_claim", {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}},
          {{"wheelPrizes", onlyWins(4, 20)}});
    coinsManager::setValues({.coins = 100, .spins = 1});
    openWheel();
    tap("spinButton");
    // The wheel has stopped and no longer blocks closing, but the claim popup is not up yet. Much
    // less and the back key would be refused; much more and it would meet the claim instead.
    wait(8100);
    ASSERT_FALSE(popup()->blockClose);
    // 8100 + 2500 gives the usual 10600 ms, so the claim is due although its wheel has gone.
    steps(json::parse(R"([{"key": "back"}, {"wait": 2500}])"));
    EXPECT_FALSE(popup()) << "closed in the moment before the claim";
    auto c = claim();
    ASSERT_TRUE(c) << "the claim comes all the same";
    EXPECT_FALSE(c->prizeTarget) << "with nothing to fly to";
    shot("wheel_claim_after_close");
    takeClaim();
    // The prize is paid without the flight: 100 + 20.
    EXPECT_EQ(coinsManager::coins(), 120);
    EXPECT_FALSE(claim());

    // The back key during the wheel's video closes the ad, not the wheel: nothing is paid and
    // the wheel does not turn.
    tap("miniwheel");
    wait(1500);
    ASSERT_TRUE(popup());
    tap("videoButton");
    wait(700);
    tap("popupButton_positive");
    wait(1000);
    ASSERT_TRUE(ad_sdk::openAd());
    // Hold leaves the ad open, so the key reaches it first; the same key pressed again below
    // closes the wheel.
    steps(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
    EXPECT_FALSE(ad_sdk::openAd());
    ASSERT_TRUE(popup()) << "the ad took the key";
    EXPECT_EQ(coinsManager::spins(), 0);
    EXPECT_FALSE(FortuneWheel::isSpinning());
    EXPECT_FALSE(popup()->blockClose);
    steps(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
    EXPECT_FALSE(popup()) << "the next back key closes the wheel";
    EXPECT_EQ(coinsManager::spins(), 0);
}

} // namespace

// The pictures to look at: the wheel at rest, mid-spin with a tinted pointer, at rest on the
// black sector, a claim flying to the header, and the mini wheel on the menu, on a phone, an
// iPad, the narrowest screen the popup shrinks for and a short 16:9 one.
TEST_F(WheelScenario, Screens) {
    struct Screen {
        const char* name;
        const char* device;
        std::pair<int, int> size;
    };
    const Screen screens[] = {{"phone", "android-phone", {1080, 2400}},
                              {"ipad", "ipad", {1668, 2388}},
                              {"narrow", "android-phone", {1080, 3000}},
                              {"short", "android-phone", {540, 960}}};
    for (const auto& sc : screens) {
        SCOPED_TRACE(sc.name);
        // The None prize, last as in the built-in list, always wins: the wheel comes to rest on
        // the black sector.
        json prizes = json::array();
        // The first pair is spelled out so that the compiler can deduce the type of the list; the
        // rest follow it. Only type 0 gets a chance of winning.
        for (auto [type, count] :
             {std::pair{1, 2}, {2, 1}, {3, 1}, {4, 20}, {5, 1}, {6, 1}, {0, 0}})
            prizes.push_back({{"type", type}, {"count", count}, {"prob", type == 0 ? 100 : 0}});
        start(std::string("wheel_screens_") + sc.name,
              {{"wheelSpinned", true}, {"maxSolvedLevelKey", 30}}, {{"wheelPrizes", prizes}}, false,
              sc.device, sc.size);
        coinsManager::setValues({.coins = 250, .spins = 2, .flash = 3, .bulb = 2, .paint = 4});
        // The steps of openWheel are written out here so that the menu can be pictured before the
        // tap.
        wait(5000);
        shot("menu");
        tap("miniwheel");
        wait(1500);
        ASSERT_TRUE(popup());
        shot("rest");
        tap("spinButton");
        wait(2500);
        // Which sector passes at this moment is left open: the pointer is either tinted by the hue
        // filter or shown as its black arrow.
        EXPECT_TRUE(popup()->wheel->pointer->arrow->effect.stage(FilterKind::HueRotate) ||
                    popup()->wheel->pointer->blackArrow->alpha == 1);
        shot("mid_spin");
        // 8200 ms after the tap: the wheel stands, and the claim popup does not cover the black
        // sector yet.
        wait(5700);
        EXPECT_EQ(popup()->wheel->pointer->currColorIndex, 5) << "the None segment is black";
        EXPECT_EQ(popup()->wheel->pointer->blackArrow->alpha, 1);
        shot("black_sector");
        // 11000 ms after the tap, past the 10600 the claim needs to be ready.
        wait(2800);
        tap("prizeOk");
        wait(1500);
        // A coins claim flies to the header's coin item.
        remote->set("wheelPrizes", onlyWins(4, 20));
        // The popup is closed and opened again after the change of list, so that the new one is
        // built with the coins prize. The second of the two spins pays for this turn.
        steps(json::parse(R"([{"key": "back"}, {"wait": 1500}])"));
        tap("miniwheel");
        wait(1500);
        tap("spinButton");
        wait(8000 + 1300 + 1300);
        // takeClaim is not used because its wait of 2500 ms would run past the flight to be
        // pictured.
        tap(claim()->closeIconImage ? "prizeClose" : "prizeClaim");
        wait(780); // the figure over the header, just before it lands
        shot("claim_flight");
        wait(2500);
        // Ends this screen's game before the next start builds another; gtest calls TearDown once
        // more after the last one.
        TearDown();
    }
}
