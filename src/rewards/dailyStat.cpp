/*
 * Reads and writes timer maps through one DataSaver, which store makes on first use and reload
 * replaces. Reading passes the stored JSON through readTimerMap, which checks each entry by
 * itself, so one bad entry does not cost the rest. Writing always uses the object form with text
 * keys.
 */
#include "rewards/dailyStat.h"

#include <charconv>
#include <memory>

#include "engine/log.h"

namespace vendrix::dailyStat {

namespace {

std::unique_ptr<DataSaver>& file() {
    static std::unique_ptr<DataSaver> f;
    return f;
}

std::optional<int> wholeInt(const nlohmann::json& v) {
    auto n = DataSaver::wholeNumber(v);
    // A float passes only without a fraction: 3.0 reads as 3, while 3.5 is refused.
    if (!n || !v.is_number() || (v.is_number_float() && v.get<double>() != double(*n)))
        return std::nullopt;
    // The bound keeps the cast to int from overflowing.
    if (*n < -1'000'000'000 || *n > 1'000'000'000) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<int> indexOfText(const std::string& key) {
    int n = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    // The whole text must be a number from 1 up: "12" passes, while "12a", "0" and an empty text
    // do not.
    if (ec != std::errc() || end != key.data() + key.size() || n < 1) return std::nullopt;
    return n;
}

} // namespace

std::optional<TimerMap> readTimerMap(const nlohmann::json& value) {
    TimerMap map;
    if (value.is_object()) {
        for (const auto& [key, v] : value.items()) {
            auto index = indexOfText(key);
            auto ticks = wholeInt(v);
            if (index && ticks) map[*index] = *ticks;
        }
        return map;
    }
    if (value.is_array()) {
        // A refused element leaves a gap and the later ones keep their index: [5, "x", 7] gives 1
        // -> 5 and 3 -> 7.
        for (size_t i = 0; i < value.size(); ++i)
            if (auto ticks = wholeInt(value[i])) map[static_cast<int>(i) + 1] = *ticks;
        return map;
    }
    return std::nullopt;
}

std::optional<TimerMap> getTimers(const std::string& puzzleId) {
    return readTimerMap(store().get(puzzleId));
}

void setTimers(const std::string& puzzleId, const std::optional<TimerMap>& map) {
    nlohmann::json value;
    if (map) {
        value = nlohmann::json::object();
        for (const auto& [index, ticks] : *map)
            value[std::to_string(index)] = ticks;
    }
    if (!store().set(puzzleId, value))
        engine::logLine(std::string("dailyStat: could not write ") + kFileName);
}

DataSaver& store() {
    auto& f = file();
    if (!f) f = std::make_unique<DataSaver>(kFileName);
    return *f;
}

// References taken from store() earlier are dead after this, as the old DataSaver is destroyed.
void reload() {
    file() = std::make_unique<DataSaver>(kFileName);
}

} // namespace vendrix::dailyStat
