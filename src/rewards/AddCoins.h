// The get-coins offers that take more than one step (the rate prompt, the Facebook-login bonus,
// the share dialog) and the cool-down clock of the wheel's video spin. This form holds:
// - the share dialog that the side panel and the settings popup open without a prize: the game's
//   invitation titles, and a tapped network gets the game's page to share;
// - the clock: when the last wheel video was asked for ("wheelLastVid", network local time as
//   "%F-%T"), and how long the next one still has to wait ("wheelVideoSpan" hours, 8 by default).
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"
#include "screens/shareDialog.h"

namespace vendrix::AddCoins {

// Opens the share dialog and answers it; onClosed runs when it starts closing. withPrize is
// accepted for the offers that pay for a share; this form shows no prize.
shareDialog::DialogPtr showShareDialog(engine::Group* parent = nullptr, bool withPrize = false,
                                       engine::DisplayObjectPtr overlay = {},
                                       std::function<void(comm_utils::CloseArg)> onClosed = {});

// The text a share to this network carries.
std::string shareGameText(const std::string& network);

// Nothing while the network clock is not synced; 0 when a wheel video may be watched now; else a
// negative span whose size is the wait still left. A stored time in the future counts as now
// (and is stored as now, so the wait is never longer than the span); one that cannot be read
// counts as no video at all.
std::optional<std::chrono::seconds> timeToWheelVideo();
// Stores the network clock's local time in "wheelLastVid".
void recordWheelVideo();

} // namespace vendrix::AddCoins
