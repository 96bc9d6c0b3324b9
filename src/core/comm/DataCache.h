// A persisted keyed cache in which every entry carries its own expiry: a named data file holding
// {"info": {key: {"expTime": epoch second, "data": value}}}, loaded once and rewritten whole on
// each change. Freshness is judged on the device clock in whole seconds, never the network clock.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/comm/comm_datasaver.h"

namespace vendrix {

class DataCache {
  public:
    struct Options {
        std::string name;          // the data file
        double expTime = 72;       // hours an entry lives when add names none
        bool cleanExpired = false; // drop stale entries while reading
    };

    explicit DataCache(Options options);

    // The entry's data while now < its expTime, or always with ignoreExpiry; nothing for a
    // missing, stale or empty entry. With cleanExpired a stale entry is also forgotten in memory.
    std::optional<nlohmann::json> get(std::string_view key, bool ignoreExpiry = false);
    // Replaces the entry; it stays fresh for `hours` (the cache's expTime when not given).
    void add(std::string_view key, nlohmann::json data, std::optional<double> hours = {});
    // Forgets the entry and rewrites the file, also when there was none.
    void remove(std::string_view key);
    void save();
    // Reads the map from the file again (empty when the file or its map is missing or damaged).
    void reload();

    const std::string& name() const { return m_options.name; }
    double expTime() const { return m_options.expTime; }

  private:
    Options m_options;
    DataSaver m_store;
    nlohmann::json m_info = nlohmann::json::object();
};

// The device clock's epoch second, the one time base of the caches.
long long cacheNowSeconds();

} // namespace vendrix
