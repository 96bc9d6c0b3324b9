/*
 * Assembles the shared shell of the completion popups and animates its parts. The frame has to be
 * built before the share row, which takes its width and vertical place from the background
 * picture. When no background was created, a size of 760 by 1000 is used for both.
 */
#include "screens/completion_popup.h"

#include "backend/ShareUtils.h"
#include "engine/display.h"
#include "engine/transition.h"

namespace vendrix::completion_popup {

using namespace engine;

void Content::destroy() {
    // Sharing state is ended while the inner group is still in place, so this comes before
    // removeSelf.
    if (content) ShareUtils::cleanShareContent(content.get());
    removeSelf();
}

// A content width of 600 gives 0.95 * 0.75 = 0.7125.
double popupScale(double contentWidth) {
    return 0.95 * (contentWidth < 800 ? contentWidth / 800 : 1);
}

void buildFrame(Content& c, const std::string& background) {
    c.xScale = c.yScale = popupScale(Display::get().contentWidth());
    c.content = Group::create(&c);
    c.content->name = "popupInner";
    c.bg = Image::create(background, 0, 0, c.content.get());
    if (c.bg) c.bg->name = "popupBg";
    const double w = c.bg ? c.bg->width() : 760, h = c.bg ? c.bg->height() : 1000;
    // The parent is c, not the inner group, which keeps the button out of the shared picture.
    auto close = Image::create("res2/popup/bttnClose.png", 0, 0, &c);
    if (close) {
        close->name = "popupClose";
        close->x = w / 2 - 0.4 * close->width();
        close->y = -h / 2 + 0.4 * close->height();
        c.closeIcon = close;
    }
}

void addShareRow(Content& c, double delay, std::function<void(const std::string&)> onTap) {
    const double h = c.bg ? c.bg->height() : 1000;
    c.iconsGroup =
        comm_utils::getShareIcons(&c, h / 2 + 110, c.bg ? c.bg->width() : 760, delay,
                                  [onTap = std::move(onTap)](Group*, const std::string& network) {
                                      if (onTap) onTap(network);
                                  });
}

void enter(const DisplayObjectPtr& part, double delay, double fromScale, EasingRef easing) {
    if (!part) return;
    // The start scales multiply the part's own: a part at 0.5 begins at 0.1 with fromScale 0.2.
    transition::from(part, {.props = {{"xScale", fromScale * part->xScale},
                                      {"yScale", fromScale * part->yScale},
                                      {"alpha", 0}},
                            .time = 400,
                            .delay = delay,
                            .easing = std::move(easing)});
}

} // namespace vendrix::completion_popup
