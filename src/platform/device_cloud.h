// Stand-in for the phone's device-cloud key-value store (iOS only): a text under each key, the
// identity token of the cloud account signed in on the device, deletes and a synchronisation.
// On other platforms the store is a stub: reads give nothing and everything else does nothing.
//
// MemoryDeviceCloud keeps the values in memory and lets tests script the account (its identity
// token, or none) and values written by another device; it counts writes and synchronisations.
// FileDeviceCloud is the desktop game's store: the same, kept in the documents file
// "device_cloud".
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::platform {

class DeviceCloudStore {
  public:
    virtual ~DeviceCloudStore() = default;
    virtual bool isAvailable() const = 0;
    virtual std::optional<std::string> read(std::string_view key) const = 0;
    virtual void write(std::string_view key, const std::string& text) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual void synchronize() = 0;
    // The cloud account's identity token; nothing while no account is signed in on the device.
    virtual std::optional<std::string> identityToken() const = 0;
};

class StubDeviceCloud : public DeviceCloudStore {
  public:
    bool isAvailable() const override { return false; }
    std::optional<std::string> read(std::string_view) const override { return std::nullopt; }
    void write(std::string_view, const std::string&) override {}
    void remove(std::string_view) override {}
    void synchronize() override {}
    std::optional<std::string> identityToken() const override { return std::nullopt; }
};

class MemoryDeviceCloud : public DeviceCloudStore {
  public:
    bool isAvailable() const override { return true; }
    std::optional<std::string> read(std::string_view key) const override;
    void write(std::string_view key, const std::string& text) override;
    void remove(std::string_view key) override;
    void synchronize() override { ++m_syncs; }
    std::optional<std::string> identityToken() const override { return m_identity; }

    // ---- scripting ----
    // Another account on the device (or none): what identityToken answers from now on.
    void setIdentity(std::optional<std::string> token);
    // A value as another device of the account wrote it (not counted as a write).
    void putFromCloud(const std::string& key, const std::string& text);
    int syncCount() const { return m_syncs; }
    int writeCount() const { return m_writes; }
    nlohmann::json dump() const;

  protected:
    virtual void changed() {}
    std::map<std::string, std::string, std::less<>> m_values;
    std::optional<std::string> m_identity = "device-cloud-account";

  private:
    int m_syncs = 0;
    int m_writes = 0;
};

class FileDeviceCloud : public MemoryDeviceCloud {
  public:
    FileDeviceCloud(); // reads "device_cloud"

  protected:
    void changed() override;
};

// The store of this run: FileDeviceCloud on iOS, the stub elsewhere, made on first use for the
// current device unless one was set.
DeviceCloudStore& deviceCloud();
// The store when it is a scriptable one; nullptr for the stub.
MemoryDeviceCloud* scriptableDeviceCloud();
// nullptr: the next use makes the default again.
void setDeviceCloud(std::shared_ptr<DeviceCloudStore> store);

// Number values as JSON texts, for callers that store numbers.
namespace device_cloud {
bool isAvailable();
// The decoded value under key; nothing for an absent key or a text that is not JSON.
std::optional<nlohmann::json> get(std::string_view key);
void set(std::string_view key, const nlohmann::json& value);
void synchronize();
// Forgets the store of this run: the next use reads the file again (a new run, in tests).
void reload();
} // namespace device_cloud

} // namespace vendrix::platform
