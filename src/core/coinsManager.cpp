/*
 * Keeps the player's coins, spins and hints in a local file and passes coins and hints on to
 * PlayerCloudData where the configuration says so. A count of 0 may mean "never set", so the
 * reading functions can themselves store a cloud value or a starting amount. update adds signed
 * amounts to those readings and, unless silent, announces the change; setValues overwrites without
 * announcing. Both share the batching flag, which makes put hold back its file write until one
 * save at the end.
 */
#include "core/coinsManager.h"

#include <memory>

#include "cards/Hint.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/firebase_analytics.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "social/PlayerCloudData.h"
#include "ui/Sounds.h"

namespace vendrix::coinsManager {

using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {

struct State {
    std::unique_ptr<DataSaver> fans;
    // The changes announced so far, kept for dumpSection; reload empties the list, clear leaves
    // it.
    json events = json::array();
    // Inside update every store waits for the one write at the end.
    bool batching = false;
    // Set by put, so that a batch which stored nothing skips the save.
    bool dirty = false;
};
State& state() {
    static State s;
    return s;
}

// Six amounts: a few hundred bytes. Each is a whole number; a value of another kind is damage.
DataSaver::Rules fileRules() {
    DataSaver::Rules r{.maxBytes = 64 * 1024};
    for (auto key : {kCoinsKey, kSpinsKey, kDailySpinsKey, kFlashKey, kBulbKey, kPaintKey})
        r.keys.emplace_back(key, DataSaver::Kind::WholeNumber);
    return r;
}

DataSaver& fans() {
    auto& s = state();
    if (!s.fans) s.fans = std::make_unique<DataSaver>(kFileName, fileRules());
    return *s.fans;
}

// A stored value that is not a whole number (a damaged file) counts as not set.
long long stored(const char* key) {
    json v = fans().get(key, 0);
    return cfg::isOfType(v, cfg::Type::Integer) ? engine::jsonNumberTo<long long>(v).value_or(0)
                                                : 0;
}

void put(const char* key, long long value) {
    auto& s = state();
    // Inside a batch a failure is not logged here, because the save that closes the batch does its
    // own logging.
    if (!fans().set(key, value, s.batching) && !s.batching)
        engine::logLine(std::string("wallet: could not write ") + kFileName);
    s.dirty = true;
}

// A damaged value (not a number, or none a long long holds) counts as nothing solved.
long long maxSolved() {
    return engine::jsonNumberTo<long long>(app_settings::get(app_settings::maxSolvedLevelKey))
        .value_or(0);
}

bool pcdCoins() {
    return cfg::getBool(cfg::pcdCoins).value_or(false);
}
// Without a configured value hints are shared with the cloud, whereas coins are not.
bool pcdHints() {
    return cfg::getBool(cfg::pcdHints).value_or(true);
}

const char* hintKey(int kind) {
    switch (kind) {
    case Hint::FLASH:
        return kFlashKey;
    case Hint::BULB:
        return kBulbKey;
    case Hint::PAINT:
        return kPaintKey;
    }
    return nullptr;
}

void storeCoins(long long value) {
    put(kCoinsKey, value);
    if (pcdCoins()) PlayerCloudData::SetCoins(value);
}

// The kind must be one of the three that hintKey knows, as its null result is not checked here.
void storeHints(int kind, long long value) {
    put(hintKey(kind), value);
    if (pcdHints()) PlayerCloudData::SetHints(kind, value);
}

// Element kind of initHints; an entry that is not a number, or one no long long holds, takes
// the built-in one.
long long initialHints(int kind) {
    // Kinds count from 1, so kind 2 reads element [1]. Each element is judged alone: if the
    // configured list has two usable entries, kind 3 still takes the built-in amount, and 5 if
    // that is unusable as well.
    auto pickFrom = [kind](const std::optional<json>& list) -> std::optional<long long> {
        if (!list || !list->is_array() || static_cast<int>(list->size()) < kind) return {};
        return engine::jsonNumberTo<long long>((*list)[static_cast<size_t>(kind - 1)]);
    };
    if (auto n = pickFrom(cfg::getList(cfg::initHints))) return *n;
    return pickFrom(cfg::defaultOf(cfg::initHints.name)).value_or(5);
}

// Called after the batch has closed, so the totals include the change, and anything coins() or
// spins() has to store while being read is written at once.
void dispatch(const CoinsChange& change, const std::optional<std::string>& src) {
    json e = {{"name", "OnCoinsChanged"},
              {"change", change.toJson()},
              {"coins", coins()},
              {"spins", spins()}};
    if (src) e["src"] = *src;
    state().events.push_back(e);
    engine::Runtime::get().dispatchEvent("OnCoinsChanged", e);
}

} // namespace

json CoinsChange::toJson() const {
    json j = json::object();
    auto add = [&](const char* k, const std::optional<long long>& v) {
        if (v) j[k] = *v;
    };
    add("coins", coins);
    add("spins", spins);
    add("dailySpins", dailySpins);
    add("flash", flash);
    add("bulb", bulb);
    add("paint", paint);
    if (isDouble) j["double"] = true;
    return j;
}

CoinsChange CoinsChange::fromJson(const json& j) {
    CoinsChange c;
    if (!j.is_object()) return c;
    auto take = [&](const char* k, std::optional<long long>& out) {
        // A missing amount or one of another kind leaves the field empty, and update then skips
        // it.
        if (auto it = j.find(k); it != j.end() && cfg::isOfType(*it, cfg::Type::Integer))
            out = engine::jsonNumberTo<long long>(*it);
    };
    take("coins", c.coins);
    take("spins", c.spins);
    take("dailySpins", c.dailySpins);
    take("flash", c.flash);
    take("bulb", c.bulb);
    take("paint", c.paint);
    // Only a JSON true counts; the number 1 or the text "true" does not.
    c.isDouble = j.contains("double") && j["double"] == true;
    return c;
}

long long coins() {
    long long balance = stored(kCoinsKey);
    if (balance != 0) return balance;
    if (pcdCoins()) {
        // The cloud amount is stored locally without being sent back. A cloud amount of 0 also
        // ends the search, so no starting coins follow it.
        if (auto cloud = PlayerCloudData::GetCoins()) {
            put(kCoinsKey, *cloud);
            return *cloud;
        }
    }
    // Past this level a 0 is taken as a real balance and stays. Up to it, the starting amount is
    // stored, and also sent to the cloud when coins are shared.
    if (maxSolved() <= 1) {
        long long initial = cfg::getInt(cfg::initCoins).value_or(100);
        storeCoins(initial);
        return initial;
    }
    return balance;
}

long long getHints(int kind) {
    const char* key = hintKey(kind);
    if (!key) return 0;
    long long count = stored(key);
    if (count != 0) return count;
    if (pcdHints()) {
        if (auto cloud = PlayerCloudData::GetHints(kind)) {
            put(key, *cloud);
            return *cloud;
        }
    }
    // The same search as in coins(), but the starting hints are given up to one level later.
    if (maxSolved() <= 2) {
        long long initial = initialHints(kind);
        storeHints(kind, initial);
        return initial;
    }
    return count;
}

long long spins() {
    long long total = stored(kSpinsKey);
    json spun = app_settings::get(app_settings::wheelSpinned);
    // Null and false both mean the wheel has not been spun. Only then does a total of 0 become one
    // free spin, stored so that later reads find it.
    bool hasSpun = !spun.is_null() && spun != false;
    if (total == 0 && !hasSpun) {
        put(kSpinsKey, 1);
        return 1;
    }
    return total;
}

long long dailySpins() {
    return stored(kDailySpinsKey);
}

void update(const CoinsChange& change, const std::optional<std::string>& src, bool silent) {
    auto& s = state();
    s.batching = true;
    s.dirty = false;
    if (change.coins) {
        // The reading comes first because it may supply the starting amount: for a new player with
        // the fallback of 100, a change of -20 stores 80.
        long long balance = coins() + *change.coins;
        storeCoins(balance);
        // Reported only when spending leaves fewer than 10: 12 coins less 5 reports, while a gain
        // from 2 to 7 does not.
        if (*change.coins < 0 && balance < 10) firebase_analytics::reportOnce("No-coins");
    }
    if (change.spins) put(kSpinsKey, spins() + *change.spins);
    if (change.dailySpins) {
        // A daily spin is one of the total spins as well: both counts move together.
        put(kDailySpinsKey, dailySpins() + *change.dailySpins);
        // The total is read again to include the spins added above: with a total of 3, spins 2 and
        // dailySpins 1 give 6.
        put(kSpinsKey, spins() + *change.dailySpins);
    }
    if (change.bulb) storeHints(Hint::BULB, getHints(Hint::BULB) + *change.bulb);
    if (change.flash) storeHints(Hint::FLASH, getHints(Hint::FLASH) + *change.flash);
    if (change.paint) storeHints(Hint::PAINT, getHints(Hint::PAINT) + *change.paint);
    // Ends the batch before the event goes out, so a listener that calls update again starts a
    // batch of its own.
    s.batching = false;
    if (s.dirty && !fans().save())
        engine::logLine(std::string("wallet: could not write ") + kFileName);
    if (silent) return;
    dispatch(change, src);
    // A change without a source also plays the sound, since an empty optional differs from every
    // text.
    if (change.coins && *change.coins > 0 && src != "coinTile") Sounds::play(Sounds::coinCollect);
}

void setValues(const Values& v) {
    auto& s = state();
    // The amounts replace the counts instead of adding to them, and a field left empty keeps its
    // count. Coins and hints still reach the cloud through the same store functions as in update.
    s.batching = true;
    s.dirty = false;
    if (v.coins) storeCoins(*v.coins);
    if (v.flash) storeHints(Hint::FLASH, *v.flash);
    if (v.bulb) storeHints(Hint::BULB, *v.bulb);
    if (v.paint) storeHints(Hint::PAINT, *v.paint);
    if (v.spins) put(kSpinsKey, *v.spins);
    if (v.dailySpins) put(kDailySpinsKey, *v.dailySpins);
    s.batching = false;
    if (s.dirty && !fans().save())
        engine::logLine(std::string("wallet: could not write ") + kFileName);
}

void clear() {
    // Empties the local file only. The next coins() or getHints() finds 0 and goes through the
    // cloud and starting amounts again.
    if (!fans().clear()) engine::logLine(std::string("wallet: could not clear ") + kFileName);
}

json dumpSection() {
    return {{"file", fans().data()}, {"events", state().events}};
}

DataSaver& store() {
    return fans();
}

void reload() {
    auto& s = state();
    // Replaces the store object, so references handed out by store() end here.
    s.fans = std::make_unique<DataSaver>(kFileName, fileRules());
    s.events = json::array();
}

} // namespace vendrix::coinsManager
