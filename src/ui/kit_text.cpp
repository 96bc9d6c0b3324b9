#include "ui/kit_text.h"

#include <algorithm>

#include "engine/resources.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix::kit_text {

std::string fontOf(std::string_view role) {
    return engine::fontForRole(role).value_or("");
}

double fitSize(engine::Text& text, double maxSize, double boxW, double boxH) {
    double size = maxSize;
    text.setSize(size);
    // Widths grow almost linearly with the size; a few rounds settle hinting differences.
    for (int round = 0; round < 6; ++round) {
        double w = text.advanceWidth(), h = text.lineHeight();
        if (w <= boxW && h <= boxH) break;
        double f = std::min(w > 0 ? boxW / w : 1, h > 0 ? boxH / h : 1);
        size = std::max(1.0, size * std::min(f, 0.98));
        text.setSize(size);
    }
    return size;
}

void crossFadeTo(const std::shared_ptr<engine::Text>& label, std::string text, double delayMs,
                 double timeMs) {
    if (!label) return;
    std::weak_ptr<engine::Text> weak = label;
    engine::TransitionParams out;
    out.props = {{"alpha", 0.0}};
    out.time = timeMs / 2;
    out.delay = delayMs;
    out.onComplete = [weak, text = std::move(text), timeMs] {
        auto l = weak.lock();
        if (!l) return;
        l->setText(text);
        engine::TransitionParams in;
        in.props = {{"alpha", 1.0}};
        in.time = timeMs / 2;
        engine::transition::to(l, std::move(in));
    };
    engine::transition::to(label, std::move(out));
}

} // namespace vendrix::kit_text
