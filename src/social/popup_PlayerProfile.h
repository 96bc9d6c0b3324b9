// The profile dialog's entry points that other modules call: the avatar picker, asked by the
// sign-in's avatar rule, and the reset of the device after a sign-out. The dialog itself is not
// built yet: the picker request is recorded and logged.
#pragma once

namespace vendrix::popup_PlayerProfile {

// Opens the avatar picker (inside the open profile dialog, or a new dialog that opens it).
void showAvatarSelector();
// How often the picker was asked for since the last reset (tests, the dump).
int avatarSelectorRequests();

// After a sign-out: the settings back to their defaults, the per-level save store emptied, the
// friends and the wallet cleared; then the main menu again, asked to open the profile dialog.
void resetAfterSignOut();

void resetForNewRun();

} // namespace vendrix::popup_PlayerProfile
