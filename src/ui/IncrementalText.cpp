#include "ui/IncrementalText.h"

#include <fribidi.h>

#include "engine/device_profile.h"

namespace vendrix {

namespace {
// True when the first strong character runs right to left (an Arabic text).
bool startsRightToLeft(const std::string& text) {
    for (char32_t cp : engine::utf8ToUtf32(text)) {
        auto type = fribidi_get_bidi_type(static_cast<FriBidiChar>(cp));
        if (FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
    }
    return false;
}
} // namespace

std::vector<std::string> IncrementalText::characters(const std::string& text) {
    std::vector<std::string> out;
    for (char32_t cp : engine::utf8ToUtf32(text))
        out.push_back(engine::utf32ToUtf8(std::u32string(1, cp)));
    return out;
}

std::shared_ptr<IncrementalText> IncrementalText::create(const IncrementalTextOptions& o) {
    std::shared_ptr<IncrementalText> g(new IncrementalText());
    if (o.text.parent) o.text.parent->insert(g);
    auto chars = characters(o.text.text);

    DTextOptions measure = o.text;
    measure.parent = nullptr;
    double width = newDText(measure)->t1->width();

    // The box starts where the text starts: the right end for Arabic (the paragraph's start, as
    // iOS needs it said outright), the left end for a text that runs left to right.
    bool ios = engine::currentDevice().platform == engine::Platform::iOS;
    DTextOptions typed = o.text;
    typed.parent = g.get();
    typed.text = "";
    typed.width = width;
    typed.align =
        ios || startsRightToLeft(o.text.text) ? engine::TextAlign::Right : engine::TextAlign::Left;
    g->text = newDText(typed);

    std::string prefix;
    for (size_t i = 0; i < chars.size(); ++i) {
        prefix += chars[i];
        std::weak_ptr<DText> weak = g->text;
        g->m_steps.push_back(engine::performWithDelay(
            o.startDelay + o.intraDelay * static_cast<double>(i + 1),
            [weak, prefix] {
                if (auto t = weak.lock()) t->setText(prefix);
            },
            1, g->text));
    }
    return g;
}

void IncrementalText::clear() {
    for (auto h : m_steps)
        engine::cancel(h);
    m_steps.clear();
}

} // namespace vendrix
