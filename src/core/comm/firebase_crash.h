// The crash-report facade: breadcrumbs, a user id, typed keys and non-fatal errors with frames,
// handed to the platform's crash service, or to crash_dummy (which only prints) where crash
// reporting is off (remote key useCrashLog; chosen once, at the first configure). It also turns
// stack traces written as text into frame lists and reports every unhandled error.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics.h"

namespace vendrix::firebase_crash {

using Frame = platform::CrashFrame;
inline constexpr const char* kDeclaringClass = "vendrix";

void configure();
void log(const std::string& text);
void setUserId(const std::string& id);
void setStringValue(const std::string& key, const std::string& value);
void setIntValue(const std::string& key, long long value);
void setBoolValue(const std::string& key, bool value);
// frames: the frames of the current call stack when none are given.
void recordError(const std::string& message, int code = 0,
                 std::optional<std::vector<Frame>> frames = std::nullopt);
// Prints "Crash!!" and nothing else.
void crash();

// Frames of a trace text, at most maxFrames (the remote stackDepth when not given); never empty.
// Lines "file:line: in function 'name'" give a frame each; "?: in function 'name'", "'?'" and
// "<name>" give frames in the file "unknown" at line 0; other lines are skipped.
std::vector<Frame> framesFromTrace(std::string_view trace,
                                   std::optional<int> maxFrames = std::nullopt);
// The current call stack as trace text.
std::string currentTrace();

// The unhandled-error listener: records the error with the frames of its trace and answers false
// (not handled), so the engine's own handling goes on.
bool onUnhandledError(const std::string& message, std::string_view trace);

// Forgets the chosen backend (a new run, in tests).
void resetForNewRun();

} // namespace vendrix::firebase_crash
