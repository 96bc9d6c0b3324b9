/*
 * Each line goes to stderr first and then to the sink, if one is installed.
 */
#include "engine/log.h"

#include <cstdio>

namespace vendrix::engine {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
} // namespace

void logLine(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (sink()) sink()(line);
}

// The caller can hand the old sink back to restore it.
LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

} // namespace vendrix::engine
