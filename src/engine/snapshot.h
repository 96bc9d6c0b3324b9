// Snapshots: a group rendered once into a texture of a fixed size and drawn as a picture. The
// group is drawn again only after invalidate() (or when the snapshot is made at a new size, or the
// GL context was lost), so a costly subtree or a blurred copy costs one quad per frame.
#pragma once
#include <memory>

#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/texture.h"

namespace vendrix::engine {

class Snapshot : public DisplayObject {
  public:
    static std::shared_ptr<Snapshot> create(double w, double h, Group* parent = nullptr);
    std::string_view typeName() const override { return "Snapshot"; }

    // What the snapshot shows; its origin is the snapshot's centre. It is not in the display
    // tree: changes show after invalidate().
    Group& group() { return *m_group; }
    const GroupPtr& groupPtr() const { return m_group; }
    void invalidate() { m_dirty = true; }
    // Re-made at the new size on the next draw.
    void resize(double w, double h);

    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override { resize(w, m_h); }
    void setHeight(double h) override { resize(m_w, h); }
    Bounds localBounds() const override;

    FillEffect effect;
    Color tint{1, 1, 1, 1};
    void setFillColor(float r, float g, float b, float a = 1) { tint = {r, g, b, a}; }
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;

    const TexturePtr& texture() const { return m_tex; }
    int renderCount() const { return m_renders; } // how often the group was drawn (tests)

    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    Snapshot(double w, double h);
    void markRemoved() override;

  private:
    GroupPtr m_group;
    double m_w, m_h;
    mutable bool m_dirty = true;
    mutable TexturePtr m_tex;
    mutable EffectCache m_fxCache;
    mutable int m_renders = 0;
};

using SnapshotPtr = std::shared_ptr<Snapshot>;

} // namespace vendrix::engine
