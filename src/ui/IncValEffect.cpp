/*
 * Builds a text and schedules all its number changes up front as timers tied to that text, while a
 * pulse of half the count's time plays on it.
 */
#include "ui/IncValEffect.h"

#include "core/comm/utils.h"
#include "engine/timer.h"

namespace vendrix::IncValEffect {

DTextPtr create(const Options& o) {
    DTextOptions d;
    d.parent = o.parent;
    d.text = "    "; // invisible until the count starts
    d.align = engine::TextAlign::Center;
    d.blurRange = 10;
    d.blurSigma = 128;
    d.skipT2 = true;
    d.font = o.font;
    d.fontSize = o.fontSize;
    d.t1Color = o.t1Color;
    auto text = newDText(d);

    int last = std::max(0, o.lastVal);
    int n = last <= 30 ? last : last / 2;
    int step = last <= 30 ? 1 : 2;
    // For 45, n is 22 and start is 1, so the text shows 1, 3, up to 43, then 45.
    int start = last - step * n;
    double stepMs = n > 0 ? o.totalTime / n : 0;

    comm_utils::oneBeatTransition(text, o.delay, o.totalTime / 2, 1.3);
    std::weak_ptr<DText> weak = text;
    auto show = [weak](int v) {
        return [weak, v] {
            if (auto t = weak.lock()) t->setText(std::to_string(v));
        };
    };
    for (int i = 0; i < n; ++i)
        engine::performWithDelay(o.delay + i * stepMs, show(start + step * i), 1, text);
    // For 0 the loop schedules nothing, and this call alone shows "0" after the delay.
    engine::performWithDelay(o.delay + n * stepMs, show(last), 1, text);
    return text;
}

} // namespace vendrix::IncValEffect
