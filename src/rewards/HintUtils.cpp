#include "rewards/HintUtils.h"

#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/comm/utils_screen.h"
#include "engine/files.h"
#include "engine/text.h"
#include "engine/numbers.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "ui/SpineUtils.h"
#include "ui/kit_text.h"

namespace vendrix::HintUtils {

using namespace engine;

namespace {
long long settingNumber(std::string_view key) {
    return jsonNumberTo<long long>(app_settings::get(key)).value_or(0);
}
} // namespace

std::vector<std::string> standingOffers() {
    std::vector<std::string> offers;
    const bool early = settingNumber(app_settings::maxSolvedLevelKey) + 1 <= 150 &&
                       settingNumber(app_settings::fbRestored) < 50;
    if (early && !comm_utils::withReviewGuy(2) && NetworkClock::isSynced() &&
        settingNumber(app_settings::rateTimes) == 0 &&
        settingNumber(app_settings::rateSuggested) < 3)
        offers.push_back("rate");
    if (comm_videoNetworks::isAvailable()) offers.push_back("watch");
    return offers;
}

int countHintButtons() {
    return static_cast<int>(standingOffers().size());
}

SpineButtonPtr getCustomeButton(Group* parent, const std::string& label, long long award,
                                const std::string& skin, std::function<void()> onTap) {
    std::string file = "buttonGetCoins" + skin + ".json";
    if (!fileExists(pathForFile(std::string(SpineUtils::kFolder) + file)))
        file = "buttonGetCoinsBuy.json";
    auto tag = Group::create();
    TextOptions lt;
    lt.text = label;
    lt.font = kit_text::fontOf("bold");
    lt.fontSize = 58;
    auto text = Text::create(lt, tag.get());
    text->y = -10;
    SpineButtonOptions o;
    o.jsonFile = file;
    o.mix = 0;
    o.parent = parent;
    o.tag = tag;
    o.onTap = [onTap = std::move(onTap)](Event&) {
        if (onTap) onTap();
        return true;
    };
    auto button = SpineButton::create(std::move(o));
    button->name = "getCoinsButton";
    if (award != -1) {
        TextOptions at;
        at.text = std::to_string(award);
        at.font = kit_text::fontOf("numFont");
        at.fontSize = 70;
        auto n = Text::create(at, tag.get());
        n->x = button->width() / 4;
        text->x = -button->width() / 8;
    }
    return button;
}

} // namespace vendrix::HintUtils
