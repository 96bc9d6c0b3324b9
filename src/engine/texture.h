// Pictures in memory: RGBA pixels (premultiplied alpha) kept on the CPU side and uploaded to GL on
// first draw. Loaded files are cached by path for the run; the game's own pictures are read from
// their file's header at first and decoded only when first drawn or asked for their pixels.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/files.h"

namespace vendrix::engine {

class Texture {
  public:
    Texture(int w, int h, std::vector<uint8_t> premultipliedRgba);
    ~Texture();
    // A w x h picture whose pixels are decoded from file when they are first needed; a file that
    // then fails to decode (or has changed size) leaves it transparent, with a console line.
    static std::shared_ptr<Texture> fromFileLater(int w, int h, std::filesystem::path file);
    int width() const { return m_w; }
    int height() const { return m_h; }
    const std::vector<uint8_t>& pixels() const {
        if (!m_pending.empty()) decodePending();
        return m_pixels;
    }
    // False while the pixels of a picture read later have not been decoded yet.
    bool decoded() const { return m_pending.empty(); }
    // Replaces the pixels (same or new size); the GL copy is refreshed on the next draw.
    void update(int w, int h, std::vector<uint8_t> premultipliedRgba);
    // Replaces a rect of the pixels (premultiplied RGBA rows, w * 4 bytes each); only the rows it
    // touches are uploaded again.
    void writeRegion(int x, int y, int w, int h, const uint8_t* premultipliedRgba);
    bool linearFilter = true;
    // Grows whenever the content changes (pixels replaced, or a render target redrawn).
    unsigned revision() const { return m_revision; }

    // A texture whose pixels live on the GPU only (snapshots, blurred copies, layers). Its content
    // is what the renderer last drew into it; a new GL context loses it (hasContent turns false).
    static std::shared_ptr<Texture> makeRenderTarget(int w, int h);
    bool isRenderTarget() const { return m_target; }
    bool hasContent(unsigned contextGeneration) const {
        return !m_target || (m_rendered && m_glGeneration == contextGeneration);
    }
    void resizeTarget(int w, int h);

    // GL side, used by the renderer only.
    unsigned glId(unsigned contextGeneration) const;
    unsigned glFramebuffer(unsigned contextGeneration) const;
    void markRendered() const {
        m_rendered = true;
        ++m_revision;
    }

  private:
    void decodePending() const;

    int m_w, m_h;
    mutable std::vector<uint8_t> m_pixels;
    mutable std::filesystem::path m_pending; // the file still to decode
    bool m_target = false;
    mutable unsigned m_gl = 0, m_fbo = 0;
    mutable unsigned m_glGeneration = 0;
    mutable bool m_dirty = true;
    mutable int m_dirtyRow0 = 0, m_dirtyRow1 = 0; // rows written since the last upload
    mutable bool m_rendered = false;
    mutable unsigned m_revision = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

// Loads a PNG or JPEG; nullptr (and a console line) when it is missing or unreadable.
TexturePtr loadTexture(const std::filesystem::path& path);
// True when the bytes decode as a PNG or JPEG picture (a download checked before it is kept).
bool decodesAsPicture(std::string_view bytes);
// Cached by full path.
TexturePtr textureForFile(std::string_view name, BaseDir dir = BaseDir::Resource);
void clearTextureCache();
// Drops one file's cached texture, so its next load reads the file again (a picture rewritten on
// disk, such as a resized profile picture).
void forgetTexture(std::string_view name, BaseDir dir = BaseDir::Resource);

// The renderer bumps this when it makes a new GL context, so textures re-upload.
unsigned currentGlGeneration();
void bumpGlGeneration();

} // namespace vendrix::engine
