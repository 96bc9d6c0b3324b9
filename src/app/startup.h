// The game's entry: the start-up steps in their fixed order, run once per launch, and the trace
// of the steps as they ran (the runner's dump section "startup"). Remote configuration comes
// before crash reports so that a remote or cached useCrashLog is the one crash reports use.
// The first part runs while the app is set up (the stage exists, no scene yet); the second when
// the game is entered, so that a test can prepare stored values in between.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::startup {

struct Launch {
    std::optional<unsigned long long> seed; // --seed: wins over the time seed
    nlohmann::json notification;            // the launch options' notification, or null
};

// Steps 1 to 14: links service, remote configuration, background, settings, safe area, seed,
// crash reports and analytics, level set, recorder, ad layers and wallet, network clock, video
// and notification handler, ad initialisation, the game-services timer, the listeners.
void runFirstSteps(const Launch& launch);
// Steps 15 to 18: the main menu, the launch notification, the push ask, the event listeners.
bool runLastSteps();

// The trace: one entry per step or later start-up event, in order, with the frame-clock ms and
// the device Unix seconds at which it ran.
struct TraceEntry {
    std::string step;
    double ms = 0;
    double deviceSeconds = 0;
};
const std::vector<TraceEntry>& trace();
void note(const std::string& step);
nlohmann::json dumpSection();

// The game-services login that the start-up's timer runs.
void gameServicesLogin();
// The auto-login rule at this moment.
bool autoLoginRuleHolds();
// The push-permission ask of a start.
void pushAskAtStart();

// Forgets the trace and the listeners' state (the engine was reset).
void resetForNewRun();

} // namespace vendrix::startup
