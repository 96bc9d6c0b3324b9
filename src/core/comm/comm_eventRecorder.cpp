#include "core/comm/comm_eventRecorder.h"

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

long long deviceNow() {
    return static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds()));
}

} // namespace

DataSaver& store() {
    auto& s = slot();
    if (!s) s = std::make_unique<DataSaver>(kFileName);
    return *s;
}

void reload() {
    slot() = std::make_unique<DataSaver>(kFileName);
}

void record(std::string_view name) {
    // Both keys in one write, so a stop in between cannot leave a time without its count.
    store().set(name, deviceNow(), true);
    incTimesOccured(name);
}

std::optional<double> lastOccur(std::string_view name) {
    auto t = store().get(name);
    if (!t.is_number()) return std::nullopt;
    return engine::Clock::get().deviceUnixSeconds() - t.get<double>();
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
