// The profile dialog's name: who may rename, the field over the name with its typing rules, the
// rename question, the moderated rename, and the question about a typed name when the dialog
// closes.
#include "backend/Moderation.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "social/CurrentUserData.h"
#include "social/popup_PlayerProfile_internal.h"
#include "ui/Toast.h"
#include "ui/kit_text.h"
#include "ui/sprites.h"

namespace vendrix::popup_PlayerProfile {

using namespace engine;
using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {

// Shared by submitName and applyNewName, so both refusals of a short name read the same.
constexpr const char* kTooShort = "الاسم يجب أن يكون أكثر من 3 أحرف";
constexpr const char* kRenameTitle = "تغيير الاسم";

// Half the content height as the offset moves the toast away from its usual place, and a duration
// is set explicitly; the plain Toast::show calls below keep the defaults of both.
void toastMid(const std::string& text) {
    Toast::Options o;
    o.yOffset = Display::get().contentHeight() / 2;
    o.duration = 3000;
    Toast::show(text, o);
}

// Counts code points, not bytes. An Arabic letter takes two bytes in UTF-8, so a two-letter name
// has size() 4 and would pass a byte check against 3.
size_t chars(const std::string& s) {
    return utf8ToUtf32(s).size();
}

// A question with "حفظ" and "الغاء"; other is told when it was closed without an answer.
void askQuestion(const std::string& text, std::function<void()> save, std::function<void()> cancel,
                 std::function<void()> other) {
    // Shared by the three callbacks, which outlive this call. It separates a close that follows a
    // button from one without an answer, and so relies on the button's callback running before
    // onClosed.
    auto answered = std::make_shared<bool>(false);
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.title = kRenameTitle;
    p.text = text;
    p.textFontSize = 38;
    p.positiveText = "حفظ";
    p.negativeText = "الغاء";
    p.onPositive = [answered, save](const Event&) {
        *answered = true;
        if (save) save();
    };
    p.onNegative = [answered, cancel](const Event&) {
        *answered = true;
        if (cancel) cancel();
    };
    p.onClosed = [answered, other] {
        if (!*answered && other) other();
    };
    popup::show(std::move(p));
}

} // namespace

// An empty stored name becomes kGuest, so comparisons with currentName() treat a nameless player
// and one named kGuest alike.
std::string currentName() {
    const std::string name = CurrentUserData::getName();
    return name.empty() ? kGuest : name;
}

// Not a pure query: the first call that finds the guest name stores wasGuest, which stays set
// after the player takes a real name. renameLimiter is used unchecked and must exist before the
// first call.
bool Dialog::isEditNameEnabled() {
    const std::string current = currentName();
    const bool wasGuest = app_settings::get(app_settings::wasGuest) == true;
    if (!wasGuest && current == kGuest) app_settings::set(app_settings::wasGuest, true);
    const std::string mode = cfg::getString(cfg::enableNameEdit).value_or("guest");
    // wasGuest holds the value read before the set above, so the current name is tested again;
    // otherwise the very call that stores the flag would still pass false.
    return nameEditAllowed(mode, current, wasGuest || current == kGuest) &&
           renameLimiter->hasSlot() && !changingName;
}

// Works from the label's centre and its scaled width: a label at x 0, 200 wide with xScale 0.5,
// puts the icon at 0 - 50 - 30 = -80. It must be called again after the name changes, because the
// width changes with it.
void Dialog::placeEditIcon() {
    if (!editNameIcon || !playerHead || !playerHead->nameLabel) return;
    const auto& n = *playerHead->nameLabel;
    // After the name as it reads: to its left.
    editNameIcon->x = n.x - n.width() * n.xScale / 2 - 30;
    editNameIcon->y = n.y;
}

void Dialog::onNameTap() {
    if (!isEditNameEnabled()) {
        // Only the first tap after the head was built may explain why nothing happens.
        if (waitToastShown) return;
        waitToastShown = true;
        // The toast speaks only of the rename limit. A refusal by the configured mode or by a
        // rename still running stays silent, yet uses up the one explanation too.
        if (!renameLimiter->hasSlot()) toastMid(renameLimiter->timeToNextSlotString(kRenameTitle));
        return;
    }
    // The field is built on the first allowed tap and then kept: hideField only hides it, so a
    // later tap shows the text typed before.
    if (!inputTextField) openField();
    showField();
}

void Dialog::openField() {
    auto self = std::static_pointer_cast<Dialog>(shared_from_this());
    // What catches a tap beside the field: the whole screen, behind the field.
    const auto& d = Display::get();
    // The dialog may be shifted or scaled on the screen, so the screen's corners are converted to
    // its own coordinates. Rect takes a centre and a size: corners at x -400 and 400 give centre 0
    // and width 800.
    auto a = contentToLocal(0, 0), b = contentToLocal(d.contentWidth(), d.contentHeight());
    tapCatcher = Rect::create((a.x + b.x) / 2, (a.y + b.y) / 2, b.x - a.x, b.y - a.y, this);
    tapCatcher->name = "nameTapCatcher";
    // It is never drawn. showField and hideField switch only its hit testing, so it takes touches
    // just while the field is open.
    tapCatcher->isVisible = false;
    tapCatcher->isHitTestable = false;
    // The listeners belong to objects the dialog owns; a strong pointer in them would keep the
    // dialog alive through its own children.
    std::weak_ptr<Dialog> weak = self;
    tapCatcher->addEventListener("touch", [weak](Event& e) {
        auto d = weak.lock();
        if (!d || e.phase != "began") return false;
        d->hideField();
        return false; // the touch goes on to what lies beneath
    });
    fieldBox = Rect::create(0, 0, 360, 52, this);
    fieldBox->name = "nameFieldBox";
    fieldBox->setFillColor(0.88f, 0.9f, 0.92f);
    TextFieldOptions o;
    o.width = 360;
    o.height = 50;
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = 50;
    o.text = currentName();
    o.returnKey = "done";
    o.hasBackground = false;
    o.textColor = {0.16f, 0.27f, 0.4f, 1};
    inputTextField = TextField::create(o, this);
    inputTextField->name = "nameField";
    inputTextField->addEventListener("userInput", [weak](Event& e) {
        if (auto d = weak.lock()) d->onFieldInput(e);
        return false;
    });
    if (playerHead && playerHead->nameLabel) {
        // The label sits in the head's group, whose coordinates differ from the dialog's, so its
        // origin goes through screen coordinates. This happens once, when the field is built.
        auto p = playerHead->nameLabel->localToContent(0, 0);
        auto local = contentToLocal(p.x, p.y);
        fieldBox->x = inputTextField->x = local.x;
        fieldBox->y = inputTextField->y = local.y;
    }
}

void Dialog::showField() {
    if (!inputTextField) return;
    fieldBox->isVisible = inputTextField->isVisible = true;
    // Sign-out stays blocked while the name is being edited; hideField and dropField both release
    // it, and a new way of ending the edit must do so too.
    if (signoutButton) signoutButton->setEnabled(false);
    tapCatcher->isHitTestable = true;
    // The order of the three calls sets the stack: catcher, box, field. With the catcher raised
    // last it would cover the field and take the taps meant for it.
    tapCatcher->toFront();
    fieldBox->toFront();
    inputTextField->toFront();
    setKeyboardFocus(inputTextField);
}

// Keeps the field and its text. beforeClose reads the hidden state as an abandoned edit and then
// asks nothing.
void Dialog::hideField() {
    if (!inputTextField) return;
    fieldBox->isVisible = inputTextField->isVisible = false;
    if (tapCatcher) tapCatcher->isHitTestable = false;
    if (inputTextField->hasFocus()) dropKeyboardFocus();
    if (signoutButton) signoutButton->setEnabled(true);
}

// openField creates the field, box and catcher together, so inputTextField stands for all three in
// the first check. Calling this without a field does nothing.
void Dialog::dropField() {
    if (!inputTextField) return;
    if (inputTextField->hasFocus()) dropKeyboardFocus();
    inputTextField->removeSelf();
    inputTextField.reset();
    if (fieldBox) fieldBox->removeSelf();
    fieldBox.reset();
    if (tapCatcher) tapCatcher->removeSelf();
    tapCatcher.reset();
    if (signoutButton) signoutButton->setEnabled(true);
}

void Dialog::onFieldInput(Event& e) {
    if (e.phase == "editing") {
        const std::string typed = inputTextField->text();
        const std::string kept = filterTyped(typed);
        // Written back only when the filter changed something, so ordinary typing leaves the field
        // untouched.
        if (kept != typed) inputTextField->setText(kept);
    } else if (e.phase == "submitted") {
        submitName();
    }
}

void Dialog::submitName() {
    if (!inputTextField) return;
    // Taken before the switch, because dropField destroys the field that holds the text.
    const std::string name = getUserName(inputTextField->text());
    switch (submitCase(inputTextField->text(), currentName())) {
    case Submit::Drop:
        dropField();
        break;
    case Submit::TooShort:
        // The one case that leaves the field open, so the player can go on typing.
        Toast::show(kTooShort);
        break;
    case Submit::ApplyNow:
        dropField();
        applyNewName(name, {});
        break;
    case Submit::Ask:
        dropField();
        askRename(name);
        break;
    }
}

void Dialog::askRename(const std::string& name) {
    // The question does not keep the dialog alive, and a "حفظ" given after the dialog has closed
    // renames nothing. The other two answers need no step, since submitName has already dropped
    // the field.
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    askQuestion("هل تريد تغيير الاسم الى \n* " + name + " *\n" + "\n" +
                    renameWaitNote(renameLimiter->timeWindow(), false),
                [weak, name] {
                    if (auto d = weak.lock(); d && !d->closedDone) d->applyNewName(name, {});
                },
                {}, {});
}

// Changes nothing stored until the verdict arrives. Each way out calls onDone once if it is set:
// at once with false for a short name, otherwise from the moderation callback.
void Dialog::applyNewName(const std::string& newName, std::function<void(bool)> onDone) {
    if (chars(newName) < 3) {
        Toast::show(kTooShort);
        if (onDone) onDone(false);
        return;
    }
    if (playerHead && playerHead->nameLabel) {
        playerHead->nameLabel->alpha = 0.5;
        auto sp = loading::showSprite(playerHead->nameLabel.get());
        if (sp) sp->alpha = 0.6;
        spinner = sp;
    }
    // Makes isEditNameEnabled refuse, so a tap on the name cannot start a second rename while the
    // check runs.
    changingName = true;
    // The dialog object lives until the verdict: a rename finishes also after a close.
    auto self = std::static_pointer_cast<Dialog>(shared_from_this());
    Moderation::moderateContent(newName, [self, newName, onDone](const ModerationVerdict& v) {
        Dialog& d = *self;
        if (d.spinner) d.spinner->removeSelf();
        d.spinner.reset();
        // Cleared before the verdict is looked at, so an error does not lock the name. The icon
        // step below needs it too: isEditNameEnabled would otherwise refuse and the icon would go
        // after every rename.
        d.changingName = false;
        if (d.playerHead && d.playerHead->nameLabel) d.playerHead->nameLabel->alpha = 1;
        if (v.isError) {
            // A check that failed is no acceptance: the player may try again.
            Toast::show(v.code == "network_error"
                            ? "لا يوجد اتصال بالإنترنت, يرجى المحاولة مرة أخرى"
                            : "تعذّر التحقق من الاسم، يرجى المحاولة لاحقاً");
            if (onDone) onDone(false);
            return;
        }
        // A true moderated means the name was accepted.
        if (!v.moderated) {
            toastMid("الاسم يحتوي على كلمات غير لائقة");
            if (onDone) onDone(false);
            return;
        }
        // Only an accepted name uses a slot. It is recorded before the icon step, so with a limit
        // of one rename hasSlot is already false there and the icon is removed.
        d.renameLimiter->record();
        CurrentUserData::setName(newName);
        if (d.player) d.player->update({{"name", newName}});
        if (d.playerHead) d.playerHead->setName(newName);
        Toast::show("تم تغيير الاسم");
        platform::auth::updateDisplayName(newName);
        if (d.editNameIcon) {
            if (!d.renameLimiter->hasSlot() || !d.isEditNameEnabled()) {
                d.editNameIcon->removeSelf();
                d.editNameIcon.reset();
            } else {
                d.editNameIcon->alpha = 1;
                d.placeEditIcon();
            }
        }
        if (onDone) onDone(true);
        d.nameChanged = true;
        // Read after onDone, which may itself close the dialog. When the after-close steps ran
        // before this point, the sync and the event with the new name are sent from here.
        if (d.closedDone) {
            CurrentUserData::sync();
            CurrentUserData::dispatchSignEvent(
                CurrentUserData::SignPhase::PopupClosed,
                {{"data", {{"nameChanged", true}, {"photoChanged", d.photoChanged}}}});
        }
    });
}

// A false return hands the closing over to the question: two of its answers close the popup
// themselves, the third returns to editing.
bool Dialog::beforeClose() {
    if (alowClose || !inputTextField) {
        dropField();
        return true;
    }
    const std::string typed = inputTextField->text();
    const std::string name = getUserName(typed);
    if (name == currentName() || chars(name) < 3 || !inputTextField->isVisible) {
        dropField();
        return true;
    }
    // Hidden, not dropped, so the text is still there if the question is closed without an answer.
    hideField();
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(shared_from_this());
    auto closeNow = [weak] {
        auto d = weak.lock();
        if (!d) return;
        // Set before close() so that the next pass through beforeClose does not ask again.
        d->alowClose = true;
        if (auto p = d->popup.lock()) p->close();
    };
    askQuestion(
        "هل تريد حفظ تغيير الاسم الى \n* " + typed + " *\n" + "\n" +
            renameWaitNote(renameLimiter->timeWindow(), true),
        [weak, name, closeNow] {
            auto d = weak.lock();
            if (!d) return;
            d->dropField();
            // The result is ignored: the dialog closes after the verdict whether the name was
            // accepted or not.
            d->applyNewName(name, [closeNow](bool) { closeNow(); });
        },
        [weak, closeNow] {
            if (auto d = weak.lock()) d->dropField();
            closeNow();
        },
        [weak] {
            // The close was refused and nothing was chosen, so editing resumes with the typed
            // text.
            if (auto d = weak.lock()) d->showField();
        });
    return false;
}

} // namespace vendrix::popup_PlayerProfile
