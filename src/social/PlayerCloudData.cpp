/*
 * Keeps a few whole numbers as JSON text in the device cloud, with the typed getters and setters
 * all going through GetValue and SetValue. Both of those stop at once while CurrentUserData is
 * valid. A write notes the cloud identity in the settings, and a later read compares the current
 * identity with that note.
 */
#include "social/PlayerCloudData.h"

#include <cmath>

#include "core/Hint.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/json_text.h"
#include "platform/device_cloud.h"
#include "social/CurrentUserData.h"

namespace vendrix::PlayerCloudData {

namespace cfg = app_configuration;
using json = nlohmann::json;

namespace {

platform::DeviceCloudStore& store() {
    return platform::deviceCloud();
}

bool checkId() {
    return cfg::getBool(cfg::pcdCheckId).value_or(false);
}

std::optional<std::string> hintKey(int kind) {
    auto name = Hint::toString(kind);
    if (!name) return std::nullopt;
    return *name + "Key";
}

// A stored text that is one whole number; anything else reads as none.
std::optional<long long> number(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    json v = engine::parseJson(*text);
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    // The cast needs a finite value within range, and 9.0e15 stays below 2^53, up to which a
    // double holds whole numbers exactly. The text 12.0 reads as 12, while 12.5 reads as none.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e15) return std::nullopt;
    return static_cast<long long>(d);
}

} // namespace

std::optional<std::string> GetValue(std::string_view key) {
    if (CurrentUserData::isValid()) return std::nullopt;
    if (checkId()) {
        auto identity = store().identityToken();
        json saved = app_settings::get(app_settings::cloudId);
        // The copy belongs to the cloud account this installation last wrote under.
        if (identity && saved.is_string() && saved.get<std::string>() != *identity)
            return std::nullopt;
    }
    return store().read(key);
}

void SetValue(std::string_view key, const json& value, bool syncNow) {
    if (CurrentUserData::isValid()) return;
    store().write(key, value.dump());
    // Without an identity the earlier note stays as it is. The comparison spares a settings write
    // when the account has not changed.
    if (checkId()) {
        if (auto identity = store().identityToken()) {
            if (app_settings::get(app_settings::cloudId) != json(*identity))
                app_settings::set(app_settings::cloudId, *identity);
        }
    }
    if (syncNow) store().synchronize();
}

std::optional<long long> GetMaxSolved() {
    return number(GetValue("maxSolved"));
}
void SetMaxSolved(long long level, bool syncNow) {
    SetValue("maxSolved", level, syncNow);
}
std::optional<long long> GetCoins() {
    return number(GetValue("coinsKey"));
}
void SetCoins(long long coins, bool syncNow) {
    SetValue("coinsKey", coins, syncNow);
}
std::optional<long long> GetHints(int kind) {
    auto key = hintKey(kind);
    return key ? number(GetValue(*key)) : std::nullopt;
}
void SetHints(int kind, long long count, bool syncNow) {
    if (auto key = hintKey(kind)) SetValue(*key, count, syncNow);
}

// Goes to the store directly because SetValue would return early for a signed-in player. The noted
// cloud identity is left alone.
void reset() {
    for (const char* key : {"maxSolved", "coinsKey", "flashKey", "bulbKey", "paintKey"})
        store().remove(key);
    store().synchronize();
}

} // namespace vendrix::PlayerCloudData
