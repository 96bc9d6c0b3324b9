// The free ways of earning coins that a player short of coins is offered, and their buttons:
// rating the game, signing in with Facebook, sharing the game, following the maker's page (the
// social offers, each paid once) and watching a rewarded video. Which of them stand now follows
// one rule (early players, the store-review windows, the network clock, the counts of what was
// already done), trimmed at random to three with the video always kept.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/SpineButton.h"

namespace vendrix::HintUtils {

// The offers, in the order the rule considers them.
inline constexpr const char* kRate = "rate";
inline constexpr const char* kFacebook = "facebook";
inline constexpr const char* kShare = "share";
inline constexpr const char* kFollow = "follow";
inline constexpr const char* kWatch = "watch";
inline constexpr int kMaxOffers = 3;

struct KindInfo {
    const char* kind;
    const char* label;
    const char* skin; // of the skeleton "buttonGetCoins" + skin + ".json"
};
// The table entry of a kind; none for a text that is no kind.
const KindInfo* kindInfo(std::string_view kind);
// The coins an offer pays: "socialHintAward" for the social offers, "videoAward" (read once per
// run) for the video.
long long awardOf(std::string_view kind);

// The offers that stand now, in list order (at most three).
std::vector<std::string> standingOffers();
int countHintButtons();

// Runs first on an offer tap; true skips the offer's own action.
using OfferTap = std::function<bool(const std::string& kind)>;

struct HintButtons {
    std::vector<SpineButtonPtr> buttons;
    std::vector<std::string> kinds; // of the buttons, in order
    double nextY = 0;               // where a button after the last would stand
};
// The buttons of the offers that stand now, at y, y + step, ...
HintButtons getAllHintButtons(engine::Group* parent, OfferTap onTap, double y, double step);
// One offer button at y 0; none for a text that is no kind, and none for "facebook" while the
// Facebook layer is off.
SpineButtonPtr getCoinsButton(engine::Group* parent, const std::string& kind, OfferTap onTap);

// A button in the get-coins style: the label in the bold font at size 58, 10 above the centre,
// and, unless award is -1, the award number a quarter of the width right of the centre. A tap
// calls onTap.
SpineButtonPtr getCustomeButton(engine::Group* parent, const std::string& label, long long award,
                                const std::string& skin, std::function<void()> onTap);

// Plays the button's idle animation once more.
void shake(SpineButton& button);

// What an offer does on its own when tapped.
void runOffer(const std::string& kind);

} // namespace vendrix::HintUtils
