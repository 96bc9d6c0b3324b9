/*
 * Shows short messages that stack by a shared counter of taken places. Showing a toast reads the
 * counter for its height, stores that place in the toast and raises the counter; the end of the
 * fade-out lowers it again. A toast's life is a chain of fade-in, timer, fade-out and removal,
 * held together by weak references.
 */
#include "ui/Toast.h"

#include <algorithm>

#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix::Toast {

using namespace engine;

namespace {
int g_counter = 0;
constexpr double kFontSize = 45;
constexpr double kFadeInMs = 300, kFadeOutMs = 100;
} // namespace

int showing() {
    return g_counter;
}

void reset() {
    g_counter = 0;
}

GroupPtr show(const std::string& message, const std::optional<Options>& options) {
    const auto& d = Display::get();
    const Options o = options.value_or(Options{});
    // Passing options at all changes the default: 1000 ms with them, 500 without.
    const double duration = o.duration.value_or(options ? 1000 : 500);
    const double yOffset = o.yOffset.value_or(0.25 * d.contentHeight());
    Group* parent = o.parent ? o.parent : d.top().get();

    auto toast = ToastView::make();
    toast->name = "toast";
    toast->x = d.contentWidth() / 2;
    // On a screen 1280 high, the first toast is at 320 and a second at 420.
    toast->y = yOffset + 100 * g_counter;

    TextOptions t;
    t.text = message;
    t.font = kit_text::fontOf("system");
    t.fontSize = kFontSize;
    t.align = TextAlign::Center;
    auto text = Text::create(t, toast.get());
    // Too wide for one line: wrapped at 95% of the screen, keeping the same size.
    if (text->advanceWidth() > 0.95 * d.contentWidth()) {
        // The first text was made unwrapped just to measure it, and is already in the toast, so it
        // has to go before the wrapped one is added.
        text->removeSelf();
        t.width = 0.95 * d.contentWidth();
        text = Text::create(t, toast.get());
    }
    text->name = "toastText";
    text->setFillColor(0.7f, 0.7f, 0.7f);
    const double tw = text->width(), th = text->height();
    auto box = RoundedRect::create(0, 0, tw + 140, th + 60, th + 30);
    box->setFillColor(0.1f, 0.1f, 0.1f);
    // The box needs the finished text's size, so it is made second and put at index 1 to lie
    // behind the text.
    toast->insert(1, box);

    toast->toastNum = g_counter;
    // Must be set before the fade-in, which runs from 0 up to the alpha the toast has at that
    // point.
    toast->alpha = o.alpha;
    ++g_counter;
    parent->insert(toast);

    TransitionParams in;
    in.props = {{"alpha", 0.0}};
    in.time = kFadeInMs;
    transition::from(toast, std::move(in));

    std::weak_ptr<ToastView> weak = toast;
    // The delay counts from the start of the fade-in: without options the fade-out begins at 300 +
    // 500 = 800 ms and ends at 900.
    performWithDelay(
        kFadeInMs + duration,
        [weak] {
            auto t = weak.lock();
            if (!t) return;
            TransitionParams out;
            out.props = {{"alpha", 0.0}};
            out.time = kFadeOutMs;
            out.onComplete = [weak] {
                auto t = weak.lock();
                if (!t || t->isRemoved()) return;
                // Frees this place and those after it: with places 0 and 1 taken the counter is 2,
                // and the first toast's end sets it to 0. The minimum keeps a later end from
                // raising it again.
                g_counter = std::min(g_counter, t->toastNum);
                t->removeSelf();
            };
            transition::to(t, std::move(out));
        },
        1, Owner(toast));
    return toast;
}

} // namespace vendrix::Toast
