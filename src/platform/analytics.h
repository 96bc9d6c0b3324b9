// Stand-ins for the phone's analytics and crash-report services. Both record what they are given
// as JSON lines in the documents folder ("analytics.jsonl", "crashlog.jsonl") and keep this run's
// share in memory for the runner's dump; nothing leaves the machine. Tests can swap the plug-ins.
// Like a phone's own service they keep only the latest part: a file that reaches its size limit
// becomes "<file>.1" (replacing the older one) and a new file starts; the records in memory keep
// their newest entries.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix::platform {

class AnalyticsPlugin {
  public:
    virtual ~AnalyticsPlugin() = default;
    virtual void init() = 0;
    virtual void logEvent(const std::string& name, const nlohmann::json& fields) = 0;
};

struct CrashFrame {
    std::string methodName;
    std::string fileName;
    int lineNumber = 0;
    std::string declaringClass;
    bool operator==(const CrashFrame&) const = default;
};
nlohmann::json toJson(const std::vector<CrashFrame>& frames);

class CrashPlugin {
  public:
    virtual ~CrashPlugin() = default;
    virtual void init(std::function<void(const nlohmann::json&)> listener) = 0;
    virtual void addLog(const std::string& text) = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void setStringValue(const std::string& key, const std::string& value) = 0;
    virtual void setIntValue(const std::string& key, long long value) = 0;
    virtual void setBoolValue(const std::string& key, bool value) = 0;
    virtual void recordError(const std::string& message, int code,
                             const std::vector<CrashFrame>& frames) = 0;
};

// What the stand-ins recorded during this run (the runner's dump shows it).
struct ReportRecord {
    std::vector<nlohmann::json> events; // {"name", "fields"}
    std::vector<std::string> breadcrumbs;
    std::vector<nlohmann::json> errors; // {"message", "code", "frames", "log"}
    nlohmann::json keys = nlohmann::json::object();
    std::string userId;
    int analyticsInits = 0;
    std::string crashService; // which platform's crash service answered init
};
ReportRecord& reportRecord();
void resetReportRecord();

// How much the stand-ins keep. A line longer than the file limit still goes into a file alone.
struct ReportLimits {
    size_t fileBytes = 1 << 20; // per file; at most twice this on disk with the older copy
    size_t events = 2000;       // newest analytics events in memory
    size_t breadcrumbs = 256;   // newest breadcrumbs, in memory and with each error report
    size_t errors = 200;        // newest error reports in memory
};
const ReportLimits& reportLimits();
void setReportLimits(const ReportLimits& limits); // tests
nlohmann::json reportRecordJson();

// The plug-ins the facades load. By default the recording stand-ins; tests may set others.
using AnalyticsFactory = std::function<std::shared_ptr<AnalyticsPlugin>()>;
using CrashFactory = std::function<std::shared_ptr<CrashPlugin>()>;
void setAnalyticsFactory(AnalyticsFactory factory);
void setCrashFactory(CrashFactory factory);
std::shared_ptr<AnalyticsPlugin> loadAnalyticsPlugin();
// The crash-report service of this platform (one kind on Android, another elsewhere).
std::shared_ptr<CrashPlugin> loadCrashPlugin();

} // namespace vendrix::platform
