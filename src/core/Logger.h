// A developer log kept in memory: entries by tag with a level and a "%H:%M:%S.mmm" time, printed
// as they come and shown again by tag. While installed, the key "p" toggles a tag picker and shows
// every entry, "c" clears the log; no key is taken from the game.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::Logger {

inline constexpr const char* kAllTags = "ALL_TAGS";
// The levels in rising order; "DEBUG" when none is given.
inline constexpr const char* kLevels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

struct Entry {
    std::string tag, level, time, message;
    nlohmann::json data;
};

// Keeps and prints one entry: tag, "   ========>   ", the time, the message as JSON, ":" and the
// data as indented JSON. Nothing while logging is off.
void log(const std::string& tag, const std::string& message, const nlohmann::json& data = nullptr,
         const std::string& level = "DEBUG");
// Prints "******** " tag "  ********" and the tag's entries (of one level when given), or every
// tag's for kAllTags.
void show(const std::string& tag = kAllTags, const std::string& level = "");
void clear();
void enable(bool on);
// Stored only; entries always carry their time.
void timestamp(bool on);
bool timestampOn();

// The tags in the order they first appeared, and the entries show(tag, level) would print.
std::vector<std::string> tags();
std::vector<Entry> entries(const std::string& tag = kAllTags, const std::string& level = "");
// The picker the "p" key toggles: open or not, the choices it lists (kAllTags, then the tags),
// and choosing one, which shows it and closes the picker.
bool pickerOpen();
std::vector<std::string> pickerChoices();
void choose(const std::string& tag);

// The key listener on the engine's global key event.
void installKeys();
// Empty, enabled, no picker (a new run, tests).
void reset();

} // namespace vendrix::Logger
