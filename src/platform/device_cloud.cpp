/*
 * Keeps one key-value store for the run and lets callers use it through JSON values instead of raw
 * texts. The functions in device_cloud turn values into text and back and go through
 * deviceCloud(), which builds the store on first use. Changes to a MemoryDeviceCloud update its
 * map or identity first and then call changed(), a hook that FileDeviceCloud overrides to write
 * its state to disk. A change therefore has to be complete in memory before the hook runs.
 */
#include "platform/device_cloud.h"

#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace vendrix::platform {

using json = nlohmann::json;

namespace {

constexpr const char* kFile = "device_cloud";
// The phone's store holds 1 MB for all of an app's keys.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

std::shared_ptr<DeviceCloudStore>& slot() {
    static std::shared_ptr<DeviceCloudStore> s;
    return s;
}

} // namespace

std::optional<std::string> MemoryDeviceCloud::read(std::string_view key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

void MemoryDeviceCloud::write(std::string_view key, const std::string& text) {
    m_values[std::string(key)] = text;
    ++m_writes;
    changed();
}

void MemoryDeviceCloud::remove(std::string_view key) {
    auto it = m_values.find(key);
    // Removing an absent key skips changed(), so the file-backed store does not rewrite its file
    // for nothing.
    if (it == m_values.end()) return;
    m_values.erase(it);
    changed();
}

void MemoryDeviceCloud::setIdentity(std::optional<std::string> token) {
    m_identity = std::move(token);
    changed();
}

void MemoryDeviceCloud::putFromCloud(const std::string& key, const std::string& text) {
    m_values[key] = text;
    changed();
}

json MemoryDeviceCloud::dump() const {
    json values = json::object();
    for (const auto& [k, v] : m_values)
        values[k] = v;
    // The identity token is an account's secret-ish handle: the dump tells only whether one is set.
    return {{"values", values}, {"account", m_identity.has_value()}, {"syncs", m_syncs}};
}

FileDeviceCloud::FileDeviceCloud() {
    auto read =
        engine::readDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents), kMaxFileBytes);
    if (read.status != engine::ReadStatus::Ok) return;
    json j = engine::parseJson(read.text);
    if (!j.is_object()) {
        engine::logLine("device cloud: the stored values are unreadable; starting empty");
        return;
    }
    // Earlier files held the values themselves at the top, as numbers.
    const json& values = j.contains("values") && j["values"].is_object() ? j["values"] : j;
    for (const auto& [k, v] : values.items()) {
        // In the older layout values refers to j itself, so comparing addresses tells the layouts
        // apart. There the identity sits among the values and must not be loaded as one.
        if (&values == &j && k == "identity") continue;
        // Strings are taken as they are, since they already hold JSON text. Other kinds are turned
        // into text: an old 5 becomes "5", which get() parses back to 5.
        if (v.is_string())
            m_values[k] = v.get<std::string>();
        else if (!v.is_null())
            m_values[k] = v.dump();
    }
    // Without an identity entry the member's default token stays; an entry that is not a string,
    // such as null, means no account is signed in.
    if (j.contains("identity"))
        m_identity = j["identity"].is_string()
                         ? std::optional<std::string>(j["identity"].get<std::string>())
                         : std::nullopt;
}

// Writes values and identity together on each change. After a failed save the memory still has the
// new state, and the next change tries again with all of it.
void FileDeviceCloud::changed() {
    json values = json::object();
    for (const auto& [k, v] : m_values)
        values[k] = v;
    json j = {{"values", values}, {"identity", m_identity ? json(*m_identity) : json(nullptr)}};
    if (!engine::writeDataFile(engine::pathForFile(kFile, engine::BaseDir::Documents), j.dump(),
                               kMaxFileBytes))
        engine::logLine("device cloud: could not save");
}

DeviceCloudStore& deviceCloud() {
    auto& s = slot();
    // The device is looked at only while the slot is empty, so a later change of device keeps the
    // old store until setDeviceCloud(nullptr).
    if (!s) {
        if (engine::currentDevice().platform == engine::Platform::iOS)
            s = std::make_shared<FileDeviceCloud>();
        else
            s = std::make_shared<StubDeviceCloud>();
    }
    return *s;
}

MemoryDeviceCloud* scriptableDeviceCloud() {
    return dynamic_cast<MemoryDeviceCloud*>(&deviceCloud());
}

void setDeviceCloud(std::shared_ptr<DeviceCloudStore> store) {
    slot() = std::move(store);
}

namespace device_cloud {

bool isAvailable() {
    return deviceCloud().isAvailable();
}

std::optional<json> get(std::string_view key) {
    auto text = deviceCloud().read(key);
    if (!text) return std::nullopt;
    json v = engine::parseJson(*text);
    // A stored JSON null counts as absent, so set() with null makes get() return nothing although
    // the key exists.
    if (v.is_discarded() || v.is_null()) return std::nullopt;
    return v;
}

void set(std::string_view key, const json& value) {
    deviceCloud().write(key, value.dump());
}

void synchronize() {
    deviceCloud().synchronize();
}

void reload() {
    setDeviceCloud(nullptr);
}

} // namespace device_cloud

} // namespace vendrix::platform
