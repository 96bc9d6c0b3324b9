#include "rewards/AddCoins.h"

#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "engine/log.h"
#include "platform/share_service.h"

namespace vendrix::AddCoins {

using namespace std::chrono;

std::string shareGameText(const std::string& network) {
    const auto page = app_configuration::getString(app_configuration::fbApplink).value_or("");
    std::string text = page.empty() ? std::string(app_consts::appName) : page;
    if (network == "twitter") {
        const auto tags =
            app_configuration::getString(app_configuration::shareHashTags).value_or("");
        text = "إنضم الى " + tags + " " + text;
    }
    return text;
}

shareDialog::DialogPtr showShareDialog(engine::Group* parent, bool,
                                       engine::DisplayObjectPtr overlay,
                                       std::function<void(comm_utils::CloseArg)> onClosed) {
    shareDialog::Options o;
    o.parent = parent;
    o.overlay = std::move(overlay);
    o.title = "أرسل اللعبة الى أصدقاءك";
    o.title2 = "وتحدى أصحابك !";
    o.onComplete = [](shareDialog::Dialog&, const std::string& network) {
        platform::share_service::share(network, shareGameText(network));
        return true;
    };
    o.onClosed = std::move(onClosed);
    return shareDialog::newDialog(std::move(o));
}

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
