/*
 * Builds two pieces of dialog furniture: a background group with header, close button and title,
 * and a dimming rect behind it. The background is laid out around the group's centre, so vertical
 * positions are counted from a negative top edge. The overlay covers the actual content area,
 * whichever parent it goes into.
 */
#include "ui/utils_widget.h"

#include "engine/display.h"
#include "engine/image.h"
#include "engine/resources.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "core/Sounds.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "core/app_consts.h"

namespace vendrix::utils_widget {

using namespace engine;

namespace {
// Heights of the seven background pictures at their width of 605.
constexpr double kBgWidth = 605;
constexpr double kBgHeights[] = {284, 360, 439, 556, 625, 725, 760};
// Not scaled with the width, unlike the background heights.
constexpr double kHeaderHeight = 96;
} // namespace

GroupPtr displayClosestBg(double width, double height, const std::string& title,
                          std::function<void(const GroupPtr&)> onClose) {
    auto group = Group::create();
    const double k = width / kBgWidth;
    // The last picture is the fallback. At width 605 a height of 400 picks the third (439), and a
    // height of exactly 439 moves on to the fourth, as the test is strict. Above 760 the seventh
    // is used and is shorter than asked.
    int pick = 7;
    for (int i = 0; i < 7; ++i)
        if (kBgHeights[i] * k > height) {
            pick = i + 1;
            break;
        }
    const double bgW = kBgWidth * k, bgH = kBgHeights[pick - 1] * k;
    auto bg = ImageRect::create("res/uii/dialog_bg_" + std::to_string(pick) + ".png", bgW, bgH,
                                group.get());
    if (bg) bg->name = "dialogBg";
    const double top = -bgH / 2;
    if (auto line =
            ImageRect::create("res/uii/dialog_line.png", bgW * 540 / kBgWidth, 2, group.get()))
        line->y = top + kHeaderHeight;

    const double closeSize = 0.7 * kHeaderHeight;
    const double closeY = top + kHeaderHeight / 2 + 3;
    if (auto close =
            ImageRect::create("res/uii/dialog_close.png", closeSize, closeSize, group.get())) {
        close->name = "dialogClose";
        // The button is 67.2 wide, so its centre lies 60.48 in from the right edge.
        close->x = bgW / 2 - 0.9 * closeSize;
        close->y = closeY;
        Sounds::setTapSound(close);
        // The group holds the button and the button holds this listener, so a strong pointer here
        // would keep the group alive for ever.
        std::weak_ptr<Group> weak = group;
        close->addEventListener("touch", [weak, onClose](Event& e) {
            if (e.phase == "ended" && onClose)
                if (auto g = weak.lock()) onClose(g);
            // Touches of other phases are consumed too, so they do not reach what lies beneath.
            return true;
        });
    }
    if (!title.empty()) {
        TextOptions t;
        t.text = title;
        t.x = -33.6;
        t.y = closeY;
        t.font = kit_text::fontOf(app_consts::font);
        t.fontSize = 38;
        auto text = Text::create(t, group.get());
        text->setFillColor(colors::toRGB(colors::textColor));
    }
    return group;
}

std::shared_ptr<Rect> showOverlay(const OverlayOptions& options) {
    auto& d = Display::get();
    Group* parent = options.parent ? options.parent : d.top().get();
    Point centre{d.screenOriginX() + d.actualContentWidth() / 2,
                 d.screenOriginY() + d.actualContentHeight() / 2};
    // The centre is computed in content coordinates, and a parent given by the caller may be
    // moved, so it is converted to that parent's own.
    if (options.parent) centre = options.parent->contentToLocal(centre);
    auto rect =
        Rect::create(centre.x, centre.y, d.actualContentWidth(), d.actualContentHeight(), parent);
    rect->name = "overlay";
    rect->setFillColor(0, 0, 0);
    rect->alpha = 0;
    rect->addEventListener("touch", [](Event&) { return true; });
    rect->addEventListener("tap", [](Event&) { return true; });
    TransitionParams p;
    p.props = {{"alpha", 0.6}};
    p.time = 500;
    transition::to(rect, std::move(p));
    return rect;
}

} // namespace vendrix::utils_widget
