/*
 * Covers the screen with a dim layer and a line of text, then waits for one tap. show() fades both
 * in and returns the layer at once; the tap fades the whole layer out, and the end of that fade
 * removes it and calls onComplete.
 */
#include "ui/ContinueScreen.h"

#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix::ContinueScreen {

using namespace engine;

namespace {
constexpr double kFadeMs = 500, kDim = 0.3, kFontSize = 50, kAboveBottom = 100;
} // namespace

std::shared_ptr<Layer> show(const Options& o) {
    const auto& d = Display::get();
    auto layer = Layer::make();
    layer->name = "continueScreen";

    layer->isHitTestable = true; // blocks until removed, also while it fades out
    // Measured by the actual screen and its origin rather than the content area, so margins
    // outside the content are dimmed too.
    layer->dim = Rect::create(d.screenOriginX() + d.actualContentWidth() / 2,
                              d.screenOriginY() + d.actualContentHeight() / 2,
                              d.actualContentWidth(), d.actualContentHeight(), layer.get());
    layer->dim->setFillColor(0, 0, 0);
    layer->dim->alpha = 0;
    layer->dim->isHitTestable = true;
    transition::to(layer->dim, {.props = {{"alpha", kDim}}, .time = kFadeMs});

    TextOptions t;
    t.text = kText;
    t.x = d.contentCenterX();
    t.y = d.contentHeight() - d.safeAreaBottom - kAboveBottom;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = kFontSize;
    t.align = TextAlign::Center;
    layer->text = Text::create(t, layer.get());
    layer->text->name = "continueText";
    layer->text->setFillColor(1, 1, 1);
    // Runs from 0 up to the text's own alpha, so the line appears together with the dimming.
    transition::from(layer->text, {.props = {{"alpha", 0.0}}, .time = kFadeMs});
    comm_utils::smoothBeating(layer->text, 1000, 1.08, 1200);

    std::weak_ptr<Layer> weak = layer;
    layer->addEventListener("touch", [](Event&) { return true; });
    layer->addEventListener("tap", [weak, onComplete = o.onComplete](Event&) {
        auto l = weak.lock();
        // The layer still receives taps during its 500 ms fade. Without the flag a second tap
        // would start another fade and call onComplete twice.
        if (!l || l->tapped) return true;
        l->tapped = true;
        transition::to(
            l, {.props = {{"alpha", 0.0}}, .time = kFadeMs, .onComplete = [weak, onComplete] {
                    // Removed before onComplete runs, so whatever the callback shows next does not
                    // meet this layer. The callback is called even if the layer is already gone.
                    if (auto l = weak.lock()) l->removeSelf();
                    if (onComplete) onComplete();
                }});
        return true;
    });
    if (o.parent) o.parent->insert(layer);
    return layer;
}

} // namespace vendrix::ContinueScreen
