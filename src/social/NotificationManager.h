// What the reminder scheduler hears from play, and its ask for the permission to show
// notifications. Least forms until the reminders come: it keeps the level in play (forgotten once
// the level is finished) and the time of the last play, which the reminders are planned from; the
// ask's pre-prompt is a hook the reminders screens set, and without one the player is taken as
// accepting it.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::NotificationManager {

// ---- play ----
void levelStarted(std::string_view puzzleId, int levelNumber);
void solvedQuestion(std::string_view puzzleId, int levelNumber, std::string_view answer,
                    bool levelFinished);

struct State {
    std::optional<int> levelPlaying;
    std::string puzzleId;
    int answersFound = 0;         // over the run
    double lastPlayDeviceSec = 0; // device time of the last play
};
const State& state();

// ---- the permission ask ----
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

// Forgets the play state, the asks and the pre-prompt (a new run, tests).
void resetForNewRun();

} // namespace vendrix::NotificationManager
