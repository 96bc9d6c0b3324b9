// The restore of progress kept by earlier versions of the game: the level in the player's legacy
// "Progress_QZ" row (Daily::getLevelProgress), the score on the game service's levels
// leaderboard (Android) and the guest backup in the device cloud (iOS). The largest replaces the
// highest solved level when it is higher, and a popup tells the outcome. Without a synchronised
// network clock the player is asked to try again.
#pragma once
#include <string>

namespace vendrix::ProgressLoader {

inline constexpr const char* kSpinner = "res/ui2/geometry752.png";
inline constexpr double kSpinnerSize = 250;
inline constexpr double kSpinnerTurnMs = 1000;
inline constexpr double kRetrySpinnerMs = 1000;

// auto: started from the main menu's welcome-back question; the messages then point to the
// settings. The three reads run side by side; a read that never answers (a failed request, a
// failed login) leaves the restore without a report.
void restoreProgress(bool autoRestore = false);

// The results of the restore under way (shared by every restore of the run): -1 while awaited.
struct Results {
    long long parseLevel = -1;
    long long leaderboardLevel = -1;
    long long cloudLevel = -1;
    bool autoRestore = false;
    bool reported = false;
    int reports = 0; // reports shown in this run
};
const Results& results();

// Forgets the results (a new run, tests).
void resetForNewRun();

} // namespace vendrix::ProgressLoader
