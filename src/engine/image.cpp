/*
 * Builds picture objects from a file, a ready texture or a sheet frame, and draws each as one
 * textured rectangle centred on the object's origin. The factories return nullptr before touching
 * the parent when there is no texture. m_frame says which part of the texture fills which part of
 * the box, and both drawing paths derive their rectangle from it. draw handles every effect, while
 * drawMasked takes only the simple case and otherwise tells its caller so.
 */
#include "engine/image.h"

#include <algorithm>

#include "engine/image_sheet.h"
#include "engine/log.h"
#include "engine/render_context.h"

namespace vendrix::engine {

std::shared_ptr<Image> Image::create(std::string_view file, BaseDir dir, double x, double y,
                                     Group* parent) {
    auto tex = textureForFile(file, dir);
    if (!tex) return nullptr;
    // The constructor is protected, so make_shared could not reach it.
    std::shared_ptr<Image> img(new Image(tex, tex->width(), tex->height()));
    img->m_file = std::string(file);
    img->x = x;
    img->y = y;
    if (parent) parent->insert(img);
    return img;
}

// w and h are the displayed size and need not match the texture's pixels. m_file stays empty, so
// dump() leaves the file out.
std::shared_ptr<Image> Image::fromTexture(TexturePtr tex, double w, double h, Group* parent) {
    if (!tex) return nullptr;
    std::shared_ptr<Image> img(new Image(std::move(tex), w, h));
    if (parent) parent->insert(img);
    return img;
}

Bounds Image::localBounds() const {
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

std::shared_ptr<Image> Image::fromSheet(const std::shared_ptr<ImageSheet>& sheet, int frame,
                                        Group* parent) {
    const SheetFrame* f = sheet ? sheet->frame(frame) : nullptr;
    if (!f) return nullptr;
    return fromSheet(sheet, frame, f->sourceWidth, f->sourceHeight, parent);
}

std::shared_ptr<Image> Image::fromSheet(const std::shared_ptr<ImageSheet>& sheet, int frame,
                                        double w, double h, Group* parent) {
    if (!sheet || !sheet->frame(frame)) {
        logLine("image sheet frame " + std::to_string(frame) + " does not exist");
        return nullptr;
    }
    std::shared_ptr<Image> img(new Image(sheet->texture(), w, h));
    // The geometry is copied, so the image keeps no link to the sheet itself.
    img->m_frame = sheet->geometry(frame);
    img->m_file = sheet->file();
    if (parent) parent->insert(img);
    return img;
}

std::optional<double> Image::getProperty(std::string_view key) const {
    // Effect parameters are tried first; any other key goes to the base class.
    if (auto param = FillEffect::paramOf(key)) return effect.get(*param);
    return DisplayObject::getProperty(key);
}

bool Image::setProperty(std::string_view key, double v) {
    if (auto param = FillEffect::paramOf(key)) return effect.set(*param, v);
    return DisplayObject::setProperty(key, v);
}

void Image::drawFrame(RenderContext& ctx, const Affine& toPixels, double parentAlpha,
                      const FrameGeometry& f, double w, double h) const {
    if (!m_tex) return;
    Color c = tint;
    // Only the object's own alpha is clamped: tint 0.5, parent 0.5 and alpha 2 give 0.25.
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    Bounds box = Bounds::of(-w / 2, -h / 2, w / 2, h / 2);
    // The box is the untrimmed area, the quad the part with pixels. With w = 100, x0 = 0.2 and x1
    // = 0.8 the quad runs from -30 to 30.
    Bounds quad =
        Bounds::of(-w / 2 + f.x0 * w, -h / 2 + f.y0 * h, -w / 2 + f.x1 * w, -h / 2 + f.y1 * h);
    drawTexturedFill(ctx, toPixels, m_tex, quad, f.u0, f.v0, f.u1, f.v1, c, blendMode, effect,
                     m_fxCache, box);
}

void Image::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    drawFrame(ctx, toPixels, parentAlpha, m_frame, m_w, m_h);
}

// False means nothing was drawn and the caller still has to draw the picture.
bool Image::drawMasked(RenderContext& ctx, const Affine& toPixels, double parentAlpha,
                       const Mask& mask) const {
    // Pictures with filters, and the kinds that draw otherwise (sprites), take the layer.
    if (!m_tex || !effect.empty() || !mask.texture) return false;
    // typeName() is virtual, so a subclass with its own name is turned away until it is listed
    // here.
    if (typeName() != "Image" && typeName() != "ImageRect" && typeName() != "MaskedImage")
        return false;
    Color c = tint;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    const FrameGeometry& f = m_frame;
    Bounds quad = Bounds::of(-m_w / 2 + f.x0 * m_w, -m_h / 2 + f.y0 * m_h, -m_w / 2 + f.x1 * m_w,
                             -m_h / 2 + f.y1 * m_h);
    EffectState st;
    st.mask = mask.texture.get();
    // The mask's transform is applied inside the picture's own space, so the mask follows the
    // picture.
    st.pixelToMaskUV = pixelToBoxUV(toPixels * mask.transform(), mask.localRect());
    // The context is shared with later drawing, so its blend mode is put back afterwards.
    BlendMode saved = ctx.blend;
    ctx.blend = blendMode;
    ctx.texturedQuad(toPixels, m_tex.get(), quad, f.u0, f.v0, f.u1, f.v1, c, st);
    ctx.blend = saved;
    return true;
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
