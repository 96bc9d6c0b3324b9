// The profile dialog on the loopback peers (Parse Server, the account, moderation and picture
// stand-ins of scripts/peers), played from the menu's side panel: a guest signs in from the
// dialog, which turns into its signed-in form; the avatar picker of a first sign-in and a rename
// reach the player's "QZ_User" row and the account's display name once the dialog has closed;
// choosing the own photo drops the row's avatar; a sign-out from the dialog empties the device and
// opens the menu anew with a fresh dialog.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "platform/auth_service.h"
#include "platform/signin_providers.h"
#include "screens/DrazzPanel.h"
#include "social/CurrentUserData.h"
#include "social/DynamicLinkGenerator.h"
#include "social/NotificationCenter.h"
#include "social/popup_PlayerProfile.h"
#include "social/popup_PlayerProfile_internal.h"
#include "social/popup_select_avatar.h"
#include "support/peers.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
namespace pp = vendrix::popup_PlayerProfile;
namespace psa = vendrix::popup_select_avatar;

namespace {

// Each test runs a whole headless game on its own data directory and drives it through scripted
// steps. The checks then compare three places: the game's memory, its files on disk and the rows
// or accounts on the peers.
class ProfileOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        dir = vt::outDir(std::string("online_profile_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "data");
        // The files are written before the game is built, so it starts as a guest's device with
        // progress. A highest solved level of 6 puts the player on level 7, which is the level the
        // sign-out test later expects in the row.
        ASSERT_TRUE(engine::writeFileAtomic(
            dir / "data" / "settings2",
            json{{"maxSolvedLevelKey", 6}, {"lastPlayedLevel", 6}, {"notiAsked", 1}}.dump()));
        ASSERT_TRUE(engine::writeFileAtomic(dir / "data" / coinsManager::kFileName,
                                            json{{coinsManager::kCoinsKey, 120}}.dump()));
        // A level in progress.
        ASSERT_TRUE(engine::writeFileAtomic(dir / "data" / "puzzles_stats_file_1",
                                            json{{"7", {{"found", {1}}}}}.dump()));
        platform::signin::reset();
        auto o = vt::headlessOptions(dir, 540, 960);
        o.configFile = (dir / "deployment.json").string();
        // The peers' addresses reach the game through its configuration file, so the file must
        // exist before init.
        ASSERT_TRUE(engine::writeFileAtomic(o.configFile, peers().deployment().dump()));
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        // The remote values are set after init but before the game is entered, so the menu and the
        // dialog already see them when they are built.
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("enableNameEdit", "always");
        remote->set("notiAskOpenLevels", json::array());
        runner = std::make_unique<app::Runner>(*game);
        ASSERT_TRUE(game->enterGame());
        engine::Runtime::get().dispatchSystem("applicationStart");
        // The menu needs time to come in before a test can find and tap its objects.
        steps({{{"wait", 6000}}});
    }
    void TearDown() override {
        // The runner was built on a reference to the game, so it has to go first.
        runner.reset();
        game.reset();
        remote.reset();
        platform::signin::reset();
        platform::auth::resetForNewRun();
    }
    static const vt::Peers& peers() { return vt::Peers::get(); }
    // Cuts the upload address at its last "/upload" to get the root of that server, where the test
    // picture is served too.
    static std::string devUrl() {
        std::string u = peers().setting("uploadServerUrl");
        return u.substr(0, u.rfind("/upload"));
    }
    // As an ASSERT in a helper, a failed step ends this call but not the test that made it. The
    // runner's own message says which step went wrong.
    void steps(const json& s) { ASSERT_TRUE(runner->run(s)) << runner->error(); }
    void tapAt(const engine::DisplayObjectPtr& o) {
        ASSERT_TRUE(o);
        // The tap goes to the middle of the object's bounds: with edges at 100 and 140 it lands at
        // 120.
        auto b = o->contentBounds();
        steps({{{"tap", {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2}}}});
    }
    void tap(const std::string& name) { tapAt(runner->findObject(name)); }
    void network(const std::string& route = "") {
        // Without a route the step gets an empty object, so the wait is not tied to one address.
        // With a route, such as "/moderation", it is.
        steps({{{"wait_network", route.empty() ? json::object() : json{{"route", route}}}}});
    }
    std::shared_ptr<pp::Dialog> openProfile() {
        // The side panel may still be showing from an earlier visit. The menu button is tapped
        // only when it is not, since the profile item can be reached at once otherwise.
        if (auto p = DrazzPanel::current(); !p || !p->showing) {
            tap("burgerArea");
            steps({{{"wait", 1200}}});
        }
        tap("panelItem_profile");
        steps({{{"wait", 1500}}});
        // This is null if the dialog did not open, so callers check it before use.
        return pp::current();
    }
    void closeDialog() { steps({{{"key", "back"}}, {{"wait", 900}}}); }
    static json row(const std::string& uid) {
        auto r = peers().parseMaster("GET", "/classes/QZ_User?where=" +
                                                vt::urlEncode(json{{"userId", uid}}.dump()));
        auto rows = r.json().value("results", json::array());
        // A missing or doubled row fails the test here, yet an object is still returned, so
        // callers can read fields with defaults without crashing.
        EXPECT_EQ(rows.size(), 1u) << r.body;
        return rows.empty() ? json::object() : rows[0];
    }
    // The account as the account service holds it, asked with the game's own session.
    json account() {
        // The session is read from the file the game saved, so the lookup also depends on that
        // file holding a usable refresh token.
        auto session = vt::readJson(dir / "data" / "auth_session");
        const std::string authUrl = peers().setting("authUrl");
        // The lookup needs an id token, which the refresh token is first exchanged for. This
        // request is a form, so the token is URL-encoded; the lookup after it sends JSON.
        auto t = vt::httpRequest("POST", authUrl + "/v1/token",
                                 {"Content-Type: application/x-www-form-urlencoded"},
                                 "grant_type=refresh_token&refresh_token=" +
                                     vt::urlEncode(session.value("refreshToken", "")))
                     .json();
        auto r = vt::httpRequest("POST", authUrl + "/v1/accounts:lookup",
                                 {"Content-Type: application/json"},
                                 json{{"idToken", t.value("id_token", "")}}.dump())
                     .json();
        auto users = r.value("users", json::array());
        return users.empty() ? json::object() : users[0];
    }
    // Signs in with the dialog's Google button as the account of subject.
    void signInFromDialog(const std::shared_ptr<pp::Dialog>& d, const std::string& subject) {
        ASSERT_TRUE(d && d->googleButton);
        // The provider's answer is prepared before the button is tapped, because the tap starts
        // the sign-in. The tests pass a fresh subject each time, so every sign-in is an account's
        // first.
        steps({{{"signin",
                 {{"google",
                   {{"subject", subject},
                    {"name", "ليلى"},
                    {"photoUrl", devUrl() + "/test/picture?status=200"}}}}}}});
        tapAt(d->googleButton);
        network();
        steps({{{"wait", 1500}}});
    }

    std::filesystem::path dir;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    std::unique_ptr<testing_support::RemoteValues> remote;
};

TEST_F(ProfileOnline, SignedInFromTheDialogTheAvatarAndARenameReachTheRowAndTheAccount) {
    auto d = openProfile();
    signInFromDialog(d, vt::uniqueId("profile"));
    const std::string uid = CurrentUserData::getId();
    ASSERT_TRUE(CurrentUserData::isValid());
    // Comparing the pointers shows that the open dialog changed its form and was not replaced by a
    // new one.
    EXPECT_EQ(pp::current(), d) << "the same dialog, turned";
    EXPECT_TRUE(d->signoutButton);
    EXPECT_FALSE(d->googleButton);
    EXPECT_TRUE(d->idText);
    // The first sign-in kept the device's progress: the picker asks for an avatar, with the
    // sign-in photo, downloaded meanwhile, leading its tabs.
    auto picker = std::dynamic_pointer_cast<psa::Picker>(runner->findObject("avatarPicker"));
    // The cast gives null both when nothing has that name and when the object is not a picker, so
    // one check covers both.
    ASSERT_TRUE(picker);
    // The player cannot dismiss this picker, so the test has to save a choice before it can go on
    // to the name.
    EXPECT_FALSE(picker->closeable);
    ASSERT_TRUE(picker->photoFile);
    EXPECT_EQ(picker->selection, (psa::Selection{"male", 1, 1}));
    // Tiles are numbered from 1 and the list from 0, so entry 2 belongs to "avatarTile3". The name
    // is copied now, while the picker is still open.
    const std::string third = picker->maleList.at(2);
    tap("avatarTile3");
    steps({{{"wait", 300}}});
    tap("avatarSave");
    steps({{{"wait", 1500}}});
    ASSERT_TRUE(d->inputTextField && d->inputTextField->hasFocus()) << "then the name";
    // The field already holds the name from the sign-in, so it is cleared first; otherwise the new
    // name would be typed onto the old one.
    steps({{{"type", "ليلى الخطيب"}, {"clear", true}, {"submit", true}}, {{"wait", 600}}});
    tap("popupButton_positive");
    network("/moderation");
    // The new name is in memory once moderation has answered, while the dialog is still open. The
    // row and the account are read only after it closes and the network is quiet.
    EXPECT_EQ(CurrentUserData::getName(), "ليلى الخطيب");
    closeDialog();
    network();
    const json r = row(uid);
    EXPECT_EQ(r.value("name", ""), "ليلى الخطيب");
    EXPECT_EQ(r.value("img", ""), third);
    EXPECT_EQ(account().value("displayName", ""), "ليلى الخطيب");
}

TEST_F(ProfileOnline, ChoosingTheOwnPhotoDropsTheRowsAvatar) {
    auto d = openProfile();
    signInFromDialog(d, vt::uniqueId("photo"));
    const std::string uid = CurrentUserData::getId();
    tap("avatarTile2");
    steps({{{"wait", 300}}});
    tap("avatarSave");
    steps({{{"wait", 1500}}});
    closeDialog();
    network();
    // The row must have an avatar to begin with, or its absence at the end would prove nothing.
    ASSERT_TRUE(row(uid).contains("img"));
    // The photo has come down since: it leads the picker's tabs now.
    d = openProfile();
    tap("profileHead");
    steps({{{"wait", 1500}}});
    auto picker = std::dynamic_pointer_cast<psa::Picker>(runner->findObject("avatarPicker"));
    ASSERT_TRUE(picker && picker->photoFile) << "the own photo is on the device";
    tap("avatarTile1");
    steps({{{"wait", 300}}});
    tap("avatarSave");
    steps({{{"wait", 1500}}});
    // On the device the avatar is replaced by a delete marker, which is what tells the later
    // upload to remove the field; an avatar merely absent would not say that. The row is checked
    // after the dialog has closed.
    EXPECT_TRUE(CurrentUserData::isDeleteMarker(CurrentUserData::getData()->img));
    closeDialog();
    network();
    EXPECT_FALSE(row(uid).contains("img")) << row(uid).dump();
}

TEST_F(ProfileOnline, ASignOutEmptiesTheDeviceAndTheMenuOpensAFreshDialog) {
    auto d = openProfile();
    signInFromDialog(d, vt::uniqueId("out"));
    const std::string uid = CurrentUserData::getId();
    tap("avatarSave"); // the first sign-in's picker: nothing chosen, Save says so
    // If the picker is still open after that Save, a tile is chosen and saved, so that it does not
    // cover the sign-out button.
    if (auto p = runner->findObject("avatarPicker")) {
        tap("avatarTile1");
        tap("avatarSave");
    }
    steps({{{"wait", 1500}}});
    d->dropField();
    // The wallet and the progress are checked to be present first, so that finding them gone later
    // shows the sign-out removed them.
    ASSERT_EQ(coinsManager::coins(), 120);
    ASSERT_FALSE(app_settings::get(app_settings::maxSolvedLevelKey).is_null());
    std::vector<std::string> scenes;
    // The listener runs every frame but records a scene only when it differs from the last one, so
    // the long stay in the menu counts once. It writes to a local by reference and must be removed
    // before the test ends.
    auto l = engine::Runtime::get().addEventListener("enterFrame", [&](engine::Event&) {
        auto s = engine::Composer::get().currentSceneName();
        if (scenes.empty() || scenes.back() != s) scenes.push_back(s);
        return false;
    });
    tapAt(d->signoutButton);
    steps({{{"wait", 800}}});
    tap("popupButton_negative"); // "قم بحذف جميع البيانات"
    network();
    // The menu leaves, the empty scene, then an entry build that answers its request as its app
    // slider comes in.
    steps({{{"wait", 6000}}});
    engine::Runtime::get().removeEventListener("enterFrame", l);
    EXPECT_FALSE(CurrentUserData::isValid());
    // The files are read instead of the game's memory, because data left on disk would come back
    // at the next start.
    EXPECT_FALSE(vt::readJson(dir / "data" / "settings2").contains("maxSolvedLevelKey"))
        << "settings reset";
    EXPECT_EQ(app_settings::get(app_settings::wasGuest), true) << "kept by the reset";
    EXPECT_FALSE(
        vt::readJson(dir / "data" / coinsManager::kFileName).contains(coinsManager::kCoinsKey))
        << "wallet emptied";
    EXPECT_EQ(vt::readJson(dir / "data" / "puzzles_stats_file_1"), json::object());
    // The friends file may still exist, but it must not mention the account that left.
    EXPECT_EQ(vt::readJson(dir / "data" / "leaders").dump().find(uid), std::string::npos);
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"scene_main_menu", "scene_reference", "scene_main_menu"}));
    auto fresh = pp::current();
    ASSERT_TRUE(fresh) << "the menu opens the dialog again";
    // The test still holds the old dialog, so its address cannot have been reused and different
    // pointers really mean different dialogs.
    EXPECT_NE(fresh, d);
    EXPECT_TRUE(fresh->googleButton) << "in its signed-out form";
    // The highest solved level of 6 from SetUp makes the player's level 7. The row keeps it
    // although the device has been emptied.
    EXPECT_EQ(row(uid).value("level", 0), 7) << "the progress was uploaded first";
}

TEST_F(ProfileOnline, ASignInFromTheBannerBringsTheSendersBannerBack) {
    // A friend's invite link opened by a guest: the banner can only offer the sign-in.
    auto sender = peers().signIn(vt::uniqueId("inviter"));
    ASSERT_FALSE(sender.uid.empty());
    // The sender's row is written with the sender's own session, as a real player would do it, and
    // not with the master key.
    ASSERT_EQ(peers()
                  .parseAs(sender, "POST", "/classes/QZ_User",
                           {{"userId", sender.uid}, {"name", "بدر"}, {"level", 5}})
                  .status,
              201);
    // The link arrives as a system event, the way the platform would deliver it to a running game.
    steps({{{"event", "firebaseDynamicLinks"},
            {"data", {{"url", DynamicLinkGenerator::inviteDeepLink(sender.uid, "2026-03-01")}}}}});
    network(); // the sender's record
    steps({{{"wait", 1500}}});
    auto banner = NotificationCenter::current();
    ASSERT_TRUE(banner && banner->isShown);
    ASSERT_TRUE(banner->findByName("frSignIn"));
    tapAt(banner->findByName("frSignIn"));
    steps({{{"wait", 1500}}});
    EXPECT_FALSE(banner->isShown);
    auto d = pp::current();
    ASSERT_TRUE(d) << "the button opens the profile dialog";
    signInFromDialog(d, vt::uniqueId("invited"));
    ASSERT_TRUE(CurrentUserData::isValid());
    EXPECT_EQ(NotificationCenter::current(), nullptr) << "not while the dialog is open";
    // The picker is answered only if it came up, since the dialog cannot be left while it waits
    // for a choice.
    if (runner->findObject("avatarPicker")) {
        tap("avatarTile2");
        steps({{{"wait", 300}}});
        tap("avatarSave");
        steps({{{"wait", 1500}}});
    }
    closeDialog();
    steps({{{"wait", 1000}}});
    // The banner is fetched anew, because the one shown before the sign-in has been hidden.
    auto back = NotificationCenter::current();
    ASSERT_TRUE(back && back->isShown) << "the sender's banner comes back";
    EXPECT_EQ(back->player->getId(), sender.uid);
    // The returning banner is no longer marked as opened by a link, and it offers to accept where
    // the first one could only offer the sign-in.
    EXPECT_FALSE(back->byLink);
    EXPECT_TRUE(back->findByName("frAccept"));
}

} // namespace
