/*
 * Turns game events into achievement progress and reports it to the platform's game service.
 * Events end in unlock, which looks the key up and passes it to reportPlain or reportTiered; both
 * wait for the connection answer, then either send or store the progress as pending. reportTiers
 * compares a total with the amount already sent and works out what each tier still needs. Tiered
 * amounts are running totals, and accumulate turns an increment into one before it is reported.
 * The data file, the table and the running amounts live in one shared state, each filled on first
 * use.
 */
#include "rewards/aches/Aches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cards/Hint.h"
#include "core/NetworkClock.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "engine/device_profile.h"

namespace vendrix::Aches {

using json = nlohmann::json;

namespace {

constexpr const char* kSubmitted = "achSubmitted";
constexpr const char* kToSubmit = "achToSubmit";
// Holds the time stamp of the latest completed page, or -1 once rush_hour has been unlocked.
constexpr const char* kPageTime = "newPageStartTime";

struct State {
    std::unique_ptr<DataSaver> file;
    // std::less<> lets a string_view be looked up without building a string.
    std::optional<std::map<std::string, Entry, std::less<>>> table;
    // Set when AchesTable builds the table, so that must have run before reportTiers reads it.
    bool android = false;
    // The amount each accumulating key has reached in this run, counted at call time: an
    // increment made while an earlier one still waits for the connection answer builds on it.
    std::map<std::string, double, std::less<>> running;
};
State& state() {
    static State s;
    return s;
}

bool onAndroid() {
    return engine::currentDevice().platform == engine::Platform::Android;
}

// The identifiers at the two services: Play Games ids on Android, Game Center ids elsewhere.
std::vector<std::string> idsFor(const std::string& key, size_t tiers, bool android) {
    std::vector<std::string> out;
    std::string base = android ? "vx.play." + key : "com.vendrix.ach." + key;
    // A single tier gets no number: mode_group stays as it is, while hint_bulb with two tiers ends
    // in _1 and _2 on Android and in .1 and .2 elsewhere.
    if (tiers <= 1) return {base};
    for (size_t i = 1; i <= tiers; ++i)
        out.push_back(base + (android ? "_" : ".") + std::to_string(i));
    return out;
}

std::map<std::string, Entry, std::less<>> buildTable(bool android) {
    struct Row {
        const char* key;
        // Must rise strictly, because reportTiers stops at the first tier not reached and, for
        // resLevels, divides by the distance between neighbours. Even one amount makes the
        // achievement tiered.
        std::vector<double> amounts;
        bool resLevels = false;
    };
    const std::vector<Row> rows = {
        {addicted1, {}},
        {addicted2, {}},
        {book_completed, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, true},
        {daily, {1, 10, 100, 1000}},
        {double_check, {}},
        {facebook, {}},
        {friends, {1, 5, 10}},
        {golden_touch, {}},
        {quick_solve, {}},
        {hint_bulb, {1, 10}},
        {hint_flash, {1, 10}},
        {hint_paint, {1, 10}},
        {mode_group, {10}},
        {mode_drazz, {10}},
        {overtake, {}},
        {page_completed, {10}},
        {rush_hour, {}},
        {secrets, {1, 3, 5, 10}},
        {share_game, {}},
        {share_page, {}},
        {coins_spent, {50, 500, 2000}},
        {topic_arabic, {100}},
        {topic_art, {100}},
        {topic_geography, {100}},
        {topic_image, {100}},
        {topic_hist, {100}},
        {topic_islam, {100}},
        {topic_knowledge, {100}},
        {topic_quiz, {100}},
        {topic_science, {100}},
        {topic_sport, {100}},
        {topic_tech, {100}},
    };
    std::map<std::string, Entry, std::less<>> t;
    for (const auto& r : rows)
        t[r.key] = Entry{idsFor(r.key, std::max<size_t>(1, r.amounts.size()), android), r.amounts,
                         r.resLevels};
    return t;
}

// Two records of a few dozen achievements.
DataSaver::Rules fileRules() {
    return {.maxBytes = 256 * 1024,
            .keys = {{kSubmitted, DataSaver::Kind::Object}, {kToSubmit, DataSaver::Kind::Object}}};
}

DataSaver& file() {
    auto& s = state();
    if (!s.file) s.file = std::make_unique<DataSaver>("aches", fileRules());
    return *s.file;
}

// A stored number, written whole when it has no fraction.
json number(double v) {
    // The limit lies just under 2^53, up to which a double holds every whole number exactly. So
    // 3.0 is stored as 3 and 2.5 stays a fraction.
    if (std::floor(v) == v && std::fabs(v) < 9e15) return static_cast<long long>(v);
    return v;
}

// The record under key as an object (a damaged file reads as empty).
json record(const char* key) {
    // The caller gets a copy, so a change counts only after it is written back with set.
    json v = file().get(key, json::object());
    return v.is_object() ? v : json::object();
}

double numberIn(const json& obj, std::string_view key) {
    auto it = obj.find(key);
    // A missing or non-numeric entry reads as 0, and so does the true that marks a waiting plain
    // achievement.
    return it != obj.end() && it->is_number() ? it->get<double>() : 0.0;
}

double sentOf(std::string_view key) {
    return numberIn(record(kSubmitted), key);
}
double pendingOf(std::string_view key) {
    return numberIn(record(kToSubmit), key);
}

void setPending(std::string_view key, json value) {
    json p = record(kToSubmit);
    p[std::string(key)] = std::move(value);
    file().set(kToSubmit, p);
}

// Drops the pending entry of key; a numeric one only when it is not above what was just sent.
void clearPending(std::string_view key, std::optional<double> reported = std::nullopt) {
    json p = record(kToSubmit);
    auto it = p.find(key);
    if (it == p.end()) return;
    // A pending 15 survives a report of 12 and goes out with a later submit; the true of a plain
    // achievement is not a number and is dropped.
    if (reported && it->is_number() && it->get<double>() > *reported) return;
    p.erase(it);
    file().set(kToSubmit, p);
}

void reportTiers(const std::string& key, const Entry& e, double amount) {
    double sent = sentOf(key);
    // Checked again here, since another report may have gone out while this one waited for the
    // connection answer.
    if (amount <= sent) {
        clearPending(key, sent);
        return;
    }
    bool android = state().android;
    auto& gc = comm_QuibGameCenter::getInstance();
    // The number of tiers completed in a row from the start. The tier after them may get partial
    // progress, those beyond it none: with tiers 1, 5 and 10 and an amount of 3, the first is
    // completed, the second gets its share and the third ends the loop.
    size_t reached = 0;
    for (size_t i = 1; i <= e.id.size() && i <= e.amounts.size(); ++i) {
        double tier = e.amounts[i - 1];
        double prev = i == 1 ? 0.0 : e.amounts[i - 2];
        if (sent >= tier) {
            reached = i;
            continue;
        }
        if (i != reached + 1) break;
        double p = 0;
        // Each tier counts from the previous threshold. With tiers of 10 and an amount of 25 from
        // nothing sent, Android gets steps of 10, 10 and 5, the other system 100, 100 and 50
        // percent. Moving sent up to the tier keeps the next one from counting the same steps
        // again.
        if (e.resLevels) {
            p = android ? std::min(amount - sent, tier - sent)
                        : std::min((amount - prev) * 100.0 / (tier - prev), 100.0);
            sent = std::min(tier, amount);
        } else if (!android) {
            // Off Android the value is the percentage reached in total, not an increment: 3 of 5
            // is 60.
            p = std::min(amount * 100.0 / tier, 100.0);
        } else if (prev <= sent) {
            // Part of this tier's count has already gone out with sent, so only the difference is
            // added: from 12 to 15 in a tier of 100 gives 3 steps.
            p = std::min(amount - sent, tier - sent);
        } else {
            // The amount sent earlier had not reached the previous tier, so this tier has had no
            // steps yet and gets the count from zero: going from 0 to 12 with tiers 1, 10 and 100
            // sends 1, 10 and 12.
            p = std::min(amount, tier);
        }
        if (p > 0) {
            gc.unlockAchievement(e.id[i - 1], {}, number(p), true);
            if (amount >= tier) reached = i;
        }
    }
    // The full amount is stored, even above the last tier. It is written before the pending entry
    // is cleared, so a stop in between leaves the progress on record.
    json s = record(kSubmitted);
    s[key] = number(amount);
    file().set(kSubmitted, s);
    clearPending(key, amount);
}

void reportTiered(const std::string& key, double amount) {
    if (amount <= sentOf(key)) return;
    // The answer may come later, so the callback owns its key and amount and looks the entry up
    // again; reload may have replaced the table meanwhile.
    comm_QuibGameCenter::getInstance().isConnected([key, amount](bool connected) {
        const auto& t = AchesTable();
        auto it = t.find(key);
        if (it == t.end()) return;
        if (!connected) {
            // The larger amount wins: a pending 7 is not lowered by a late 5, and nothing is
            // stored that has already been sent.
            if (amount > sentOf(key)) setPending(key, number(std::max(pendingOf(key), amount)));
            return;
        }
        reportTiers(key, it->second, amount);
    });
}

// Plain achievements leave no sent record, so every call reports again. The id is copied because
// the callback may outlive the entry.
void reportPlain(const std::string& key, const Entry& e) {
    std::string id = e.id.front();
    comm_QuibGameCenter::getInstance().isConnected([key, id](bool connected) {
        if (!connected) {
            setPending(key, true);
            return;
        }
        comm_QuibGameCenter::getInstance().unlockAchievement(id);
        clearPending(key);
    });
}

void rushHour() {
    json start = file().get(kPageTime, 0);
    // The -1 is final: once rush_hour is unlocked, page times are no longer kept.
    if (start.is_number() && start.get<double>() == -1) return;
    auto now = NetworkClock::localTime();
    if (start.is_string()) {
        if (auto t = NetworkClock::parseStamp(start.get<std::string>())) {
            // Compares neighbouring completions: pages at 10:00 and 10:40 are 0.67 hours apart and
            // unlock it, while 10:00 and 11:30 only move the start to 11:30. A missing or
            // unreadable stamp also just starts anew from now.
            double hours = std::chrono::duration<double, std::ratio<3600>>(now - *t).count();
            if (hours < 1) {
                unlock(rush_hour);
                file().set(kPageTime, -1);
                return;
            }
        }
    }
    file().set(kPageTime, NetworkClock::formatStamp(now));
}

} // namespace

// The reference stays valid until reload drops the table.
const std::map<std::string, Entry, std::less<>>& AchesTable() {
    auto& s = state();
    if (!s.table) {
        s.android = onAndroid();
        s.table = buildTable(s.android);
    }
    return *s.table;
}

void unlock(std::string_view key, double amount, bool accumulate) {
    const auto& t = AchesTable();
    auto it = t.find(key);
    // An unknown key is ignored without a report.
    if (it == t.end()) return;
    const Entry& e = it->second;
    if (!e.tiered()) {
        reportPlain(it->first, e);
        return;
    }
    if (accumulate) {
        auto& running = state().running;
        // The highest known total is the base: with 4 sent and 6 pending, an increment of 1 gives
        // 7. Storing the result in running before the report lets two quick increments give 7 and
        // 8 instead of 7 twice.
        double base = std::max(sentOf(key), pendingOf(key));
        auto r = running.find(key);
        if (r != running.end()) base = std::max(base, r->second);
        amount += base;
        running[it->first] = amount;
    }
    reportTiered(it->first, amount);
}

void levelSolved(const LevelInfo& info) {
    // Daily puzzles count for daily alone and leave the topics, golden_touch and page_completed
    // untouched.
    if (info.isDaily) {
        unlock(daily, info.stars);
        return;
    }
    if (info.firstTouch) unlock(golden_touch);
    struct Topic {
        const char* key;
        double weight;
    };
    static const Topic topics[] = {
        {topic_arabic, 1.6},  {topic_art, 0.2},   {topic_geography, 0.3}, {topic_hist, 0.2},
        {topic_image, 1.5},   {topic_islam, 0.8}, {topic_knowledge, 1},   {topic_quiz, 0.3},
        {topic_science, 0.6}, {topic_sport, 0.8}, {topic_tech, 0.5},
    };
    const char* best = nullptr;
    double bestTarget = 0, bestGap = 0;
    for (const auto& tp : topics) {
        // the weights are tenths: round the product before flooring so that 10 x 0.3 is 3
        double target = std::floor(std::round(info.index * tp.weight * 1e6) / 1e6);
        // Pending amounts count too, so levels solved offline do not raise the same topic again.
        double current = std::max(sentOf(tp.key), pendingOf(tp.key));
        double gap = target - current;
        // A topic 4 or more behind its target is brought up at once. Of the others only the one
        // furthest behind moves, the earlier row winning a tie: from an empty record, level 1
        // raises topic_arabic to 1 and level 2 then raises topic_image to 3.
        if (gap >= 4) {
            unlock(tp.key, target);
        } else if (gap > bestGap) {
            best = tp.key;
            bestTarget = target;
            bestGap = gap;
        }
    }
    if (best) unlock(best, bestTarget);
    // The level index is the total here, so the single tier of 10 is complete from level 10 on.
    unlock(page_completed, info.index);
}

void hintUsed(std::optional<int> kind, int level) {
    // Also covers a call without a kind; a kind other than the three below falls through without
    // effect.
    if (level < 6 || !kind) return;
    if (*kind == Hint::FLASH)
        unlock(hint_flash, 1, true);
    else if (*kind == Hint::PAINT)
        unlock(hint_paint, 1, true);
    else if (*kind == Hint::BULB)
        unlock(hint_bulb, 1, true);
}

void pageCompleted(int n) {
    unlock(book_completed, n);
    rushHour();
}

void submit() {
    json waiting = record(kToSubmit);
    // Emptied before the reports go out: an answer that finds the service offline (at once on
    // iOS) puts its own entry back.
    file().set(kToSubmit, json::object());
    // Pending amounts are totals, so accumulate must be false: with 4 sent and 6 waiting, true
    // would report 10. A plain entry's true becomes 0, which unlock ignores. The loop walks its
    // own copy, so callbacks may write the record meanwhile.
    for (auto& [key, value] : waiting.items())
        unlock(key, value.is_number() ? value.get<double>() : 0, false);
}

DataSaver& store() {
    return file();
}

// The running amounts must go as well, or increments would build on the earlier run instead of on
// what the file holds.
void reload() {
    auto& s = state();
    s.file = std::make_unique<DataSaver>("aches", fileRules());
    s.table.reset();
    s.running.clear();
}

} // namespace vendrix::Aches
