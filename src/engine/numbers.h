// Numbers from outside (data files, replies, levels, resource tables) turned into the integers a
// reader keeps. Every conversion is checked: a value that does not fit gives nothing, never a
// wrapped number or undefined behaviour, so each reader falls back to its documented default or
// error. The one place for such conversions; readers do not cast outside numbers themselves.
#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

namespace vendrix::engine {

template <class T>
concept Whole = std::integral<T> && !std::same_as<T, bool>;

// An integer of any width as T, when T holds it.
template <Whole T, Whole U> std::optional<T> narrowTo(U v) {
    if (!std::in_range<T>(v)) return std::nullopt;
    return static_cast<T>(v);
}

// d cut toward zero, when T holds the result; nothing for NaN, infinities and values outside T.
template <Whole T> std::optional<T> truncateTo(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    double t = std::trunc(d);
    // Both bounds are powers of two (or zero), so they are exact as doubles.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double pastHighest = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2;
    if (t < lowest || t >= pastHighest) return std::nullopt;
    return static_cast<T>(t);
}

// d rounded half away from zero, when T holds the result.
template <Whole T> std::optional<T> roundTo(double d) {
    return std::isfinite(d) ? truncateTo<T>(std::round(d)) : std::nullopt;
}

// A JSON integer (signed or unsigned) as T when T holds it; nothing for anything else, a number
// written with a fraction or exponent (3.0, 1e3) included.
template <Whole T> std::optional<T> jsonInteger(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return narrowTo<T>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return narrowTo<T>(v.get<std::int64_t>());
    return std::nullopt;
}

// Any JSON number as T, a fraction cut toward zero; nothing when it is no number or T cannot
// hold it.
template <Whole T> std::optional<T> jsonNumberTo(const nlohmann::json& v) {
    if (v.is_number_float()) return truncateTo<T>(v.get<double>());
    return jsonInteger<T>(v);
}

// Decimal digits (an optional leading '-') filling the whole text, when T holds the value.
template <Whole T> std::optional<T> parseInteger(std::string_view text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// a + b when T holds the sum.
template <Whole T> std::optional<T> checkedAdd(T a, T b) {
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

// a + b, held at T's bounds (a count at the top of its range stays there).
template <Whole T> T saturatingAdd(T a, T b) {
    if (auto sum = checkedAdd(a, b)) return *sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

} // namespace vendrix::engine
