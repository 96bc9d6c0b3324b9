// Pictures as display objects: Image at the picture's natural size, ImageRect stretched to a given
// size. A picture that cannot be loaded gives no object (and a console line), never a crash.
#pragma once
#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/texture.h"

namespace vendrix::engine {

class ImageSheet;

class Image : public DisplayObject {
  public:
    // Natural size.
    static std::shared_ptr<Image> create(std::string_view file, BaseDir dir, double x, double y,
                                         Group* parent = nullptr);
    static std::shared_ptr<Image> create(std::string_view file, double x, double y,
                                         Group* parent = nullptr) {
        return create(file, BaseDir::Resource, x, y, parent);
    }
    // From a texture already in memory (sheets, snapshots, generated pictures).
    static std::shared_ptr<Image> fromTexture(TexturePtr tex, double w, double h,
                                              Group* parent = nullptr);
    // A frame of an image sheet (1-based) at its untrimmed size, or with the untrimmed area
    // scaled to w by h. nullptr when the sheet or the frame does not exist.
    static std::shared_ptr<Image> fromSheet(const std::shared_ptr<ImageSheet>& sheet, int frame,
                                            Group* parent = nullptr);
    static std::shared_ptr<Image> fromSheet(const std::shared_ptr<ImageSheet>& sheet, int frame,
                                            double w, double h, Group* parent = nullptr);

    std::string_view typeName() const override { return "Image"; }
    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override { m_w = w; }
    void setHeight(double h) override { m_h = h; }
    Bounds localBounds() const override;

    // Multiplies the picture's colours (white leaves it as it is).
    Color tint{1, 1, 1, 1};
    void setFillColor(float r, float g, float b, float a = 1) { tint = {r, g, b, a}; }

    const TexturePtr& texture() const { return m_tex; }
    const std::string& file() const { return m_file; }
    // The part of the texture shown, in texture coordinates 0..1.
    void setTextureRect(float u0, float v0, float u1, float v1) {
        m_frame.u0 = u0, m_frame.v0 = v0, m_frame.u1 = u1, m_frame.v1 = v1;
    }

    // Filters on the picture (blur, exposure, ...); parameters also as "effect.<name>" properties.
    FillEffect effect;
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;

    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    bool drawMasked(RenderContext& ctx, const Affine& toPixels, double parentAlpha,
                    const Mask& mask) const override;
    nlohmann::json dump() const override;

    // What part of the texture is drawn where: the texture rect, and the rect it fills inside the
    // object's box in 0..1 (a trimmed frame covers only part of its untrimmed box).
    struct FrameGeometry {
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    };

  protected:
    Image(TexturePtr t, double w, double h) : m_tex(std::move(t)), m_w(w), m_h(h) {}
    void drawFrame(RenderContext& ctx, const Affine& toPixels, double parentAlpha,
                   const FrameGeometry& frame, double w, double h) const;
    TexturePtr m_tex;
    std::string m_file;
    double m_w, m_h;
    FrameGeometry m_frame;
    mutable EffectCache m_fxCache;
};

// An image stretched to w by h.
class ImageRect : public Image {
  public:
    static std::shared_ptr<ImageRect> create(std::string_view file, BaseDir dir, double w, double h,
                                             Group* parent = nullptr);
    static std::shared_ptr<ImageRect> create(std::string_view file, double w, double h,
                                             Group* parent = nullptr) {
        return create(file, BaseDir::Resource, w, h, parent);
    }
    std::string_view typeName() const override { return "ImageRect"; }

  protected:
    using Image::Image;
};

} // namespace vendrix::engine
