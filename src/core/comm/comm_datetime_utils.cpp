/*
 * Reads clock texts and date-times as plain numbers and tests a time against a daily interval. The
 * text form of the test turns its three texts into minutes of the day and passes them to the
 * numeric form with hour 0, so both share one set of rules.
 */
#include "core/comm/comm_datetime_utils.h"

#include <charconv>
#include <ctime>
#include <optional>

namespace vendrix::comm_datetime_utils {

namespace {

std::optional<int> minutesOf(std::string_view text) {
    auto parts = split(text, ":");
    if (parts.size() != 2) return std::nullopt;
    int v[2];
    for (int i = 0; i < 2; ++i) {
        auto& p = parts[static_cast<size_t>(i)];
        // The number must fill its whole piece: "30x" gives nothing.
        auto r = std::from_chars(p.data(), p.data() + p.size(), v[i]);
        if (r.ec != std::errc() || r.ptr != p.data() + p.size()) return std::nullopt;
    }
    return v[0] * 60 + v[1];
}

} // namespace

bool isTimeInInterval(int hour, int minute, int startHour, int startMinute, int endHour,
                      int endMinute) {
    int t = hour * 60 + minute, s = startHour * 60 + startMinute, e = endHour * 60 + endMinute;
    if (s < e) return t >= s && t <= e;
    // Across midnight either side is enough. For 22:00 to 06:00, s = 1320 and e = 360: 23:00
    // (1380) passes by t >= s, 05:00 (300) by t <= e, and 12:00 (720) fails both.
    if (e < s) return t <= e || t >= s;
    return false;
}

bool isTimeInIntervalStr(std::string_view time, std::string_view start, std::string_view end) {
    auto t = minutesOf(time), s = minutesOf(start), e = minutesOf(end);
    if (!t || !s || !e) return false;
    return isTimeInInterval(0, *t, 0, *s, 0, *e);
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    if (separator.empty()) {
        if (!text.empty()) out.emplace_back(text);
        return out;
    }
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t next = text.find(separator, pos);
        if (next == std::string_view::npos) next = text.size();
        if (next > pos) out.emplace_back(text.substr(pos, next - pos));
        // After the last piece this moves pos beyond the size, which ends the loop.
        pos = next + separator.size();
    }
    return out;
}

std::optional<long long> readLocalDateTime(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%d %b %Y %H:%M:%S", &tm);
    if (!end || *end != '\0') return std::nullopt;
    // timegm applies no zone, so the result compares only with local time counted the same way.
    return static_cast<long long>(timegm(&tm));
}

} // namespace vendrix::comm_datetime_utils
