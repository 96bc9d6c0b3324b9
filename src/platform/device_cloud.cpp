#include "platform/device_cloud.h"

#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace vendrix::platform::device_cloud {

using json = nlohmann::json;

namespace {

constexpr const char* kFile = "device_cloud";

struct Store {
    json data;
    bool loaded = false;
};
Store& store() {
    static Store s;
    return s;
}

json& data() {
    auto& s = store();
    if (!s.loaded) {
        s.loaded = true;
        auto text = engine::readFile(engine::pathForFile(kFile, engine::BaseDir::Documents));
        s.data = text ? engine::parseJson(*text) : json::object();
        if (!s.data.is_object()) {
            engine::logLine("device cloud: the stored values are unreadable; starting empty");
            s.data = json::object();
        }
    }
    return s.data;
}

} // namespace

bool isAvailable() {
    return engine::currentDevice().platform == engine::Platform::iOS;
}

std::optional<json> get(std::string_view key) {
    if (!isAvailable()) return std::nullopt;
    auto& d = data();
    auto it = d.find(key);
    if (it == d.end() || it->is_null()) return std::nullopt;
    return *it;
}

void set(std::string_view key, const json& value) {
    if (!isAvailable()) return;
    data()[std::string(key)] = value;
    if (!engine::writeFileAtomic(engine::pathForFile(kFile, engine::BaseDir::Documents),
                                 data().dump()))
        engine::logLine("device cloud: could not save");
}

void synchronize() {}

void reload() {
    store() = Store{};
}

} // namespace vendrix::platform::device_cloud
