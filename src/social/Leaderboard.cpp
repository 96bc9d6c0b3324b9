/*
 * Keeps players by level in two maps that mirror each other: one lists the players of a level, the
 * other finds a player's level. Adding and removing change both together. Ranks and the full table
 * are worked out from the level lists on each call.
 */
#include "social/Leaderboard.h"

#include <algorithm>

namespace vendrix {

Leaderboard& Leaderboard::getInstance() {
    static Leaderboard board;
    return board;
}

void Leaderboard::reset() {
    levelsTable.clear();
    userToLevel.clear();
    maxLevel = -1;
    filled = false;
}

void Leaderboard::addUserScore(const std::string& userId, std::optional<long long> level) {
    long long l = level.value_or(1);
    // Leaving the old level first keeps a player on one level only; adding to the same level again
    // moves the player to its end.
    removeUserScore(userId);
    levelsTable[l].push_back(userId);
    userToLevel[userId] = l;
    maxLevel = std::max(maxLevel, l);
}

bool Leaderboard::removeUserScore(const std::string& userId) {
    auto it = userToLevel.find(userId);
    if (it == userToLevel.end()) return false;
    auto row = levelsTable.find(it->second);
    if (row != levelsTable.end()) {
        std::erase(row->second, userId);
        if (row->second.empty()) levelsTable.erase(row);
    }
    userToLevel.erase(it);
    return true;
}

std::vector<std::string> Leaderboard::getPlayers(long long level) const {
    auto it = levelsTable.find(level);
    return it == levelsTable.end() ? std::vector<std::string>{} : it->second;
}

int Leaderboard::getRank(long long level) const {
    int above = 0;
    // With two players on level 5 and one on level 3, level 3 ranks 2 + 1 = 3 and level 5 ranks 1.
    for (auto it = levelsTable.upper_bound(level); it != levelsTable.end(); ++it)
        above += static_cast<int>(it->second.size());
    return above + 1;
}

std::vector<Leaderboard::Entry> Leaderboard::getLevelTable() const {
    std::vector<Entry> out;
    for (auto it = levelsTable.rbegin(); it != levelsTable.rend(); ++it) {
        if (it->first > maxLevel || it->first < 1) continue;
        for (const auto& id : it->second)
            out.push_back({it->first, id});
    }
    return out;
}

} // namespace vendrix
