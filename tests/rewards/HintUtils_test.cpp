// Which get-coins offers stand: a table over the player's level, the store-review windows, the
// network clock, the counts of what was done and the Facebook layer; the random trim to three
// that keeps the video and the order, over seeded draws; and the offer buttons with their labels
// and award numbers.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "backend/facebookUtils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/text.h"
#include "platform/facebook_sdk.h"
#include "platform/share_service.h"
#include "rewards/HintUtils.h"
#include "core/comm/comm_follow.h"
#include "ads_fixture.h"

namespace vendrix::test {
namespace {

using V = std::vector<std::string>;
namespace sdk = platform::ad_sdk;
namespace fb = platform::facebook;

// Everything that can make an offer stand, each switchable.
struct World {
    // With these defaults all five offers stand, which is more than the three shown, so the list
    // is trimmed at random. A case with a fixed expected list has to switch at least two of them
    // off.
    long long maxSolved = 10;
    long long fbRestored = 0;
    bool window1 = false, window2 = false;
    bool synced = true;
    bool video = true;
    bool fbLayer = true, fbPermissions = false, fbAwarded = false;
    // Counts of what the player has already done. One rating, share or follow takes its own offer
    // away, while being asked to rate does so at the third time.
    long long rateTimes = 0, rateSuggested = 0, shareTimes = 0, followUsCount = 0;
    bool followApp = true;
};

class HintUtilsTest : public AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        // The display is a member of the fixture, so TearDown clears the current pointer before
        // the object it points to is gone.
        engine::Display::setCurrent(&display);
        fb::reset();
        facebookUtils::resetForNewRun();
        comm_follow::resetForNewRun();
        platform::share_service::reset();
    }
    void TearDown() override {
        fb::reset();
        facebookUtils::resetForNewRun();
        comm_follow::resetForNewRun();
        platform::share_service::reset();
        // The engine is reset while the display is still current, and the display is let go after
        // that.
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        AdsTest::TearDown();
    }
    // Not the SetUp of the fixture: tests call this one for each world, several times in one test.
    // It clears everything first, so no setting, token or clock from the world before can make an
    // offer stand.
    void setUp(const World& w) {
        using namespace app_settings;
        newRun();
        resetAds();
        fb::reset();
        facebookUtils::resetForNewRun();
        comm_follow::resetForNewRun();
        // Without this, a world that has no network time would still find the clock synced by an
        // earlier one.
        NetworkClock::reset();
        set(maxSolvedLevelKey, w.maxSolved);
        set(fbRestored, w.fbRestored);
        set(rateTimes, w.rateTimes);
        set(rateSuggested, w.rateSuggested);
        set(shareTimes, w.shareTimes);
        set(followUsCount, w.followUsCount);
        set(fbLoginAwarded, w.fbAwarded);
        // The device clock stands at 1 March 2026 10:00; an open window ends after it.
        remote->setActive("ReviewDate3", w.window1 ? "\"02 Mar 2026 10:00:00\"" : "\"xxx\"");
        // An open window ends a day after the device clock. "xxx" is not a date and leaves the
        // window closed.
        remote->setActive("ReviewDate4", w.window2 ? "\"02 Mar 2026 10:00:00\"" : "\"xxx\"");
        remote->setActive("useFbSDK", w.fbLayer ? "true" : "false");
        remote->setActive("fbCallInit", "true");
        // One real link is enough; whether the follow offer stands is then steered by which apps
        // are installed, set on the next line.
        remote->setActive("followUsLinks", R"(["https://insta.example/kelvaro", "xxx", "xxx"])");
        platform::share_service::setInstalled(w.followApp ? V{"instagram"} : V{});
        if (w.fbPermissions)
            fb::setAccessToken(fb::AccessToken{"tok", facebookUtils::permissions()});
        if (w.synced) {
            deployment::setAll({{"timeUrl", "http://127.0.0.1:9/"}});
            NetworkClock::setHttpGet([](const std::string&, NetworkClock::HttpDone done) {
                done({true, 200, {{"Date", "Sun, 01 Mar 2026 10:00:00 GMT"}}});
            });
            NetworkClock::sync();
            ASSERT_TRUE(NetworkClock::isSynced());
        }
        comm_fullscreenAds::init([](const std::string&) {});
        comm_videoNetworks::init([] {});
        // Has to be set before load(), which is what asks for an ad. The frames after it give the
        // answer time to arrive.
        sdk::setFill(w.video ? sdk::Fill::Fill : sdk::Fill::NoFill);
        comm_videoNetworks::load();
        frames(10);
        // Checks the set-up itself, so that a missing video is reported here and not as a wrong
        // list of offers.
        ASSERT_EQ(comm_videoNetworks::isAvailable(), w.video);
    }
    // Where each kind stands in the rule's order.
    static int rank(const std::string& kind) {
        const V order = {"rate", "facebook", "share", "follow", "watch"};
        // An unknown kind gets 5, one past the last known place.
        return static_cast<int>(std::find(order.begin(), order.end(), kind) - order.begin());
    }
    static bool inOrder(const V& offers) {
        // Each rank must be greater than the one before, so a kind listed twice fails as well.
        // Lists of none or one pass.
        for (size_t i = 1; i < offers.size(); ++i)
            if (rank(offers[i - 1]) >= rank(offers[i])) return false;
        return true;
    }
    static std::string text(const SpineButtonPtr& b, const char* name) {
        auto t = std::dynamic_pointer_cast<engine::Text>(b->findByName(name));
        return t ? t->text() : "<none>";
    }

    engine::Display display{engine::currentDevice()};
};

TEST_F(HintUtilsTest, TheOffersThatStand) {
    struct Case {
        const char* what;
        World world;
        V offers;
    };
    // Base worlds for the cases. Without Facebook four offers stand, so a case built on it must
    // hide one more; without Facebook and follow exactly three are left and nothing is trimmed.
    World noFb;
    noFb.fbLayer = false;
    World noFbNoFollow = noFb;
    noFbNoFollow.followApp = false;
    World noFollow;
    noFollow.followApp = false;
    // Takes the world by value, so a change for one case does not reach the base that others
    // share.
    auto with = [](World w, auto change) {
        change(w);
        return w;
    };
    // The limits are tried from both sides. The level rule looks at the next level, so 149 solved
    // is still early and 150 is not; the restored level is compared as it is, 49 against 50.
    const Case cases[] = {
        {"next level 151: only share and watch",
         with(World{}, [](World& w) { w.maxSolved = 150; }),
         {"share", "watch"}},
        {"next level 150 is still early",
         with(noFbNoFollow, [](World& w) { w.maxSolved = 149; }),
         {"rate", "share", "watch"}},
        {"restored at level 50: only share and watch",
         with(World{}, [](World& w) { w.fbRestored = 50; }),
         {"share", "watch"}},
        {"restored at level 49",
         with(noFbNoFollow, [](World& w) { w.fbRestored = 49; }),
         {"rate", "share", "watch"}},
        {"no network time: rate, share and follow hidden",
         with(World{}, [](World& w) { w.synced = false; }),
         {"facebook", "watch"}},
        {"review window 1 hides share",
         with(noFb, [](World& w) { w.window1 = true; }),
         {"rate", "follow", "watch"}},
        {"review window 2 hides rate",
         with(noFb, [](World& w) { w.window2 = true; }),
         {"share", "follow", "watch"}},
        {"rated once", with(noFb, [](World& w) { w.rateTimes = 1; }), {"share", "follow", "watch"}},
        {"asked three times",
         with(noFb, [](World& w) { w.rateSuggested = 3; }),
         {"share", "follow", "watch"}},
        {"asked twice",
         with(noFbNoFollow, [](World& w) { w.rateSuggested = 2; }),
         {"rate", "share", "watch"}},
        {"shared with a prize",
         with(noFb, [](World& w) { w.shareTimes = 1; }),
         {"rate", "follow", "watch"}},
        {"followed", with(noFb, [](World& w) { w.followUsCount = 1; }), {"rate", "share", "watch"}},
        {"no app for the maker's page",
         with(World{},
              [](World& w) {
                  // Two offers have to go here: without follow four would still stand, and the
                  // trim would make the list random.
                  w.followApp = false;
                  w.rateTimes = 1;
              }),
         {"facebook", "share", "watch"}},
        {"the Facebook bonus was paid",
         with(noFollow, [](World& w) { w.fbAwarded = true; }),
         {"rate", "share", "watch"}},
        {"the Facebook log-in holds the permissions",
         with(noFollow, [](World& w) { w.fbPermissions = true; }),
         {"rate", "share", "watch"}},
        {"the Facebook layer off", noFbNoFollow, {"rate", "share", "watch"}},
        {"Facebook stands without network time",
         with(noFollow,
              [](World& w) {
                  // Leaves Facebook as the one offer that needs neither the network clock nor a
                  // video.
                  w.synced = false;
                  w.video = false;
              }),
         {"facebook"}},
        {"a late player offline with no video: nothing",
         with(World{},
              [](World& w) {
                  // A late player has just share and watch, and these two switches take both away.
                  w.maxSolved = 200;
                  w.synced = false;
                  w.video = false;
              }),
         {}},
        {"no video: the social offers alone",
         with(noFbNoFollow, [](World& w) { w.video = false; }),
         {"rate", "share"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setUp(c.world);
        EXPECT_EQ(HintUtils::standingOffers(), c.offers);
        // The count must agree with the list, including the empty one, where it is 0.
        EXPECT_EQ(HintUtils::countHintButtons(), static_cast<int>(c.offers.size()));
    }
}

// One world is set up for the whole run of seeds, so the draw is the one thing that differs
// between passes.
TEST_F(HintUtilsTest, MoreThanThreeAreTrimmedAtRandomKeepingTheVideoAndTheOrder) {
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "four social offers and a video" : "four social offers, no video");
        World w;
        w.video = video;
        setUp(w);
        std::set<V> seen;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            // Seeding before the call makes each draw repeatable, so a failing seed fails again.
            engine::Clock::get().seed(seed);
            const V offers = HintUtils::standingOffers();
            ASSERT_EQ(offers.size(), 3u);
            EXPECT_TRUE(inOrder(offers)) << testing::PrintToString(offers);
            // Checks both directions: the video is never trimmed away when there is one, and no
            // watch offer appears when there is none.
            EXPECT_EQ(offers.back() == "watch", video);
            EXPECT_EQ(HintUtils::countHintButtons(), 3) << "the next call counts the same";
            seen.insert(offers);
        }
        // Watch and two of four: six pairs; without the video, three of four: four choices.
        EXPECT_EQ(seen.size(), video ? 6u : 4u) << "every choice of the social offers comes up";
    }
}

// Buttons are built by kind, whether or not the offer stands: follow gets its button here although
// no app for it is installed.
TEST_F(HintUtilsTest, ButtonsCarryTheirLabelAndAward) {
    World w;
    w.followApp = false;
    setUp(w);
    // The two awards differ, so a button that read the wrong one would show it.
    remote->setActive("socialHintAward", "45");
    remote->setActive("videoAward", "25");
    // Starts the configuration afresh after the values are set, so the awards are read from them.
    app_configuration::resetForNewRun();
    struct Case {
        const char* kind;
        const char* label;
        const char* file;
        const char* award;
    };
    const Case cases[] = {
        {"rate", "قيّم اللعبة", "buttonGetCoinsRate.json", "45"},
        {"facebook", "تسجيل", "buttonGetCoinsFb.json", "45"},
        {"share", "أنشر اللعبة", "buttonGetCoinsShare.json", "45"},
        {"follow", "تابع كلفارو", "buttonGetCoinsKelvaro.json", "45"},
        {"watch", "شاهد", "buttonGetCoinsRed.json", "25"},
    };
    auto parent = engine::Group::create(display.scenes().get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto b = HintUtils::getCoinsButton(parent.get(), c.kind, {});
        ASSERT_TRUE(b);
        EXPECT_EQ(b->jsonFile, c.file);
        EXPECT_EQ(text(b, "getCoinsLabel"), c.label);
        EXPECT_EQ(text(b, "getCoinsAward"), c.award);
        EXPECT_DOUBLE_EQ(b->y, 0);
        // Nothing is expected of the shake itself; it is run on each kind of button to show that
        // it works with all five layouts.
        HintUtils::shake(*b);
        b->despose();
    }
    // An unknown kind gives an empty pointer, not a default button.
    EXPECT_FALSE(HintUtils::getCoinsButton(parent.get(), "coins", {})) << "no such kind";

    // The video's award is read once a run; a custom button shows no number for -1.
    remote->setActive("videoAward", "99");
    // The new value 99 was set without a reset of the configuration, so the 25 read earlier must
    // still be shown.
    auto watch = HintUtils::getCoinsButton(parent.get(), "watch", {});
    EXPECT_EQ(text(watch, "getCoinsAward"), "25");
    watch->despose();
    // The label object is there but its text is empty, so -1 must not be printed as a number.
    auto custom = HintUtils::getCustomeButton(parent.get(), "ذهب مجاني", -1, "Buy", {});
    EXPECT_EQ(text(custom, "getCoinsAward"), "");
    custom->despose();

    // While the Facebook layer is off there is no Facebook button.
    World off;
    // The world is set up again in the middle of the test, because the layer has to be off before
    // the button is asked for.
    off.fbLayer = false;
    setUp(off);
    EXPECT_FALSE(HintUtils::getCoinsButton(parent.get(), "facebook", {}));
}

TEST_F(HintUtilsTest, TheCallersTapComesFirstAndTrueKeepsTheOfferFromActing) {
    World w;
    w.fbLayer = false;
    w.followApp = false;
    setUp(w);
    auto parent = engine::Group::create(display.scenes().get());
    V asked;
    // Captured by reference, so the same buttons can be tried with both answers of the caller.
    bool takeOver = true;
    // Starts at y 100 with a step of 150: the three buttons stand at 100, 250 and 400, and nextY
    // is 550, where a fourth would go.
    auto all = HintUtils::getAllHintButtons(
        parent.get(),
        [&](const std::string& kind) {
            asked.push_back(kind);
            return takeOver;
        },
        100, 150);
    ASSERT_EQ(all.kinds, (V{"rate", "share", "watch"}));
    ASSERT_EQ(all.buttons.size(), 3u);
    EXPECT_DOUBLE_EQ(all.buttons[1]->y, 250);
    EXPECT_DOUBLE_EQ(all.nextY, 550);
    // Sends the event straight to the button, so the test needs no touch position.
    auto tap = [](const SpineButtonPtr& b) {
        engine::Event e;
        e.name = "tap";
        e.target = b.get();
        b->dispatchEvent(e);
    };
    tap(all.buttons[2]);
    // The caller is told the kind, and exactly once for a tap.
    EXPECT_EQ(asked, V{"watch"});
    EXPECT_FALSE(sdk::openAd()) << "the caller took the tap";
    takeOver = false;
    // Keeps the ad open, so it can still be looked at after the frames have run.
    sdk::setWatch(sdk::Watch::Hold);
    // Set to another purpose first, so that "coins" below can come from nothing but the tap.
    app_settings::set(app_settings::VidwatchedFor, "spins");
    tap(all.buttons[2]);
    frames(3);
    // Stops the test before the ad is read through an empty pointer.
    ASSERT_TRUE(sdk::openAd());
    EXPECT_EQ(sdk::openAd()->kind, "rewardedVideo");
    EXPECT_EQ(app_settings::get(app_settings::VidwatchedFor), "coins");
    for (auto& b : all.buttons)
        b->despose();
}

} // namespace
} // namespace vendrix::test
