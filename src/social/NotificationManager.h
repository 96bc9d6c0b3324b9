// What the reminder scheduler hears from play: the level being played and each answer found. It
// keeps the level in play (forgotten once the level is finished) and the time of the last play,
// which the reminders are planned from; the scheduling itself comes with the reminders.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vendrix::NotificationManager {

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
void resetForNewRun();

} // namespace vendrix::NotificationManager
