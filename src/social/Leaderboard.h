// The single board of the player and the friends by level: who stands on each level (in the
// order they were put there), each player's level and the highest level put on it since the
// last reset. The map page's fake-friends demonstration fills the fields directly.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vendrix {

class Leaderboard {
  public:
    struct Entry {
        long long level;
        std::string userId;
        bool operator==(const Entry&) const = default;
    };

    static Leaderboard& getInstance();

    void reset();
    bool hasData() const { return filled; }
    void setFilled() { filled = true; }
    // Puts the player on the level (1 when absent), after the others already on it.
    void addUserScore(const std::string& userId, std::optional<long long> level);
    void updateUserScore(const std::string& userId, std::optional<long long> level) {
        addUserScore(userId, level);
    }
    // True when the player was on the board. maxLevel stays.
    bool removeUserScore(const std::string& userId);
    std::vector<std::string> getPlayers(long long level) const;
    // 1 plus the players on levels strictly above; players of one level share a rank.
    int getRank(long long level) const;
    // Every player, levels from maxLevel down, one level's players in insertion order.
    std::vector<Entry> getLevelTable() const;

    std::map<long long, std::vector<std::string>> levelsTable;
    std::map<std::string, long long> userToLevel;
    long long maxLevel = -1;
    bool filled = false;
};

} // namespace vendrix
