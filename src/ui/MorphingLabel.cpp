/*
 * Shows a text through one inner object, layered or plain, and animates a change of that text with
 * two objects at once. morphText puts the new text into the label itself, then has makeCopy build
 * a temporary sibling with the old text; one transition fades the sibling out while another fades
 * the label in. m_options keeps the creation settings so that later copies look like the label.
 */
#include "ui/MorphingLabel.h"

#include <cstdio>

#include "engine/transition.h"

namespace vendrix {

namespace {
engine::TextPtr plainText(const DTextOptions& o, double w, double h, engine::Group* parent) {
    engine::TextOptions t;
    t.text = o.text;
    t.width = w;
    t.height = h;
    t.font = o.font;
    t.fontSize = o.fontSize;
    t.align = o.align;
    return engine::Text::create(t, parent);
}
} // namespace

std::shared_ptr<MorphingLabel> MorphingLabel::newLabel(const LabelOptions& options) {
    std::shared_ptr<MorphingLabel> l(new MorphingLabel());
    const DTextOptions& o = options.text;
    if (o.parent) o.parent->insert(l);
    l->x = o.x;
    l->y = o.y;
    l->m_options = o;
    // The label itself has taken the parent and the position. The inner text sits at the label's
    // origin, so leaving x and y here would apply the offset twice.
    l->m_options.parent = nullptr;
    l->m_options.x = 0;
    l->m_options.y = 0;
    // These test whether a blur was given, not its number, so a blur of 0 still makes a layered
    // text.
    l->isDtext = options.blurRange || options.blurSigma;
    l->initializedWithWidth = o.width > 0;
    l->align = o.align;
    l->font = o.font;
    l->fontSize = o.fontSize;
    l->blurRange = options.blurRange.value_or(o.blurRange);
    l->blurSigma = options.blurSigma.value_or(o.blurSigma);
    l->skipT2 = o.skipT2;
    l->m_options.blurRange = l->blurRange;
    l->m_options.blurSigma = l->blurSigma;
    if (l->isDtext) {
        DTextOptions d = l->m_options;
        d.parent = l.get();
        l->dtext = newDText(d);
    } else {
        l->plain = plainText(l->m_options, o.width, o.height, l.get());
    }
    return l;
}

const std::string& MorphingLabel::text() const {
    return dtext ? dtext->text : plain->text();
}

void MorphingLabel::setFillColor(float r, float g, float b, float a) {
    textColor = engine::Color{r, g, b, a};
    // With a layered text the colour is only remembered; nothing is recoloured.
    if (plain) plain->setFillColor(r, g, b, a);
}

engine::DisplayObjectPtr MorphingLabel::makeCopy(const std::string& oldText) const {
    DTextOptions o = m_options;
    o.text = oldText;
    if (initializedWithWidth) {
        o.width = width();
        o.height = height();
    }
    engine::DisplayObjectPtr copy;
    if (dtext) {
        copy = newDText(o);
    } else {
        auto t = plainText(o, o.width, initializedWithWidth ? o.height : 0, nullptr);
        t->setAnchor(plain->anchorX(), plain->anchorY());
        t->setFillColor(textColor.value_or(plain->fillColor));
        copy = t;
    }
    // The copy goes into the label's parent, not into the label, so that its fade and stretch are
    // independent of the label's own alpha and scale.
    if (auto* p = parent()) p->insert(copy);
    copy->x = x;
    copy->y = y;
    return copy;
}

void MorphingLabel::morphText(double number, double timeMs, double delayMs,
                              std::function<void()> onComplete) {
    char buf[64];
    // Fourteen significant digits without trailing zeros: 3.0 becomes "3" and 0.1 + 0.2 becomes
    // "0.3".
    std::snprintf(buf, sizeof buf, "%.14g", number);
    morphText(std::string(buf), timeMs, delayMs, std::move(onComplete));
}

void MorphingLabel::morphText(const std::string& newText, double timeMs, double delayMs,
                              std::function<void()> onComplete) {
    // onComplete is not called on this path.
    if (newText == text()) return;
    // The old text and width have to be read before setText replaces them.
    std::string oldText = text();
    double oldWidth = width();
    if (dtext)
        dtext->setText(newText);
    else
        plain->setText(newText);
    // For example, going from width 100 to 150 gives 1.5: the copy stretches to 1.5 while the
    // label starts at yScale / 1.5. A zero width on either side falls back to 1, which also keeps
    // the division for xScale below valid.
    double ratio = oldWidth > 0 ? width() / oldWidth : 1;
    if (ratio <= 0) ratio = 1;

    auto copy = makeCopy(oldText);
    // A change that comes during a running fade drops the earlier copy at once, so old texts do
    // not pile up.
    if (auto previous = _copyLabel.lock()) previous->removeSelf();
    _copyLabel = copy;
    std::weak_ptr<engine::DisplayObject> weakCopy = copy;
    engine::transition::to(copy, {.props = {{"alpha", 0}, {"xScale", ratio}},
                                  .time = timeMs,
                                  .delay = delayMs,
                                  .onComplete = [weakCopy] {
                                      if (auto c = weakCopy.lock()) c->removeSelf();
                                  }});

    auto self = std::static_pointer_cast<MorphingLabel>(shared_from_this());
    // Set now rather than after the delay: until delayMs has passed only the copy is seen, still
    // showing the old text.
    alpha = 0;
    xScale = yScale / ratio;
    engine::transition::to(self, {.props = {{"alpha", 1}, {"xScale", yScale}},
                                  .time = timeMs,
                                  .delay = delayMs,
                                  .onComplete = std::move(onComplete)});
}

} // namespace vendrix
