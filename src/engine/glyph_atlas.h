// The glyph atlas: rasterised glyph coverage packed into shared page textures, so texts of one
// face and size (and, as long as they fit, every text) draw from one texture and batch together.
// A glyph is found by its font, pixel size, sub-pixel offset and stroke. Pages are handed out as
// shared pointers: a text or a rasterisation in progress keeps the pages it took alive, so making
// room never frees what a draw still holds. When the page limit is reached the atlas starts a new
// generation of pages; texts notice the generation change and take their glyphs again, and the
// old pages go once nobody holds them (during a frame, not before the frame has ended).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/texture.h"

namespace vendrix::engine {

struct GlyphKey {
    const void* font = nullptr;
    long sizePx64 = 0;
    uint32_t glyph = 0;
    int subpx = 0;
    long stroke64 = 0;
    bool operator==(const GlyphKey&) const = default;
};

// One glyph's place: the rect of its page holding its coverage with a clear one-pixel border, and
// the offset of that rect's top-left from the pen position (pixels, y down). A glyph without ink
// has no page. A colour glyph (an emoji) holds its own premultiplied colours instead of coverage
// and is drawn untinted.
struct AtlasGlyph {
    TexturePtr page;
    int x = 0, y = 0, w = 0, h = 0;
    int dx = 0, dy = 0;
    bool color = false;
    bool empty() const { return !page; }
};

class GlyphAtlas {
  public:
    static GlyphAtlas& get();

    // Nothing when the glyph was not added in this generation.
    const AtlasGlyph* find(const GlyphKey& key) const;
    // Adds coverage (w x h bytes, rows top first) whose top-left pixel sits at (left, -top) from
    // the pen (FreeType's bitmap_left/bitmap_top). An empty bitmap gives an empty glyph.
    AtlasGlyph add(const GlyphKey& key, int left, int top, int w, int h, const uint8_t* coverage);
    // The same for a colour glyph: w x h premultiplied RGBA pixels.
    AtlasGlyph addColor(const GlyphKey& key, int left, int top, int w, int h, const uint8_t* rgba);

    // A whole text's coverage, for texts drawn in one piece (see-through texts whose glyphs
    // overlap), found by the caller's key; (dx, dy) is kept as the rect's offset.
    const AtlasGlyph* findRun(const std::string& key) const;
    AtlasGlyph addRun(const std::string& key, int w, int h, const uint8_t* coverage, int dx,
                      int dy);

    unsigned generation() const { return m_generation; }
    size_t pageCount() const { return m_pages.size(); }
    const std::vector<TexturePtr>& pages() const { return m_pages; }
    // Drops every glyph and page (the holders keep theirs).
    void clear();

    // Page side in pixels and the most pages of one generation (tests use small ones).
    void configure(int pageSize, int maxPages);
    int pageSize() const { return m_pageSize; }

    // The renderer brackets each frame: pages retired inside a frame live until it ends, as the
    // renderer's pending batches name textures by plain pointer.
    void beginFrame() { ++m_frameDepth; }
    void endFrame();

  private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int nextY = 0;
    };
    struct KeyHash {
        size_t operator()(const GlyphKey& k) const;
    };
    bool place(int w, int h, int& page, int& x, int& y);
    // Copies coverage (or, with color, RGBA pixels) into a free rect with a clear border; an empty
    // glyph when it has no ink.
    AtlasGlyph pack(int w, int h, const uint8_t* pixels, bool color = false);
    void newGeneration();

    int m_pageSize = 1024;
    int m_maxPages = 4;
    unsigned m_generation = 1;
    int m_frameDepth = 0;
    std::vector<TexturePtr> m_pages;
    std::vector<Page> m_shelves;
    std::vector<TexturePtr> m_retired;
    std::unordered_map<GlyphKey, AtlasGlyph, KeyHash> m_glyphs;
    std::unordered_map<std::string, AtlasGlyph> m_runs;
};

} // namespace vendrix::engine
