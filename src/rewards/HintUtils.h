// The free ways of earning coins that the get-coins popup offers, and its button style. This is
// the part the board and the hint shop rely on: how many offers stand now, and one button in the
// get-coins style with its own label. The offers themselves are rating the game and watching a
// rewarded video; the social offers join them with the share and sign-in screens.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/SpineButton.h"

namespace vendrix::HintUtils {

// The offers that stand now, in list order: "rate" for an early player who has not rated nor
// been asked three times (the network clock synced, the second review window closed), then
// "watch" while a rewarded video is available.
std::vector<std::string> standingOffers();
int countHintButtons();

// A button in the get-coins style (skeleton "buttonGetCoins" + skin + ".json", the plain "Buy"
// skin when that one is missing): the label in the bold font at size 58 and, unless award is -1,
// the award number at its side. A tap calls onTap.
SpineButtonPtr getCustomeButton(engine::Group* parent, const std::string& label, long long award,
                                const std::string& skin, std::function<void()> onTap);

} // namespace vendrix::HintUtils
