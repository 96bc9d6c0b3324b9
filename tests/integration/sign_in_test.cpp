// Signing in and out against the loopback peers: the provider stand-ins get their credentials
// from the account service, the account signs in there, and the login merge runs against the
// real Parse Server (through the recording proxy, which can take the network down). Every case
// checks what the player is afterwards (guest or account), what the device keeps and what the
// "QZ_User" row holds.
#include <memory>

#include <gtest/gtest.h>

#include "backend/ParseMod.h"
#include "backend/facebookUtils.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/deployment.h"
#include "engine/http.h"
#include "engine/native.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "platform/facebook_sdk.h"
#include "platform/signin_providers.h"
#include "social/DBs.h"
#include "social/FriendsManager.h"
#include "social/SignIn.h"
#include "social/SignInUtils.h"
#include "social/UserDataSyncManager.h"
#include "social/merge_popups.h"
#include "social/popup_PlayerProfile.h"
#include "social/social_fixture.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
namespace U = vendrix::CurrentUserData;
namespace P = vendrix::platform::signin;
using Method = SignIn::Method;

namespace {

// The wallet that device() gives the guest. The tests repeat its coin count as the literal 120, on
// the device and in the uploaded row's "c", so the two must change together.
const json kWallet = {{"c", 120}, {"s", 2}, {"h1", 3}, {"h2", 1}, {"h3", 0}};

P::Script account(P::Outcome o, const std::string& subject = "", const std::string& name = "",
                  const std::string& email = "") {
    P::Script s;
    s.outcome = o;
    s.subject = subject;
    s.name = name;
    s.email = email;
    return s;
}

// Whatever is neither Google nor Apple maps to Facebook, so a new Method needs its own branch
// here.
P::Provider providerOf(Method m) {
    return m == Method::Google  ? P::Provider::Google
           : m == Method::Apple ? P::Provider::Apple
                                : P::Provider::Facebook;
}

class SignInTest : public test::SocialTest {
  protected:
    static void SetUpTestSuite() { rec = std::make_unique<vt::Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    void SetUp() override {
        SocialTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        // rowWrites() counts what the recorder holds, so requests left from an earlier test would
        // spoil its count.
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        json d = peers().deployment();
        deployment::setAll(d);
        P::reset();
        platform::facebook::reset();
        facebookUtils::resetForNewRun();
        popup_PlayerProfile::resetForNewRun();
        restart();
        // Only the kind of question is kept and the answer callback is dropped. A merge that asks
        // is therefore never answered here; the tests that use this list expect it to stay empty.
        merge_popups::setPresenter(
            [this](merge_popups::Kind kind, const merge_popups::Texts&, merge_popups::Answer) {
                popups.push_back(merge_popups::toString(kind));
            });
        // confirmSignout() also watches this list grow, to notice a sign-out that was refused.
        SignInUtils::setMessagePresenter(
            [this](const std::string& title, const std::string&) { messages.push_back(title); });
        // A guest on this device, with progress of its own.
        U::setUser("local");
        // Level 7 means 6 is stored as the highest solved level, and that is the number the guest
        // checks compare with.
        device(7);
    }
    void TearDown() override {
        // Alerts are global, and tests such as the one with Facebook switched off end with one
        // still open. It would be counted by the next test that looks at openAlerts().
        for (auto& a : engine::native::openAlerts())
            engine::native::cancelAlert(a);
        // Both presenters capture this fixture object, so they must be removed before it is
        // destroyed.
        SignInUtils::setMessagePresenter(nullptr);
        merge_popups::setPresenter(nullptr);
        engine::http::reset();
        ParseMod::resetForNewRun();
        DBs::resetForNewRun();
        FriendsManager::resetForNewRun();
        UserDataSyncManager::resetForNewRun();
        platform::auth::resetForNewRun();
        P::reset();
        platform::facebook::reset();
        facebookUtils::resetForNewRun();
        SocialTest::TearDown();
    }
    // A new start of the game on this device: the stores read again, the services anew.
    void restart() {
        // The authentication service is only given its URL here and is not reset, so an account it
        // holds outlives a restart. A test that wants it empty has to call
        // platform::auth::resetForNewRun() itself.
        engine::http::reset();
        U::resetForNewRun();
        ParseMod::resetForNewRun();
        // The client is pointed at the recorder's address, not at the Parse Server's own. Without
        // that, rowWrites() would see nothing and the faults set by the tests would not reach the
        // game's requests.
        ParseMod::getInstance().init(rec->base(), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
        DBs::resetForNewRun();
        platform::auth::setServiceUrl(peers().setting("authUrl"));
        FriendsManager::resetForNewRun();
        UserDataSyncManager::resetForNewRun();
        // The result is dropped: the call is there so that the manager exists from the start and
        // not only once something first asks for it.
        UserDataSyncManager::getInstance();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }

    // Puts progress straight into the settings and the coins manager. The argument is the level
    // being played, while the setting holds the last one solved: device(7) stores 6, and the
    // uploaded row then says 7. Called after a sign-in, it stands for further play that has not
    // been uploaded.
    static void device(long long level) {
        app_settings::set(app_settings::maxSolvedLevelKey, level - 1);
        coinsManager::setValues({.coins = kWallet["c"].get<long long>(),
                                 .spins = kWallet["s"].get<long long>(),
                                 .flash = kWallet["h1"].get<long long>(),
                                 .bulb = kWallet["h2"].get<long long>(),
                                 .paint = kWallet["h3"].get<long long>()});
    }
    // Reads the stored document and not the live settings, so the checks cover what was really
    // saved. A missing key comes back as JSON null, which is what the tests expect after a wipe.
    json storedMaxSolved() const { return readDocJson("settings2")["maxSolvedLevelKey"]; }
    // Asks through the peers fixture and not through the game's own client, so the answer doesn't
    // depend on what the game believes it has saved. An answer without "results" counts as no
    // rows.
    static json rows(const std::string& uid) {
        auto j = peers().query("QZ_User", {{"userId", uid}}).json();
        return j.is_object() && j.contains("results") ? j["results"] : json::array();
    }
    // Counts creations and updates since the recorder was last cleared. The rfind at position 0 is
    // a prefix test, so both "/classes/QZ_User" and a path with an object id behind it match.
    static int rowWrites() {
        int n = 0;
        for (auto& r : rec->requests())
            if ((r["method"] == "POST" || r["method"] == "PUT") &&
                r["path"].get<std::string>().rfind("/classes/QZ_User", 0) == 0)
                ++n;
        return n;
    }
    // The events pile up over a test, so callers compare with an earlier count, clear the list, or
    // expect the total.
    int phaseCount(const char* phase) const {
        int n = 0;
        for (auto& e : signEvents)
            n += e.value("phase", "") == phase;
        return n;
    }
    // The flags come first, then the configuration is reset, then the Facebook layer, so that each
    // is built anew on the one before. The flags stay on for the rest of the test.
    void useFacebook() {
        remote->setActive("useFbSDK", "true");
        remote->setActive("fbCallInit", "true");
        app_configuration::resetForNewRun();
        facebookUtils::resetForNewRun();
        ASSERT_TRUE(facebookUtils::isLoaded());
    }
    // Once no request is pending, a little more virtual time passes, so that short timers started
    // by the last answers can run before a test looks at the result.
    static void settle() {
        vt::pumpUntil([] { return engine::http::pendingCount() == 0; });
        engine::Runtime::get().runVirtualFor(50);
    }
    // Signs in with the method as a button would and waits until the flow has ended.
    bool signIn(Method m, bool* listened = nullptr, bool silent = false) {
        SignIn::Options o;
        o.silent = silent;
        // The pointer is captured by value and may be null. The bool it points to must live until
        // the flow has ended.
        o.listener = [listened](bool ok) {
            if (listened) *listened = ok;
        };
        // Taken before the flow starts, so that a second sign-in in the same test isn't satisfied
        // by the event of the first.
        const int before = phaseCount("signedIn");
        SignIn::signIn(m, std::move(o));
        // The flow has to be over before the next wait is chosen, because that choice reads
        // *listened.
        vt::pumpUntil([&] { return SignIn::pendingFlows() == 0; });
        // A flow that failed has no merge to wait for.
        bool in = vt::pumpUntil([&] { return phaseCount("signedIn") > before; },
                                listened && !*listened ? 300 : 3000);
        settle();
        return in;
    }
    // The sign-out button's confirmed path; true when the player got signed out.
    bool confirmSignout() {
        // Empty means the listener hasn't been called, which is different from being called with
        // false.
        std::optional<bool> heard;
        SignInUtils::confirmSignout(
            nullptr, [&heard](const engine::DisplayObjectPtr&, bool ok) { heard = ok; });
        const size_t before = messages.size();
        // Either sign ends the wait: the listener's answer or a new message. A refusal that only
        // shows a message leaves heard empty and is returned as false.
        vt::pumpUntil([&] { return heard.has_value() || messages.size() > before; });
        settle();
        return heard.value_or(false);
    }

    // Neither list is emptied between sign-outs of one test. Tests that compare messages as a
    // whole must clear it before a second attempt.
    std::vector<std::string> popups, messages;
    static std::unique_ptr<vt::Recorder> rec;
};
std::unique_ptr<vt::Recorder> SignInTest::rec;

// The three providers take turns on the same device. Each round uses a new subject, so the service
// creates a new account, and the row must be made from the guest's progress: stored level 6
// becomes "level" 7, with 120 coins.
TEST_F(SignInTest, EachProviderSignsInAFreshPlayerWithANewRow) {
    for (Method m : {Method::Google, Method::Apple, Method::Facebook}) {
        SCOPED_TRACE(SignIn::methodName(m));
        if (m == Method::Facebook) useFacebook();
        const std::string subject = vt::uniqueId(SignIn::methodName(m));
        P::script(providerOf(m),
                  account(P::Outcome::Succeed, subject, "سارة", subject + "@example.test"));
        bool listened = false;
        ASSERT_TRUE(signIn(m, &listened));
        EXPECT_TRUE(listened);
        auto uid = platform::auth::currentUserId();
        ASSERT_TRUE(uid.has_value());
        EXPECT_EQ(U::getId(), *uid);
        EXPECT_TRUE(SignIn::isSignedIn());
        EXPECT_EQ(U::getName(), "سارة");
        auto list = rows(*uid);
        ASSERT_EQ(list.size(), 1u) << list.dump();
        EXPECT_EQ(list[0].value("level", 0), 7);
        EXPECT_EQ(list[0].value("c", 0), 120);
        EXPECT_EQ(storedMaxSolved(), 6);
        // Apple's subject is also kept in the settings, so it is checked for that provider alone.
        if (m == Method::Apple) {
            EXPECT_EQ(app_settings::get(app_settings::appleSignUserId), subject);
        }
        // A new account kept the device's progress: the avatar picker is offered.
        EXPECT_EQ(popup_PlayerProfile::avatarSelectorRequests(), 1);
        EXPECT_TRUE(engine::native::openAlerts().empty());
        // The round ends by signing out and putting the guest back on level 7. The picker's count
        // is reset too, or the next provider would find 2 requests where 1 is expected.
        ASSERT_TRUE(confirmSignout());
        popup_PlayerProfile::resetForNewRun();
        U::setUser("local");
        device(7);
    }
}

// The row is written before the device ever sees the account. A device on level 3 (2 solved) meets
// a row with level 40 and 900 coins, and must end with 39 solved and 900 coins.
TEST_F(SignInTest, AReturningPlayerOnANewDeviceGetsTheCloudProgress) {
    // Far behind the account's 40 levels, so the merge takes the cloud without asking.
    device(3);
    for (Method m : {Method::Google, Method::Apple, Method::Facebook}) {
        SCOPED_TRACE(SignIn::methodName(m));
        if (m == Method::Facebook) useFacebook();
        const std::string subject = vt::uniqueId("back");
        // The account played elsewhere up to level 40.
        auto other = vt::signIn(peers().setting("authUrl"), subject, P::providerId(providerOf(m)));
        ASSERT_FALSE(other.uid.empty());
        // Written with the master key through the fixture, so the game has no part in it and
        // learns of the row only during the merge.
        auto r = peers().parseMaster(
            "POST", "/classes/QZ_User",
            {{"userId", other.uid}, {"level", 40}, {"c", 900}, {"img", "avatar_f3.png"}});
        ASSERT_EQ(r.status, 201) << r.body;
        P::script(providerOf(m), account(P::Outcome::Succeed, subject));
        ASSERT_TRUE(signIn(m));
        EXPECT_EQ(U::getId(), other.uid);
        EXPECT_EQ(storedMaxSolved(), 39);
        EXPECT_EQ(coinsManager::coins(), 900);
        // Still one row: the merge has to find the existing one and not add a second for the same
        // user.
        EXPECT_EQ(rows(other.uid).size(), 1u);
        EXPECT_TRUE(popups.empty()) << ::testing::PrintToString(popups);
        ASSERT_TRUE(confirmSignout());
        U::setUser("local");
        device(3);
    }
}

// Each case must leave the player "local" with 6 levels solved, 120 coins and no write to the
// table. What differs is the alert: a cancelled Google dialog and a silent failure show none,
// while the other five cases show one.
TEST_F(SignInTest, CancelAndFailureLeaveTheGuestUntouched) {
    struct Case {
        Method method;
        P::Outcome outcome;
        bool silent;
        size_t alerts;
    };
    // A cancelled Facebook log-in reaches the service as an error, as the Facebook layer has it.
    const Case cases[] = {
        {Method::Google, P::Outcome::Cancel, false, 0},
        {Method::Google, P::Outcome::Fail, false, 1},
        {Method::Google, P::Outcome::Fail, true, 0},
        {Method::Apple, P::Outcome::Cancel, false, 1},
        {Method::Apple, P::Outcome::Fail, false, 1},
        {Method::Facebook, P::Outcome::Cancel, false, 1},
        {Method::Facebook, P::Outcome::Fail, false, 1},
    };
    // Needed before the loop, since the Facebook cases are meant to fail by the scripted outcome
    // and not because the layer is off.
    useFacebook();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SignIn::methodName(c.method)) + " outcome " +
                     std::to_string(static_cast<int>(c.outcome)) + (c.silent ? " silent" : ""));
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        bool listened = false;
        P::script(providerOf(c.method), account(c.outcome, vt::uniqueId("no")));
        EXPECT_FALSE(signIn(c.method, &listened, c.silent));
        EXPECT_FALSE(listened);
        EXPECT_EQ(SignIn::pendingFlows(), 0);
        EXPECT_EQ(U::getId(), "local");
        EXPECT_FALSE(platform::auth::currentUserId().has_value());
        EXPECT_EQ(storedMaxSolved(), 6);
        EXPECT_EQ(coinsManager::coins(), 120);
        EXPECT_EQ(rowWrites(), 0);
        auto alerts = engine::native::openAlerts();
        // An ASSERT, because the lines below index into the list.
        ASSERT_EQ(alerts.size(), c.alerts);
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0]->title(), SignIn::kAlertTitle);
            EXPECT_EQ(alerts[0]->message(), SignIn::kAlertMessage);
            EXPECT_EQ(alerts[0]->buttons(), std::vector<std::string>{"حسناً"});
            // The alert has a single button, and pressing it closes the alert. Otherwise it would
            // be counted in the next case, and the silent one expects none.
            alerts[0]->press(1);
        }
    }
    EXPECT_EQ(phaseCount("signedIn"), 0);
    // With the Facebook layer off, the Facebook step fails before any dialog.
    remote->setActive("useFbSDK", "false");
    app_configuration::resetForNewRun();
    facebookUtils::resetForNewRun();
    // The counter runs on through the cases above, so it is compared with its value just before
    // the attempt.
    const int dialogs = platform::facebook::loginDialogs();
    EXPECT_FALSE(signIn(Method::Facebook));
    EXPECT_EQ(platform::facebook::loginDialogs(), dialogs);
    EXPECT_EQ(engine::native::openAlerts().size(), 1u);
}

// Follows the strip's child count: 1 for the button alone, 2 with the spinner, then 1 again once
// the patience time has passed. Running out of patience removes only the spinner and doesn't end
// the flow.
TEST_F(SignInTest, AProviderThatNeverAnswersLosesItsSpinnerAndTheButtonWorksAgain) {
    auto column = engine::Group::create();
    auto strip = SignInUtils::createGoogleButton(column.get(), {});
    ASSERT_EQ(strip->numChildren(), 1);
    P::script(P::Provider::Google, account(P::Outcome::NeverAnswer));
    SignIn::Options o;
    o.button = strip->children()[0];
    SignIn::signIn(Method::Google, o);
    engine::Runtime::get().runVirtualFor(100);
    EXPECT_EQ(strip->numChildren(), 2) << "the spinner stands beside the strip";
    // Together with the 100 ms already passed, this goes beyond the limit and doesn't stop exactly
    // on it.
    engine::Runtime::get().runVirtualFor(SignIn::kProviderPatienceMs);
    EXPECT_EQ(strip->numChildren(), 1) << "the spinner went";
    EXPECT_EQ(SignIn::pendingFlows(), 1) << "the dialog is still open";
    // A second tap starts its own flow, which completes.
    const std::string subject = vt::uniqueId("again");
    P::script(P::Provider::Google, account(P::Outcome::Succeed, subject));
    bool listened = false;
    SignIn::Options again;
    again.button = strip->children()[0];
    again.listener = [&](bool ok) { listened = ok; };
    SignIn::signIn(Method::Google, again);
    // The signIn() helper can't be used here. It waits for pendingFlows() to reach 0, and the
    // first flow, which is never answered, keeps it at 1.
    ASSERT_TRUE(vt::pumpUntil([&] { return phaseCount("signedIn") == 1; }));
    EXPECT_TRUE(listened);
    EXPECT_TRUE(U::isValid());
    EXPECT_EQ(strip->numChildren(), 1);
}

// Signing out needs the upload to succeed first. With the row's writes dropped, the player must
// stay signed in and keep the new progress on the device: 8 solved locally, while the row still
// says 7.
TEST_F(SignInTest, SignOutWithTheNetworkDownIsRefused) {
    P::script(P::Provider::Google, account(P::Outcome::Succeed, vt::uniqueId("off")));
    ASSERT_TRUE(signIn(Method::Google));
    const std::string uid = U::getId();
    // The network goes; then two more levels, not yet uploaded.
    rec->fault("PUT", "/classes/QZ_User", "drop", 20);
    // Both methods are cut off, so the save fails whether it updates the row or creates one.
    rec->fault("POST", "/classes/QZ_User", "drop", 20);
    device(9);
    EXPECT_FALSE(confirmSignout());
    EXPECT_EQ(messages, std::vector<std::string>{SignInUtils::kSignoutFailedTitle});
    EXPECT_EQ(U::getId(), uid);
    EXPECT_TRUE(SignIn::isSignedIn());
    EXPECT_EQ(phaseCount("signedOut"), 0);
    EXPECT_EQ(storedMaxSolved(), 8);
    EXPECT_EQ(rows(uid)[0].value("level", 0), 7);
}

// The four combinations show that Google's own answer changes nothing: the expected result equals
// authOk in every row.
TEST_F(SignInTest, OnlyTheAuthenticationServicesAnswerDecidesTheSignOut) {
    struct Case {
        bool authOk, googleOk, signedOut;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "auth " << c.authOk << " google " << c.googleOk);
        // A refused sign-out leaves the account in place. The first three cases sign in, and the
        // fourth goes on with the account that the third couldn't sign out.
        if (!U::isValid()) {
            P::script(P::Provider::Google, account(P::Outcome::Succeed, vt::uniqueId("two")));
            ASSERT_TRUE(signIn(Method::Google));
        }
        const std::string uid = U::getId();
        platform::auth::scriptSignOut(c.authOk);
        P::scriptGoogleSignOut(c.googleOk);
        // The refusal check compares the whole list, so the message of the third case must not
        // still be there in the fourth.
        messages.clear();
        EXPECT_EQ(confirmSignout(), c.signedOut);
        EXPECT_EQ(U::isValid(), !c.signedOut);
        EXPECT_EQ(platform::auth::currentUserId().has_value(), !c.signedOut);
        if (c.signedOut) {
            EXPECT_TRUE(messages.empty());
        } else {
            // The player stays the account, on the device and at the service alike, so nothing
            // adopts it back later.
            EXPECT_EQ(messages, std::vector<std::string>{SignInUtils::kSignoutFailedTitle});
            EXPECT_EQ(U::getId(), uid);
            EXPECT_EQ(platform::auth::currentUserId(), uid);
        }
    }
}

// Loads the leaderboard as one account, signs out, then loads it as another, and looks for the
// first account's id in the stored "leaders" document.
TEST_F(SignInTest, SignOutThenAnotherAccountShowsNothingOfTheFirst) {
    const std::string a = vt::uniqueId("first"), b = vt::uniqueId("second");
    P::script(P::Provider::Google, account(P::Outcome::Succeed, a));
    ASSERT_TRUE(signIn(Method::Google));
    const std::string uidA = U::getId();
    bool boardA = false;
    FriendsManager::getInstance().getLeaderboard({}, [&](auto&) { boardA = true; });
    ASSERT_TRUE(vt::pumpUntil([&] { return boardA; }));
    settle();
    // Makes sure the id really was stored. Without this, its absence after the sign-out would
    // prove nothing.
    ASSERT_NE(readDocJson("leaders").dump().find(uidA), std::string::npos);

    ASSERT_TRUE(confirmSignout());
    // The confirmSignout() helper covers the sign-out alone, so the test calls the reset of the
    // device's stored data itself.
    popup_PlayerProfile::resetAfterSignOut();
    settle();
    EXPECT_EQ(readDocJson("leaders").dump().find(uidA), std::string::npos);
    EXPECT_TRUE(storedMaxSolved().is_null());
    // The Google session ended with the sign-out: a silent sign-in has nobody to restore.
    EXPECT_FALSE(P::googleRememberedSubject().has_value());

    P::script(P::Provider::Google, account(P::Outcome::Succeed, b));
    ASSERT_TRUE(signIn(Method::Google));
    const std::string uidB = U::getId();
    // With equal ids, the two searches in the second leaderboard would contradict each other.
    ASSERT_NE(uidA, uidB);
    bool done = false;
    FriendsManager::getInstance().getLeaderboard({}, [&](auto&) { done = true; });
    ASSERT_TRUE(vt::pumpUntil([&] { return done; }));
    settle();
    const std::string leaders = readDocJson("leaders").dump();
    EXPECT_NE(leaders.find(uidB), std::string::npos) << leaders;
    EXPECT_EQ(leaders.find(uidA), std::string::npos) << leaders;
    // The first account's inbox listener stopped before the second one's started.
    EXPECT_EQ(inbox->calls, (std::vector<std::string>{"start " + uidA, "stop", "start " + uidB}));
    EXPECT_EQ(inbox->running, 1);
}

// The row goes from 50 to 31 behind this device's back. The upload at sign-out must raise it to 50
// before the local copy is erased, or the levels from 32 to 50 would be lost on both sides. The
// next sign-in then stores 49 as solved.
TEST_F(SignInTest, AWipeAfterATwoDeviceWriteLosesNoLevel) {
    const std::string subject = vt::uniqueId("wipe");
    device(50);
    P::script(P::Provider::Google, account(P::Outcome::Succeed, subject));
    ASSERT_TRUE(signIn(Method::Google));
    const std::string uid = U::getId();
    ASSERT_EQ(rows(uid)[0].value("level", 0), 50);
    // The other device, whose snapshot says 30, writes 31 over 50.
    auto objectId = rows(uid)[0]["objectId"].get<std::string>();
    // Written directly by object id, so this device isn't told that its row has changed.
    ASSERT_EQ(peers().parseMaster("PUT", "/classes/QZ_User/" + objectId, {{"level", 31}}).status,
              200);
    // Signing out here uploads first, then wipes the device.
    ASSERT_TRUE(confirmSignout());
    popup_PlayerProfile::resetAfterSignOut();
    settle();
    EXPECT_EQ(rows(uid)[0].value("level", 0), 50);
    EXPECT_TRUE(storedMaxSolved().is_null());
    // Signing in again brings the 50 levels back.
    restart();
    P::script(P::Provider::Google, account(P::Outcome::Succeed, subject));
    ASSERT_TRUE(signIn(Method::Google));
    EXPECT_EQ(U::getId(), uid);
    EXPECT_EQ(storedMaxSolved(), 49);
}

// By default a new account is offered the picker even with a photo, and a returning one only if
// its row has no avatar. "always" and "never" override this. Under "sometimes", a returning player
// without an avatar is spared the picker if the provider brings a photo.
TEST_F(SignInTest, TheAvatarPickerFollowsTheRemoteRule) {
    struct Case {
        const char* rule; // "selectAvatarOnLogin"; "" for its default
        bool returning;   // the account has a row ahead of the device (the cloud is taken)
        bool rowAvatar;   // that row holds an avatar
        bool photo;       // the provider brings a photo
        bool opens;
    };
    const Case cases[] = {
        {"never", false, false, false, false},   {"", false, false, true, true},
        {"", true, true, true, false},           {"", true, false, false, true},
        {"always", true, true, true, true},      {"never", true, false, false, false},
        {"sometimes", true, false, true, false}, {"sometimes", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rule '" << c.rule << "' returning " << c.returning
                                          << " avatar " << c.rowAvatar << " photo " << c.photo);
        // A named rule is stored as JSON text, so dump() adds the quotes around it. The
        // configuration is reset right after, so that it is read again with this case's rule.
        remote->setActive("selectAvatarOnLogin", *c.rule ? json(c.rule).dump() : "");
        app_configuration::resetForNewRun();
        // The count starts at zero in each case, which is why the check below can expect exactly 1
        // or 0.
        popup_PlayerProfile::resetForNewRun();
        U::setUser("local");
        // Level 3 is far enough behind the row's 40 for the returning cases to take the cloud
        // without a question.
        device(3);
        const std::string subject = vt::uniqueId("pic");
        if (c.returning) {
            auto other = vt::signIn(peers().setting("authUrl"), subject, "google.com");
            ASSERT_FALSE(other.uid.empty());
            json row = {{"userId", other.uid}, {"level", 40}};
            if (c.rowAvatar) row["img"] = "avatar_f3.png";
            ASSERT_EQ(peers().parseMaster("POST", "/classes/QZ_User", row).status, 201);
        }
        auto s = account(P::Outcome::Succeed, subject, "رنا");
        if (c.photo) s.photoUrl = "http://127.0.0.1:9/photo.jpg";
        P::script(P::Provider::Google, s);
        ASSERT_TRUE(signIn(Method::Google));
        EXPECT_EQ(popup_PlayerProfile::avatarSelectorRequests(), c.opens ? 1 : 0);
        // The next case needs a guest, and its setUser("local") doesn't sign the account out of
        // the service.
        ASSERT_TRUE(confirmSignout());
    }
}

TEST_F(SignInTest, StartUpRestoresAGoogleSignInSilently) {
    const std::string subject = vt::uniqueId("start");
    P::script(P::Provider::Google, account(P::Outcome::Succeed, subject));
    ASSERT_TRUE(signIn(Method::Google));
    const std::string uid = U::getId();
    // The first sign-in may already have opened a dialog, so the check at the end is that the
    // count hasn't grown.
    const int dialogs = P::dialogs(P::Provider::Google);
    // A new start on iOS: the authentication service holds nobody, Google remembers the player.
    restart();
    platform::auth::resetForNewRun();
    platform::auth::setServiceUrl(peers().setting("authUrl"));
    useDevice("ios-phone");
    // Removes the event of the first sign-in, so that a count of 1 can only come from
    // SignIn::init().
    signEvents.clear();
    SignIn::init();
    ASSERT_TRUE(vt::pumpUntil([&] { return phaseCount("signedIn") == 1; }));
    settle();
    EXPECT_EQ(U::getId(), uid);
    EXPECT_EQ(platform::auth::currentUserId(), uid);
    EXPECT_EQ(P::dialogs(P::Provider::Google), dialogs) << "no dialog at start";
    EXPECT_TRUE(engine::native::openAlerts().empty());
}

} // namespace
