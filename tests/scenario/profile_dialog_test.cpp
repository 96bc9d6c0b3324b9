// The profile dialog opened from the side panel's head, with the name-moderation service of
// server/dev on loopback: renaming as a guest and with "enableNameEdit" "always" under the limit
// of three renames a day, the verdicts of the service, the question when the dialog closes over a
// typed name, a verdict that arrives after the dialog closed, the avatar picker rebuilding only
// the head, the picker's opening selection and its entry from outside, and pictures of it all.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/user_ids.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "social/CurrentUserData.h"
#include "social/popup_select_avatar.h"
#include "support/profile_play.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
namespace pp = vendrix::popup_PlayerProfile;
namespace psa = vendrix::popup_select_avatar;

namespace {

// The toast that confirms an accepted rename; it is compared whole, so it must match the game's
// text exactly.
constexpr const char* kRenamed = "تم تغيير الاسم";

// The network clock set as if the phone asked the time server at `date` (an HTTP date), as a
// later run of the game does.
void clockAt(const std::string& date) {
    NetworkClock::reset();
    NetworkClock::setHttpGet([date](const std::string&, NetworkClock::HttpDone done) {
        done({.ok = true, .status = 200, .headers = {{"Date", date}}});
    });
    NetworkClock::sync();
    NetworkClock::setHttpGet(nullptr);
}

// The helpers look up the open dialog through pp::current() at each call, so they follow a dialog
// that was closed and opened again. A test picks its user with asUser before opening the dialog,
// because being a guest or signed in decides whether a rename is allowed and whether it asks
// first.
class ProfileDialog : public vendrix::testing::ProfilePlay {
  protected:
    bool hasToast(const std::string& text) {
        auto t = toasts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Empty when no dialog is open or its head has no name label, so a comparison fails plainly
    // instead of crashing.
    std::string shownName() {
        auto d = pp::current();
        return d && d->playerHead && d->playerHead->nameLabel ? d->playerHead->nameLabel->text()
                                                              : "";
    }
    // Also 0 when no dialog is open, so call it while one is.
    size_t renamesRecorded() {
        auto d = pp::current();
        return d ? d->renameLimiter->events().size() : 0;
    }
    // The device's own user: "local" for a guest (as the menu sets it), else a signed-in
    // account as far as the device goes.
    void asUser(const std::string& id) { run(json::array({{{"user", id}}})); }
    // The 900 ms let the closing finish. With a typed name still in the field the back key raises
    // the save question instead, and the dialog stays.
    void closeDialog() {
        run(json::array({{{"key", "back"}}}));
        wait(900);
    }
};

TEST_F(ProfileDialog, AGuestRenamesOnceWithoutAQuestionAndTheIconGoes) {
    startAt("profile_guest_rename");
    asUser("local");
    // A stored invite link is planted here so that the end of the test can see the rename clear
    // it.
    app_settings::set(app_settings::DlgUserPath, "a-link");
    auto d = openProfile();
    ASSERT_TRUE(d);
    EXPECT_EQ(shownName(), "ضيف");
    ASSERT_TRUE(d->editNameIcon);
    EXPECT_EQ(d->editNameIcon->alpha, 1) << "a guest may rename";
    EXPECT_EQ(app_settings::get(app_settings::wasGuest), true);

    // A second show returns the popup already open and does not stack another one on it.
    EXPECT_EQ(pp::show(), d->popup.lock()) << "the open dialog answers";
    typeName("سمير");
    EXPECT_FALSE(runner->findObject("popupButton_positive")) << "no question for the guest";
    // The flag spans the time from sending the name to the service's verdict.
    EXPECT_TRUE(d->changingName);
    awaitVerdict();
    EXPECT_FALSE(d->changingName);
    EXPECT_TRUE(hasToast(kRenamed));
    EXPECT_EQ(shownName(), "سمير");
    EXPECT_EQ(CurrentUserData::getName(), "سمير");
    EXPECT_FALSE(d->editNameIcon) << "the default mode lets only the guest rename";
    tapObject("editNameArea");
    wait(300);
    // The name area can still be tapped after the icon has gone; the permission is checked on the
    // tap as well.
    EXPECT_FALSE(d->inputTextField) << "the name no longer opens the field";

    closeDialog();
    EXPECT_EQ(pp::current(), nullptr);
    EXPECT_FALSE(pp::close()) << "none is open";
    // One event for the whole visit, sent at the close and carrying both flags.
    ASSERT_EQ(closedEvents.size(), 1u);
    EXPECT_EQ(closedEvents[0], (json{{"nameChanged", true}, {"photoChanged", false}}));
    EXPECT_TRUE(app_settings::get(app_settings::DlgUserPath).is_null())
        << "the next invite link is built with the new name";
}

TEST_F(ProfileDialog, ThreeRenamesADayThenTheWaitOncePerHeadUntilADayHasPassed) {
    startAt("profile_rename_limit", {{"enableNameEdit", "always"}});
    // Set before the first rename, so that the renames are counted from 09:00 on 1 March.
    clockAt("Sun, 01 Mar 2026 09:00:00 GMT");
    asUser("local");
    auto d = openProfile();
    ASSERT_TRUE(d);
    typeName("سمير"); // the guest: no question
    awaitVerdict();
    // The first rename ended the guest state, so these two have to be confirmed. With the guest's
    // own they make three, the full limit.
    for (const char* name : {"سمير علي", "سمير حسن"}) {
        typeName(name);
        wait(600);
        ASSERT_TRUE(runner->findObject("popupButton_positive")) << "the rename question";
        tapObject("popupButton_positive");
        awaitVerdict();
        EXPECT_EQ(shownName(), name);
    }
    EXPECT_EQ(renamesRecorded(), 3u);
    EXPECT_FALSE(d->editNameIcon) << "no rename is left today";

    wait(3500); // the toasts of the renames are gone
    tapObject("editNameArea");
    wait(200);
    // Taken once, since the toasts fade and both checks below must see the same list.
    const auto waitText = toasts();
    ASSERT_EQ(waitText.size(), 1u);
    EXPECT_TRUE(waitText[0].starts_with("يمكنك تغيير الاسم بعد ")) << waitText[0];
    EXPECT_FALSE(d->inputTextField);
    wait(3500);
    tapObject("editNameArea");
    wait(200);
    EXPECT_TRUE(toasts().empty()) << "once per head build";

    // A new dialog builds its head anew: the wait is told once more.
    closeDialog();
    d = openProfile();
    tapObject("editNameArea");
    wait(200);
    EXPECT_EQ(toasts().size(), 1u);
    closeDialog();

    // A day later the oldest rename has left the window.
    clockAt("Mon, 02 Mar 2026 09:05:00 GMT");
    // 09:05 on 2 March is 24 hours and 5 minutes after the starting time. The spare minutes cover
    // the virtual time that passed before the first rename was recorded, so that rename is more
    // than a day old and one is free again.
    d = openProfile();
    ASSERT_TRUE(d && d->editNameIcon);
    EXPECT_EQ(d->editNameIcon->alpha, 1);
    tapObject("editNameArea");
    wait(300);
    EXPECT_TRUE(d->inputTextField && d->inputTextField->isVisible);
}

TEST_F(ProfileDialog, TheServicesVerdicts) {
    startAt("profile_verdicts");
    asUser("local");
    auto d = openProfile();
    ASSERT_TRUE(d);
    // The order matters: the accepted name stands last, because in the default mode the guest may
    // rename once. The three failures before it leave him a guest, so the same name can be typed
    // again each time.
    struct Case {
        json answer;
        const char* toast;
        bool renamed;
    } cases[] = {
        {{{"silence", true}}, "لا يوجد اتصال بالإنترنت, يرجى المحاولة مرة أخرى", false},
        {{{"status", 500}}, "تعذّر التحقق من الاسم، يرجى المحاولة لاحقاً", false},
        {{{"text", "Y"}}, "الاسم يحتوي على كلمات غير لائقة", false},
        {{{"text", "N"}}, kRenamed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        // Toasts from the case before would otherwise still be listed and could satisfy hasToast.
        wait(3500); // earlier toasts gone
        // One answer for each case, queued before the name is sent.
        scriptModeration(json::array({c.answer}));
        typeName("نور الهدى");
        awaitVerdict();
        EXPECT_TRUE(hasToast(c.toast));
        // Compares two booleans: the stored name must have changed exactly when the case expects a
        // rename.
        EXPECT_EQ(CurrentUserData::getName() == "نور الهدى", c.renamed);
        EXPECT_EQ(renamesRecorded(), c.renamed ? 1u : 0u) << "a refused name is not counted";
        EXPECT_FALSE(d->changingName);
    }
}

TEST_F(ProfileDialog, ClosingOverATypedNameAsksAndEachAnswerHasItsWay) {
    startAt("profile_close_question", {{"enableNameEdit", "always"}});
    // A signed-in user under "always" may rename but is asked first, which the guest of the
    // earlier tests is not.
    asUser("u1");
    CurrentUserData::setName("سمير");
    // "الغاء": closed without renaming.
    auto d = openProfile();
    ASSERT_TRUE(d);
    tapObject("editNameArea");
    wait(300);
    // With "clear" the typed text replaces the name in the field, so the field now differs from
    // the stored name and the close has something to ask about.
    run(json::array({{{"type", "سمير حسن"}, {"clear", true}}}));
    run(json::array({{{"key", "back"}}}));
    wait(600);
    EXPECT_TRUE(pp::current()) << "the close waits for the answer";
    // The field is hidden while the question stands over it.
    EXPECT_FALSE(d->inputTextField->isVisible);
    tapObject("popupButton_negative");
    wait(900);
    EXPECT_EQ(pp::current(), nullptr);
    EXPECT_EQ(CurrentUserData::getName(), "سمير");

    // Closed any other way: the field comes back and the dialog stays.
    d = openProfile();
    tapObject("editNameArea");
    wait(300);
    run(json::array({{{"type", "سمير حسن"}, {"clear", true}}}));
    // The first back key raises the question, the second dismisses it without an answer.
    run(json::array({{{"key", "back"}}, {{"wait", 600}}, {{"key", "back"}}, {{"wait", 600}}}));
    // The same dialog object, not one opened anew, with the typed text kept below.
    ASSERT_EQ(pp::current(), d);
    ASSERT_TRUE(d->inputTextField);
    EXPECT_TRUE(d->inputTextField->isVisible);
    EXPECT_EQ(d->inputTextField->text(), "سمير حسن");

    // "حفظ": the rename is made, then the dialog closes.
    run(json::array({{{"key", "back"}}, {{"wait", 600}}}));
    tapObject("popupButton_positive");
    // The save has to end before the close: the verdict comes first, then the dialog needs its 900
    // ms to go.
    awaitVerdict();
    wait(900);
    EXPECT_EQ(pp::current(), nullptr);
    EXPECT_EQ(CurrentUserData::getName(), "سمير حسن");
    ASSERT_FALSE(closedEvents.empty());
    EXPECT_EQ(closedEvents.back()["nameChanged"], true);
}

TEST_F(ProfileDialog, AVerdictAfterTheDialogClosedStillRenames) {
    startAt("profile_late_verdict", {{"enableNameEdit", "always"}});
    asUser("u1");
    CurrentUserData::setName("سمير");
    auto d = openProfile();
    // The delay holds the answer back so that the dialog can be closed while the rename is still
    // pending.
    scriptModeration(json::array({{{"text", "N"}, {"delayMs", 700}}}));
    typeName("سمير حسن");
    wait(600);
    tapObject("popupButton_positive");
    closeDialog(); // before the service has answered
    EXPECT_EQ(pp::current(), nullptr);
    ASSERT_EQ(closedEvents.size(), 1u);
    // At the close no verdict has come, so this event truthfully reports no change. The late
    // rename sends a second event of its own instead of altering the first.
    EXPECT_EQ(closedEvents[0]["nameChanged"], false);
    awaitVerdict();
    EXPECT_EQ(CurrentUserData::getName(), "سمير حسن");
    ASSERT_EQ(closedEvents.size(), 2u) << "the late rename is announced";
    EXPECT_EQ(closedEvents[1], (json{{"nameChanged", true}, {"photoChanged", false}}));
}

TEST_F(ProfileDialog, ASavedAvatarRebuildsOnlyTheHead) {
    startAt("profile_image_changed");
    asUser("u1");
    auto d = openProfile();
    ASSERT_TRUE(d && d->signoutButton);
    // Kept to compare by identity afterwards: a rebuilt section is a different object even if it
    // looks the same.
    const auto head = d->headSection, buttons = d->buttonsSection;
    const auto signout = d->signoutButton;
    const double height = d->totalHeight;
    tapObject("profileHead");
    wait(1200);
    auto picker = std::dynamic_pointer_cast<psa::Picker>(runner->findObject("avatarPicker"));
    ASSERT_TRUE(picker);
    // The tab shown, then the male and the female choice; nothing is stored yet, so both are
    // empty.
    EXPECT_EQ(picker->selection, (psa::Selection{"male", std::nullopt, std::nullopt}));
    tapObject("avatarTile3");
    wait(400);
    tapObject("avatarSave");
    wait(1200);
    EXPECT_EQ(CurrentUserData::getImage(), "a4.png") << "the third of the default male list";
    EXPECT_NE(d->headSection, head) << "the head is drawn anew";
    EXPECT_EQ(d->buttonsSection, buttons);
    EXPECT_EQ(d->signoutButton, signout);
    // An unchanged height means that the sections under the head did not have to move.
    EXPECT_EQ(d->totalHeight, height);
    EXPECT_TRUE(d->photoChanged);
}

TEST_F(ProfileDialog, ThePickerOpensOnTheStoredAvatarAndKeepsEachTabsSelection) {
    startAt("profile_picker");
    asUser("u1");
    // Stored before the picker opens, because the picker takes its tab and selection from it.
    CurrentUserData::setImage("b7.png");
    openProfile();
    tapObject("profileHead");
    wait(1200);
    auto picker = std::dynamic_pointer_cast<psa::Picker>(runner->findObject("avatarPicker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->shownTab, "female");
    EXPECT_EQ(picker->selection.female, 5) << "b7 stands fifth in the default female list";
    // Selections count from 1 and the tiles vector from 0, so the fifth avatar is tiles[4].
    EXPECT_TRUE(picker->tiles[4]->findByName("frameGold")->isVisible);
    EXPECT_FALSE(picker->saveButton->disabled);

    // The tap sound serves as the sign that a tile accepted the tap: the count stays for the tile
    // already chosen and rises by one for a new one.
    const int taps = soundsNamed("tap");
    tapObject("avatarTile5");
    wait(300);
    EXPECT_EQ(soundsNamed("tap"), taps) << "the selected tile again changes nothing";
    tapObject("avatarTabs");
    wait(600);
    EXPECT_EQ(picker->shownTab, "male");
    // Saving depends on the tab shown: female has its fifth avatar chosen, but male has none yet.
    EXPECT_TRUE(picker->saveButton->disabled) << "nothing chosen in this tab";
    tapObject("avatarTile2");
    wait(300);
    EXPECT_EQ(soundsNamed("tap"), taps + 1);
    tapObject("avatarTabs");
    wait(600);
    // Male 2 and female 5 are both remembered after two switches of the tab.
    EXPECT_EQ(picker->selection, (psa::Selection{"female", 2, 5}));
    EXPECT_TRUE(picker->tiles[4]->findByName("frameGold")->isVisible);
    tapObject("avatarSave");
    wait(1200);
    // With both tabs holding a choice, the save takes the female one because that tab is on
    // screen.
    EXPECT_EQ(CurrentUserData::getImage(), "b7.png") << "the tab shown decides";
}

TEST_F(ProfileDialog, FromOutsideThePickerCannotBeLeftButBySavingAndLeadsToTheName) {
    startAt("profile_picker_outside");
    asUser("u1");
    // The own sign-in photo is on the device: it leads both tabs, chosen.
    const auto photo = user_ids::picturePath("u1");
    // The picture has to be in the documents directory before the picker opens, for it to be
    // offered as a tile.
    std::filesystem::create_directories(pathForFile(photo, BaseDir::Documents).parent_path());
    std::filesystem::copy_file(pathForFile("res2/avatars/a9.png", BaseDir::Resource),
                               pathForFile(photo, BaseDir::Documents));
    pp::showAvatarSelector();
    wait(1500);
    auto picker = std::dynamic_pointer_cast<psa::Picker>(runner->findObject("avatarPicker"));
    ASSERT_TRUE(picker);
    // The photo takes position 1 in both lists, so either tab opens with it selected.
    EXPECT_EQ(picker->selection, (psa::Selection{"male", 1, 1}));
    EXPECT_FALSE(picker->findByName("dialogCloseImage")) << "no close icon";
    run(json::array({{{"key", "back"}}, {{"wait", 600}}}));
    EXPECT_TRUE(runner->findObject("avatarPicker")) << "the back key does not close it";
    int imageEvents = 0;
    // Counts just the "imageChanged" phase, as other phases arrive under the same event name.
    auto l = Runtime::get().addEventListener("SignEvent", [&](Event& e) {
        imageEvents += e.data.value("phase", "") == "imageChanged";
        return false;
    });
    shot("picker_photo");
    wait(500);
    tapObject("avatarSave");
    wait(1500);
    // The listener holds a reference to the local counter, so it must be gone before the test
    // returns.
    Runtime::get().removeEventListener("SignEvent", l);
    // Choosing the own photo stores the delete marker and not a file name.
    EXPECT_TRUE(CurrentUserData::isDeleteMarker(CurrentUserData::getData()->img))
        << "the photo is stored as no avatar";
    EXPECT_EQ(imageEvents, 1);
    auto d = pp::current();
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->inputTextField) << "on to the name";
    EXPECT_TRUE(d->inputTextField->hasFocus());
}

TEST_F(ProfileDialog, TheMenuOpensTheDialogWhenAskedAndClosesItWhenItLeaves) {
    startAt("profile_menu_request");
    // The menu built anew as after a sign-out: through the empty scene, an entry build.
    run(json::array({{{"goto", "scene_reference"}, {"time", 0}},
                     {{"wait", 100}},
                     {{"goto", "scene_main_menu"}, {"params", {{"showProfilePopup", true}}}}}));
    // The request waits for the menu's entrance: after 3500 ms there is still no dialog, and after
    // 5000 ms it is open.
    wait(3500);
    EXPECT_EQ(pp::current(), nullptr) << "not before the menu has come in";
    wait(1500);
    ASSERT_TRUE(pp::current());
    // Called directly, without a scripted step, to show that the menu itself closes the dialog on
    // leaving.
    Composer::get().gotoScene("scene_books");
    wait(300);
    EXPECT_EQ(pp::current(), nullptr) << "the menu's leaving closes it";
}

TEST_F(ProfileDialog, ASignOutOverAnotherScreenClosesThatDialogBeforeTheMenuOpensAFreshOne) {
    // The saved progress lets the test reach a page, and its key later shows whether the sign-out
    // wiped the settings.
    startAt("profile_signout_elsewhere", {}, {{"maxSolvedLevelKey", 3}});
    tapObject("startButton");
    wait(3500);
    run(json::array({{{"tap", "bookTap1"}}, {{"wait", 2500}}}));
    ASSERT_EQ(Composer::get().currentSceneName(), "scene_page");
    auto old = pp::show(); // as the friend-request banner's sign-in button opens it
    wait(800);
    // Held past its closing, to read closedDone and to tell the old dialog from the new one.
    auto oldDialog = pp::current();
    ASSERT_TRUE(oldDialog);
    // What the dialog's sign-out button does once the account has signed out.
    pp::resetAfterSignOut();
    // No time has passed since the reset. The popup counts as closed immediately, while closedDone
    // is checked after the 900 ms that its leaving takes.
    EXPECT_FALSE(old->isOpen()) << "closed at once";
    // Read from the file on disk, so the wipe must already have been written out.
    EXPECT_FALSE(
        vendrix::testing::readJson(dir / "data" / "settings2").contains("maxSolvedLevelKey"));
    wait(900);
    EXPECT_TRUE(oldDialog->closedDone);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_main_menu");
    wait(4500); // an entry build: the request is answered as its app slider comes in
    auto fresh = pp::current();
    ASSERT_TRUE(fresh) << "the menu asked for a dialog";
    EXPECT_NE(fresh, oldDialog);
}

TEST_F(ProfileDialog, Pictures) {
    // Two runs of the game for each device: one in the default mode, and one where "always" lets a
    // signed-in user open the name field.
    for (const char* device : {"android-phone", "ipad"}) {
        SCOPED_TRACE(device);
        const std::string suffix = std::string("_") + device;
        startAt(std::string("profile_pictures") + suffix, {}, {}, {0, 0}, device);
        asUser("local");
        openProfile();
        shot("signed_out");
        typeName("سمير");
        awaitVerdict();
        tapObject("editNameArea"); // the guest mode has no renames left: nothing opens
        closeDialog();
        asUser("u1");
        CurrentUserData::setName("ليلى الخطيب");
        auto d = openProfile();
        shot("signed_in");
        // Called by hand to end this run before the next startAt. The test framework calls it once
        // more after the body, so it has to bear being called with no game running.
        TearDown();

        startAt(std::string("profile_pictures_field") + suffix, {{"enableNameEdit", "always"}}, {},
                {0, 0}, device);
        asUser("u1");
        CurrentUserData::setName("ليلى");
        openProfile();
        tapObject("editNameArea");
        wait(300);
        // Without "clear" the text is added to the name already in the field, hence the leading
        // space.
        run(json::array({{{"type", " الخطيب"}}}));
        shot("name_field");
        tapObject("profileHead");
        wait(1500);
        shot("picker_male");
        tapObject("avatarTile2");
        tapObject("avatarTabs");
        wait(800);
        shot("picker_female");
        TearDown();
    }
}

} // namespace
