/*
 * Draws a picture through its mask, from a ready texture when there is one and by a live mask
 * lookup until then. draw() works out the texture size for the current scale, tries its own
 * texture, then the shared cache, and otherwise queues make() to run before the next frame. The
 * cache holds weak references and the images hold the strong ones, so a texture goes with its last
 * user. make() looks in the cache again, because another image queued in the same frame may have
 * made the texture already.
 */
#include "engine/masked_image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/log.h"
#include "engine/render_context.h"

namespace vendrix::engine {

std::map<MaskedImage::Key, std::weak_ptr<Texture>>& MaskedImage::madeCache() {
    static std::map<Key, std::weak_ptr<Texture>> m;
    return m;
}

std::shared_ptr<MaskedImage> MaskedImage::create(std::string_view file, BaseDir dir, double w,
                                                 double h, std::string_view maskFile,
                                                 Group* parent) {
    auto tex = textureForFile(file, dir);
    if (!tex) return nullptr;
    auto img = fromTexture(tex, w, h, Mask::load(maskFile), parent);
    img->m_file = std::string(file);
    return img;
}

std::shared_ptr<MaskedImage> MaskedImage::fromTexture(TexturePtr tex, double w, double h,
                                                      MaskPtr mask, Group* parent) {
    if (!tex) return nullptr;
    std::shared_ptr<MaskedImage> img(new MaskedImage(std::move(tex), w, h));
    img->m_pictureMask = std::move(mask);
    if (parent) parent->insert(img);
    return img;
}

// Needs a mask, which draw() checks first. Tint, alpha, effect and blend mode stay out of the key
// because they are applied when the finished texture is drawn, so images differing only in those
// can share it.
MaskedImage::Key MaskedImage::keyOf(int pw, int ph) const {
    const Mask& m = *m_pictureMask;
    return {m_tex.get(), m_frame.u0, m_frame.v0, m_frame.u1, m_frame.v1, m.texture.get(), m.x, m.y,
            m.scaleX,    m.scaleY,   m.rotation, pw,         ph};
}

bool MaskedImage::takeMade(int pw, int ph) const {
    auto& cache = madeCache();
    auto it = cache.find(keyOf(pw, ph));
    TexturePtr tex = it != cache.end() ? it->second.lock() : nullptr;
    // A texture whose content belongs to an earlier GL generation is refused, but its cache entry
    // stays so that make() can fill the same texture again.
    if (!tex || !tex->hasContent(currentGlGeneration())) return false;
    m_made = std::move(tex);
    return true;
}

bool MaskedImage::make(RenderContext& ctx, int pw, int ph, double ppu) const {
    if (takeMade(pw, ph)) return true;
    auto& cache = madeCache();
    const Key key = keyOf(pw, ph);
    auto it = cache.find(key);
    TexturePtr tex = it != cache.end() ? it->second.lock() : nullptr;
    // A texture that is alive but has lost its content is reused, which restores it for every
    // image holding it. Expired entries are swept only when a new one is about to be added, so the
    // map does not keep growing.
    if (!tex) {
        std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
        tex = Texture::makeRenderTarget(pw, ph);
        if (!tex) return false;
        cache[key] = tex;
    }
    // The picture alone, through its mask, filling the texture.
    auto plain = Image::fromTexture(m_tex, m_w, m_h);
    plain->setTextureRect(m_frame.u0, m_frame.v0, m_frame.u1, m_frame.v1);
    plain->setMask(m_pictureMask);
    // The right-hand step applies first: the picture, centred on the origin, moves to start at
    // zero and is then scaled to pixels. With m_w 100 and pw 200, x = -50 becomes 0 and x = 50
    // becomes 200.
    Affine toTarget = Affine::scale(pw / m_w, ph / m_h) * Affine::translate(m_w / 2, m_h / 2);
    if (!ctx.renderToTexture(*tex, *plain, toTarget, ppu)) return false;
    m_made = tex;
    return true;
}

void MaskedImage::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    if (!m_pictureMask || !m_pictureMask->texture || m_w <= 0 || m_h <= 0) {
        Image::draw(ctx, toPixels, parentAlpha);
        return;
    }
    const double k = std::clamp(ctx.pixelsPerUnit, 0.125, 8.0);
    // Rounded up, so 33.3 units at 2 pixels each give 67 pixels; the clamp keeps the texture at
    // least 1 and at most 4096 wide.
    const int pw = std::clamp(static_cast<int>(std::ceil(m_w * k)), 1, 4096);
    const int ph = std::clamp(static_cast<int>(std::ceil(m_h * k)), 1, 4096);
    // A picture like one drawn before (a row scrolled back into view) takes its texture at once.
    const bool current = (m_made && m_made->width() == pw && m_made->height() == ph &&
                          m_made->hasContent(currentGlGeneration())) ||
                         takeMade(pw, ph);
    if (!current) {
        // m_makeAsked prevents a new request every frame while one is waiting. m_makeFailed ends
        // the attempts for this image after one failure, and it goes on being drawn by the live
        // lookup.
        if (!m_makeAsked && !m_makeFailed) {
            // Weak, so that the queued work does not keep a discarded image alive.
            std::weak_ptr<const MaskedImage> weak =
                std::static_pointer_cast<const MaskedImage>(shared_from_this());
            m_makeAsked = ctx.beforeNextFrame([weak, pw, ph, k](RenderContext& c) {
                auto self = weak.lock();
                if (!self || self->isRemoved()) return;
                self->m_makeAsked = false;
                if (!self->make(c, pw, ph, k)) {
                    self->m_makeFailed = true;
                    logLine("masked picture: no texture could be made for " + self->m_file);
                }
            });
        }
        // Until the texture is made: the mask looked up as the picture is drawn.
        if (drawMasked(ctx, toPixels, parentAlpha, *m_pictureMask)) return;
        // When the live lookup declines, a temporary image carrying the same look and mask is
        // drawn instead.
        auto plain = Image::fromTexture(m_tex, m_w, m_h);
        plain->setTextureRect(m_frame.u0, m_frame.v0, m_frame.u1, m_frame.v1);
        plain->tint = tint;
        plain->alpha = alpha;
        plain->blendMode = blendMode;
        plain->setMask(m_pictureMask);
        drawDisplayObject(ctx, *plain, toPixels, parentAlpha);
        return;
    }
    // The mask is already in the texture, so only the tint and the combined alpha remain to be
    // applied.
    Color c = tint;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    Bounds box = localBounds();
    drawTexturedFill(ctx, toPixels, m_made, box, 0, 0, 1, 1, c, blendMode, effect, m_fxCache, box);
}

nlohmann::json MaskedImage::dump() const {
    auto j = Image::dump();
    if (m_pictureMask) j["pictureMask"] = m_pictureMask->file;
    return j;
}

} // namespace vendrix::engine
