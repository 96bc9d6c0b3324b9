// The crash backend used where crash reporting is off: it prints what it is given and sends
// nothing anywhere.
#pragma once
#include <memory>

#include "platform/analytics.h"

namespace vendrix::crash_dummy {

class Backend : public platform::CrashPlugin {
  public:
    void init(std::function<void(const nlohmann::json&)>) override {}
    void addLog(const std::string& text) override;
    void setUserId(const std::string& id) override;
    void setStringValue(const std::string& key, const std::string& value) override;
    void setIntValue(const std::string& key, long long value) override;
    void setBoolValue(const std::string& key, bool value) override;
    void recordError(const std::string& message, int code,
                     const std::vector<platform::CrashFrame>& frames) override;
    void setUserIdentifier(const std::string& id);
    void sendCrash();
};

std::shared_ptr<Backend> create();

} // namespace vendrix::crash_dummy
