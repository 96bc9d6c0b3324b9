// The get-coins offers that take more than one step (the rate prompt, the Facebook-login bonus,
// the share dialog) and the cool-down clock of the wheel's video spin. This form keeps the clock:
// when the last wheel video was asked for ("wheelLastVid", network local time as "%F-%T"), and
// how long the next one still has to wait ("wheelVideoSpan" hours, 8 by default).
#pragma once
#include <chrono>
#include <optional>

namespace vendrix::AddCoins {

// Nothing while the network clock is not synced; 0 when a wheel video may be watched now; else a
// negative span whose size is the wait still left. A stored time in the future counts as now
// (and is stored as now, so the wait is never longer than the span); one that cannot be read
// counts as no video at all.
std::optional<std::chrono::seconds> timeToWheelVideo();
// Stores the network clock's local time in "wheelLastVid".
void recordWheelVideo();

} // namespace vendrix::AddCoins
