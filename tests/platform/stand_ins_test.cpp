// The desktop forms of the notification and device-cloud stand-ins keep what they hold across
// runs, and read earlier or damaged files without losing the rest; scripted sign-out answers come
// in turn, later, and only a yes forgets the account; the account service's session outlives the
// run until the player signs out.
#include "core/core_fixture.h"
#include "engine/device_profile.h"
#include "platform/auth_service.h"
#include "platform/device_cloud.h"
#include "platform/notifications.h"
#include "platform/signin_providers.h"

namespace vendrix::test {
namespace {

using nlohmann::json;

class StandInsTest : public CoreTest {};

TEST_F(StandInsTest, PendingNotificationsOutliveTheRun) {
    int a = 0, c = 0;
    {
        // The inner block ends this object before the next one is made, so what the second one
        // lists can only come from what the first one stored.
        platform::DesktopNotifications n;
        a = n.schedule(60, {{"alert", "a"}});
        int b = n.schedule(120, {{"alert", "b"}});
        c = n.schedule(180, {{"alert", "c"}});
        // The middle one is cancelled, so the later check shows both that a cancel is stored and
        // that the other two keep their order.
        n.cancel(b);
    }
    platform::DesktopNotifications again;
    auto pending = again.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, a);
    EXPECT_EQ(pending[1].id, c);
    EXPECT_EQ(pending[1].options, json({{"alert", "c"}}));
    EXPECT_GT(again.schedule(1, json::object()), c) << "ids are never used twice";
    EXPECT_EQ(again.deviceToken(), "desktop-push-token");

    // The damaged text replaces the stored file before the third object is made. That object
    // starts with an empty list and logs the trouble.
    writeDoc("local_notifications", "{not json");
    platform::DesktopNotifications damaged;
    EXPECT_TRUE(damaged.pending().empty());
    EXPECT_TRUE(loggedContains("unreadable"));
}

TEST_F(StandInsTest, PermissionAnswersComeLater) {
    engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
    platform::ScriptedNotifications n;
    EXPECT_FALSE(n.areEnabled()) << "Android 13 and later wait for the request";
    // One refusal is scripted for two requests: the first uses it up and answers with an empty
    // list, the second falls back to a yes and answers with the permission it asked for.
    n.scriptPermission(false);
    std::vector<std::vector<std::string>> answers;
    auto record = [&answers](const std::vector<std::string>& g) { answers.push_back(g); };
    platform::PermissionRequest p1, p2;
    p1.permission = "p1";
    p2.permission = "p2";
    n.requestPermission(p1, record);
    n.requestPermission(p2, record);
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    engine::Runtime::get().stepVirtual(2);
    EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{}, {"p2"}}));
    EXPECT_TRUE(n.areEnabled());
    // The current device is shared by the whole process. The checks above are all EXPECT, so this
    // line is reached even when one fails; an ASSERT would return early and skip it.
    engine::setCurrentDevice(engine::defaultDeviceProfile());
}

TEST_F(StandInsTest, ScriptedSignOutsAnswerInTurnOnTheNextFrame) {
    platform::signin::SignOutScript script;
    script.script(false);
    script.script(true);
    int forgotten = 0;
    std::vector<bool> answers;
    for (int i = 0; i < 3; ++i)
        script.run([&forgotten] { ++forgotten; }, [&answers](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    // The three runs give no, yes and, with the script used up, yes, so two accounts are
    // forgotten. This is checked before any frame runs: forgetting happens inside the call and
    // only the answer waits.
    EXPECT_EQ(forgotten, 2) << "the scripted no keeps the account";
    engine::Runtime::get().stepVirtual(2);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true})) << "a yes once the script is used";
}

TEST_F(StandInsTest, TheAccountSessionOutlivesTheRunUntilSignOut) {
    namespace auth = platform::auth;
    // This drops what the service holds in memory, so the next question is answered from the
    // session file. The test uses it as its restart.
    auth::resetForNewRun();
    EXPECT_FALSE(auth::isSignedIn()) << "a new install holds no session";
    auth::setAccount("uid42", "refresh-secret");
    const auto file = docPath("auth_session");
    ASSERT_TRUE(std::filesystem::exists(file));
    auto perms = std::filesystem::status(file).permissions();
    // The mask keeps only the bits of group and others: mode 0600 leaves none, while 0644 would
    // leave 0044 and fail.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << "the refresh token is for its owner's eyes only";

    auth::resetForNewRun(); // the next start of the game
    EXPECT_EQ(auth::currentUserId(), std::optional<std::string>("uid42"));
    EXPECT_TRUE(auth::isSignedIn());

    auth::signOut();
    EXPECT_FALSE(std::filesystem::exists(file));
    // The reset after the sign-out shows that the account does not come back from anything stored.
    auth::resetForNewRun();
    EXPECT_FALSE(auth::isSignedIn());

    // A damaged session file is no session, and nothing breaks.
    for (const char* text : {"not json", "{\"userId\": 5}", "{\"userId\": \"u\"}", "[]"}) {
        // The four texts fail at different points: no JSON at all, a user id that is a number, a
        // good user id without a refresh token, and an array in place of an object.
        SCOPED_TRACE(text);
        writeDoc("auth_session", text);
        auth::resetForNewRun();
        EXPECT_FALSE(auth::isSignedIn());
    }
    auth::resetForNewRun();
}

TEST_F(StandInsTest, DeviceCloudKeepsTextsAndTheAccount) {
    {
        platform::FileDeviceCloud cloud;
        cloud.write("coinsKey", "250");
        cloud.setIdentity("account-A");
        // The removal comes after a write and a change of identity, so the second object must see
        // the key as absent and still find the account.
        cloud.remove("coinsKey");
        cloud.write("maxSolved", "57");
    }
    platform::FileDeviceCloud again;
    EXPECT_EQ(again.read("maxSolved"), "57");
    EXPECT_EQ(again.read("coinsKey"), std::nullopt);
    EXPECT_EQ(again.identityToken(), "account-A");
    EXPECT_EQ(again.dump()["account"], true) << "the dump tells only that an account is there";
    // The whole dump is searched as text, so the token is found under whatever key it might
    // appear.
    EXPECT_EQ(again.dump().dump().find("account-A"), std::string::npos);

    // Files of earlier runs held the numbers themselves.
    writeDoc("device_cloud", R"({"coinsKey": 250, "bulbKey": 0})");
    platform::FileDeviceCloud earlier;
    // A stored number is read back as its text. The 0 must become "0" and not count as a missing
    // key.
    EXPECT_EQ(earlier.read("coinsKey"), "250");
    EXPECT_EQ(earlier.read("bulbKey"), "0");
}

} // namespace
} // namespace vendrix::test
