#include "engine/image.h"

#include <algorithm>

#include "engine/render_context.h"

namespace vendrix::engine {

std::shared_ptr<Image> Image::create(std::string_view file, BaseDir dir, double x, double y,
                                     Group* parent) {
    auto tex = textureForFile(file, dir);
    if (!tex) return nullptr;
    std::shared_ptr<Image> img(new Image(tex, tex->width(), tex->height()));
    img->m_file = std::string(file);
    img->x = x;
    img->y = y;
    if (parent) parent->insert(img);
    return img;
}

std::shared_ptr<Image> Image::fromTexture(TexturePtr tex, double w, double h, Group* parent) {
    if (!tex) return nullptr;
    std::shared_ptr<Image> img(new Image(std::move(tex), w, h));
    if (parent) parent->insert(img);
    return img;
}

Bounds Image::localBounds() const {
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

void Image::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    if (!m_tex) return;
    Color c = tint;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    BlendMode saved = ctx.blend;
    ctx.blend = blendMode;
    ctx.texturedQuad(toPixels, m_tex.get(), localBounds(), m_u0, m_v0, m_u1, m_v1, c);
    ctx.blend = saved;
}

nlohmann::json Image::dump() const {
    auto j = DisplayObject::dump();
    if (!m_file.empty()) j["file"] = m_file;
    return j;
}

std::shared_ptr<ImageRect> ImageRect::create(std::string_view file, BaseDir dir, double w, double h,
                                             Group* parent) {
    auto tex = textureForFile(file, dir);
    if (!tex) return nullptr;
    std::shared_ptr<ImageRect> img(new ImageRect(tex, w, h));
    img->m_file = std::string(file);
    if (parent) parent->insert(img);
    return img;
}

} // namespace vendrix::engine
