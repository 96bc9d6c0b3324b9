/*
 * Records analytics events and crash reports locally, in place of the phone's services. Every
 * plug-in call updates the one ReportRecord behind reportRecord(); events and errors are also
 * appended as JSON lines to files in the documents folder. The lists in memory are cut to limits()
 * at each addition, and a file is rotated before it would outgrow its own. A factory set before a
 * load call replaces the recording plug-in; plug-ins handed out earlier stay as they are.
 */
#include "platform/analytics.h"

#include <filesystem>
#include <fstream>

#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/files.h"

namespace vendrix::platform {

using json = nlohmann::json;

namespace {

ReportLimits& limits() {
    static ReportLimits l;
    return l;
}

// Keeps the newest `cap` entries.
template <class T> void keepNewest(std::vector<T>& v, size_t cap) {
    // The size test must come first: in a shorter vector, v.end() - cap would lie before the
    // beginning.
    if (v.size() > cap) v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(cap));
}

// One line per call, appended; a line that cannot be written is dropped (reporting must never
// stop the game). A file that the line would take past the limit is rotated first.
void appendLine(const char* file, const json& line) {
    namespace fs = std::filesystem;
    // The replace handler swaps invalid UTF-8 for the replacement character; with the default one
    // dump would throw.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
    fs::path path = engine::pathForFile(file, engine::BaseDir::Documents);
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // With the default limit of 1048576 bytes, a file of 1048500 and a line of 100 make 1048600,
    // so the file is rotated. A missing file sets ec and skips this.
    if (!ec && size > 0 && size + text.size() > limits().fileBytes) {
        fs::path older = path;
        older += ".1";
        fs::rename(path, older, ec);
        if (ec) fs::remove(path, ec); // no older copy possible: start afresh all the same
    }
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (out) out << text;
}

// Works on a copy, so the line on disk gets "t" while the entry in memory stays without it.
json stamp(json j) {
    j["t"] = engine::Clock::get().deviceUnixSeconds();
    return j;
}

class RecordingAnalytics : public AnalyticsPlugin {
  public:
    void init() override { ++reportRecord().analyticsInits; }
    void logEvent(const std::string& name, const json& fields) override {
        json e = {{"name", name}, {"fields", fields.is_object() ? fields : json::object()}};
        reportRecord().events.push_back(e);
        keepNewest(reportRecord().events, limits().events);
        appendLine("analytics.jsonl", stamp(e));
    }
};

class RecordingCrashLog : public CrashPlugin {
  public:
    explicit RecordingCrashLog(std::string service) : m_service(std::move(service)) {}
    void init(std::function<void(const json&)> listener) override {
        reportRecord().crashService = m_service;
        if (listener)
            listener(json{{"name", "crashlytics"}, {"phase", "init"}, {"service", m_service}});
    }
    void addLog(const std::string& text) override {
        reportRecord().breadcrumbs.push_back(text);
        keepNewest(reportRecord().breadcrumbs, limits().breadcrumbs);
        // This plug-in's own list, apart from the shared breadcrumbs: recordError sends and
        // empties it, while the shared one keeps its entries.
        m_log.push_back(text);
        keepNewest(m_log, limits().breadcrumbs);
    }
    void setUserId(const std::string& id) override { reportRecord().userId = id; }
    void setStringValue(const std::string& k, const std::string& v) override {
        reportRecord().keys[k] = v;
    }
    void setIntValue(const std::string& k, long long v) override { reportRecord().keys[k] = v; }
    void setBoolValue(const std::string& k, bool v) override { reportRecord().keys[k] = v; }
    void recordError(const std::string& message, int code,
                     const std::vector<CrashFrame>& frames) override {
        // The breadcrumbs so far travel with the report, as a crash service sends them.
        json e = {{"message", message},          {"code", code},
                  {"frames", toJson(frames)},    {"log", m_log},
                  {"keys", reportRecord().keys}, {"service", m_service}};
        reportRecord().errors.push_back(e);
        keepNewest(reportRecord().errors, limits().errors);
        appendLine("crashlog.jsonl", stamp(e));
        // The next report carries just the breadcrumbs added from here on. The keys are not
        // cleared and go with later reports too.
        m_log.clear();
    }

  private:
    std::string m_service;
    std::vector<std::string> m_log;
};

AnalyticsFactory& analyticsFactory() {
    static AnalyticsFactory f;
    return f;
}
CrashFactory& crashFactory() {
    static CrashFactory f;
    return f;
}

} // namespace

json toJson(const std::vector<CrashFrame>& frames) {
    // Made an array at once, so that no frames give [] and not null.
    json out = json::array();
    for (const auto& f : frames)
        out.push_back({{"methodName", f.methodName},
                       {"fileName", f.fileName},
                       {"lineNumber", f.lineNumber},
                       {"declaringClass", f.declaringClass}});
    return out;
}

ReportRecord& reportRecord() {
    static ReportRecord r;
    return r;
}

// A crash plug-in already handed out keeps its m_log, so its next error report can still carry
// breadcrumbs from before the reset.
void resetReportRecord() {
    reportRecord() = ReportRecord{};
}

const ReportLimits& reportLimits() {
    return limits();
}
void setReportLimits(const ReportLimits& l) {
    limits() = l;
}

json reportRecordJson() {
    const auto& r = reportRecord();
    return {{"events", r.events},
            {"breadcrumbs", r.breadcrumbs},
            {"errors", r.errors},
            {"keys", r.keys},
            {"userId", r.userId},
            {"analyticsInits", r.analyticsInits},
            {"crashService", r.crashService}};
}

void setAnalyticsFactory(AnalyticsFactory factory) {
    analyticsFactory() = std::move(factory);
}
void setCrashFactory(CrashFactory factory) {
    crashFactory() = std::move(factory);
}

std::shared_ptr<AnalyticsPlugin> loadAnalyticsPlugin() {
    // An empty std::function tests false and leads to the recording plug-in, a new object at each
    // call.
    if (analyticsFactory()) return analyticsFactory()();
    return std::make_shared<RecordingAnalytics>();
}

std::shared_ptr<CrashPlugin> loadCrashPlugin() {
    if (crashFactory()) return crashFactory()();
    bool android = engine::currentDevice().platform == engine::Platform::Android;
    return std::make_shared<RecordingCrashLog>(android ? "android-crash" : "apple-crash");
}

} // namespace vendrix::platform
