/*
 * Loads, refreshes and saves the friend list and fills the shared leaderboard from it.
 * getLeaderboard() is the main path: it rebuilds the board from saved data when the board has
 * none, decides by age whether a fetch is due, and leaves the fetch to
 * fetchFriendsDataFromServer(), whose answer goes through updateStoredData() to the board, the
 * record cache and the file. The friend queries build on that path. The current manager, the
 * backend call and the file store are statics shared by all managers, so late answers check
 * isCurrent() before they touch anything.
 */
#include "social/FriendsManager.h"

#include <chrono>
#include <cstdio>

#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/comm_datasaver.h"
#include "social/CompositeServer.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/UserDataCache.h"

namespace vendrix {

using json = nlohmann::json;

namespace {

std::shared_ptr<FriendsManager>& current() {
    static std::shared_ptr<FriendsManager> m;
    return m;
}

// Empty unless setBackend() filled it; fetchFriendsDataFromServer() then uses the composite
// server.
FriendsManager::FriendsCall& backend() {
    static FriendsManager::FriendsCall call;
    return call;
}

// One store over "leaders" for every manager, so an old manager can never rewrite the file from
// a memory of its own.
DataSaver& leaders() {
    static std::unique_ptr<DataSaver> store;
    // The friends' records: a few hundred players at most.
    if (!store)
        store =
            std::make_unique<DataSaver>("leaders", DataSaver::Rules{.maxBytes = 4 * 1024 * 1024});
    return *store;
}

// Both the stored fetch times and the expiry check use this clock, so they can be compared without
// a time zone conversion.
long long localSecondsNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(NetworkClock::localTime().time_since_epoch()).count();
}

} // namespace

void FriendsManager::setBackend(FriendsCall call) {
    backend() = std::move(call);
}

FriendsManager::FriendsManager(std::string userId)
    : m_localUserId(std::move(userId)), m_signedIn(m_localUserId != CurrentUserData::kLocalId),
      m_leaderboard(&Leaderboard::getInstance()) {
    auto& file = leaders();
    // A file saved for another user is emptied before the new owner is written; the other way
    // round, clear() would wipe the owner too. A file of the same user keeps its friend list.
    if (file.get("userId") != json(m_localUserId)) {
        file.clear();
        file.set("userId", m_localUserId);
    }
}

FriendsManager& FriendsManager::getInstance(std::optional<std::string> userId) {
    std::string id = userId.value_or(UserData::localUserId());
    auto& m = current();
    if (!m || m->m_localUserId != id) {
        // Held by a shared_ptr because the async methods call weak_from_this(), which gives an
        // empty pointer for an object not owned by one.
        m = std::make_shared<FriendsManager>(id);
        m->reset();
        // Fills the board from saved data without starting a fetch; the first call without
        // immediate does that if one is due.
        m->getLeaderboard({.immediate = true});
    }
    // The reference holds until clear(), resetForNewRun() or a call for another id drops this
    // manager, so it should not be kept.
    return *m;
}

void FriendsManager::clear() {
    if (!current()) return;
    leaders().clear();
    // This is the shared_ptr's reset, which lets go of the manager, not FriendsManager::reset(),
    // which empties its lists.
    current().reset();
}

void FriendsManager::resetForNewRun() {
    current().reset();
    backend() = nullptr;
}

bool FriendsManager::isCurrent() const {
    return current().get() == this;
}

long long FriendsManager::ownLevel() const {
    return CurrentUserData::getScore();
}

// Leaves the board with just the player's own score and the friend set empty, in memory; the file
// keeps its list until save().
void FriendsManager::reset() {
    m_leaderboard->reset();
    m_leaderboard->addUserScore(m_localUserId, ownLevel());
    m_friends.clear();
}

void FriendsManager::save() {
    json ids = json::array();
    for (const auto& id : m_friends)
        ids.push_back(id);
    leaders().set("data", ids);
}

// No saved list gives nullopt, while a saved empty list gives an empty set. getLeaderboard()
// relies on the difference: a player known to have no friends still counts as loaded.
std::optional<std::set<std::string>> FriendsManager::getCachedFriends() const {
    json data = leaders().get("data");
    if (!data.is_array()) return std::nullopt;
    std::set<std::string> out;
    for (const auto& id : data)
        if (id.is_string()) out.insert(id.get<std::string>());
    return out;
}

// The pairs must be in rising order of level, since the loop stops at the first one above it. With
// [[1,60],[10,300],[20,600]] and level 12, found goes from 60 to 300, and the pair at 20 ends the
// loop: 300. Level 0 takes 60 from the first pair. Malformed pairs are skipped; a table without a
// usable pair gives nullopt.
std::optional<double> FriendsManager::stepValue(const json& table, long long level) {
    if (table.is_number()) return table.get<double>();
    if (!table.is_array()) return std::nullopt;
    std::optional<double> found;
    for (const auto& pair : table) {
        if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number())
            continue;
        if (!found || pair[0].get<double>() <= static_cast<double>(level))
            found = pair[1].get<double>();
        if (pair[0].get<double>() > static_cast<double>(level)) break;
    }
    return found;
}

// The seconds are already local, so sys_seconds serves here just for calendar arithmetic and no
// zone is applied. Date and time stand together without a space, 18 characters for a four-digit
// year, which parseFetchTime() insists on.
std::string FriendsManager::formatFetchTime(long long localSeconds) {
    using namespace std::chrono;
    sys_seconds t{seconds{localSeconds}};
    auto dayStart = floor<days>(t);
    year_month_day ymd{dayStart};
    hh_mm_ss<seconds> hms{t - dayStart};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::optional<long long> FriendsManager::parseFetchTime(const json& text) {
    if (!text.is_string()) return std::nullopt;
    const std::string& s = text.get_ref<const std::string&>();
    int y, mo, d, h, mi, se;
    char tail;
    // The widths in the format are upper limits, so the length check demands all the digits. The
    // tail character would make the count 7, so exactly 6 means that nothing follows the seconds.
    if (s.size() != 18 ||
        std::sscanf(s.c_str(), "%4d-%2d-%2d%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses days that do not exist, such as 30 February. The tests below zero are needed
    // because %2d also accepts a sign.
    if (!ymd.ok() || h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0) return std::nullopt;
    // Days since 1970 turned into seconds plus the time of day: "2024-03-0714:05:09" is 19789 *
    // 86400 + 50709 = 1709820309.
    return sys_days{ymd}.time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + se;
}

// A missing or unreadable time or step table counts as expired, so doubt leads to a fetch. Fetched
// at 1000 with a step of 300, the data still holds at 1300 and is expired at 1301. The step
// follows the player's present level, so a level change can alter the age limit of data already
// stored.
bool FriendsManager::isExpired(const char* timeKey, const char* tableKey) const {
    auto at = parseFetchTime(app_settings::get(timeKey));
    if (!at) return true;
    auto seconds = stepValue(app_configuration::get(tableKey).value_or(json()), ownLevel());
    if (!seconds) return true;
    return static_cast<double>(localSecondsNow()) > static_cast<double>(*at) + *seconds;
}

bool FriendsManager::isScoreExpired() const {
    return isExpired("friendsScoreFetchTime", "friendsScoreCache");
}

bool FriendsManager::isDataExpired() const {
    return isExpired("friendsDataFetchTime", "friendsDataCache");
}

Promise FriendsManager::getLeaderboard(Options options,
                                       std::function<void(const BoardResult&)> cb) {
    Promise result;
    // Without an account there is nothing to fetch: the board holds the own score and is marked as
    // filled.
    if (!m_signedIn) {
        reset();
        m_leaderboard->setFilled();
        result = Promise::resolve();
    } else {
        if (!m_leaderboard->hasData()) {
            reset();
            auto cached = getCachedFriends();
            auto& cache = UserDataCache::getInstance();
            for (const auto& id : cached.value_or(std::set<std::string>{})) {
                // A friend without a cached record stays off the board for now but still joins
                // m_friends below.
                if (auto record = cache.getData(id, true); record && record->is_object())
                    m_leaderboard->addUserScore(
                        id, DataSaver::wholeNumber(record->value("level", json())));
            }
            // Without a saved list the board is not marked as filled here, so the check below can
            // ask for a full fetch.
            if (cached) {
                m_friends = *cached;
                m_leaderboard->setFilled();
            }
        }
        std::optional<bool> due; // true: a full fetch, false: levels only
        // The data age is tested first because a full fetch brings the levels as well; a fetch of
        // levels alone is the choice when just those are old.
        if (!m_leaderboard->hasData() || isDataExpired())
            due = true;
        else if (isScoreExpired())
            due = false;
        // With immediate set, the promise resolves at once even if the data is old or absent.
        if (due && !options.immediate)
            result = fetchFriendsDataFromServer(!*due);
        else
            result = Promise::resolve();
    }
    if (!cb) return result;
    std::weak_ptr<FriendsManager> self = weak_from_this();
    return result.onComplete(
        [self, cb](const json&) -> Promise::Outcome {
            // The manager may have been dropped while the fetch ran; cb then gets a null manager
            // together with a valid board.
            auto m = self.lock();
            cb({m.get(), std::nullopt, &Leaderboard::getInstance()});
            return nullptr;
        },
        [cb](const json& reason) -> Promise::Outcome {
            cb({nullptr, reason.is_string() ? reason.get<std::string>() : "Unknown error",
                &Leaderboard::getInstance()});
            // Rejects again after cb has been told, so that callers chained on the returned
            // promise see the failure too.
            return Promise::reject(reason);
        });
}

Promise FriendsManager::fetchFriendsDataFromServer(bool scoresOnly) {
    if (!m_signedIn) return Promise::reject("User not signed in");
    // A full fetch in flight also serves a request for levels, but not the reverse: a full request
    // during a levels fetch starts its own.
    if (m_fetchAll) return *m_fetchAll;
    if (scoresOnly && m_fetchScores) return *m_fetchScores;
    Promise p;
    (scoresOnly ? m_fetchScores : m_fetchAll) = p;
    std::weak_ptr<FriendsManager> self = weak_from_this();
    auto done = [self, p, scoresOnly](const json& answer) {
        auto m = self.lock();
        // A manager that was replaced or dropped meanwhile: its answer belongs to nobody now.
        if (!m || !m->isCurrent()) {
            p.rejectWith("User changed");
            return;
        }
        // Forgotten before p settles, so a caller that retries from its callback starts a new
        // fetch instead of joining the finished one.
        m->m_fetchScores.reset();
        if (!scoresOnly) m->m_fetchAll.reset();
        // Success is a list of records; anything else is a failure, with its "error" text if there
        // is one. The fetch times stay as they were, so expired data remains due for the next
        // call.
        if (!answer.is_array()) {
            json error = answer.is_object() ? answer.value("error", json()) : json();
            p.rejectWith(error.is_string() ? error : json("Unknown error"));
            return;
        }
        m->updateStoredData(answer, scoresOnly);
        std::string now = formatFetchTime(localSecondsNow());
        app_settings::set("friendsScoreFetchTime", now);
        // A full fetch renews both times, since its records include the levels; a levels fetch
        // leaves the data time alone so that a full one still comes due.
        if (!scoresOnly) app_settings::set("friendsDataFetchTime", now);
        p.resolveWith(nullptr);
    };
    const auto& fields = scoresOnly ? USER_DATA::Score() : USER_DATA::All();
    if (backend())
        backend()(m_localUserId, fields, done);
    else
        DBs::compositeServer().getFriendsData(m_localUserId, fields, done);
    return p;
}

// Replaces the whole list: after reset(), friends absent from records are gone from the set, the
// board and, through save(), the file. So records must be the complete list even when scoresOnly
// is set.
void FriendsManager::updateStoredData(const json& records, bool scoresOnly) {
    reset();
    auto& cache = UserDataCache::getInstance();
    for (auto record : records) {
        if (!record.is_object() || !record.contains("userId") || !record["userId"].is_string())
            continue;
        std::string id = record["userId"];
        m_friends.insert(id);
        auto level = DataSaver::wholeNumber(record.value("level", json()));
        // A friend without a usable level counts as level 1, both in the cached record and on the
        // board.
        if (!level) record["level"] = 1;
        // Records of a levels fetch reach the board but are not put in the cache here.
        if (!scoresOnly) cache.addData(id, record);
        m_leaderboard->addUserScore(id, level.value_or(1));
    }
    m_leaderboard->setFilled();
    save();
}

// Runs the full getLeaderboard() path, so it may wait for a fetch and rejects if that fails. If
// the manager is gone by then, the list is empty.
Promise FriendsManager::getFriends() {
    if (!m_signedIn) return Promise::resolve(json::array());
    std::weak_ptr<FriendsManager> self = weak_from_this();
    return getLeaderboard().onComplete([self](const json&) -> Promise::Outcome {
        json ids = json::array();
        if (auto m = self.lock())
            for (const auto& id : m->m_friends)
                ids.push_back(id);
        return ids;
    });
}

Promise FriendsManager::isFriend(const std::string& userId) {
    return getFriends().onComplete([userId](const json& ids) -> Promise::Outcome {
        for (const auto& id : ids)
            if (id == userId) return true;
        return false;
    });
}

// Looks at what is in memory and starts no load. The own id is skipped because a fetched list may
// contain it.
bool FriendsManager::hasFriendsNow() const {
    for (const auto& id : m_friends)
        if (id != m_localUserId) return true;
    return false;
}

Promise FriendsManager::hasFriends() {
    // Copied because the continuation may run after this manager is gone.
    std::string own = m_localUserId;
    return getFriends().onComplete([own](const json& ids) -> Promise::Outcome {
        for (const auto& id : ids)
            if (id != own) return true;
        return false;
    });
}

void FriendsManager::addFriend(const std::string& userId, UserData::Callback cb) {
    if (!m_signedIn) {
        if (cb) {
            UserData::UserDataReply r;
            r.isError = true;
            r.status = "not signed in";
            cb(r);
        }
        return;
    }
    std::weak_ptr<FriendsManager> self = weak_from_this();
    UserData::getUserData(userId, true, [self, userId, cb](const UserData::UserDataReply& r) {
        auto m = self.lock();
        if (m && m->isCurrent()) {
            if (r.data && r.data->is_object())
                m->m_leaderboard->addUserScore(
                    userId, DataSaver::wholeNumber(r.data->value("level", json())));
            // Outside the record check, so a failed read still adds the friend, just without a
            // board score.
            m->m_friends.insert(userId);
        }
        if (cb) cb(r);
        // Checked again because cb may have replaced or cleared the manager; saving from the old
        // one would write its friends into a file that now belongs to another user. m keeps the
        // object alive until here.
        if (m && m->isCurrent()) m->save();
    });
}

// Takes effect on the device alone: the set, the board and the file change, and no backend call is
// made.
void FriendsManager::removeFriend(const std::string& userId) {
    if (!m_signedIn) return;
    m_friends.erase(userId);
    m_leaderboard->removeUserScore(userId);
    save();
}

} // namespace vendrix
