/*
 * Reads and writes the player's settings through one DataSaver that opens on first use. A read
 * takes the stored value and falls back to the built-in default when that is null; reading does
 * not store the default. The list, counter and coin helpers build on get and set, so they start
 * from the default too and store the whole changed value back. Reset and the set step work on the
 * store directly, to gather many changes into one save.
 */
#include "core/app_settings.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/deployment.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::app_settings {

using nlohmann::json;

namespace {

// Expands the same macro list as the fields in the header, so a key added there is known to
// storedKey without a second edit here.
constexpr std::pair<std::string_view, std::string_view> kFields[] = {
#define VENDRIX_SETTINGS_PAIR(field, stored) {#field, stored},
    VENDRIX_SETTINGS_KEYS(VENDRIX_SETTINGS_PAIR)
#undef VENDRIX_SETTINGS_PAIR
};

// The record tied to a social login before any login happened. Its id and nickname can be set by
// the deployment; the built-in ones only keep the record's shape.
json placeholderUser() {
    std::string id =
        deployment::getString("placeholderUserId").value_or("0000000000000000000000000000");
    std::string name = deployment::getString("placeholderUserName").value_or("Guest");
    return {{"user", {{"id", id}, {"name", name}}}};
}

const json& defaults() {
    // The four falses of hintExplained become a JSON array. Empty lists need json::array(),
    // because bare braces would give null.
    static const json d = {
        {maxSolvedLevelKey, 0},
        {mapShowProg, 0},
        {collectedChest, 0},
        {solvedSpecial, json::array()},
        {soundOn, true},
        {volume, 0.6},
        {hintExplained, {false, false, false, false}},
        {refilledHints, false},
        {rateTimes, 0},
        {rateSuggested, 0},
        {shareTimes, 0},
        {shareSuggested, 0},
        {followUsCount, 0},
        {fbLoginAwarded, false},
        {fbInviteDialogShown, 0},
        {fbInviteRewards, 0},
        {VidwatchedFor, "hint"},
        {wheelLastVid, 0},
        {wheelDaily, 0},
        {firstSpin, true},
        {lastOpenedDay, 0},
        {aggregateOpens, 0},
        {fbSessionValid, false},
        {fbUserLoggedIn, false},
        {defeatedCheckMaxLevel, 1},
        {promosShown, 0},
        {headersShown, 0},
        {updatePopupShown, 0},
        {totalUpTime, 0},
        {sessionUpTime, 0},
        {coinsGiven, json::array()},
    };
    return d;
}

// The kinds the game's own writes give; a value of another kind is damage, and the previous copy
// is preferred to it. Keys that have held more than one kind over the versions are left out.
DataSaver::Rules fileRules() {
    using K = DataSaver::Kind;
    DataSaver::Rules r;
    for (auto key : {maxSolvedLevelKey, mapShowProg, collectedChest, rateTimes, rateSuggested,
                     shareTimes, shareSuggested, followUsCount, lastOpenedDay, aggregateOpens,
                     wheelDaily, defeatedCheckMaxLevel})
        r.keys.emplace_back(key, K::WholeNumber);
    for (auto key : {soundOn, firstSpin, refilledHints, fbLoginAwarded})
        r.keys.emplace_back(key, K::Boolean);
    for (auto key : {hintExplained, solvedSpecial, coinsGiven})
        r.keys.emplace_back(key, K::List);
    // Number rather than WholeNumber, since volume holds fractions such as its default 0.6.
    r.keys.emplace_back(volume, K::Number);
    return r;
}

std::unique_ptr<DataSaver>& storeSlot() {
    static std::unique_ptr<DataSaver> s;
    return s;
}

constexpr std::string_view kKeptOnReset[] = {
    soundOn, volume, userCountry, wasGuest, currPuzzVersion, firstPuzzVersion, secretRevealed};

} // namespace

DataSaver& store() {
    auto& s = storeSlot();
    if (!s) s = std::make_unique<DataSaver>(kFileName, fileRules());
    return *s;
}

void reload() {
    // Destroys the previous DataSaver, so a reference taken from store() must not be kept across
    // this call.
    storeSlot() = std::make_unique<DataSaver>(kFileName, fileRules());
}

json defaultFor(std::string_view key) {
    // Built on each call instead of sitting in the static table, so the deployment values are
    // looked up anew each time.
    if (key == associatedWith) return placeholderUser();
    auto it = defaults().find(key);
    return it == defaults().end() ? json() : *it;
}

std::string_view storedKey(std::string_view name) {
    // A stored key such as "soundKey" matches no field and passes through unchanged. The result
    // then points into the caller's own text and lives only as long as that does.
    for (auto& [field, stored] : kFields)
        if (field == name) return stored;
    return name;
}

json get(std::string_view key) {
    json v = store().get(key);
    return v.is_null() ? defaultFor(key) : v;
}

void set(std::string_view key, json value) {
    store().set(key, std::move(value));
}

json getAtIndex(std::string_view key, int i) {
    json list = get(key);
    // The test for i below 1 must come before the cast, which would turn a negative i into a huge
    // index.
    if (!list.is_array() || i < 1 || static_cast<size_t>(i) > list.size()) return json();
    return list[static_cast<size_t>(i - 1)];
}

void setAtIndex(std::string_view key, int i, json value) {
    if (i < 1) {
        engine::logLine("app_settings: setAtIndex of \"" + std::string(key) + "\" at " +
                        std::to_string(i) + " ignored");
        return;
    }
    json list = get(key);
    if (!list.is_array()) list = json::array();
    // With two elements and i = 5, three nulls are added and the last of them is then replaced. A
    // default list is stored whole on its first change: setting element 2 of hintExplained to true
    // stores false, true, false, false.
    while (list.size() < static_cast<size_t>(i))
        list.push_back(nullptr);
    list[static_cast<size_t>(i - 1)] = std::move(value);
    set(key, std::move(list));
}

void inc(std::string_view key) {
    json v = get(key);
    // Saturating, so a counter already at the largest long long stays there instead of
    // overflowing.
    if (auto n = engine::jsonInteger<long long>(v))
        set(key, engine::saturatingAdd(*n, 1LL));
    else if (v.is_number_unsigned())
        return; // past every long long already: it stays as it is
    else if (v.is_number())
        set(key, v.get<double>() + 1);
    else
        set(key, 1);
}

bool getCoinsGiven(const json& id) {
    json list = get(coinsGiven);
    if (!list.is_array()) return false;
    // JSON equality decides: the number 7 and the text "7" are different ids, while 7 and 7.0 are
    // the same one.
    for (auto& v : list)
        if (v == id) return true;
    return false;
}

void setCoinsGiven(const json& id) {
    // Keeps each id in the list once, however often it is reported.
    if (getCoinsGiven(id)) return;
    json list = get(coinsGiven);
    if (!list.is_array()) list = json::array();
    list.push_back(id);
    set(coinsGiven, std::move(list));
}

void resetToDefaults() {
    // The values are copied out before clear, as afterwards get would find only defaults. Since
    // get fills in defaults, a sound switch that was never touched is stored as true; a key with
    // neither value nor default is null and is skipped below.
    std::vector<std::pair<std::string_view, json>> kept;
    for (auto key : kKeptOnReset)
        kept.emplace_back(key, get(key));
    auto& s = store();
    s.clear();
    for (auto& [key, value] : kept)
        if (!value.is_null()) s.set(key, std::move(value), true);
    s.save();
}

bool applySetStep(const json& arg, std::string* error) {
    if (!arg.is_object()) {
        if (error) *error = "set: expects an object of settings keys and values";
        return false;
    }
    auto& s = store();
    // The last argument holds back the file write, so the whole object costs the one save below.
    for (auto& [name, value] : arg.items())
        s.set(storedKey(name), value, true);
    s.save();
    return true;
}

json dumpSection() {
    return store().data();
}

} // namespace vendrix::app_settings
