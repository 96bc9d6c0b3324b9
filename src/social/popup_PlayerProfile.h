// The profile dialog, the player's account screen: the player's big head with level, flag,
// name and account id; the sign-in buttons for a signed-out player, and sign-out, manual sync
// and the optional Facebook connection for a signed-in one; renaming (typing rules, moderation,
// a persisted limit of renames), the avatar picker, the privacy policy, the request to delete the
// player's data by e-mail, and the app's version. At most one dialog exists at a time.
//
// When it closes it syncs what changed, sends "SignEvent" {phase "popupClosed", data
// {nameChanged, photoChanged}} and then calls the opener's onClosed. A sign-out made in it
// resets the device (settings, level saves, friends, wallet) and opens the main menu anew,
// asked to show a fresh dialog.
//
// Display name: "profileDialog" (the dialog's content), inside it "profileHead", "editNameIcon",
// "editNameArea", "editAvatarIcon", "idText", "nameField" and "nameFieldBox", "privacyButton",
// "deleteDataButton", "versionText".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/popup.h"

namespace vendrix::popup_PlayerProfile {

// Opens the dialog, or answers the one already open; openAvatarSelector also opens the avatar
// picker over it. onClosed runs after the dialog has closed.
std::shared_ptr<popup::Popup2> show(std::function<void()> onClosed = {},
                                    bool openAvatarSelector = false);
// Closes the open dialog without asking about a name being typed (the name is dropped); false
// when none is open.
bool close();
// Opens the avatar picker on the open dialog, or a new dialog with the picker over it. After a
// save the picker leads to the name field.
void showAvatarSelector();
// How often the picker was asked for from outside since the last reset (tests, the dump).
int avatarSelectorRequests();

// What follows a sign-out made in the dialog: the settings back to their defaults (but the few
// kept ones), the level saves, the friends and the wallet emptied; then the main menu anew,
// asked to show a fresh dialog (an open dialog is closed first).
void resetAfterSignOut();

class Dialog;
// The open dialog (tests, the dump); nullptr when none is open.
std::shared_ptr<Dialog> current();

void resetForNewRun();

// ---- the rules the dialog follows, on their own ----

// The typing rules of the name field, applied after every edit (lengths in characters): a lone
// space is emptied; a text holding more than three spaces that ends with one loses that space;
// past 20 characters the rest is cut.
inline constexpr size_t kMaxNameChars = 20;
std::string filterTyped(const std::string& text);
// A typed name as it is stored: trimmed, inner runs of white space made one space.
std::string getUserName(const std::string& text);

// What submitting a typed name does, against the current name.
enum class Submit {
    Drop,     // empty or unchanged: the field goes, nothing else
    TooShort, // fewer than 3 characters: the toast, the field stays
    ApplyNow, // the guest renames without being asked
    Ask,      // the rename question
};
Submit submitCase(const std::string& typed, const std::string& currentName);

// Whether remote "enableNameEdit" lets this player rename: "always"; "wasguest" for a player
// who ever had the guest name; "guest" while the name is the guest name; anything else nobody.
bool nameEditAllowed(const std::string& mode, const std::string& name, bool wasGuest);

// The version line: on iOS the version the system reports; elsewhere the first run of digits, a
// point and digits in it; "1.0" when there is none.
std::string versionText(bool iOS, const std::optional<std::string>& reported);

// The deletion request's verification code: the last 16 of the 64 lower-case hexadecimal digits
// of SHA-256(userId followed by the constant). It proves nothing about who asks: user ids are
// shown to friends, and the constant ships with the game.
std::string verificationCode(const std::string& userId, const std::string& constant);

} // namespace vendrix::popup_PlayerProfile
