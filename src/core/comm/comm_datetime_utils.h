// Whether a time of day lies in a daily interval, counted in minutes of the day; an interval
// whose end is before its start crosses midnight, and one whose ends are equal holds nothing.
// And the reading of the remote date-times ("20 Feb 2025 16:30:00") that carry no zone.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::comm_datetime_utils {

bool isTimeInInterval(int hour, int minute, int startHour, int startMinute, int endHour,
                      int endMinute);
// The three times as "H:MM" texts; a text that does not read as hours and minutes gives false.
bool isTimeInIntervalStr(std::string_view time, std::string_view start, std::string_view end);
// The non-empty pieces between separators.
std::vector<std::string> split(std::string_view text, std::string_view separator = ":");
// "20 Feb 2025 16:30:00" as seconds of local wall time counted like Unix seconds (the text has no
// zone, so it is the device's own); nothing when the whole text does not read so.
std::optional<long long> readLocalDateTime(const std::string& text);

} // namespace vendrix::comm_datetime_utils
