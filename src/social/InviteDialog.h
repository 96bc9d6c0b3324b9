// The invite dialog: the game's share dialog titled for bringing friends into the game, with an
// "add friend" picture that flies in from alternate sides. A network tap sends the signed-in
// player's own invite link, as text, to that app or through the share sheet; a friend who opens
// it in the game is offered the player's friend request. A guest's tap sends nothing.
#pragma once
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/timer.h"
#include "rewards/shareDialog.h"

namespace vendrix::InviteDialog {

inline constexpr const char* kPicture = "res2/friends/add_friend.png";
inline constexpr double kPictureY = 40;
inline constexpr double kPassEveryMs = 2400;
inline constexpr int kMorePasses = 10;

struct Options {
    engine::Group* parent = nullptr;
    engine::DisplayObjectPtr overlay{}; // the caller's dimming layer; a new one otherwise
    std::optional<long long> prize{};   // coins on the prize bar
};

// The dialog, shown at once.
shareDialog::DialogPtr newDialog(Options options);

// Sends the current player's invite link to the network; false (nothing sent) for a guest or
// while another link is being made. The link is shared when it arrives, also after the dialog
// closed.
bool sendInvite(const std::string& network);

} // namespace vendrix::InviteDialog
