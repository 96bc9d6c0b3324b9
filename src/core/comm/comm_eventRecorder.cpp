#include "core/comm/comm_eventRecorder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/numbers.h"

namespace vendrix::comm_eventRecorder {

namespace {

std::unique_ptr<DataSaver>& slot() {
    static std::unique_ptr<DataSaver> s;
    return s;
}

std::string countKey(std::string_view name) {
    return std::string(name) + "_n";
}

// A device clock corrected by a few seconds may read a moment before a time it just stored.
constexpr double kClockSlackSec = 60;

long long deviceNow() {
    return static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds()));
}

} // namespace

// A time and a count for each of a few dozen names, all numbers.
DataSaver::Rules fileRules() {
    return {.maxBytes = 256 * 1024, .otherKeys = DataSaver::Kind::Number};
}

DataSaver& store() {
    auto& s = slot();
    if (!s) s = std::make_unique<DataSaver>(kFileName, fileRules());
    return *s;
}

void reload() {
    slot() = std::make_unique<DataSaver>(kFileName, fileRules());
}

void record(std::string_view name) {
    // Both keys in one write, so a stop in between cannot leave a time without its count.
    store().set(name, deviceNow(), true);
    incTimesOccured(name);
}

std::optional<double> lastOccur(std::string_view name) {
    auto t = store().get(name);
    if (!t.is_number()) return std::nullopt;
    double since = engine::Clock::get().deviceUnixSeconds() - t.get<double>();
    // A time ahead of the clock was stored before the clock was set back: when it happened is
    // unknown, and taken as it stands it would count as "just now" until the clock caught up.
    if (since < -kClockSlackSec) return std::nullopt;
    return std::max(since, 0.0);
}

bool hasOccurredRecently(std::string_view name, double seconds) {
    auto since = lastOccur(name);
    return since && *since <= seconds;
}

bool hasOccured(std::string_view name) {
    return timesOccured(name) > 0;
}

long long timesOccured(std::string_view name) {
    return DataSaver::wholeNumber(store().get(countKey(name))).value_or(0);
}

long long incTimesOccured(std::string_view name) {
    // A count at the top of its range stays there: wrapping to a negative number would make a
    // "first time" happen again.
    long long n = engine::saturatingAdd(timesOccured(name), 1LL);
    store().set(countKey(name), n);
    return n;
}

void resetTimesOccured(std::string_view name) {
    store().set(countKey(name), 0);
}

} // namespace vendrix::comm_eventRecorder
