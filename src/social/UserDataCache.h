// Other players' public records (48 hours, "userDataCache") and, apart and for a shorter time,
// their levels (1 hour, "scoreCache"). One object for the whole process; a fresh level is laid
// over the record it belongs to.
#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/comm/DataCache.h"

namespace vendrix {

class UserDataCache {
  public:
    static constexpr double kRecordHours = 48;
    static constexpr double kScoreHours = 1;

    static UserDataCache& getInstance();

    // The record under the freshness rule (or ignoring it); when one is returned and a level
    // passes the same rule, the record's level is that level. A stale record is not returned
    // even when its level is fresh.
    std::optional<nlohmann::json> getData(std::string_view userId, bool ignoreExpiry = false);
    // Stores the record and, when it has a level, the level.
    void addData(std::string_view userId, const nlohmann::json& record);
    // Drops the record only; a cached level stays.
    void removeData(std::string_view userId);
    // The level while it is fresh.
    std::optional<long long> getScore(std::string_view userId);
    void addScore(std::string_view userId, const nlohmann::json& level);

    DataCache& userDataCache() { return m_userDataCache; }
    DataCache& scoreCache() { return m_scoreCache; }

    // Reads both files again: what a new run of the game sees (tests).
    static void resetForNewRun();

  private:
    UserDataCache();
    DataCache m_userDataCache;
    DataCache m_scoreCache;
};

} // namespace vendrix
