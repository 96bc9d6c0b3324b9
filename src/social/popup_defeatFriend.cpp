#include "social/popup_defeatFriend.h"

#include "backend/ShareUtils.h"
#include "core/app_consts.h"
#include "engine/image.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::popup_defeatFriend {

using namespace engine;

namespace {

std::shared_ptr<Text> line(Group* parent, const std::string& s, double size, double y,
                           std::string_view color = colors::white) {
    TextOptions t;
    t.text = s;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto out = Text::create(t, parent);
    out->y = y;
    out->setFillColor(colors::toRGB(color));
    return out;
}

std::string nameOf(const PlayerPtr& p) {
    return p ? p->getName() : std::string(Player::kGuestName);
}

} // namespace

void Popup::destroy() {
    if (content) ShareUtils::cleanShareContent(content.get());
    removeSelf();
}

PopupPtr create(const Params& p) {
    auto popup = std::shared_ptr<Popup>(new Popup());
    popup->name = "popup_defeatFriend";
    popup->params = p;
    popup->content = Group::create(popup.get());
    Group* inner = popup->content.get();
    const double scale = 0.75;
    popup->xScale = popup->yScale = scale;
    auto bg = Image::create("res2/popup/popup_red.png", 0, 0, inner);
    const double h = bg ? bg->height() : 1000, w = bg ? bg->width() : 760;
    line(inner, "إجتزت صديقك", 85, -0.38 * h);
    popup->myLine = line(inner, "المركز " + std::to_string(p.myRank) + " - " + nameOf(p.me), 62,
                         -0.2 * h, colors::simiWhite);
    popup->myLine->name = "myRankLine";
    popup->loserLine =
        line(inner, "المركز " + std::to_string(p.loserRank) + " - " + nameOf(p.loser), 62,
             -0.2 * h + 90, colors::simiWhite);
    popup->loserLine->name = "loserRankLine";
    line(inner, "مبروك !", 70, 0.05 * h);
    line(inner, "لقد إجتزت", 62, 0.05 * h + 95);
    popup->loserName = line(inner, nameOf(p.loser), 70, 0.05 * h + 190);
    popup->loserName->name = "loserName";
    popup->levelLine = line(inner, "في المرحلة " + std::to_string(p.levelNum), 56, 0.36 * h);
    popup->levelLine->name = "levelLine";
    if (auto close = Image::create("res2/popup/bttnClose.png", 0, 0, popup.get())) {
        close->name = "popupClose";
        close->x = w / 2 - 0.4 * close->width();
        close->y = -h / 2 + 0.4 * close->height();
        popup->closeIcon = close;
    }
    return popup;
}

} // namespace vendrix::popup_defeatFriend
