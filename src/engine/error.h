// Errors that escape a callback of the game. The runtime catches them around every timer,
// transition, listener and touch dispatch and reports them as an "unhandledError" event whose
// trace lines read "file:line: in function 'name'", the form the crash reports parse.
#pragma once
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vendrix::engine {

// "src/engine/timer.cpp:42: in function 'performWithDelay'" for a source location; the file is
// shortened to the part from src/ or tests/ on, the function to its bare name.
std::string traceLine(const std::source_location& where);
std::string traceLine(std::string_view file, int line, std::string_view function);

// An error with the place it was raised; game code throws it where a failure cannot be handled.
class ScriptError : public std::runtime_error {
  public:
    explicit ScriptError(const std::string& message,
                         std::source_location where = std::source_location::current())
        : std::runtime_error(message), m_trace(traceLine(where)) {}
    // One or more trace lines, newline-separated, innermost first.
    const std::string& trace() const { return m_trace; }

  private:
    std::string m_trace;
};

} // namespace vendrix::engine
