// Pictures as display objects: Image at the picture's natural size, ImageRect stretched to a given
// size. A picture that cannot be loaded gives no object (and a console line), never a crash.
#pragma once
#include "engine/display_object.h"
#include "engine/texture.h"

namespace vendrix::engine {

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
        m_u0 = u0, m_v0 = v0, m_u1 = u1, m_v1 = v1;
    }

    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    Image(TexturePtr t, double w, double h) : m_tex(std::move(t)), m_w(w), m_h(h) {}
    TexturePtr m_tex;
    std::string m_file;
    double m_w, m_h;
    float m_u0 = 0, m_v0 = 0, m_u1 = 1, m_v1 = 1;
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
