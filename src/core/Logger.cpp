/*
 * Keeps log entries in one shared state and prints them through the engine's log. log() stores an
 * entry and prints it at once; show() picks stored entries with entries() and prints them in the
 * same format. The key listener and the picker work on the same state, so clearing the log leaves
 * the picker with kAllTags alone.
 */
#include "core/Logger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::Logger {

namespace {

struct State {
    std::vector<Entry> entries;
    std::vector<std::string> tags;
    bool enabled = true;
    bool timestamps = false;
    bool picker = false;
    engine::ListenerId keys = 0;
};

State& state() {
    static State s;
    return s;
}

// "%H:%M:%S.mmm" of the device's local time.
std::string timeText() {
    double local = engine::Clock::get().deviceLocalSeconds();
    auto ms = static_cast<long long>(std::floor(local * 1000));
    // Adding a day before the second remainder keeps the result in 0..86399999 even before 1970:
    // -1 becomes 86399999, printed as 23:59:59.999.
    long long day = ((ms % 86400000) + 86400000) % 86400000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", day / 3600000, day / 60000 % 60,
                  day / 1000 % 60, day % 1000);
    return buf;
}

void print(const Entry& e) {
    engine::logLine(e.tag + "   ========>   " + e.time + nlohmann::json(e.message).dump() + ":" +
                    e.data.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

void log(const std::string& tag, const std::string& message, const nlohmann::json& data,
         const std::string& level) {
    auto& s = state();
    if (!s.enabled) return;
    if (std::find(s.tags.begin(), s.tags.end(), tag) == s.tags.end()) s.tags.push_back(tag);
    // An empty level is stored as "DEBUG", so no entry has an empty level and entries() can use
    // the empty string to mean every level.
    s.entries.push_back({tag, level.empty() ? "DEBUG" : level, timeText(), message, data});
    print(s.entries.back());
}

std::vector<Entry> entries(const std::string& tag, const std::string& level) {
    std::vector<Entry> out;
    for (const auto& e : state().entries)
        if ((tag == kAllTags || e.tag == tag) && (level.empty() || e.level == level))
            out.push_back(e);
    return out;
}

void show(const std::string& tag, const std::string& level) {
    engine::logLine("******** " + tag + "  ********");
    for (const auto& e : entries(tag, level))
        print(e);
}

void clear() {
    state().entries.clear();
    state().tags.clear();
}

void enable(bool on) {
    state().enabled = on;
}

void timestamp(bool on) {
    state().timestamps = on;
}

bool timestampOn() {
    return state().timestamps;
}

std::vector<std::string> tags() {
    return state().tags;
}

bool pickerOpen() {
    return state().picker;
}

std::vector<std::string> pickerChoices() {
    std::vector<std::string> out{kAllTags};
    for (const auto& t : state().tags)
        out.push_back(t);
    return out;
}

void choose(const std::string& tag) {
    state().picker = false;
    show(tag);
}

void installKeys() {
    auto& s = state();
    // Without this removal a second call would leave two listeners, and one press of "p" would
    // open the picker and close it again.
    if (s.keys) engine::Runtime::get().removeEventListener("key", s.keys);
    s.keys = engine::Runtime::get().addEventListener("key", [](engine::Event& e) {
        if (e.phase != "down") return false;
        if (e.keyName == "p") {
            state().picker = !state().picker;
            // Runs when the picker closes as well as when it opens, so each press prints the whole
            // log.
            show(kAllTags);
        } else if (e.keyName == "c") {
            clear();
        }
        return false;
    });
}

void reset() {
    auto& s = state();
    s.entries.clear();
    s.tags.clear();
    s.enabled = true;
    s.timestamps = false;
    s.picker = false;
    s.keys = 0;
}

} // namespace vendrix::Logger
