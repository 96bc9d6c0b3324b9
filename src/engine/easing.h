// Easing curves in the (t, d, b, c) form: t ms elapsed of a duration d, start value b, change c;
// the result is the value at t. The named table holds linear and the in, out and inOut forms of
// Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic and Bounce; the game adds its own
// curves with registerEasing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::engine {

using Easing = std::function<double(double t, double d, double b, double c)>;

namespace easing {
double linear(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double inCubic(double t, double d, double b, double c);
double outCubic(double t, double d, double b, double c);
double inOutCubic(double t, double d, double b, double c);
double inQuart(double t, double d, double b, double c);
double outQuart(double t, double d, double b, double c);
double inOutQuart(double t, double d, double b, double c);
double inQuint(double t, double d, double b, double c);
double outQuint(double t, double d, double b, double c);
double inOutQuint(double t, double d, double b, double c);
double inSine(double t, double d, double b, double c);
double outSine(double t, double d, double b, double c);
double inOutSine(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
double inCirc(double t, double d, double b, double c);
double outCirc(double t, double d, double b, double c);
double inOutCirc(double t, double d, double b, double c);
double inBack(double t, double d, double b, double c);
double outBack(double t, double d, double b, double c);
double inOutBack(double t, double d, double b, double c);
double inElastic(double t, double d, double b, double c);
double outElastic(double t, double d, double b, double c);
double inOutElastic(double t, double d, double b, double c);
double inBounce(double t, double d, double b, double c);
double outBounce(double t, double d, double b, double c);
double inOutBounce(double t, double d, double b, double c);
} // namespace easing

// Adds or replaces a named curve.
void registerEasing(const std::string& name, Easing fn);
// The named curve, or nullptr when no curve has that name.
Easing findEasing(std::string_view name);
std::vector<std::string> easingNames();

} // namespace vendrix::engine
