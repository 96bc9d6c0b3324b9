// Console lines of the engine and the game. Everything printed goes through here, so tests can
// capture what was said (a missing file, a bad reply) without scraping stderr.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vendrix::engine {

void logLine(std::string_view line);

// Installs a sink that sees every line (nullptr restores stderr only). Returns the previous sink.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

} // namespace vendrix::engine
