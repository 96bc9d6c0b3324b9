#include "backend/ShareUtils.h"

#include <map>
#include <memory>

#include "core/app_configuration.h"
#include "core/comm/Cooldown.h"
#include "core/comm/firebase_analytics.h"
#include "platform/share_service.h"

namespace vendrix::ShareUtils {

using nlohmann::json;

namespace {

struct GroupState {
    std::weak_ptr<const engine::DisplayObject> group;
    Cooldown handler{kGuardMs};
};

std::map<const engine::Group*, GroupState>& states() {
    static std::map<const engine::Group*, GroupState> s;
    return s;
}

// Drops the state of groups that are gone, so a new group at an old address starts afresh.
void forgetGone() {
    std::erase_if(states(), [](const auto& e) { return e.second.group.expired(); });
}

// A piece of share text: a text as it stands, a number in decimal.
std::string piece(const json& data, const char* key) {
    if (!data.is_object()) return "";
    auto it = data.find(key);
    if (it == data.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned())
        return std::to_string(it->get<long long>());
    if (it->is_number_float()) return it->dump();
    return "";
}

} // namespace

std::string shareText(std::string_view type, const json& data) {
    if (type == SHARE_TYPES::DEFEAT_FRIEND)
        return piece(data, "winnerName") + " تجاوز " + piece(data, "loserName") + " في المرحلة " +
               piece(data, "levelNum");
    if (type == SHARE_TYPES::PAGE_COMPLETED)
        return "أكملت الصفحة " + piece(data, "pageNumber") + " في كتاب " + piece(data, "bookTitle");
    if (type == SHARE_TYPES::BOOK_COMPLETED) return "أكملت كتاب " + piece(data, "bookTitle");
    if (type == SHARE_TYPES::REVEAL_SECRET) return "كشفت السر من أسرار اللعبة 💰👀 ";
    if (type == SHARE_TYPES::TRIVIA_SHARE) {
        auto text = piece(data, "text");
        return "هل تعلم" + (text.empty() ? std::string("معلومة من فندريكس") : text);
    }
    return "";
}

bool shareContent(const ShareRequest& request) {
    if (!request.displayGroup) return false;
    forgetGone();
    auto& st = states()[request.displayGroup.get()];
    st.group = request.displayGroup;
    if (st.handler.busy()) return false;
    st.handler.start();
    const std::string tags =
        app_configuration::getString(app_configuration::shareHashTags).value_or("");
    const std::string text = shareText(request.shareType, request.data) + "\n" + tags;
    firebase_analytics::reportEvent(
        "popup_shared",
        {{"popup", request.shareType}, {"network", request.network}, {"dlg", "false"}});
    platform::share_service::share(request.network, text);
    return true;
}

void cleanShareContent(const engine::Group* group) {
    states().erase(group);
}

void resetForNewRun() {
    states().clear();
}

} // namespace vendrix::ShareUtils
