/*
 * Computes tween values from elapsed time t, duration d, start b and change c, and looks the
 * curves up by name. Each built-in curve is a stateless function that shapes the share t / d and
 * scales the result by c, so equal arguments give equal values. Time outside 0 to d is not
 * clamped, apart from the end checks in Expo and Elastic and the square root in Circ. The name
 * table is the one piece of shared state: it is filled on first use, changed by registerEasing and
 * read by findEasing, which hands out copies.
 */
#include "engine/easing.h"

#include <cmath>
#include <map>
#include <numbers>

namespace vendrix::engine {

namespace easing {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158; // 10 % overshoot
} // namespace

// d is the divisor and must not be zero. With b = 10, c = 100 and d = 400, t = 100 gives 100 * 100
// / 400 + 10 = 35.
double linear(double t, double d, double b, double c) {
    return c * t / d + b;
}

double inQuad(double t, double d, double b, double c) {
    t /= d;
    return c * t * t + b;
}
// Expands to c * (2t - t * t), so half the time already yields 0.75 c.
double outQuad(double t, double d, double b, double c) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double d, double b, double c) {
    // Measured in half durations, t runs from 0 to 2, and both branches meet at c / 2 when it is
    // 1. With c = 100 at three quarters of d, t is 1.5, then 0.5, which gives -50 * (0.5 * -1.5 -
    // 1) = 87.5 above b.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

double inCubic(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t + b;
}
double outCubic(double t, double d, double b, double c) {
    // With t moved to -1..0, the cube plus 1 climbs from 0 to 1 and flattens towards the end.
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double inOutCubic(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

double inQuart(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t + b;
}
double outQuart(double t, double d, double b, double c) {
    t = t / d - 1;
    // An even power stays positive for negative t, so the sign is turned round compared with
    // outCubic.
    return -c * (t * t * t * t - 1) + b;
}
double inOutQuart(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

double inQuint(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double outQuint(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double inOutQuint(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

double inSine(double t, double d, double b, double c) {
    return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double outSine(double t, double d, double b, double c) {
    return c * std::sin(t / d * (kPi / 2)) + b;
}
double inOutSine(double t, double d, double b, double c) {
    return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}

double inExpo(double t, double d, double b, double c) {
    // 2^-10 is 1/1024 rather than 0, so without the check the curve would start c / 1024 away from
    // b.
    return t <= 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double outExpo(double t, double d, double b, double c) {
    // The formula alone would stop at 1023/1024 of c, so the end value is returned directly.
    return t >= d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b;
}
double inOutExpo(double t, double d, double b, double c) {
    if (t <= 0) return b;
    if (t >= d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
    t -= 1;
    return c / 2 * (2 - std::pow(2, -10 * t)) + b;
}

double inCirc(double t, double d, double b, double c) {
    t /= d;
    // The clamp keeps the root real when t passes d: t = 1.2 would give 1 - 1.44 = -0.44 and NaN,
    // but now holds at b + c.
    return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double outCirc(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double inOutCirc(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}

double inBack(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * ((kBack + 1) * t - kBack) + b;
}
double outBack(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * ((kBack + 1) * t + kBack) + 1) + b;
}
double inOutBack(double t, double d, double b, double c) {
    // Each half is scaled by c / 2, which would halve the overshoot; the larger constant, about
    // 2.595, brings it back to roughly 10 % of c.
    double s = kBack * 1.525;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

// Elastic: amplitude |c|, period 0.3 d (0.45 d for inOut).
double inElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    if (t >= d) return b + c;
    // A shift of a quarter period puts the sine at -1 when t reaches 0 below, so the curve arrives
    // at exactly b + c.
    double p = d * 0.3, s = p / 4;
    t = t / d - 1;
    return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double outElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    if (t >= d) return b + c;
    double p = d * 0.3, s = p / 4;
    t /= d;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double inOutElastic(double t, double d, double b, double c) {
    if (t <= 0) return b;
    if (t >= d) return b + c;
    double p = d * 0.45, s = p / 4;
    // t now runs from -1 to 1, growing swings before 0 and fading ones after. At 0 the sine is -1
    // and both branches give c / 2, so they join without a jump.
    t = t / (d / 2) - 1;
    if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}

double outBounce(double t, double d, double b, double c) {
    t /= d;
    // Four parabolas of the same steepness, 7.5625 being 2.75 squared, that meet at the full value
    // c. The first gets there at t = 1 / 2.75; the later ones are centred on 1.5, 2.25 and 2.625
    // over 2.75 and dip to 0.75, 0.9375 and 0.984375 of c.
    if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return c * (7.5625 * t * t + 0.75) + b;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return c * (7.5625 * t * t + 0.9375) + b;
    }
    t -= 2.625 / 2.75;
    return c * (7.5625 * t * t + 0.984375) + b;
}
double inBounce(double t, double d, double b, double c) {
    // Plays outBounce backwards and upside down. The inner call gets a start of 0 so that b is
    // added just once.
    return c - outBounce(d - t, d, 0, c) + b;
}
double inOutBounce(double t, double d, double b, double c) {
    if (t < d / 2) return inBounce(t * 2, d, 0, c) * 0.5 + b;
    return outBounce(t * 2 - d, d, 0, c) * 0.5 + c * 0.5 + b;
}

} // namespace easing

namespace {

// Built on the first call, so curves can be registered even from other static initialisers. The
// transparent comparator lets findEasing search with a string_view without building a string.
std::map<std::string, Easing, std::less<>>& table() {
    static std::map<std::string, Easing, std::less<>> t = [] {
        using namespace easing;
        std::map<std::string, Easing, std::less<>> m{
            {"linear", linear},           {"inQuad", inQuad},
            {"outQuad", outQuad},         {"inOutQuad", inOutQuad},
            {"inCubic", inCubic},         {"outCubic", outCubic},
            {"inOutCubic", inOutCubic},   {"inQuart", inQuart},
            {"outQuart", outQuart},       {"inOutQuart", inOutQuart},
            {"inQuint", inQuint},         {"outQuint", outQuint},
            {"inOutQuint", inOutQuint},   {"inSine", inSine},
            {"outSine", outSine},         {"inOutSine", inOutSine},
            {"inExpo", inExpo},           {"outExpo", outExpo},
            {"inOutExpo", inOutExpo},     {"inCirc", inCirc},
            {"outCirc", outCirc},         {"inOutCirc", inOutCirc},
            {"inBack", inBack},           {"outBack", outBack},
            {"inOutBack", inOutBack},     {"inElastic", inElastic},
            {"outElastic", outElastic},   {"inOutElastic", inOutElastic},
            {"inBounce", inBounce},       {"outBounce", outBounce},
            {"inOutBounce", inOutBounce},
        };
        return m;
    }();
    return t;
}

} // namespace

void registerEasing(const std::string& name, Easing fn) {
    // Empty functions are dropped, so an empty result from findEasing can only mean an unknown
    // name. A built-in name may be replaced; copies handed out earlier keep the old curve.
    if (fn) table()[name] = std::move(fn);
}

Easing findEasing(std::string_view name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : it->second;
}

std::vector<std::string> easingNames() {
    std::vector<std::string> names;
    // Map order makes the list sorted by name, not by time of registration.
    for (auto& [n, f] : table())
        names.push_back(n);
    return names;
}

} // namespace vendrix::engine
