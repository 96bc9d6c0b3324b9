/*
 * Lookups go to the record cache first and reach the score cache after a hit, while a write feeds
 * both from one record.
 */
#include "social/UserDataCache.h"

#include <memory>

namespace vendrix {

namespace {

std::unique_ptr<UserDataCache>& instance() {
    static std::unique_ptr<UserDataCache> p;
    return p;
}

} // namespace

UserDataCache::UserDataCache()
    : m_userDataCache({"userDataCache", kRecordHours, false}),
      m_scoreCache({"scoreCache", kScoreHours, false}) {}

UserDataCache& UserDataCache::getInstance() {
    auto& p = instance();
    if (!p) p.reset(new UserDataCache());
    return *p;
}

// Destroys the object, so references taken earlier from getInstance() dangle; the next
// getInstance() call builds a new one.
void UserDataCache::resetForNewRun() {
    instance().reset();
}

std::optional<nlohmann::json> UserDataCache::getData(std::string_view userId, bool ignoreExpiry) {
    auto record = m_userDataCache.get(userId, ignoreExpiry);
    if (!record) return std::nullopt;
    // A record that is not an object goes back as it is, since setting a key on an array or string
    // would throw.
    if (auto level = m_scoreCache.get(userId, ignoreExpiry); level && record->is_object())
        (*record)["level"] = *level;
    return record;
}

void UserDataCache::addData(std::string_view userId, const nlohmann::json& record) {
    m_userDataCache.add(userId, record, kRecordHours);
    // The contains check must come first: operator[] on a const json may not be asked for a
    // missing key.
    if (record.is_object() && record.contains("level")) addScore(userId, record["level"]);
}

void UserDataCache::removeData(std::string_view userId) {
    m_userDataCache.remove(userId);
}

std::optional<long long> UserDataCache::getScore(std::string_view userId) {
    auto level = m_scoreCache.get(userId);
    if (!level) return std::nullopt;
    return DataSaver::wholeNumber(*level);
}

void UserDataCache::addScore(std::string_view userId, const nlohmann::json& level) {
    m_scoreCache.add(userId, level, kScoreHours);
}

} // namespace vendrix
