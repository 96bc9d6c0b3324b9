// The player's wallet: coins, fortune-wheel spins (the total, and how many of them are the free
// daily spin) and the counts of the three hints, kept in the data file "fans". Every change goes
// through update(), which applies the whole change in memory, writes the file once, mirrors coins
// and hints to the guest's device-cloud copy and announces "OnCoinsChanged". Reads fill in the
// starting amounts lazily, so a new player starts with coins, hints and one spin.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/comm/comm_datasaver.h"

namespace vendrix::coinsManager {

// Keys of "fans" as stored.
inline constexpr const char* kFileName = "fans";
inline constexpr const char* kCoinsKey = "D2Ol1";
inline constexpr const char* kSpinsKey = "D2EOl1";
inline constexpr const char* kDailySpinsKey = "D0XOl1";
inline constexpr const char* kFlashKey = "asdasX3";
inline constexpr const char* kBulbKey = "HFEw432";
inline constexpr const char* kPaintKey = "XI12v3";

// A change of the wallet: signed deltas, each optional. isDouble (JSON "double") changes nothing
// and only travels in the event (a prize doubled by a video).
struct CoinsChange {
    std::optional<long long> coins = {}, spins = {}, dailySpins = {}, flash = {}, bulb = {},
                             paint = {};
    bool isDouble = false;
    nlohmann::json toJson() const;
    // Fields that are not whole numbers are left out.
    static CoinsChange fromJson(const nlohmann::json& j);
};

// Absolute values for setValues (the progress merge takes cloud progress with it).
struct Values {
    std::optional<long long> coins = {}, spins = {}, dailySpins = {}, flash = {}, bulb = {},
                             paint = {};
};

long long coins();
long long spins();
long long dailySpins();
// kind 1 flash, 2 bulb, 3 paint; any other kind reads 0.
long long getHints(int kind);
inline long long flash() {
    return getHints(1);
}
inline long long bulb() {
    return getHints(2);
}
inline long long paint() {
    return getHints(3);
}

// Applies the change; unless silent, dispatches "OnCoinsChanged" {name, change, coins, spins, src}
// and plays the coin sound for a coins gain whose source is not "coinTile". The balance is not
// clamped: callers check it before they spend.
void update(const CoinsChange& change, const std::optional<std::string>& src = std::nullopt,
            bool silent = false);
void setValues(const Values& values);
// Empties "fans": every value follows its first-read rule again.
void clear();

// The guest's device-cloud copy of coins and hints: read when "fans" holds no value, written with
// every stored value. The players' layer installs it at start-up; without it there is no copy.
struct CloudCopy {
    std::function<std::optional<long long>()> getCoins;
    std::function<void(long long coins)> setCoins;
    std::function<std::optional<long long>(int kind)> getHints;
    std::function<void(int kind, long long count)> setHints;
};
void setCloudCopy(CloudCopy copy);

// The runner's dump: the values now and the wallet events of this run.
nlohmann::json dumpSection();
DataSaver& store();
// Reads "fans" again and forgets this run's events (a new run, in tests).
void reload();

} // namespace vendrix::coinsManager
