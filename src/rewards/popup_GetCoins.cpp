#include "rewards/popup_GetCoins.h"

#include "core/app_settings.h"
#include "core/comm/utils_screen.h"
#include "engine/display.h"
#include "engine/image.h"
#include "rewards/HintUtils.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "ui/DText.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
const char* labelOf(const std::string& kind) {
    if (kind == "rate") return "قيّم اللعبة";
    if (kind == "watch") return "شاهد";
    return "";
}
const char* skinOf(const std::string& kind) {
    return kind == "watch" ? "Red" : kind == "rate" ? "Rate" : "Buy";
}
} // namespace

void popup_GetCoins::runOffer(const std::string& kind) {
    if (kind == "watch") {
        app_settings::set(app_settings::VidwatchedFor, "coins");
        comm_videoNetworks::show();
    } else if (kind == "rate") {
        app_settings::inc(app_settings::rateSuggested);
        comm_utils::showRater(true);
        app_settings::inc(app_settings::rateTimes);
    }
}

std::shared_ptr<popup_GetCoins> popup_GetCoins::create(const Options& o) {
    std::shared_ptr<popup_GetCoins> p(new popup_GetCoins());
    p->name = "popup_GetCoins";
    p->closeable = true;
    const double W = Display::get().contentWidth();
    const double s = 0.95 * (W < 800 ? W / 800 : 1);
    p->xScale = p->yScale = s;

    p->kinds = HintUtils::standingOffers();
    const int n = static_cast<int>(p->kinds.size());
    const double H = n >= 3 ? 700 : 600;
    auto ribbon = Image::create("res2/popup/popupRibbon_gold.png", 0, 0);
    auto header = Group::create();
    if (ribbon) header->insert(ribbon);
    DTextOptions t;
    t.text = "ذهب مجاني";
    t.font = kit_text::fontOf("uiFont");
    t.fontSize = 60;
    t.parent = header.get();
    t.y = -20;
    newDText(t);
    comm_utils::PaperBgOptions bo;
    bo.header = header;
    auto bg = comm_utils::createPopupPaperBg(p.get(), H, bo);
    const double bodyH = bg->body ? bg->body->height() : H;
    if (auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, p.get())) {
        icon->x = 0.9 * 825 / 2;
        icon->y = -bodyH / 2 - 0.52 * icon->height();
        p->closeIcon = icon;
    }
    const double ribbonBottom = -bodyH / 2 + 100 + (ribbon ? ribbon->height() / 2 : 0);
    double y = ribbonBottom + 90 + (n <= 2 ? 30 : 0);
    const double step = n <= 2 ? 170 : 150;
    for (const auto& kind : p->kinds) {
        auto onTap = o.onTap;
        auto button =
            HintUtils::getCustomeButton(p.get(), labelOf(kind), -1, skinOf(kind), [kind, onTap] {
                if (onTap && onTap(kind)) return;
                runOffer(kind);
            });
        button->y = y;
        button->name = "getCoins_" + kind;
        p->buttons.push_back(button);
        y += step;
    }
    return p;
}

std::shared_ptr<popup_GetCoins> popup_GetCoins::create() {
    return create(Options{});
}

void popup_GetCoins::destroy() {
    for (auto& b : buttons)
        if (b) b->despose();
    buttons.clear();
    removeSelf();
}

} // namespace vendrix
