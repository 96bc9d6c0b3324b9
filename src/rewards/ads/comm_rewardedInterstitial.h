// A rewarded full-screen ad over its own "P1" placement. It loads and walks its entries, waits
// and queues like the interstitial placements; every show goes through an offer popup whose
// count-down starts the ad (or whose button declines it), and a watched ad is paid by a second
// popup. Nothing in the game calls it yet. The offer text comes from the remote configuration and
// is filled by literal substitution only.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace vendrix::popup {
class Popup2;
}

namespace vendrix::comm_rewardedInterstitial {

// Each "%s" / "%d" of text replaced by value, left to right; every other character, "%" and
// specifiers included, stays as it stands.
std::string fillTemplate(const std::string& text, const std::string& marker,
                         const std::string& value);

// The texts of the offer and reward popups.
std::string offerTitle();
std::string offerMessage();
std::string countDownText(int secondsLeft);
std::string declineText();
std::string rewardTitle();
std::string rewardMessage();
std::string claimText();
int rewardValue();

void init();
// Receives the coins of a watched ad instead of the wallet.
void setRewardListener(std::function<void(int coins)> listener);
// Pays the reward: to the listener when one is set, else into the wallet.
void onRewardGranted();
// Whether the offer may be made now: the level, the spans since the last offer and the last ad,
// then (withProbability) the chance weighed with the player's last answers.
bool shouldShow(const std::string& name, bool withProbability);
void load(const std::string& name);
bool isLoaded(const std::string& name);
// The offer popup for the placement's loaded ad; false when there is none to offer or an offer
// is open already.
bool preShow(const std::string& name);
// As the interstitial placements' show: the offer when an ad is loaded (and fresh when asked),
// else, unless noQueue, waits for a load.
void show(const std::string& name, bool noQueue = false, bool checkFresh = false);
// True when no full-screen ad was shown within spanSec, so a show was asked for.
bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh);

// For tests and galleries.
std::shared_ptr<popup::Popup2> offerPopup();
std::shared_ptr<popup::Popup2> rewardPopup();
std::string status(const std::string& name);
bool busy();
void resetForNewRun();

} // namespace vendrix::comm_rewardedInterstitial

namespace vendrix::comm_offerwalls {

// Configures each known provider of the remote list "offerwalls", in order (Android only).
void configure();
// Kept for the callers; the coins of an offerwall are never reported.
void refreshCoins(std::function<void(long long coins)> callback);
int configuredCount();
void resetForNewRun();

} // namespace vendrix::comm_offerwalls
