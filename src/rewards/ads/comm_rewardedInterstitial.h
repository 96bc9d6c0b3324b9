// A rewarded full-screen ad over its own "P1" placement, offered by a popup with a count-down and
// paid by a second popup. Nothing in the game calls it yet; its texts come from the remote
// configuration and are filled by literal substitution only.
#pragma once
#include <functional>
#include <string>

namespace vendrix::comm_rewardedInterstitial {

// Each "%s" / "%d" of text replaced by value, left to right; every other character, "%" and
// specifiers included, stays as it stands.
std::string fillTemplate(const std::string& text, const std::string& marker,
                         const std::string& value);

// The texts of the offer and reward popups.
std::string offerTitle();
std::string offerMessage();
std::string countDownText(int secondsLeft);
std::string rewardTitle();
std::string rewardMessage();
int rewardValue();

void init();
void setRewardListener(std::function<void(int coins)> listener);
// Pays the reward: to the listener when one is set, else into the wallet.
void onRewardGranted();
bool shouldShow(const std::string& name, bool withProbability);
void load(const std::string& name);
bool isLoaded(const std::string& name);
void show(const std::string& name);
void resetForNewRun();

} // namespace vendrix::comm_rewardedInterstitial

namespace vendrix::comm_offerwalls {

// Configures each known provider of the remote list "offerwalls" (Android only).
void configure();
// Kept for the callers; the coins of an offerwall are never reported.
void refreshCoins(std::function<void(long long coins)> callback);
int configuredCount();
void resetForNewRun();

} // namespace vendrix::comm_offerwalls
