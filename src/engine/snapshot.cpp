/*
 * Draws a group into an offscreen texture and then shows that texture as one tinted quad. Setters
 * only mark the texture stale; draw() sizes it, refills it if needed and paints it, which is why
 * the cache members change inside a const method. The group hangs outside the display tree, so
 * removal and dumps have to be passed on to it by hand.
 */
#include "engine/snapshot.h"

#include <algorithm>
#include <cmath>

#include "engine/render_context.h"

namespace vendrix::engine {

std::shared_ptr<Snapshot> Snapshot::create(double w, double h, Group* parent) {
    std::shared_ptr<Snapshot> s(new Snapshot(w, h));
    if (parent) parent->insert(s);
    return s;
}

Snapshot::Snapshot(double w, double h)
    : m_group(Group::create()), m_w(std::max(1.0, w)), m_h(std::max(1.0, h)) {}

void Snapshot::resize(double w, double h) {
    // At least 1 unit, because draw() divides by both sizes.
    m_w = std::max(1.0, w);
    m_h = std::max(1.0, h);
    m_dirty = true;
}

Bounds Snapshot::localBounds() const {
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

void Snapshot::markRemoved() {
    // Its group goes with it, so finalize listeners inside it run.
    DisplayObject::markRemoved();
    m_group->removeSelf();
}

std::optional<double> Snapshot::getProperty(std::string_view key) const {
    // Effect parameters are matched first, so they win over a display property with the same key.
    if (auto param = FillEffect::paramOf(key)) return effect.get(*param);
    return DisplayObject::getProperty(key);
}

bool Snapshot::setProperty(std::string_view key, double v) {
    if (auto param = FillEffect::paramOf(key)) return effect.set(*param, v);
    return DisplayObject::setProperty(key, v);
}

void Snapshot::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    double k = std::clamp(ctx.pixelsPerUnit, 0.125, 8.0);
    // 100 units at k = 2 give 200 pixels; 3000 units would give 6000 and stop at 4096.
    int pw = std::clamp(static_cast<int>(std::ceil(m_w * k)), 1, 4096);
    int ph = std::clamp(static_cast<int>(std::ceil(m_h * k)), 1, 4096);
    if (!m_tex) {
        m_tex = Texture::makeRenderTarget(pw, ph);
    } else if (m_tex->width() != pw || m_tex->height() != ph) {
        m_tex->resizeTarget(pw, ph);
        m_dirty = true;
    }
    if (m_dirty || !m_tex->hasContent(currentGlGeneration())) {
        // Moves the centre origin to the corner, then scales: with width 100 and pw 200, x = -50
        // lands on 0 and x = 50 on 200. Using pw / m_w instead of k fills the texture even when
        // its size was rounded or capped.
        Affine toTarget = Affine::scale(pw / m_w, ph / m_h) * Affine::translate(m_w / 2, m_h / 2) *
                          m_group->localTransform();
        // A failed render leaves m_dirty set, so the next draw tries again.
        if (ctx.renderToTexture(*m_tex, *m_group, toTarget, k)) {
            m_dirty = false;
            ++m_renders;
        }
    }
    if (!m_tex->hasContent(currentGlGeneration())) return;
    Color c = tint;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    Bounds box = localBounds();
    drawTexturedFill(ctx, toPixels, m_tex, box, 0, 0, 1, 1, c, blendMode, effect, m_fxCache, box);
}

nlohmann::json Snapshot::dump() const {
    auto j = DisplayObject::dump();
    j["group"] = m_group->dump();
    return j;
}

} // namespace vendrix::engine
