/*
 * Keeps premultiplied pixels in memory and brings a GL texture up to date only when its id is
 * asked for. Writes mark either the whole picture or a band of rows as dirty, and glId uploads
 * what is marked. A generation counter tells which GL context the names belong to; when it
 * differs, the names are dropped and everything is uploaded again. Files come in through a
 * path-keyed cache, where resource PNGs may hold just their header's size until pixels() or
 * writeRegion needs the picture.
 */
#include "engine/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"

namespace vendrix::engine {

namespace {
// Starts at 1 while a texture's own generation starts at 0, so the first glId call with the
// current generation takes the new-context path.
unsigned g_generation = 1;
std::map<std::string, TexturePtr>& cache() {
    static std::map<std::string, TexturePtr> c;
    return c;
}
} // namespace

unsigned currentGlGeneration() {
    return g_generation;
}
void bumpGlGeneration() {
    ++g_generation;
}

Texture::Texture(int w, int h, std::vector<uint8_t> px) : m_w(w), m_h(h), m_pixels(std::move(px)) {}

std::shared_ptr<Texture> Texture::fromFileLater(int w, int h, std::filesystem::path file) {
    auto t = std::make_shared<Texture>(w, h, std::vector<uint8_t>{});
    t->m_pending = std::move(file);
    return t;
}

void Texture::decodePending() const {
    // The pending path is cleared before loading, so decoding is tried once, even if it fails.
    const std::filesystem::path file = std::move(m_pending);
    m_pending.clear();
    auto loaded = loadTexture(file);
    if (loaded && loaded->m_w == m_w && loaded->m_h == m_h) {
        m_pixels = std::move(loaded->m_pixels);
    } else {
        // A failed load has already logged its own line, so only a size mismatch is logged here.
        if (loaded) logLine("image changed size since it was first read: " + file.string());
        // The size promised at creation is kept, so width, height and the pixel count still agree.
        m_pixels.assign(static_cast<size_t>(m_w) * m_h * 4, 0);
    }
}

Texture::~Texture() {
    // Only delete names of the live context; an older context took its names with it.
    if (m_glGeneration == g_generation) {
        if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
        if (m_gl) glDeleteTextures(1, &m_gl);
    }
}

std::shared_ptr<Texture> Texture::makeRenderTarget(int w, int h) {
    auto t = std::make_shared<Texture>(std::max(1, w), std::max(1, h), std::vector<uint8_t>{});
    t->m_target = true;
    return t;
}

void Texture::resizeTarget(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    // An unchanged size keeps the drawn content. Otherwise the GL names stay, and the next glId
    // call gives the same texture new storage.
    if (w == m_w && h == m_h) return;
    m_w = w;
    m_h = h;
    m_dirty = true;
    m_rendered = false;
}

void Texture::update(int w, int h, std::vector<uint8_t> px) {
    // The new pixels replace the file's, so a decode still waiting must not overwrite them later.
    m_pending.clear();
    m_w = w;
    m_h = h;
    m_pixels = std::move(px);
    m_dirty = true;
    ++m_revision;
}

void Texture::writeRegion(int x, int y, int w, int h, const uint8_t* px) {
    // A rect reaching outside the picture is refused whole, not cut to fit. Render targets have no
    // CPU pixels to write into.
    if (m_target || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > m_w || y + h > m_h) return;
    // Decoding first gives the copy a full buffer to write into and keeps a later decode from
    // erasing the region.
    if (!m_pending.empty()) decodePending();
    for (int row = 0; row < h; ++row)
        std::copy_n(px + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4,
                    m_pixels.data() + (static_cast<size_t>(y + row) * m_w + x) * 4);
    // An empty band takes the new rows; otherwise it grows to cover both. Rows 10 to 20 and then
    // 50 to 60 give one band from 10 to 60, so the 30 rows between are uploaded too.
    if (m_dirtyRow1 <= m_dirtyRow0) {
        m_dirtyRow0 = y;
        m_dirtyRow1 = y + h;
    } else {
        m_dirtyRow0 = std::min(m_dirtyRow0, y);
        m_dirtyRow1 = std::max(m_dirtyRow1, y + h);
    }
    ++m_revision;
}

unsigned Texture::glFramebuffer(unsigned generation) const {
    // Must come first: after a context change glId zeroes m_fbo, and the check below then makes a
    // new framebuffer.
    unsigned tex = glId(generation);
    if (!m_fbo) {
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    return m_fbo;
}

unsigned Texture::glId(unsigned generation) const {
    if (m_glGeneration != generation) {
        // The old names died with their context, so they are forgotten, not deleted; in the new
        // context the same numbers could belong to other textures.
        m_gl = 0;
        m_fbo = 0;
        m_dirty = true;
        m_rendered = false;
        m_glGeneration = generation;
    }
    if (!m_gl) glGenTextures(1, &m_gl);
    // A full upload covers any dirty band as well, so it clears both marks. For a picture read
    // later, pixels() decodes the file here.
    if (m_dirty) {
        glBindTexture(GL_TEXTURE_2D, m_gl);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A render target gets storage only; the renderer draws its content.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_w, m_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     m_target ? nullptr : pixels().data());
        // linearFilter is read only on this path, so a change to it takes hold at the next full
        // upload.
        GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_dirty = false;
        m_dirtyRow0 = m_dirtyRow1 = 0;
    } else if (m_dirtyRow1 > m_dirtyRow0) {
        // GLES2 cannot upload part of a row range; whole rows of the written band go up.
        glBindTexture(GL_TEXTURE_2D, m_gl);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, m_dirtyRow0, m_w, m_dirtyRow1 - m_dirtyRow0, GL_RGBA,
                        GL_UNSIGNED_BYTE,
                        m_pixels.data() + static_cast<size_t>(m_dirtyRow0) * m_w * 4);
        m_dirtyRow0 = m_dirtyRow1 = 0;
    }
    return m_gl;
}

TexturePtr loadTexture(const std::filesystem::path& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        logLine("image not found or unreadable: " + path.string());
        return nullptr;
    }
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, which the indexing below
    // relies on.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        logLine("image could not be converted: " + path.string());
        return nullptr;
    }
    std::vector<uint8_t> px(static_cast<size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Source rows may be padded, so they step by pitch; the output is packed at w * 4 bytes a
        // row.
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        uint8_t* out = px.data() + static_cast<size_t>(y) * s->w * 4;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* in = row + x * 4;
            uint8_t* o = out + x * 4;
            const unsigned a = in[3];
            // Opaque and clear texels, most of a picture, need no arithmetic.
            if (a == 255) {
                o[0] = in[0], o[1] = in[1], o[2] = in[2], o[3] = 255;
            } else if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
            } else {
                // Scales colour by alpha, rounding down: 200 at alpha 128 becomes 25600 / 255 =
                // 100.
                for (int k = 0; k < 3; ++k)
                    o[k] = static_cast<uint8_t>(in[k] * a / 255);
                o[3] = static_cast<uint8_t>(a);
            }
        }
    }
    SDL_UnlockSurface(s);
    auto t = std::make_shared<Texture>(s->w, s->h, std::move(px));
    SDL_FreeSurface(s);
    return t;
}

bool decodesAsPicture(std::string_view bytes) {
    // SDL takes the length as an int, so a larger size is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    bool known = IMG_isPNG(rw) || IMG_isJPG(rw);
    // The 0 leaves the stream open after loading, so the single close below serves both outcomes.
    SDL_Surface* s = known ? IMG_Load_RW(rw, 0) : nullptr;
    SDL_RWclose(rw);
    if (!s) return false;
    bool ok = s->w > 0 && s->h > 0;
    SDL_FreeSurface(s);
    return ok;
}

namespace {

// The size in a PNG file's header; nullopt when the file does not start as a PNG does.
std::optional<std::pair<int, int>> pngSize(const std::string& path) {
    // 24 bytes reach just past the size: 8 of signature, 4 of chunk length, 4 of chunk type, then
    // width at 16 and height at 20.
    unsigned char b[24];
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n != sizeof b || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // PNG stores numbers with the high byte first: 00 00 01 2C reads as 256 + 44 = 300.
    auto be = [&](int at) {
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
               uint32_t{b[at + 3]};
    };
    const uint32_t w = be(16), h = be(20);
    // A side of 0 or above 16384 gives no size, so textureForFile decodes such a file at once
    // instead of later.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair{static_cast<int>(w), static_cast<int>(h)};
}

} // namespace

TexturePtr textureForFile(std::string_view name, BaseDir dir) {
    auto path = pathForFile(name, dir).string();
    auto it = cache().find(path);
    if (it != cache().end()) return it->second;
    // The game's own pictures decode when first used, so a start decodes only what it shows.
    // Pictures from elsewhere (downloads, the player's photos) are checked as they are read.
    TexturePtr t;
    if (dir == BaseDir::Resource)
        if (auto size = pngSize(path)) t = Texture::fromFileLater(size->first, size->second, path);
    if (!t) t = loadTexture(path);
    // Failures are not cached, so a file that appears later is found by the next call.
    if (t) cache()[path] = t;
    return t;
}

void clearTextureCache() {
    cache().clear();
}

void forgetTexture(std::string_view name, BaseDir dir) {
    // Only the cache's reference goes; holders of the old texture keep the old picture until they
    // ask for the file again.
    cache().erase(pathForFile(name, dir).string());
}

} // namespace vendrix::engine
