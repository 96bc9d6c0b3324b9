// The motion the scrolling widgets share along one axis: the rubber band past a limit while the
// finger drags, the finger's speed at release, and the decelerating glide (with an overshoot
// that bounces back) that follows a fling.
#pragma once
#include <optional>
#include <vector>

namespace vendrix::engine::scroll_motion {

inline constexpr double kVelocityWindowMs = 100;   // the finger's last moves that set the momentum
inline constexpr double kMinFlingSpeed = 0.05;     // units per ms below which a release just stops
inline constexpr double kMaxOvershootShare = 0.15; // of the box, past a limit before bouncing
inline constexpr double kEps = 1e-6;

// Decelerating glide: covers the whole change c over d with speed falling off exponentially.
double glide(double t, double d, double b, double c);

struct Sample {
    double timeMs, pos;
};
// Adds a sample and forgets those older than the velocity window (keeping two at least).
void addSample(std::vector<Sample>& samples, double timeMs, double pos);
// Units per ms over the finger's last moves; 0 for a finger that rested before lifting.
double releaseSpeed(const std::vector<Sample>& samples, double pos, double nowMs);

// Where a drag puts the content: past a limit it follows the finger at half speed, or not at all.
double rubberBand(double pos, double minPos, double maxPos, bool bounce);

struct Fling {
    double target, time; // where the glide ends and how long it takes
    bool bouncesBack;    // it ends past `limit` and must bounce back to it
    double limit;
};
// The glide after a release at pos with speed v; nothing when v is too slow to move.
std::optional<Fling> fling(double pos, double v, double minPos, double maxPos, double friction,
                           bool bounce, double boxSize);

} // namespace vendrix::engine::scroll_motion
