/*
 * Builds the popup's frame from three stacked images, hangs the ribbon, title and close icon on
 * it, and has HintUtils make the offer buttons below the ribbon. The number of offers is counted
 * first, since it sets the body's height and where the buttons start. A one-shot timer then shakes
 * a random button and sets itself again, until destroy cancels it and disposes the buttons.
 */
#include "rewards/popup_GetCoins.h"

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/shapes.h"

namespace vendrix {

using namespace engine;

namespace {
constexpr double kBodyWidth = 825;
constexpr double kRibbonBelowTop = 100;
constexpr double kTitleAboveRibbon = 20;
} // namespace

std::shared_ptr<popup_GetCoins> popup_GetCoins::create(const Options& o) {
    std::shared_ptr<popup_GetCoins> p(new popup_GetCoins());
    p->name = "popup_GetCoins";
    p->closeable = true;
    const double W = Display::get().contentWidth();
    // Below 800 units the popup shrinks with the screen: 720 wide gives 0.95 * 0.9 = 0.855, while
    // 800 and more stay at 0.95.
    const double s = 0.95 * (W < 800 ? W / 800 : 1);
    p->xScale = p->yScale = s;

    const int n = HintUtils::countHintButtons();
    const double H = n >= HintUtils::kMaxOffers ? 700 : 600;
    p->bodyHeight = H;
    if (auto body =
            ImageRect::create("res2/popup/popupSimple_center.png", kBodyWidth, H, p.get())) {
        body->name = "getCoinsBody";
        // Taps between the buttons stay in the popup.
        body->addEventListener("tap", [](Event&) { return true; });
        body->addEventListener("touch", [](Event&) { return true; });
    }
    if (auto top = Image::create("res2/popup/popupSimple_top.png", 0, 0, p.get())) {
        top->x = -1;
        top->y = -H / 2 - top->height() / 2;
    }
    if (auto bottom = Image::create("res2/popup/popupSimple_bottom.png", 0, 0, p.get())) {
        bottom->x = 2.5;
        bottom->y = H / 2 + bottom->height() / 2;
    }
    const double ribbonY = -H / 2 + kRibbonBelowTop;
    // Without the ribbon's image the buttons still get a start: the ribbon's centre, -200 for a
    // body 600 high, stands in for its lower edge.
    double ribbonBottom = ribbonY;
    if (auto ribbon = Image::create("res2/popup/popupRibbon_gold.png", 0, ribbonY, p.get())) {
        ribbon->name = "getCoinsRibbon";
        ribbonBottom = ribbonY + ribbon->height() / 2;
    }
    if (auto title = Image::create("res2/popup/popupText_freeCoins.png", 0,
                                   ribbonY - kTitleAboveRibbon, p.get()))
        title->name = "getCoinsTitle";
    if (auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, p.get())) {
        icon->name = "getCoinsClose";
        icon->x = 0.9 * kBodyWidth / 2;
        icon->y = -H / 2 - 0.52 * icon->height();
        p->closeIcon = icon;
    }

    const bool few = n <= 2;
    auto all = HintUtils::getAllHintButtons(p.get(), o.onTap, ribbonBottom + 90 + (few ? 30 : 0),
                                            few ? 170 : 150);
    p->buttons = std::move(all.buttons);
    p->kinds = std::move(all.kinds);
    p->scheduleShake();
    return p;
}

std::shared_ptr<popup_GetCoins> popup_GetCoins::create() {
    return create(Options{});
}

// Each call sets one shake and the timer's callback calls again, so a new random wait is drawn
// each time and shakeTimer holds the pending one for destroy to cancel. The callback itself does
// not keep the popup alive.
void popup_GetCoins::scheduleShake() {
    if (buttons.empty()) return;
    auto& clock = Clock::get();
    const double wait = static_cast<double>(clock.randomInt(kShakeMinMs, kShakeMaxMs));
    auto me = std::static_pointer_cast<popup_GetCoins>(shared_from_this());
    std::weak_ptr<popup_GetCoins> weak = me;
    shakeTimer = performWithDelay(
        wait,
        [weak] {
            auto self = weak.lock();
            if (!self || self->buttons.empty()) return;
            auto& c = Clock::get();
            const auto i = c.randomInt(0, static_cast<long long>(self->buttons.size()) - 1);
            if (auto& b = self->buttons[static_cast<size_t>(i)]) HintUtils::shake(*b);
            self->scheduleShake();
        },
        1, me);
}

void popup_GetCoins::destroy() {
    // The timer goes before the buttons, so no shake can be started on a disposed one.
    if (shakeTimer) cancel(shakeTimer);
    shakeTimer = {};
    for (auto& b : buttons)
        if (b) b->despose();
    buttons.clear();
    removeSelf();
}

} // namespace vendrix
