#include "rewards/AddCoins.h"

#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "engine/log.h"

namespace vendrix::AddCoins {

using namespace std::chrono;

std::optional<seconds> timeToWheelVideo() {
    if (!NetworkClock::isSynced()) return std::nullopt;
    const auto stored = app_settings::get(app_settings::wheelLastVid);
    if (stored.is_number() && stored.get<double>() == 0) return seconds{0};
    std::optional<NetworkClock::LocalTime> last;
    if (stored.is_string()) last = NetworkClock::parseStamp(stored.get<std::string>());
    if (!last) {
        engine::logLine("AddCoins: wheelLastVid " + stored.dump() + " unreadable, taken as none");
        return seconds{0};
    }
    const auto now = NetworkClock::localTime();
    if (*last > now) {
        app_settings::set(app_settings::wheelLastVid, NetworkClock::formatStamp(now));
        last = now;
    }
    const double spanHours =
        app_configuration::getNumber(app_configuration::wheelVideoSpan).value_or(8);
    const auto span = duration_cast<seconds>(duration<double, std::ratio<3600>>(spanHours));
    const auto elapsed = duration_cast<seconds>(now - *last);
    if (elapsed >= span) return seconds{0};
    return elapsed - span;
}

void recordWheelVideo() {
    app_settings::set(app_settings::wheelLastVid,
                      NetworkClock::formatStamp(NetworkClock::localTime()));
}

} // namespace vendrix::AddCoins
