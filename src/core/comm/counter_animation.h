// Counting a number on a text: the value runs from a start to an end over a time with an easing,
// and every frame writes it (rounded to its decimals, with an optional thousands separator,
// prefix and suffix) as the target's text.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/text.h"
#include "engine/transition.h"

namespace vendrix::counter_animation {

struct ShowNumberOptions {
    // Where the text goes: a plain text, or any setter (a layered text) with the owner whose
    // removal ends the count.
    engine::TextPtr target{};
    std::function<void(const std::string&)> setText{};
    engine::Owner owner{};
    double startValue = 0;
    double endValue = 0;
    std::optional<int> decimals{}; // default: the digits after the "." of the end value as text
    std::string separator{};       // empty: none
    std::string prefix{}, suffix{};
    double duration = 1000;
    engine::EasingRef easing{}; // default linear
    double delay = 0;
    std::function<void()> onComplete{};
};

// The count's transition, so a caller can cancel it.
engine::TransitionHandle showNumber(ShowNumberOptions options);

// One written value: rounded to decimals, the separator between every three whole digits when
// the digits after the first one number more than two.
std::string formatNumber(double value, int decimals, const std::string& separator);
// The decimals of a number written as text ("12.5" has 1, "10000" none).
int decimalsOf(double value);

} // namespace vendrix::counter_animation
