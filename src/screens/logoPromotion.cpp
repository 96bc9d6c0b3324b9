#include "screens/logoPromotion.h"

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/comm/comm_device.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "ui/colors.h"
#include "ui/kit_text.h"

namespace vendrix::logoPromotion {

using namespace engine;

namespace {
std::weak_ptr<Button> g_button;

// The maker's tag, drawn: a rounded plate with the maker's name.
DisplayObjectPtr makeTag(Group* parent, double scale) {
    auto tag = Group::create(parent);
    tag->name = "logoPromotionTag";
    auto plate = RoundedRect::create(0, 0, kTagWidth * scale, kTagHeight * scale, 36, tag.get());
    plate->setFillColor(colors::toRGB("#ffffff"));
    plate->strokeWidth = 6;
    plate->setStrokeColor(colors::toRGB("#1e2c95"));
    TextOptions o;
    o.text = "كلفارو";
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = 44 * scale;
    o.align = TextAlign::Center;
    auto t = Text::create(o, tag.get());
    t->setFillColor(colors::toRGB("#1e2c95"));
    return tag;
}
} // namespace

ButtonPtr current() {
    auto b = g_button.lock();
    return b && !b->isRemoved() ? b : nullptr;
}

bool isVisible() {
    return current() != nullptr;
}

void show(Group* parent, double y, double delayMs, bool onlyIfNews, std::function<void()> onTap) {
    if (auto b = current()) {
        // Brought back where it rests.
        b->leaving = false;
        transition::cancel(b);
        transition::to(b, {.props = {{"x", b->restX}}});
        transition::to(b, {.props = {{"xScale", 1}}, .delay = delayMs, .easing = "inSine"});
        return;
    }
    const bool hasNews = false;
    if (onlyIfNews && !hasNews) return;
    if (!parent) return;
    const auto& d = Display::get();
    auto b = std::make_shared<Button>();
    b->name = "logoPromotion";
    parent->insert(b);
    const double scale = comm_device::isTall() ? 0.95 : 1;
    b->logo = makeTag(b.get(), scale);
    b->updatesCount = app_configuration::getNumber(app_configuration::promoUpdates).value_or(0);
    // At rest the tag's left edge lies 5 units beyond the screen's left edge.
    const double w = kTagWidth * scale;
    b->restX = d.screenOriginX() + w / 2 - 5;
    b->x = b->restX;
    b->y = y;
    transition::from(b, {.props = {{"x", d.screenOriginX() - w / 2 - 5}},
                         .time = 300,
                         .delay = delayMs,
                         .easing = "inSine"});
    transition::from(b, {.props = {{"xScale", 0.2}}, .time = 300, .delay = delayMs});
    std::weak_ptr<Button> weak = b;
    b->logo->addEventListener("touch", [](Event&) { return true; });
    b->logo->addEventListener("tap", [weak, onTap](Event&) {
        auto self = weak.lock();
        if (!self || self->leaving) return true;
        if (onTap) onTap();
        return true;
    });
    g_button = b;
}

void hide(double delayMs, bool remove, bool) {
    auto b = current();
    if (!b || b->leaving) return;
    b->leaving = true;
    const auto& d = Display::get();
    std::weak_ptr<Button> weak = b;
    transition::cancel(b);
    transition::to(b, {.props = {{"x", d.screenOriginX() - b->logo->width()}},
                       .time = 500,
                       .delay = delayMs,
                       .easing = "inBack",
                       .onComplete = [weak, remove] {
                           auto self = weak.lock();
                           if (self && remove) self->removeSelf();
                       }});
}

void hideIfNoPromo(std::optional<double> delayMs) {
    auto b = current();
    if (!b) return;
    if (!b->badge)
        hide();
    else if (delayMs)
        hide(*delayMs);
}

void removeNow() {
    if (auto b = current()) {
        transition::cancel(b);
        b->removeSelf();
    }
    g_button.reset();
}

} // namespace vendrix::logoPromotion
