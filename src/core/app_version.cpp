/*
 * Turns versions into lists of numbers and compares the lists from the left. parse and parseValue
 * both give the form that compare takes, while installed gives text, which has to go through parse
 * first.
 */
#include "core/app_version.h"

#include <algorithm>
#include <cmath>

#include "engine/device_profile.h"
#include "engine/numbers.h"

namespace vendrix::app_version {

std::optional<std::vector<long long>> parse(std::string_view text) {
    std::vector<long long> out;
    size_t i = 0;
    while (true) {
        size_t start = i;
        long long n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Fifteen digits fit a long long with room to spare, so the multiplication below
            // cannot overflow. Leading zeros count towards the limit.
            if (i - start >= 15) return std::nullopt; // far past any real version number
            n = n * 10 + (text[i] - '0');
            ++i;
        }
        // A group without digits ends here: an empty text, a doubled dot, or a trailing dot as in
        // "1.".
        if (i == start) return std::nullopt;
        out.push_back(n);
        if (i == text.size()) return out;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

std::optional<std::vector<long long>> parseValue(const nlohmann::json& value) {
    if (value.is_string()) return parse(value.get<std::string>());
    if (value.is_number_unsigned() || value.is_number_integer()) {
        auto n = engine::jsonInteger<long long>(value);
        if (!n || *n < 0) return std::nullopt;
        return std::vector<long long>{*n};
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The checks come before the cast, which is undefined for a double that long long cannot
        // hold. 2.0 gives the single number 2, while 1.9 is refused: as a number it could not be
        // told from 1.90.
        if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > 1e15) return std::nullopt;
        return std::vector<long long>{static_cast<long long>(d)};
    }
    return std::nullopt;
}

int compare(const std::vector<long long>& a, const std::vector<long long>& b) {
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // For "1.2" against "1.2.1" the third pair is 0 and 1, so the result is -1.
        long long x = i < a.size() ? a[i] : 0;
        long long y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string installed() {
    const auto& d = engine::currentDevice();
    switch (d.platform) {
    case engine::Platform::Android:
        return std::to_string(d.appVersionCode);
    case engine::Platform::iOS:
        return d.appVersion;
    case engine::Platform::Other:
        break;
    }
    return "0";
}

} // namespace vendrix::app_version
