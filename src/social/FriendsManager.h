// The device's copy of the signed-in player's friend list (data file "leaders"), refreshed from
// the backend by step tables of the player's level, and the Leaderboard it fills. One manager at
// a time, for one local user id; a manager for another id replaces it. A fetch's answer is
// applied only while its manager is still the current one.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Promise.h"
#include "social/Leaderboard.h"
#include "social/UserData.h"

namespace vendrix {

class FriendsManager;

struct FriendsBoardOptions {
    bool immediate = false;
};

class FriendsManager : public std::enable_shared_from_this<FriendsManager> {
  public:
    // The backend's friends call; the game's CompositeServer unless tests set another.
    using FriendsCall =
        std::function<void(const std::string& userId, const std::vector<std::string>& fields,
                           std::function<void(const nlohmann::json&)>)>;
    static void setBackend(FriendsCall call);

    // What getLeaderboard's callback gets: the manager, or the failure and the board as it is.
    struct BoardResult {
        FriendsManager* manager = nullptr;
        std::optional<std::string> error;
        Leaderboard* leaderboard = nullptr;
    };
    using Options = FriendsBoardOptions;

    // The manager of userId (default: the local user id); a new one when the id changed.
    static FriendsManager& getInstance(std::optional<std::string> userId = std::nullopt);
    // Empties "leaders" and drops the manager.
    static void clear();
    // Drops the manager without touching the file (a new run, tests).
    static void resetForNewRun();

    // Resolves (with null) once the board is up to date; rejects with the failure text.
    Promise getLeaderboard(Options options = {}, std::function<void(const BoardResult&)> cb = {});
    // Resolves with the friend ids (a list).
    Promise getFriends();
    Promise isFriend(const std::string& userId);
    bool hasFriendsNow() const; // the immediate form: an id other than the own one is a friend
    Promise hasFriends();
    // cb gets the record reply; the friend joins the set even when the record read failed.
    void addFriend(const std::string& userId, UserData::Callback cb);
    void removeFriend(const std::string& userId);
    Promise fetchFriendsDataFromServer(bool scoresOnly);

    void updateStoredData(const nlohmann::json& records, bool scoresOnly);
    void reset();
    void save();
    std::optional<std::set<std::string>> getCachedFriends() const;
    bool isScoreExpired() const;
    bool isDataExpired() const;

    const std::string& localUserId() const { return m_localUserId; }
    bool signedIn() const { return m_signedIn; }
    const std::set<std::string>& friends() const { return m_friends; }
    Leaderboard& leaderboard() const { return *m_leaderboard; }

    // The seconds of a step table for a level: a plain number for every level, else the last
    // [fromLevel, seconds] pair whose fromLevel is at most the level (the first pair below it).
    static std::optional<double> stepValue(const nlohmann::json& table, long long level);
    // "2024-03-0714:05:09" of a local time, and back.
    static std::string formatFetchTime(long long localSeconds);
    static std::optional<long long> parseFetchTime(const nlohmann::json& text);

    explicit FriendsManager(std::string userId);

  private:
    long long ownLevel() const;
    bool isExpired(const char* timeKey, const char* tableKey) const;
    bool isCurrent() const;

    std::string m_localUserId;
    bool m_signedIn = false;
    std::set<std::string> m_friends;
    Leaderboard* m_leaderboard;
    std::optional<Promise> m_fetchAll, m_fetchScores;
};

} // namespace vendrix
