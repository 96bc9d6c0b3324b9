// The invite dialog: asks the player to bring friends into the game. The friends dialog opens it
// from its "إضافة أصدقاء" button, on top of itself. This is its plain form: the title, the line
// that explains it and the close icon; the share buttons that send the player's invite link come
// with the share dialog it will stand on.
//
// Display name: "inviteDialog".
#pragma once
#include <memory>
#include <optional>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"

namespace vendrix::InviteDialog {

struct Options {
    engine::Group* parent = nullptr;    // the screen or dialog it opens over
    engine::DisplayObjectPtr overlay{}; // a dimming overlay to use instead of a new one
    std::optional<long long> prize{};   // coins shown on the dialog; the friends dialog gives none
};

// Builds the dialog and shows it at once.
comm_utils::PopupContentPtr newDialog(const Options& options = {});

} // namespace vendrix::InviteDialog
