// The reminder scheduler: keeps up to nine local notifications pending that bring the player back,
// placed at the hours this player usually plays (counted per weekday and hour in the data file
// "noti_data"), each with a text about the level in progress, the next level, the page or the
// game (NotiContent). The level board reports each level start and each found answer; the
// scheduler then replaces all reminders, only those whose text went stale, or none. It also owns
// the pre-prompt that asks the player to allow notifications. Nothing is placed while
// notifications are not allowed.
//
// A full schedule cancels only the reminders it placed itself (their ids are kept in "noti_data",
// so a later run still finds them): the game's other notices, such as a book's opening, stay.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix {

class FillPuzzle;

namespace NotificationManager {

inline constexpr const char* kFileName = "noti_data";

// ---- times: seconds since 0001-01-01 00:00 on the network clock's local scale ----
using LocalSeconds = long long;
inline constexpr LocalSeconds kDay = 86400;
LocalSeconds now();
// 1 = Sunday ... 7 = Saturday.
int weekdayOf(LocalSeconds t);
LocalSeconds dayStart(LocalSeconds t);
// "su", "m", "tu", "w", "th", "f", "sa" for days 1..7.
std::string_view dayName(int day);
// The key a moment of play counts under: day name, "_", hour to the nearest whole hour (half
// hours go up; 23:30 and later count as 24 of that day).
std::string activityKey(LocalSeconds t);

// ---- activity patterns and slots ----
struct HourCount {
    int hour = 0;
    long long count = 0;
};
struct DayPattern {
    int day = 1;
    std::vector<HourCount> hours; // by count, highest first; equal counts by the earlier hour
    long long total = 0;
};
struct QuietHours {
    int start = 0, end = 0;
    bool contains(int hour) const;
};
// The active weekday-hours of "activityStats", days by total (highest first, equal totals by
// the earlier day). Keys of another form are ignored.
std::vector<DayPattern> activityPatterns(const nlohmann::json& stats, long long threshold,
                                         const std::optional<QuietHours>& quiet);
// The best active hour inside [from, to], or nothing when none falls inside.
std::optional<LocalSeconds> bestTimeInWindow(const std::vector<DayPattern>& patterns,
                                             LocalSeconds from, LocalSeconds to);

enum class NotiSlotType {
    NEXT_DAY,
    AFTER_THREE_DAYS,
    AFTER_WEEK,
    NEXT_WEEKS_BEST_HOUR,
    NEXT_WEEKS_BEST_DAY,
    DEFAULT
};
// "next_day", "three_days", "after_week", "next_weeks_best_hour", "next_weeks_best_day",
// "default".
std::string_view toString(NotiSlotType kind);

struct Slot {
    NotiSlotType kind = NotiSlotType::DEFAULT;
    LocalSeconds at = 0;
};

// The remote values the slots are placed by.
struct Config {
    long long weeksBestHour = 3;
    long long weeksBestDay = 3;
    std::vector<double> defaultHours = {24, 72, 168, 336, 504, 672, 840, 1008};
    bool useTracking = true;
};
Config config();
std::vector<Slot> slotList(const std::vector<DayPattern>& patterns, LocalSeconds now,
                           const Config& config);

// ---- what the board reports ----
// A full schedule when none was ever made.
void firstScheduleEver();
void levelStarted(const FillPuzzle& puzzle, int levelIndex);
void solvedQuestion(const FillPuzzle& puzzle, int levelIndex, std::string_view answer,
                    bool levelCompleted);
// Replaces the reminders: selectively at the listed slot positions (1-based) when that is
// possible, else all of them.
void schedule(const std::vector<int>& positions = {});

// The run's tracker and live slots, for the dump and tests.
struct LiveSlot {
    std::optional<int> id;
    LocalSeconds at = 0;
};
struct State {
    std::optional<int> levelPlaying; // the level last reported; kept after it was completed
    bool puzzleLive = false;         // a level is being played (not completed)
    int answersFound = 0;            // over the run
    std::vector<LiveSlot> slots;
};
const State& state();

// ---- the permission ask ----
namespace Event {
inline constexpr const char* PRIZE = "prize";
inline constexpr const char* LEVEL = "level";
inline constexpr const char* OPEN = "open";
} // namespace Event

// False when notifications are already allowed, or when the system was asked before (setting
// notiAsked) and forced is not set. forced asks the system at once; otherwise the pre-prompt of
// the event shows and the system is asked when the player allows. True when a prompt was shown
// or the system was asked. A grant places the first reminders and uploads the player's data
// with the new push token.
bool askForPushNotificaiton(const std::string& event, bool forced = false);

struct Ask {
    std::string event;
    bool forced = false;
};
// The asks made in this run, in order.
const std::vector<Ask>& asks();
// The dump's "push_asks": the asks; "reminders": the stored state and the live slots.
nlohmann::json dumpSection();
nlohmann::json remindersSection();

// Forgets the run's state and reads "noti_data" again (a new run, tests).
void resetForNewRun();

} // namespace NotificationManager
} // namespace vendrix
