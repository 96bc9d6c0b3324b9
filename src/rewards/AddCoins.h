// The get-coins offers that take more than one step. This form holds the share dialog that the
// side panel and the settings popup open without a prize: the game's invitation titles, and a
// tapped network gets the game's page to share.
#pragma once
#include <functional>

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

} // namespace vendrix::AddCoins
