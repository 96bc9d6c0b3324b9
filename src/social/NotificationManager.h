// Asking the player for the permission to show notifications, on the game's own occasions (a
// prize, a level, an open of the game). Least form of the scheduler's ask: the pre-prompt is a
// hook the reminders screens set; without one the player is taken as accepting it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::NotificationManager {

namespace Event {
inline constexpr const char* PRIZE = "prize";
inline constexpr const char* LEVEL = "level";
inline constexpr const char* OPEN = "open";
} // namespace Event

// False when notifications are already enabled, or when the player was asked before (setting
// notiAsked) and forced is not set. forced asks the system at once; otherwise the pre-prompt for
// the event runs and the system is asked when the player accepts. True when an ask was made.
bool askForPushNotificaiton(const std::string& event, bool forced = false);

// The pre-prompt: given the event, calls accept(true) when the player agrees.
using PrePrompt = std::function<void(const std::string& event, std::function<void(bool)> accept)>;
void setPrePrompt(PrePrompt prompt);

struct Ask {
    std::string event;
    bool forced = false;
};
// The asks made in this run, in order (dump and tests).
const std::vector<Ask>& asks();
nlohmann::json dumpSection();
void resetForNewRun();

} // namespace vendrix::NotificationManager
