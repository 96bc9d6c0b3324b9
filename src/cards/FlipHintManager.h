// What turning a clue card to its back face costs, and taking the coins. The first turn of an
// unsolved card on a level not yet solved costs the clue's price; a turn already paid on this
// level, a turn of a solved card and every turn on a level solved before are free. Paid turns are
// remembered under the setting "flipPaid" for one level at a time, keyed "level_clue" by the
// card's place in the level's card list, which no reordering of the deck changes.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "cards/Clue.h"

namespace vendrix::FlipHintManager {

// The stored record of paid turns. A value that is not a record with a whole-number level (and,
// when present, a map of cards) reads as none.
struct PaidRecord {
    long long level = 0;
    std::set<std::string> cards;
};
std::optional<PaidRecord> readPaid();
// Adds the card's key to the record of level, or starts a new record for it.
void recordPaid(long long level, int clueIndex);
std::string cardKey(long long level, int clueIndex);

// The level on the board: "lastOpenedLevelKey", or the player's current level when it is unset
// or not a whole number.
long long currentLevel();

// When a paid turn asks first: the remote "flipPayWarnInfo"; none asks when it has no value.
struct WarnInfo {
    long long level = 0, price = 0;
};
std::optional<WarnInfo> warnInfo();
bool shouldAsk(long long level, long long price, const std::optional<WarnInfo>& warn);
// "قطعة ذهبية", "قطعتين ذهبيتين", "N قطع ذهبية" (3 to 10), else "N قطعة ذهبية".
std::string priceInWords(long long price);

// Coins the turn costs now; 0 means free (and no price label). A price that is not a whole
// number above 0 is free.
long long getFlipPrice(bool cardSolved, const Clue& back, int clueIndex);
// Turns the card if allowed: free turns at once; too few coins give a toast and nothing else;
// otherwise pays (after a confirmation when one is due) and then runs onFlipped, at most once.
void flipCard(bool cardSolved, const Clue& back, int clueIndex, std::function<void()> onFlipped);

inline constexpr const char* kTooFewCoins = "عذرا ليس لديك رصيد كافي";

} // namespace vendrix::FlipHintManager
