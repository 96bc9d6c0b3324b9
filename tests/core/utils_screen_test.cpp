// The shared screen pieces and decisions: the pacing test, Arabic counts, the store-review
// windows on the device clock, which share buttons the row offers and how it lays them out, the
// rating prompt's two ways, the side-menu button with its panel and the back key, the snapshot
// flash and the no-connection popup.
#include <ctime>

#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/back_key.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/native.h"
#include "platform/share_service.h"
#include "platform/store_review.h"
#include "screens/DrazzPanel.h"
#include "support/remote_values.h"
#include "ui/popup_scene.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::comm_utils;

namespace {

class UtilsScreenTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        native::reset();
        platform::share_service::reset();
        platform::store_review::reset();
        app::installBackKey();
    }
    // comm_device keeps answers worked out from the current device, so it must be recomputed after
    // each change of device, here as in useDevice().
    void TearDown() override {
        setCurrentDevice(*deviceProfile("android-phone"));
        comm_device::recompute();
        KitTest::TearDown();
    }
    // Works on a copy of the profile, so a version given for one case does not stay in the shared
    // profile. An empty version keeps the profile's own.
    void useDevice(const char* id, std::string version = "") {
        auto d = *deviceProfile(id);
        if (!version.empty()) d.platformVersion = version;
        setCurrentDevice(d);
        comm_device::recompute();
    }
};

// The rule behind the cases: act when the highest threshold at or below the value is above the
// last value acted on. With 12 the highest is 10, so a last of 7 acts and a last of 10 does not.
// With 9 it is 5, which a last of 5 already covers.
TEST_F(UtilsScreenTest, ShouldActAsksOncePerThresholdReached) {
    const std::vector<double> levels{5, 10, 20};
    struct Case {
        double value;
        std::optional<double> last;
        bool act;
    };
    const Case cases[] = {
        {12, std::nullopt, true},
        {12, 10, false},
        {12, 7, true},
        {4, std::nullopt, false},
        {20, 10, true},
        {20, 20, false},
        {25, 20, false},
        {5, std::nullopt, true},
        {5, 4, true},
        {9, 5, false},
        {100, 2, true},
    };
    for (const auto& k : cases) {
        // The -1 only marks a missing last value in the failure message; shouldAct() gets the
        // empty optional.
        SCOPED_TRACE(testing::Message() << k.value << " last " << k.last.value_or(-1));
        EXPECT_EQ(shouldAct(k.value, levels, k.last), k.act);
    }
    EXPECT_FALSE(shouldAct(12, {}, std::nullopt)) << "no list, no ask";

    // A player who climbs level by level is asked exactly at 5, 10 and 20.
    std::optional<double> last;
    std::vector<double> asked;
    for (double level = 1; level <= 30; ++level)
        if (shouldAct(level, levels, last)) {
            asked.push_back(level);
            // The level is remembered only when the player was asked, as a caller would do, so the
            // levels in between ask nothing.
            last = level;
        }
    EXPECT_EQ(asked, levels);
}

TEST_F(UtilsScreenTest, ArabicCounts) {
    const std::string one = "قطعة ذهبية", two = "قطعتين ذهبيتين", many = "قطع ذهبية";
    struct Case {
        long long n;
        std::string text;
    };
    // One and two are written by the word alone. 3, 7 and 10 take the plural after the number,
    // while 11, 100 and 0 take the singular form with the number in front.
    const Case cases[] = {
        {1, one},           {2, two},          {3, "3 " + many},    {7, "7 " + many},
        {10, "10 " + many}, {11, "11 " + one}, {100, "100 " + one}, {0, "0 " + one}};
    for (const auto& k : cases)
        EXPECT_EQ(countToArabicString(k.n, one, two, many), k.text) << k.n;
}

TEST_F(UtilsScreenTest, ReviewWindowsFollowTheDeviceClock) {
    testing_support::RemoteValues remote;
    std::tm tm{};
    strptime("01 Mar 2026 10:00:00", "%d %b %Y %H:%M:%S", &tm);
    auto& clock = Clock::get();
    clock.setUtcOffsetSeconds(3600);
    // timegm() reads the fields as UTC. Taking off the 3600 seconds of the zone makes the local
    // clock show 10:00, one minute before the date set for the first window.
    clock.setDeviceStart(static_cast<double>(timegm(&tm)) - 3600); // 10:00 local
    remote.set("ReviewDate3", "01 Mar 2026 10:01:00");
    remote.set("ReviewDate4", "xxx");
    EXPECT_TRUE(withReviewGuy(1));
    // A date that cannot be read keeps its window closed.
    EXPECT_FALSE(withReviewGuy(2));
    // Sixty seconds bring the clock to 10:01:00, where the window must already be closed.
    runFor(60 * 1000);
    EXPECT_FALSE(withReviewGuy(1)) << "the window ends at its time";
    // A date without a time of day counts as unreadable too; it is not taken as midnight.
    for (const char* text : {"", "not a date", "01 Mar 2026"}) {
        remote.set("ReviewDate3", text);
        EXPECT_FALSE(withReviewGuy(1)) << text;
    }
}

TEST_F(UtilsScreenTest, TheShareRowOffersInstalledNetworksThenOther) {
    struct Case {
        std::vector<std::string> installed, exclude;
        const char* device;
        std::vector<std::string> row;
    };
    // The expected row keeps the order of the networks and ends with "other". On the iOS phone
    // facebook is offered although nothing is reported as installed.
    const Case cases[] = {
        {{}, {}, "android-phone", {"other"}},
        {{"whatsapp", "facebook", "twitter"},
         {},
         "android-phone",
         {"whatsapp", "facebook", "twitter", "other"}},
        {{"whatsapp", "facebook", "twitter"},
         {"facebook"},
         "android-phone",
         {"whatsapp", "twitter", "other"}},
        {{"twitter"}, {}, "android-phone", {"twitter", "other"}},
        {{}, {}, "ios-phone", {"facebook", "other"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row.size());
        useDevice(k.device);
        platform::share_service::setInstalled(k.installed);
        std::vector<std::string> tapped;
        auto row = getShareIcons(
            stage.get(), 100, 800, 0, [&](Group*, const std::string& n) { tapped.push_back(n); },
            k.exclude);
        EXPECT_EQ(row->networks, k.row);
        ASSERT_EQ(row->numChildren(), static_cast<int>(k.row.size()));
        // Centred on 0, 160 wide slots 45 apart (no gap for one).
        const double n = static_cast<double>(k.row.size());
        // The span is measured between the centres of the first and last button. For 4 buttons it
        // is 3 * 205 = 615, so they stand at -307.5 and 307.5; for one it is 0.
        const double span = (n - 1) * (160 + 45);
        EXPECT_NEAR(row->child(1)->x, -span / 2, 1e-9);
        EXPECT_NEAR(row->child(row->numChildren())->x, span / 2, 1e-9);
        // The k-th button pops in 150 k ms after the delay.
        EXPECT_NEAR(row->child(1)->xScale, 0.01, 1e-9);
        // The last of n buttons starts after 150 n ms, and the other 450 ms let its pop finish:
        // 1050 ms for a row of 4.
        runFor(150 * n + 450);
        EXPECT_NEAR(row->child(row->numChildren())->xScale, 1, 1e-9);
        // The touch needs screen coordinates, so the button's own centre is converted through the
        // row and the stage.
        auto p = row->child(1)->localToContent(0, 0);
        Runtime::get().injectTouch("began", p.x, p.y);
        Runtime::get().injectTouch("ended", p.x, p.y);
        EXPECT_EQ(tapped, std::vector<std::string>{k.row.front()});
        // The hop: each button up and tilted at 200 ms after its start, 50 ms apart, then back.
        row->hollayEffect();
        runFor(200);
        EXPECT_NEAR(row->child(1)->y, -20, 1e-9);
        EXPECT_NEAR(row->child(1)->rotation, 5, 1e-9);
        // In a row of 4 the last button starts 150 ms after the first. The two waits make 200 +
        // 200 + 200 = 600 ms, enough for it to go up and come back.
        runFor(200 + 50 * n);
        EXPECT_NEAR(row->child(row->numChildren())->y, 0, 1e-9);
        EXPECT_NEAR(row->child(row->numChildren())->rotation, 0, 1e-9);
        // The next case builds its row in the same place, so this one has to go or it could take
        // that row's touches.
        row->removeSelf();
    }
}

TEST_F(UtilsScreenTest, TheRaterUsesTheInAppReviewWhereSupportedElseThePage) {
    testing_support::RemoteValues remote;
    remote.set("appRatingPage", "https://store.example/app/vendrix");
    struct Case {
        const char* device;
        std::string version;
        bool supported;
    };
    // The versions lie on both sides of 10.3 and have to be compared as numbers: as text, "9.3."
    // would sort after "10.3". The trailing dot must not upset the reading.
    const Case cases[] = {{"simulator", "", true},      {"android-phone", "", true},
                          {"ios-phone", "10.3", true},  {"ios-phone", "10.2.1", false},
                          {"ios-phone", "9.3.", false}, {"ios-phone", "17.4", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.version);
        useDevice(k.device, k.version);
        EXPECT_EQ(systemRateSupported(), k.supported);
    }
    useDevice("android-phone");
    showRater(true);
    EXPECT_EQ(platform::store_review::shownCount(), 0) << "the status comes on a later frame";
    // 20 ms is a little more than one frame at 60 frames a second.
    runFor(20);
    EXPECT_EQ(platform::store_review::shownCount(), 1);
    EXPECT_TRUE(native::openedUrls().empty());

    platform::store_review::setAvailability(platform::store_review::Availability::Unavailable);
    showRater(true);
    runFor(20);
    EXPECT_EQ(platform::store_review::shownCount(), 1) << "an unavailable review shows nothing";

    showRater(false);
    // The list holds exactly one address, so neither of the in-app attempts above, not even the
    // unavailable one, opened the page.
    EXPECT_EQ(native::openedUrls(), std::vector<std::string>{"https://store.example/app/vendrix"});
}

TEST_F(UtilsScreenTest, TheSideMenuButtonOpensThePanelAndTheBackKeyHidesIt) {
    auto burger = createBurger(stage.get(), "main");
    EXPECT_NEAR(burger->y, 30, 1e-9);
    // The button inside the burger is looked up only after its entrance has had time to run, and
    // its position is then taken for the touch.
    runFor(300);
    ASSERT_TRUE(burger->burger);
    auto p = burger->burger->localToContent(0, 0);
    Runtime::get().injectTouch("began", p.x, p.y);
    Runtime::get().injectTouch("ended", p.x, p.y);
    auto panel = DrazzPanel::current();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parent(), stage.get());
    EXPECT_TRUE(panel->showing);
    // The open panel has one entry on the back stack. The back key uses up that entry, which is
    // why the key hides the panel and does not ask the game to exit.
    EXPECT_EQ(Composer::get().popupBack.size(), 1u);
    runFor(700);
    EXPECT_NEAR(panel->sceneDark->alpha, 0.3, 1e-9);
    Runtime::get().injectKey("back", "down");
    EXPECT_FALSE(panel->showing);
    EXPECT_TRUE(Composer::get().popupBack.empty());
    EXPECT_FALSE(native::exitRequested());

    // With the panel's share dialog open, the button closes the dialog instead.
    runFor(400);
    // The panel is hidden by now but still exists, and the dialog is opened through it.
    DrazzPanel::openShareDialog();
    runFor(150);
    auto dialog = DrazzPanel::hasActivePopup();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(DrazzPanel::closeActivePopup());
    EXPECT_TRUE(dialog->getPopup()->closing);
    // The dialog stops counting as active as soon as closing begins, while the object itself is
    // still playing its closing animation.
    EXPECT_EQ(DrazzPanel::hasActivePopup(), nullptr);

    burger->hide();
    runFor(400);
    EXPECT_NEAR(burger->alpha, 0, 1e-9);
}

TEST_F(UtilsScreenTest, FlashAndNoConnectionPopup) {
    screenshotEffect();
    auto flash = display.top()->findByName("screenshotFlash");
    ASSERT_TRUE(flash);
    // 250 ms falls in the middle of the fade, so the alpha is strictly between 0 and 1. At 550 ms
    // in all the flash must have removed itself.
    runFor(250);
    EXPECT_GT(flash->alpha, 0);
    EXPECT_LT(flash->alpha, 1);
    runFor(300);
    EXPECT_TRUE(flash->isRemoved());

    // The popup is shown as a composer overlay, so its scene has to be registered before
    // showNoInternet() asks for it.
    popup::registerPopupScene();
    showNoInternet();
    runFor(400);
    auto scene = std::dynamic_pointer_cast<popup::PopupScene>(Composer::get().overlay());
    ASSERT_TRUE(scene);
    auto& content = *scene->popupGroup();
    EXPECT_EQ(content.titleText->text(), "تعذّر الإتصال");
    EXPECT_EQ(content.textView->text(), "تحقق من اتصالك بالانترنت ثم حاول مرة أخرى!");
    EXPECT_TRUE(content.positive);
    EXPECT_FALSE(content.negative);
    EXPECT_TRUE(content.bg->closeIcon) << "closeable brings the close icon";
    // The popup can be closed, so the back key takes it away, and the overlay is gone once the
    // closing animation has run.
    Runtime::get().injectKey("back", "down");
    runFor(300);
    EXPECT_EQ(Composer::get().overlay(), nullptr);
}

} // namespace
