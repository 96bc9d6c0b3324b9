/*
 * Combines the stored total with the device up-time gone by since the last stored mark; a setting
 * that is not a number counts as 0.
 */
#include "core/comm/upTime.h"

#include "core/NetworkClock.h"
#include "core/app_settings.h"

namespace vendrix::upTime {

namespace {

double number(std::string_view key) {
    auto v = app_settings::get(key);
    return v.is_number() ? v.get<double>() : 0.0;
}

} // namespace

// With a total of 100 s, a mark of 5000 ms and an up-time of 8000 ms this gives 103 s.
double getTime(std::optional<double> upTimeMs) {
    double up = upTimeMs.value_or(NetworkClock::upTime());
    return number(app_settings::totalUpTime) + (up - number(app_settings::sessionUpTime)) / 1000.0;
}

void registerNow() {
    double up = NetworkClock::upTime();
    // One reading serves both settings, so no time falls between them.
    double total = getTime(up);
    auto& s = app_settings::store();
    s.set(app_settings::totalUpTime, total, true);
    s.set(app_settings::sessionUpTime, up, true);
    s.save();
}

void sync() {
    double up = NetworkClock::upTime();
    auto& s = app_settings::store();
    if (up < number(app_settings::sessionUpTime))
        s.set(app_settings::totalUpTime, number(app_settings::totalUpTime) + up / 1000.0, true);
    s.set(app_settings::sessionUpTime, up, true);
    s.save();
}

void adjust(double seconds) {
    app_settings::set(app_settings::totalUpTime, number(app_settings::totalUpTime) + seconds);
}

} // namespace vendrix::upTime
