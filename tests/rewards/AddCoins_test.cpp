// The wheel-video clock on a synced network clock: the cool-down left after a video some hours
// ago, one recorded now, a stamp in the future and one that cannot be read, and no answer before
// the clock is synced. And where a share of the game goes, with what, per network.
#include <gtest/gtest.h>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/deployment.h"
#include "backend/facebookUtils.h"
#include "platform/facebook_sdk.h"
#include "platform/share_service.h"
#include "rewards/AddCoins.h"
#include "support/remote_values.h"
#include "../core/core_fixture.h"
#include "../core/services_fixture.h"

namespace vendrix::test {
namespace {

using namespace std::chrono;

// Tests call sync() themselves, so one of them can question the clock while it still has no time.
class WheelClockTest : public CoreTest {
  protected:
    // The getter set here calls done at once with a fixed Date header, so the clock is synced when
    // this returns and network time starts at 2026-03-01 10:00:00. The getter has to be in place
    // before NetworkClock::sync() runs.
    void sync() {
        // The getter below ignores the address it is given, so no request leaves the process.
        deployment::setAll({{"timeUrl", "http://127.0.0.1:9/"}});
        NetworkClock::setHttpGet([](const std::string&, NetworkClock::HttpDone done) {
            done({true, 200, {{"Date", "Sun, 01 Mar 2026 10:00:00 GMT"}}});
        });
        NetworkClock::sync();
        ASSERT_TRUE(NetworkClock::isSynced());
    }
    // The stamp of the network's local time moved by that many seconds.
    static std::string stampAt(long long secondsFromNow) {
        // Goes through the clock's own formatter, so a stamp has the same form as a recorded one.
        // Negative values lie in the past: at 10:00:00, -7 * 3600 gives 2026-03-01-03:00:00. The
        // tests call it after sync(), since it starts from the network's time.
        return NetworkClock::formatStamp(NetworkClock::localTime() + seconds{secondsFromNow});
    }
};

// The answer is zero when the video may be watched and negative while a wait remains. An empty
// optional is a third state, no network time yet, and must not be taken for zero.
TEST_F(WheelClockTest, TheWaitLeftOfTheSpan) {
    EXPECT_EQ(AddCoins::timeToWheelVideo(), std::nullopt) << "no answer before the clock syncs";
    sync();
    struct Case {
        nlohmann::json stored;
        // Empty leaves wheelVideoSpan unset, and the expected values then rest on a span of 8
        // hours.
        std::optional<long long> spanHours;
        long long left; // seconds, as the clock answers
        const char* what;
    };
    // The stamps are worked out while this table is built, so it has to come after sync(). A video
    // 10 s ago leaves 28800 - 10 = 28790 s, written as -28790. A stamp 5 h ahead gives -28800 and
    // not 13 hours, because the future part is not added to the wait.
    const Case cases[] = {
        {0, {}, 0, "never watched"},
        {stampAt(-7 * 3600), {}, -3600, "7 h of 8: one hour to wait"},
        {stampAt(-7 * 3600), 10, -3 * 3600, "7 h of 10"},
        {stampAt(-8 * 3600), {}, 0, "exactly the span"},
        {stampAt(-30 * 3600), {}, 0, "long ago"},
        {stampAt(-10), {}, -(8 * 3600 - 10), "just now"},
        {stampAt(5 * 3600), {}, -8 * 3600, "in the future: counts as now"},
        {"yesterday", {}, 0, "unreadable: none"},
        {"2026-02-30-10:00:00", {}, 0, "no such day"},
        {12345, {}, 0, "a number other than 0"},
    };
    // The span must not carry over between passes: the 10-hour case is followed by one that
    // expects 8 hours again, hence a RemoteValues for each pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::RemoteValues remote;
        if (c.spanHours) remote.set("wheelVideoSpan", *c.spanHours);
        app_settings::set(app_settings::wheelLastVid, c.stored);
        auto left = AddCoins::timeToWheelVideo();
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(left);
        EXPECT_EQ(left->count(), c.left);
    }
}

// Reading the wait also repairs the stored stamp. If a future stamp were merely counted as now,
// each call would answer the full 8 hours until that day came. Once it is rewritten, 2000 ms of
// virtual time bring the answer from -28800 to -28798.
TEST_F(WheelClockTest, AFutureStampIsStoredAsNowSoTheWaitEnds) {
    sync();
    app_settings::set(app_settings::wheelLastVid, stampAt(3 * 86400));
    ASSERT_EQ(AddCoins::timeToWheelVideo(), seconds{-8 * 3600});
    // stampAt(0) can stand for the moment of the call above because no virtual time has run in
    // between.
    EXPECT_EQ(app_settings::get(app_settings::wheelLastVid), stampAt(0));
    engine::Runtime::get().runVirtualFor(2000);
    EXPECT_EQ(AddCoins::timeToWheelVideo(), seconds{-(8 * 3600 - 2)});
}

TEST_F(WheelClockTest, RecordingStoresTheNetworkTimeAsText) {
    sync();
    // Shifted after the sync, so a stamp taken from the device would read five days early, in
    // February.
    engine::Clock::get().shiftDevice(-5 * 86400); // the phone's own clock plays no part
    AddCoins::recordWheelVideo();
    const auto stored = app_settings::get(app_settings::wheelLastVid);
    // get<std::string>() throws on another JSON type, so the type is settled first.
    ASSERT_TRUE(stored.is_string());
    EXPECT_EQ(stored.get<std::string>(), "2026-03-01-10:00:00");
    EXPECT_EQ(AddCoins::timeToWheelVideo(), seconds{-8 * 3600});
}

// The share service, the Facebook double and facebookUtils are reached through free functions and
// keep state between calls, so they are cleared on both sides of a test.
class ShareGameTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        reset();
    }
    // Runs in the reverse order of SetUp, clearing the doubles while the base fixture still
    // stands.
    void TearDown() override {
        reset();
        ServicesTest::TearDown();
    }
    static void reset() {
        platform::share_service::reset();
        platform::facebook::reset();
        facebookUtils::resetForNewRun();
    }
};

// For each case either one share or one Facebook dialog goes out, and both lists are checked so
// that a share sent twice or to both places fails.
TEST_F(ShareGameTest, EachNetworkGetsItsTextPictureAndChannel) {
    namespace fb = platform::facebook;
    struct Case {
        const char* what;
        const char* network;
        // "default" is a value of its own: it sends the bare page, while "xxx" brings the
        // invitation and picture. Other text is sent as it stands.
        const char* twitterShareLink; // nullptr: the default "xxx"
        bool facebookLayer, permissions;
        nlohmann::json share; // what the share service got; null: nothing
        bool facebookDialog;
    };
    const std::string page = "https://vendrix.example/play";
    const std::string picture =
        engine::pathForFile(AddCoins::kSharePicture, engine::BaseDir::Documents).string();
    const std::string joined = "إنضم الى #فندريكس #لعبة من #كلفارو " + page;
    // The nested pairs become JSON objects, because nlohmann::json reads a list of pairs that
    // start with a string as an object. An image key is expected just in the first case, and whole
    // objects are compared, so an extra key fails too.
    const Case cases[] = {
        {"twitter: the invitation with the picture",
         "twitter",
         nullptr,
         false,
         false,
         {{"app", "twitter"}, {"text", joined}, {"image", picture}},
         false},
        {"twitter \"default\": the page alone",
         "twitter",
         "default",
         false,
         false,
         {{"app", "twitter"}, {"text", page}},
         false},
        {"twitter with a text of its own",
         "twitter",
         "https://x.example/post",
         false,
         false,
         {{"app", "twitter"}, {"text", "https://x.example/post"}},
         false},
        {"whatsapp: the page",
         "whatsapp",
         nullptr,
         false,
         false,
         {{"app", "whatsapp"}, {"text", page}},
         false},
        {"other: the share sheet",
         "other",
         nullptr,
         false,
         false,
         {{"app", "other"}, {"text", page}},
         false},
        {"facebook without the layer: the app",
         "facebook",
         nullptr,
         false,
         false,
         {{"app", "facebook"}, {"text", page}},
         false},
        {"facebook, the layer on but no permissions: the app",
         "facebook",
         nullptr,
         true,
         false,
         {{"app", "facebook"}, {"text", page}},
         false},
        {"facebook with the layer and its permissions: its own dialog", "facebook", nullptr, true,
         true, nullptr, true},
    };
    // The order matters: the run and the doubles are cleared first, then the remote values are
    // set, then the token, so nothing set for this case is wiped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newRun();
        reset();
        // Remote values are JSON text, so dump() supplies the quotes that a string needs, while
        // booleans are written bare.
        remote->setActive("fbApplink", nlohmann::json(page).dump());
        remote->setActive("fbGameShareText", "\"العب معي\"");
        remote->setActive("useFbSDK", c.facebookLayer ? "true" : "false");
        remote->setActive("fbCallInit", "true");
        remote->setActive("twitterShareLink",
                          nlohmann::json(c.twitterShareLink ? c.twitterShareLink : "xxx").dump());
        // The token carries the very list that facebookUtils asks for, so the log-in counts as
        // having its permissions.
        if (c.permissions) fb::setAccessToken(fb::AccessToken{"tok", facebookUtils::permissions()});
        AddCoins::shareGame(c.network);
        const auto& shares = platform::share_service::shares();
        if (c.share.is_null()) {
            EXPECT_TRUE(shares.empty());
        } else {
            // Guards the index on the next line, as ASSERT leaves the test when the list is empty.
            ASSERT_EQ(shares.size(), 1u);
            EXPECT_EQ(shares[0], c.share);
        }
        ASSERT_EQ(fb::dialogs().size(), c.facebookDialog ? 1u : 0u);
        if (c.facebookDialog) {
            EXPECT_EQ(fb::dialogs()[0]["params"]["link"], page);
            EXPECT_EQ(fb::dialogs()[0]["params"]["description"], "العب معي");
        }
    }
}

} // namespace
} // namespace vendrix::test
