/*
 * Keeps keyed JSON values with an expiry second in memory and mirrors them to a DataSaver store.
 * m_info is the working copy: reload() fills it from the store, get() reads it, and add() and
 * remove() change it and then save() the whole map. Expired entries leave either when get() meets
 * them or in reload(), and in both cases only with cleanExpired set.
 */
#include "social/DataCache.h"

#include <cmath>

#include "engine/clock.h"

namespace vendrix {

namespace {

// An entry's expiry second; nothing when the entry or its field is damaged.
std::optional<long long> expiryOf(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find("expTime");
    if (it == entry.end()) return std::nullopt;
    return DataSaver::wholeNumber(*it);
}

} // namespace

long long cacheNowSeconds() {
    return static_cast<long long>(std::floor(engine::Clock::get().deviceUnixSeconds()));
}

// Other players' records and ids: thousands of entries at most.
DataCache::DataCache(Options options)
    : m_options(std::move(options)),
      m_store(m_options.name, DataSaver::Rules{.maxBytes = 4 * 1024 * 1024,
                                               .keys = {{"info", DataSaver::Kind::Object}}}) {
    reload();
}

std::optional<nlohmann::json> DataCache::get(std::string_view key, bool ignoreExpiry) {
    auto it = m_info.find(key);
    if (it == m_info.end()) return std::nullopt;
    auto expiry = expiryOf(*it);
    // A damaged expiry counts as stale. With ignoreExpiry even an expired entry is returned, and
    // it is not erased.
    bool fresh = ignoreExpiry || (expiry && cacheNowSeconds() < *expiry);
    if (!fresh) {
        // Erases from memory only; the stored copy keeps the entry until the next save().
        if (m_options.cleanExpired) m_info.erase(it);
        return std::nullopt;
    }
    // Matters for ignoreExpiry, since a non-object entry has no expiry and otherwise stops above.
    if (!it->is_object()) return std::nullopt;
    auto data = it->find("data");
    if (data == it->end() || data->is_null()) return std::nullopt;
    return *data;
}

void DataCache::add(std::string_view key, nlohmann::json data, std::optional<double> hours) {
    double h = hours.value_or(m_options.expTime);
    // At second 1000, 0.5 hours adds 1800 and gives 2800, so the entry is fresh up to second 2799.
    long long expiry = cacheNowSeconds() + static_cast<long long>(std::floor(h * 3600));
    nlohmann::json entry = {{"expTime", expiry}};
    // A null value leaves an entry without "data", which get() reports just like a missing key.
    if (!data.is_null()) entry["data"] = std::move(data);
    m_info[std::string(key)] = std::move(entry);
    save();
}

void DataCache::remove(std::string_view key) {
    m_info.erase(std::string(key));
    save();
}

void DataCache::save() {
    m_store.set("info", m_info);
}

void DataCache::reload() {
    auto info = m_store.get("info");
    // m_info must stay an object, as erasing by key throws on other JSON types.
    m_info = info.is_object() ? std::move(info) : nlohmann::json::object();
    if (!m_options.cleanExpired) return;
    // Only entries strictly past their expiry go: one at exactly its second stays (and reads
    // as stale).
    long long now = cacheNowSeconds();
    bool dropped = false;
    for (auto it = m_info.begin(); it != m_info.end();) {
        auto expiry = expiryOf(*it);
        if (!expiry || now > *expiry) {
            it = m_info.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped) save();
}

} // namespace vendrix
