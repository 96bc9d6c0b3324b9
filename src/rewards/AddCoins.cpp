#include "rewards/AddCoins.h"

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "platform/share_service.h"

namespace vendrix::AddCoins {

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

} // namespace vendrix::AddCoins
