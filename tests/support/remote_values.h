// Remote-configuration values for a test: a fresh in-memory service, in which the test stores a
// key's value as the service would send it (its JSON text). A null value leaves the key to its
// built-in default.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_configuration.h"
#include "platform/remote_config.h"

namespace vendrix::testing_support {

class RemoteValues {
  public:
    RemoteValues() : m_service(std::make_shared<platform::MemoryRemoteConfig>()) {
        platform::setRemoteConfigService(m_service);
        app_configuration::resetForNewRun();
    }
    ~RemoteValues() {
        platform::setRemoteConfigService(nullptr);
        app_configuration::resetForNewRun();
    }
    RemoteValues(const RemoteValues&) = delete;
    RemoteValues& operator=(const RemoteValues&) = delete;

    void set(const std::string& key, const nlohmann::json& value) {
        m_service->setActive(key, value.is_null() ? std::string() : value.dump());
    }

  private:
    std::shared_ptr<platform::MemoryRemoteConfig> m_service;
};

} // namespace vendrix::testing_support
