#include "social/PlayerCloudData.h"

#include <string>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/numbers.h"
#include "platform/device_cloud.h"

namespace vendrix::PlayerCloudData {

namespace cloud = platform::device_cloud;

namespace {

// A user is signed in when the last current user's id is set and is not the guest's "local".
bool isGuest() {
    auto id = app_settings::get(app_settings::userId);
    return !id.is_string() || id.get<std::string>().empty() || id.get<std::string>() == "local";
}

bool usable() {
    return cloud::isAvailable() && isGuest();
}

const char* hintKey(int kind) {
    switch (kind) {
    case 1:
        return "flashKey";
    case 2:
        return "bulbKey";
    case 3:
        return "paintKey";
    }
    return nullptr;
}

std::optional<long long> number(const char* key) {
    if (!key || !usable()) return std::nullopt;
    auto v = cloud::get(key);
    if (!v || !app_configuration::isOfType(*v, app_configuration::Type::Integer))
        return std::nullopt;
    return engine::jsonNumberTo<long long>(*v);
}

void store(const char* key, long long value) {
    if (key && usable()) cloud::set(key, value);
}

} // namespace

std::optional<long long> GetCoins() {
    return number("coinsKey");
}
void SetCoins(long long coins) {
    store("coinsKey", coins);
}
std::optional<long long> GetHints(int kind) {
    return number(hintKey(kind));
}
void SetHints(int kind, long long count) {
    store(hintKey(kind), count);
}
void SetMaxSolved(long long level, bool commitNow) {
    store("maxSolved", level);
    if (commitNow && usable()) cloud::synchronize();
}

} // namespace vendrix::PlayerCloudData
