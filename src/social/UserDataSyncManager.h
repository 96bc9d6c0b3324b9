// Throttled upload of the player's progress (level, hint counts, spins, coins) to the cloud row.
// Each check weighs the changes since the last upload (the uploaded snapshot) against a policy,
// 1 (most eager) to 3, chosen from the player's friends, level and country; a change is sent
// when its weighted score reaches 1. Wallet changes ("OnCoinsChanged") start a check. While held
// (the hint shop is open) or while a login merge is deciding, only forced uploads pass, and a
// forced one waits for the merge's decision first.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"

namespace vendrix::UserDataSyncManager {

using ReplyCallback = std::function<void(const ParseReply&)>;

// The progress fields in weight order.
inline constexpr std::array<const char*, 6> kProgressFields = {"level", "h1", "h2", "h3", "s", "c"};

struct PolicyInputs {
    bool hasFriends = false;
    long long level = 1;                // highest solved + 1
    std::optional<std::string> country; // the saved lower-case code, if any
};
// The policy for these facts under the remote configuration ("forcedPolicy", "noFriendsLevel",
// the rich and poor country lists and their steps); 1..3, or "forcedPolicy" as it stands.
int choosePolicy(const PolicyInputs& in);
// The facts of the current player: friends known now (nothing fetched), level, saved country.
PolicyInputs currentInputs();

// The weighted score of the differences fresh - snapshot over the six progress fields (a field
// the snapshot lacks counts as 0), under the weights of the policy ("policyWeights"; a policy
// past the list uses its last entry).
double worthScore(const nlohmann::json& fresh, const nlohmann::json& snapshot, int policy);
// A score of 1 or more is worth an upload; sums of decimal weights that make exactly 1 on paper
// (10 x 0.1) land a hair below it in binary, so the border has a small tolerance.
bool isWorth(double score);

// Uploads the changed progress fields when forced or worth it; cb gets {isError, status,
// message?}. Refused while the user is not valid, and (unless forced) while held or merging.
// Forced with nothing changed, the row is read: a row behind this device (another device wrote
// a lower level) gets every progress field again.
void syncProgress(ReplyCallback cb = {}, bool force = false);
void commitChangesToServer(const nlohmann::json& changes, ReplyCallback cb);
void hold();
// Releases the hold and checks at once.
void unhold();
bool isHold();
void forceSync(ReplyCallback cb);
void syncWithServer(ReplyCallback cb);

// Makes the manager (it listens to "OnCoinsChanged" from then on). Every operation makes it too;
// start-up calls it so wallet changes are watched before anything else runs.
void getInstance();
// Forgets the hold and the subscription (tests; the engine reset drops listeners).
void resetForNewRun();

} // namespace vendrix::UserDataSyncManager
