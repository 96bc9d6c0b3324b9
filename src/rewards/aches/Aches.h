// Achievement progress on the platform's game service, reached only through comm_QuibGameCenter.
// Holds the achievement table, works out how far each tiered achievement has come and keeps in
// the data file "aches" what was reported ("achSubmitted") and what waits for the next connection
// ("achToSubmit"), so that progress made offline goes out with submit() after the next login.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/comm/comm_datasaver.h"

namespace vendrix::Aches {

// The achievement keys; each one's value is its own text.
#define VENDRIX_ACH_KEY(name) inline constexpr const char* name = #name;
VENDRIX_ACH_KEY(addicted1)
VENDRIX_ACH_KEY(addicted2)
VENDRIX_ACH_KEY(book_completed)
VENDRIX_ACH_KEY(daily)
VENDRIX_ACH_KEY(double_check)
VENDRIX_ACH_KEY(facebook)
VENDRIX_ACH_KEY(friends)
VENDRIX_ACH_KEY(golden_touch)
VENDRIX_ACH_KEY(quick_solve)
VENDRIX_ACH_KEY(hint_bulb)
VENDRIX_ACH_KEY(hint_flash)
VENDRIX_ACH_KEY(hint_paint)
VENDRIX_ACH_KEY(mode_group)
VENDRIX_ACH_KEY(mode_drazz)
VENDRIX_ACH_KEY(overtake)
VENDRIX_ACH_KEY(page_completed)
VENDRIX_ACH_KEY(rush_hour)
VENDRIX_ACH_KEY(secrets)
VENDRIX_ACH_KEY(share_game)
VENDRIX_ACH_KEY(share_page)
VENDRIX_ACH_KEY(coins_spent)
VENDRIX_ACH_KEY(topic_arabic)
VENDRIX_ACH_KEY(topic_art)
VENDRIX_ACH_KEY(topic_geography)
VENDRIX_ACH_KEY(topic_image)
VENDRIX_ACH_KEY(topic_hist)
VENDRIX_ACH_KEY(topic_islam)
VENDRIX_ACH_KEY(topic_knowledge)
VENDRIX_ACH_KEY(topic_quiz)
VENDRIX_ACH_KEY(topic_science)
VENDRIX_ACH_KEY(topic_sport)
VENDRIX_ACH_KEY(topic_tech)
#undef VENDRIX_ACH_KEY

struct Entry {
    std::vector<std::string> id; // one identifier, or one per tier
    std::vector<double> amounts; // ascending tier thresholds; empty for a plain achievement
    bool resLevels = false;      // each tier counts only the progress since the previous one
    bool tiered() const { return !amounts.empty(); }
};

// The table for the current device's platform (Android ids on Android, Game Center ids on every
// other system), built on first use.
const std::map<std::string, Entry, std::less<>>& AchesTable();

// Progress of one achievement. amount is ignored for a plain achievement; with accumulate it is an
// increment on the larger of the sent and the pending amount.
void unlock(std::string_view key, double amount = 0, bool accumulate = false);

struct LevelInfo {
    int index = 0; // 1-based
    bool isDaily = false;
    bool firstTouch = false;
    double stars = 0; // the daily puzzles' total, with isDaily
};
void levelSolved(const LevelInfo& info);
// A hint of a Hint kind spent on a level (1-based); levels below 6 do not count.
void hintUsed(std::optional<int> kind, int level);
// n pages completed over all books: (book - 1) * 10 + page.
void pageCompleted(int n);
// Sends everything waiting in "achToSubmit".
void submit();

DataSaver& store();
// Opens "aches" again and rebuilds the table for the current device (a new run, in tests).
void reload();

} // namespace vendrix::Aches
