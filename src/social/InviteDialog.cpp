#include "social/InviteDialog.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/text.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::InviteDialog {

using namespace engine;

namespace {
constexpr double kWidth = 760, kHeight = 520;
} // namespace

comm_utils::PopupContentPtr newDialog(const Options& o) {
    auto content = comm_utils::PopupContent::create();
    content->name = "inviteDialog";
    content->closeable = true;
    const double W = Display::get().contentWidth();
    const double s = W < 0.9 * 900 ? W / 900 : 1;
    content->xScale = content->yScale = s;
    comm_utils::buildDialogBg(content.get(), kWidth, kHeight, false);

    auto text = [&](const std::string& line, std::string_view font, double size, double y) {
        TextOptions t;
        t.text = line;
        t.font = kit_text::fontOf(font);
        t.fontSize = size;
        t.align = TextAlign::Center;
        t.y = y;
        auto label = Text::create(t, content.get());
        label->setFillColor(colors::toRGB(colors::textDrakBlue));
        comm_utils::fixTextSize(*label, size, kWidth - 120, 2 * size);
        return label;
    };
    text("أضف أصدقاءك الى اللعبة", app_consts::bold, 60, -90)->name = "inviteTitle";
    text("أرسل رابط الى أصدقاءك لإضافتهم الى اللعبة", app_consts::bold, 44, 20)->name =
        "inviteText";
    if (o.prize && *o.prize > 0)
        text("+" + std::to_string(*o.prize), app_consts::numFont, 60, 130)->name = "invitePrize";

    if (auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, content.get())) {
        icon->x = 0.9 * kWidth / 2;
        icon->y = -kHeight / 2 - 0.1 * icon->height();
        content->closeIcon = icon;
    }
    comm_utils::ShowPopupOptions so;
    if (o.overlay) so.overlay = o.overlay;
    comm_utils::showPopup(content, so);
    return content;
}

} // namespace vendrix::InviteDialog
