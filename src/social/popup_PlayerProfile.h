// The profile dialog's entry points that other modules call: the dialog itself, the avatar
// picker, asked by the sign-in's avatar rule, and the reset of the device after a sign-out. The
// dialog is a plain message popup with the player's name and id until the profile screen exists;
// the picker request is recorded and logged.
#pragma once
#include <functional>
#include <memory>

#include "ui/popup.h"

namespace vendrix::popup_PlayerProfile {

// Opens the profile dialog, or answers the one already open. When it closes it sends "SignEvent"
// with phase "popupClosed" (and data {nameChanged, photoChanged}), then calls onClosed.
std::shared_ptr<popup::Popup2> show(std::function<void()> onClosed = {},
                                    bool showAvatarSelect = false);
// Closes the open dialog; false when none is open.
bool close(bool force = false);

// Opens the avatar picker (inside the open profile dialog, or a new dialog that opens it).
void showAvatarSelector();
// How often the picker was asked for since the last reset (tests, the dump).
int avatarSelectorRequests();

// After a sign-out: the settings back to their defaults, the per-level save store emptied, the
// friends and the wallet cleared; then the main menu again, asked to open the profile dialog.
void resetAfterSignOut();
// Empties the per-level save store for resetAfterSignOut; the board installs it at start-up.
void setLevelSavesReset(std::function<void()> fn);

void resetForNewRun();

} // namespace vendrix::popup_PlayerProfile
