/*
 * Writes the logs, values and errors it receives to the engine log; firebase_crash falls back on
 * it when its switch is off or the platform yields no backend.
 */
#include "core/comm/crash_dummy.h"

#include "engine/log.h"

namespace vendrix::crash_dummy {

using engine::logLine;

void Backend::addLog(const std::string& text) {
    logLine("addLog " + text);
}
void Backend::setUserId(const std::string& id) {
    logLine("setUserId " + id);
}
void Backend::setStringValue(const std::string& key, const std::string& value) {
    logLine("setStringValue " + key + " " + value);
}
void Backend::setIntValue(const std::string& key, long long value) {
    logLine("setIntValue " + key + " " + std::to_string(value));
}
void Backend::setBoolValue(const std::string& key, bool value) {
    logLine("setBoolValue " + key + " " + (value ? "true" : "false"));
}
void Backend::recordError(const std::string& message, int code,
                          const std::vector<platform::CrashFrame>& frames) {
    // The replace handler swaps invalid UTF-8 for a substitute character. The default handler
    // would throw, and the error being reported would be lost.
    logLine(
        "error: " + message + " " + std::to_string(code) + " " +
        platform::toJson(frames).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
void Backend::setUserIdentifier(const std::string& id) {
    logLine("setUserIdentifier " + id);
}
// Only a log line: the process keeps running.
void Backend::sendCrash() {
    logLine("crash! not Really");
}

std::shared_ptr<Backend> create() {
    return std::make_shared<Backend>();
}

} // namespace vendrix::crash_dummy
