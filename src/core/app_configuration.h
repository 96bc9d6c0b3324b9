// The game's tunable values, read through named keys with a built-in default each, which the
// remote-configuration service may override. Callers name a key through its constant here
// (app_configuration::adsFsLevel); keys that no constant names, and composed keys such as the
// banner heights, are read by their own text the same way.
//
// Values are JSON. A remote value is outside input: typed reads (getNumber, getBool, getString,
// getList...) give the key's default whenever the remote value is not of the asked type, so a bad
// remote entry can never turn into a wrong kind of value for a reader. get, getOnce and pick
// return the value as decoded.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::app_configuration {

using json = nlohmann::json;

// A remote key: its field name in this module and the text under which the service stores it.
struct Key {
    std::string_view field;
    std::string_view name;
    constexpr bool operator==(const Key& o) const { return name == o.name; }
};

#define VENDRIX_RC_KEY(field, text) inline constexpr Key field{#field, text};
#include "core/app_configuration_keys.h"
#undef VENDRIX_RC_KEY

// Every key constant above, in table order.
const std::vector<Key>& allKeys();
// The key whose field is named so ("appPageLinkKey" gives the key "appPageLink"), if any.
std::optional<Key> keyOfField(std::string_view field);

// The banner height of one exact screen size: "banner_h_" + width + "_" + height (pixels).
std::string bannerHeightKey(int pixelWidth, int pixelHeight);

// ---- the defaults table ----
// The built-in default of a key, or nothing for a key without one. Built once per run from the
// device profile (some defaults are per platform) and the deployment settings (links, hosts and
// ids belong to the deployment, not the code).
std::optional<json> defaultOf(std::string_view key);
// True when the table marks the key as having no default (it resolves to nothing when the
// service has no value for it).
bool hasNoDefault(std::string_view key);
// The whole table, for the runner's dump (credentials left out).
json defaults();

// ---- reads ----
// The value of a key as decoded from the service, or its default. Every call asks the service.
std::optional<json> get(std::string_view key);
inline std::optional<json> get(Key key) {
    return get(key.name);
}
// get on the first call of the run; the stored value afterwards. Nothing is not stored.
std::optional<json> getOnce(std::string_view key);
inline std::optional<json> getOnce(Key key) {
    return getOnce(key.name);
}
// The first call draws from a percent list (see comm/picker) and keeps the outcome for the run;
// it shares the per-run cache with getOnce.
std::optional<json> pick(std::string_view key);
inline std::optional<json> pick(Key key) {
    return pick(key.name);
}

enum class Type { Number, Integer, Boolean, String, List, Object };
// True when the value is of that type (Integer: a number with no fraction).
bool isOfType(const json& value, Type type);
// A value read with get (or given) checked against a type: the value when it is of the type,
// else the key's default when that is, else nothing.
std::optional<json> typed(std::string_view key, const std::optional<json>& value, Type type);

std::optional<double> getNumber(Key key);
std::optional<long long> getInt(Key key);
std::optional<bool> getBool(Key key);
std::optional<std::string> getString(Key key);
std::optional<json> getList(Key key);
std::optional<json> getObject(Key key);
// The same over getOnce (a value that holds for the whole run).
std::optional<bool> getOnceBool(Key key);

// Asks the reader to fetch; called at start-up and on every resume.
void refresh();

// The base record of a dynamic link.
json getDynamicParams();

// ---- tests and start-up ----
// Where "setting" defaults come from: the deployment settings, looked up by a name (the key's
// text, "iosBundleId", ...). Missing means the key has no default. Resets the defaults table.
using SettingLookup = std::function<std::optional<json>(std::string_view)>;
void setSettingLookup(SettingLookup lookup);
// Forgets the per-run cache and rebuilds the defaults table: what a new run of the game sees.
void resetForNewRun();

} // namespace vendrix::app_configuration
