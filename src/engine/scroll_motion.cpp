/*
 * Works out scrolling along one axis by arithmetic alone, with the caller keeping all state.
 * During a drag, positions pass through rubberBand and are recorded by addSample. At the lift
 * releaseSpeed turns those samples into a speed, and fling turns the speed into a target and a
 * duration, which glide then serves as the easing curve.
 */
#include "engine/scroll_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"

namespace vendrix::engine::scroll_motion {

double glide(double t, double d, double b, double c) {
    if (d <= 0) return b + c;
    // Dividing by 1 - e^-3, about 0.95, makes the curve land exactly on b + c at t = d.
    return b + c * (1 - std::exp(-3 * t / d)) / (1 - std::exp(-3.0));
}

void addSample(std::vector<Sample>& samples, double timeMs, double pos) {
    samples.push_back({timeMs, pos});
    while (samples.size() > 2 && timeMs - samples.front().timeMs > kVelocityWindowMs)
        samples.erase(samples.begin());
}

double releaseSpeed(const std::vector<Sample>& samples, double pos, double nowMs) {
    auto recent = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) {
        return nowMs - s.timeMs <= kVelocityWindowMs + kEps;
    });
    // No recent sample, or one taken at this very moment, gives no time span to divide by.
    if (recent == samples.end() || nowMs - recent->timeMs <= kEps) return 0;
    return (pos - recent->pos) / (nowMs - recent->timeMs);
}

double rubberBand(double pos, double minPos, double maxPos, bool bounce) {
    if (pos > maxPos) return bounce ? maxPos + (pos - maxPos) * 0.5 : maxPos;
    if (pos < minPos) return bounce ? minPos + (pos - minPos) * 0.5 : minPos;
    return pos;
}

std::optional<Fling> fling(double pos, double v, double minPos, double maxPos, double friction,
                           bool bounce, double boxSize) {
    if (std::abs(v) < kMinFlingSpeed) return std::nullopt;
    // Friction per frame becomes a time constant; the glide covers 95% of v * tau in 3 tau.
    friction = std::clamp(friction, 0.5, 0.999);
    double tau = Clock::kVirtualFrameMs / -std::log(friction);
    double time = 3 * tau;
    double distance = v * tau * (1 - std::exp(-3.0));
    double target = pos + distance;
    bool overshoots = target > maxPos || target < minPos;
    double limit = target > maxPos ? maxPos : minPos;
    if (overshoots) {
        double room = bounce ? boxSize * kMaxOvershootShare : 0;
        double past = std::min(std::abs(target - limit), room);
        double end = limit + (target > maxPos ? past : -past);
        // A shortened path takes proportionally less time: with 400 units planned, the limit 100
        // away and 45 of room, 145 / 400 leaves about 36% of it.
        time *= std::clamp(std::abs(end - pos) / std::abs(distance), 0.1, 1.0);
        target = end;
    }
    return Fling{target, time, overshoots && bounce, limit};
}

} // namespace vendrix::engine::scroll_motion
