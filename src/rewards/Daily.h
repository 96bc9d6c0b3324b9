// The player's record of daily-puzzle stars (monthsStars) and the player's row of the backend class
// "Progress_QZ", an older per-player progress object found by the user id of the player's
// associated account. getStars loads the record into memory and into the setting "dailySolved";
// getLevelProgress reads the highest solved level the row keeps (stored negated).
//
// The record: month k, counted from the month of the remote date "dailyStartDate", owns elements
// 2k+1 (days 1-16) and 2k+2 (days 17-31) of the list; each day is a 2-bit field of 0 to 3 stars.
// The first element of a month uses 32 bits, so elements are 64-bit numbers.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::Daily {

// ---- the star record ----
using StarsCallback = std::function<void(const nlohmann::json& monthsStars)>;
// Answers from "dailySolved" once it holds a record, with no request. Otherwise reads the row by
// the stored "progressId" (unless forceQuery; a failed read falls back to the query by user id)
// or queries it by user id. A query that finds no row stores an empty record; an error answer
// stores nothing and answers an empty list, so the row is asked for again next run; a request
// that gets no reply at all answers nothing. A player with no associated account (or only the
// settings' placeholder) gets an empty list and nothing is stored.
void getStars(StarsCallback cb, bool forceQuery = false);
// The record as last loaded; nothing before the first load.
const std::optional<nlohmann::json>& monthsStars();
// Stars (0 to 3) of day d of month k (0 = the start month) in a record; 0 for what it lacks.
int dayStars(const nlohmann::json& record, long long monthIndex, int day);
// The same in the loaded record for a calendar date.
int getDateStars(std::chrono::year_month_day date);
// The month of "dailyStartDate" ("16 April 2018"), read once.
std::chrono::year_month startMonth();

// ---- the row's level ----
struct LevelProgress {
    bool isError = false;
    std::string reason;
    long long level = 0;
};
inline constexpr const char* kNoAccountReason = "يجب التسجيل في الفيسبوك لحفظ التقدّم";
// The highest solved level the player's row holds: its absolute value, 0 when none, clamped to the
// level count (a value that is not a whole number counts as 0). assoc null: the setting
// associatedWith. Without a user id the answer is an error with kNoAccountReason. A request that
// fails answers nothing.
void getLevelProgress(std::function<void(const LevelProgress&)> cb,
                      const nlohmann::json& assoc = nullptr);

// The user id of an association record {user: {id, name}, score}; nothing for a record without
// one or with the settings' placeholder id.
std::optional<std::string> associatedUserId(const nlohmann::json& assoc);
// A level from outside (the legacy row, the leaderboard, the device cloud): a whole number read
// as its absolute value and held to 0..level count; anything else is 0.
long long legacyLevel(const nlohmann::json& value);

// Forgets the loaded record and the start month (a new run, tests).
void resetForNewRun();

} // namespace vendrix::Daily
