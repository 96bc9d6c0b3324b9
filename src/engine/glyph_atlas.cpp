/*
 * Packs glyph and whole-text images into page textures and remembers where each one went. add,
 * addColor and addRun first look up their key, then pack() copies the pixels into a rect that
 * place() reserves. When no page has room and the limit is reached, newGeneration() forgets every
 * page and entry at once, so places kept by callers are stale once generation() differs. m_pages
 * and m_shelves run in step: index p is the same page in both.
 */
#include "engine/glyph_atlas.h"

#include <algorithm>

namespace vendrix::engine {

GlyphAtlas& GlyphAtlas::get() {
    static GlyphAtlas atlas;
    return atlas;
}

// stroke64 and subpx share one mix; keys that collide are still told apart by GlyphKey's ==.
size_t GlyphAtlas::KeyHash::operator()(const GlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.font);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b9 + (h << 6) + (h >> 2); };
    mix(std::hash<long>()(k.sizePx64));
    mix(std::hash<uint32_t>()(k.glyph));
    mix(std::hash<long>()(k.stroke64 * 4 + k.subpx));
    return h;
}

const AtlasGlyph* GlyphAtlas::find(const GlyphKey& key) const {
    auto it = m_glyphs.find(key);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

void GlyphAtlas::configure(int pageSize, int maxPages) {
    m_pageSize = std::max(16, pageSize);
    m_maxPages = std::max(1, maxPages);
    clear();
}

void GlyphAtlas::clear() {
    newGeneration();
}

void GlyphAtlas::newGeneration() {
    // Within a frame the pages are kept for endFrame() to drop; outside one they go as soon as
    // their last holder does.
    if (m_frameDepth > 0) m_retired.insert(m_retired.end(), m_pages.begin(), m_pages.end());
    m_pages.clear();
    m_shelves.clear();
    m_glyphs.clear();
    m_runs.clear();
    ++m_generation;
}

void GlyphAtlas::endFrame() {
    if (m_frameDepth > 0) --m_frameDepth;
    if (m_frameDepth == 0) m_retired.clear();
}

// Shelf packing: a glyph goes on the first shelf of its height class with room, else on a new
// shelf, else on a new page. Shelves are at most a third taller than what they hold.
bool GlyphAtlas::place(int w, int h, int& page, int& x, int& y) {
    for (size_t p = 0; p < m_shelves.size(); ++p) {
        int side = m_pages[p]->width();
        Page& pg = m_shelves[p];
        // A rect 12 high takes shelves from 12 to 12 + 4 + 2 = 18 high; a taller shelf would waste
        // too much of the page.
        for (auto& s : pg.shelves)
            if (s.height >= h && s.height <= h + h / 3 + 2 && s.x + w <= side) {
                page = static_cast<int>(p), x = s.x, y = s.y;
                s.x += w;
                return true;
            }
        // The new shelf is exactly as high as its first entry and starts with x already past it.
        if (pg.nextY + h <= m_pages[p]->height() && w <= side) {
            pg.shelves.push_back({pg.nextY, h, w});
            page = static_cast<int>(p), x = 0, y = pg.nextY;
            pg.nextY += h;
            return true;
        }
    }
    return false;
}

AtlasGlyph GlyphAtlas::pack(int w, int h, const uint8_t* pixels, bool color) {
    AtlasGlyph g;
    if (w <= 0 || h <= 0 || !pixels) return g;
    int pw = w + 2, ph = h + 2; // a clear border keeps linear sampling inside the glyph
    int page = -1, x = 0, y = 0;
    if (!place(pw, ph, page, x, y)) {
        // Pages are not evicted one by one. This also empties m_glyphs and m_runs, so callers
        // store their entry after pack().
        if (static_cast<int>(m_pages.size()) >= m_maxPages) newGeneration();
        // A glyph larger than a page gets a page of its own size.
        int side = std::max({m_pageSize, pw, ph});
        m_pages.push_back(std::make_shared<Texture>(
            side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 0)));
        m_shelves.emplace_back();
        if (!place(pw, ph, page, x, y)) return g;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(pw) * ph * 4, 0);
    for (int row = 0; row < h; ++row) {
        uint8_t* dst = rgba.data() + (static_cast<size_t>(row + 1) * pw + 1) * 4;
        if (color) {
            std::copy_n(pixels + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4, dst);
            continue;
        }
        // The same value goes to all four channels: white premultiplied by its coverage.
        for (int col = 0; col < w; ++col)
            std::fill_n(dst + static_cast<size_t>(col) * 4, 4,
                        pixels[static_cast<size_t>(row) * w + col]);
    }
    const TexturePtr& tex = m_pages[static_cast<size_t>(page)];
    tex->writeRegion(x, y, pw, ph, rgba.data());
    g.page = tex;
    g.x = x, g.y = y, g.w = pw, g.h = ph;
    g.color = color;
    return g;
}

AtlasGlyph GlyphAtlas::add(const GlyphKey& key, int left, int top, int w, int h,
                           const uint8_t* coverage) {
    if (auto* found = find(key)) return *found;
    AtlasGlyph g = pack(w, h, coverage);
    // The rect begins one border pixel left of and above the ink: left 2 and top 10 give (1, -11).
    g.dx = left - 1;
    g.dy = -top - 1;
    // A glyph without ink is stored too, so find() answers for it next time.
    m_glyphs[key] = g;
    return g;
}

AtlasGlyph GlyphAtlas::addColor(const GlyphKey& key, int left, int top, int w, int h,
                                const uint8_t* rgba) {
    if (auto* found = find(key)) return *found;
    AtlasGlyph g = pack(w, h, rgba, true);
    g.dx = left - 1;
    g.dy = -top - 1;
    m_glyphs[key] = g;
    return g;
}

const AtlasGlyph* GlyphAtlas::findRun(const std::string& key) const {
    auto it = m_runs.find(key);
    return it == m_runs.end() ? nullptr : &it->second;
}

AtlasGlyph GlyphAtlas::addRun(const std::string& key, int w, int h, const uint8_t* coverage, int dx,
                              int dy) {
    if (auto* found = findRun(key)) return *found;
    AtlasGlyph g = pack(w, h, coverage);
    // The offset of the bordered rect, so no border pixel is taken off here, unlike in add().
    g.dx = dx;
    g.dy = dy;
    m_runs[key] = g;
    return g;
}

} // namespace vendrix::engine
