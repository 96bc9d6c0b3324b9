/*
 * Forwards logs, values and errors to one crash backend, picked on first use, and turns stack
 * traces from text into frames. configure hooks the runtime's unhandled errors; onUnhandledError
 * has framesFromTrace parse the trace and passes the result to recordError. Without given frames,
 * recordError uses currentTrace, which writes the native stack in a text form the same parser
 * reads.
 */
#include "core/comm/firebase_crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <regex>

#include "core/app_configuration.h"
#include "core/comm/crash_dummy.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::firebase_crash {

using json = nlohmann::json;

namespace {

std::shared_ptr<platform::CrashPlugin>& backendSlot() {
    static std::shared_ptr<platform::CrashPlugin> b;
    return b;
}

// Chosen once: the platform's service while useCrashLog is on, else the printing dummy.
platform::CrashPlugin& backend() {
    auto& b = backendSlot();
    if (!b) {
        bool use = app_configuration::getBool(app_configuration::useCrashLog).value_or(true);
        if (use) b = platform::loadCrashPlugin();
        // Also covers a platform that yields no backend, so the pointer dereferenced below is not
        // null.
        if (!b) b = crash_dummy::create();
    }
    return *b;
}

std::string baseName(const std::string& file) {
    auto slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::optional<Frame> frameOfLine(const std::string& line) {
    static const std::regex full(R"(([^:]*):(\d+): in function '?([^']*))");
    static const std::regex unknownFile(R"(\?: in function '([^']*)')");
    static const std::regex quotedQ(R"('(\?)')");
    static const std::regex angled(R"(<?([^<>]*)>)");
    std::smatch m;
    std::string method, file;
    int lineNumber = 0;
    if (std::regex_search(line, m, full)) {
        file = m[1].str();
        try {
            lineNumber = std::stoi(m[2].str());
        } catch (...) {
            lineNumber = 0; // more digits than an int holds
        }
        method = m[3].str();
    } else if (std::regex_search(line, m, unknownFile) || std::regex_search(line, m, quotedQ) ||
               std::regex_search(line, m, angled)) {
        method = m[1].str();
    } else {
        return std::nullopt;
    }
    Frame f;
    f.methodName = method.empty() || method == "?" ? "unknown" : method;
    file = baseName(file);
    f.fileName = file.empty() ? "unknown" : file;
    f.lineNumber = lineNumber;
    f.declaringClass = kDeclaringClass;
    return f;
}

} // namespace

// A given maxFrames wins over the configured depth. The limit counts parsed frames, not lines, so
// skipped lines do not use it up. With a depth of zero or less nothing is parsed, yet the result
// still holds one "unknown" frame.
std::vector<Frame> framesFromTrace(std::string_view trace, std::optional<int> maxFrames) {
    int depth = maxFrames
                    ? *maxFrames
                    : static_cast<int>(
                          app_configuration::getInt(app_configuration::stackDepth).value_or(6));
    std::vector<Frame> frames;
    if (depth > 0) {
        size_t start = 0;
        while (start <= trace.size() && static_cast<int>(frames.size()) < depth) {
            // A "\r\n" pair yields an empty line, which is skipped below. On the last line end is
            // the size, so start passes it and the loop stops.
            size_t end = trace.find_first_of("\r\n", start);
            if (end == std::string_view::npos) end = trace.size();
            std::string line(trace.substr(start, end - start));
            start = end + 1;
            if (line.empty() || line.find("stack traceback:") != std::string::npos) continue;
            if (auto f = frameOfLine(line)) frames.push_back(*f);
        }
    }
    if (frames.empty()) frames.push_back({"unknown", "unknown", 0, kDeclaringClass});
    return frames;
}

std::string currentTrace() {
    void* addrs[32];
    int n = ::backtrace(addrs, 32);
    char** symbols = ::backtrace_symbols(addrs, n);
    std::string out = "stack traceback:\n";
    // Entry 0 is this function itself. If symbols is null, only the heading is returned, and the
    // parser makes one "unknown" frame of it.
    for (int i = 1; symbols && i < n; ++i) {
        // "binary(mangled+0x1f) [0x...]": the function name is what stands in the brackets.
        std::string s = symbols[i];
        // The plus is searched from the bracket on, as the path before it may hold one.
        // "app(_Z3runv+0x1f)" gives "_Z3runv", then "run()"; "app(+0x1f)" has no name and stays
        // "?".
        auto open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
        std::string name = "?";
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            name = s.substr(open + 1, plus - open - 1);
            int status = 0;
            char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
            if (status == 0 && demangled) name = demangled;
            std::free(demangled);
        }
        // Names may hold quotes (operator'...'); keep the line parseable.
        std::replace(name.begin(), name.end(), '\'', '`');
        out += "?: in function '" + name + "'\n";
    }
    // The strings lie in the same block as the array, so one free releases them all.
    std::free(symbols);
    return out;
}

void configure() {
    backend().init([](const json& event) {
        engine::logLine("fbCrash.init " +
                        event.dump(-1, ' ', false, json::error_handler_t::replace));
    });
    // Every unhandled error is reported; the listener never consumes it.
    static engine::ListenerId listener = 0;
    auto& rt = engine::Runtime::get();
    // A repeated configure replaces its listener; a second one beside it would report each error
    // twice.
    if (listener) rt.removeEventListener("unhandledError", listener);
    listener = rt.addEventListener("unhandledError", [](engine::Event& e) {
        return onUnhandledError(e.errorMessage, e.stackTrace);
    });
}

void log(const std::string& text) {
    backend().addLog(text);
}
void setUserId(const std::string& id) {
    backend().setUserId(id);
}
void setStringValue(const std::string& key, const std::string& value) {
    backend().setStringValue(key, value);
}
void setIntValue(const std::string& key, long long value) {
    backend().setIntValue(key, value);
}
void setBoolValue(const std::string& key, bool value) {
    backend().setBoolValue(key, value);
}

// An empty list counts as given and is passed on as it is; only a missing one makes the current
// stack be read.
void recordError(const std::string& message, int code, std::optional<std::vector<Frame>> frames) {
    backend().recordError(message, code, frames ? *frames : framesFromTrace(currentTrace()));
}

void crash() {
    engine::logLine("Crash!!");
}

bool onUnhandledError(const std::string& message, std::string_view trace) {
    recordError(message, 0, framesFromTrace(trace));
    return false;
}

// The next call picks a backend afresh, reading useCrashLog again, but init runs on it only when
// configure is called. The error listener stays registered.
void resetForNewRun() {
    backendSlot().reset();
}

} // namespace vendrix::firebase_crash
