/*
 * Turns UTF-8 strings into placed glyphs and draws them from a shared glyph atlas. layoutText()
 * decodes the text, splits it into paragraphs, gives each character a direction level and a font,
 * wraps by shaped advances and shapes each line. placeGlyphs() then converts a layout to pixel
 * positions at one scale, rasterising glyphs the atlas lacks. Text caches its layout and drawing
 * data, changed() marks them stale, and draw() chooses between single glyphs, one merged piece
 * and, for effects, a texture of its own. Font cache and scratch buffers are unlocked statics, so
 * callers must stay on one thread.
 */
#include "engine/text.h"
#include "engine/resources.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb.h>

#include "engine/glyph_atlas.h"
#include "engine/log.h"
#include "engine/render_context.h"

namespace vendrix::engine {

namespace {

// ---- fonts ----

constexpr const char* kSystemNoto = "/usr/share/fonts/truetype/noto/";

bool shippedFontExists(const std::string& name) {
    return fileExists(pathForFile(name, BaseDir::Resource));
}

// The game's own fonts (copied into the resources with a role map) come first; the system's Noto
// faces stand in when the resources have not been built, as in some unit tests.
std::string& defaultFontPath() {
    // Worked out on the first call and then kept. Callers get a reference, through which
    // setDefaultFont() replaces it.
    static std::string p = [] {
        auto shipped = fontForRole("font");
        if (shipped && shippedFontExists(*shipped)) return *shipped;
        return std::string(kSystemNoto) + "NotoNaskhArabic-Regular.ttf";
    }();
    return p;
}

std::vector<std::string>& fallbackPaths() {
    // The Arabic faces lack Latin letters and some punctuation; Noto Sans has them, Amiri and
    // DejaVu catch most of what is left. The colour-emoji face comes last, so digits and signs it
    // also holds are taken from the text faces.
    static std::vector<std::string> p = [] {
        std::vector<std::string> v, emoji;
        for (auto& f : fontMapFallbacks())
            if (shippedFontExists(f))
                (f.find("Emoji") == std::string::npos ? v : emoji).push_back(f);
        for (const char* sys : {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
            if (fileExists(sys)) v.push_back(sys);
        // The system's emoji face joins only when the font map gave none, so two colour faces do
        // not compete.
        if (const char* sys = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
            emoji.empty() && fileExists(sys))
            emoji.push_back(sys);
        v.insert(v.end(), emoji.begin(), emoji.end());
        return v;
    }();
    return p;
}

FT_Library ftLibrary() {
    // Started once; on failure the pointer stays null, and openFont() then treats each font as
    // unusable.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) logLine("FreeType could not start");
        return l;
    }();
    return lib;
}

// One font file opened in two libraries: HarfBuzz shapes with it and answers which characters it
// has, FreeType makes the bitmaps. Metrics are kept as fractions of the em, so they hold for any
// text size.
struct FontFile {
    std::string path;
    // FreeType and HarfBuzz both read from this buffer without copying it. It must not change or
    // move while the handles below exist; the destructor's body releases them before the vector is
    // freed.
    std::vector<uint8_t> bytes;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    FT_Face ft = nullptr;
    FT_F26Dot6 ftSize = 0; // char size the FT face is set to
    double upem = 1000;
    double ascender = 0.8, descender = 0.2; // fractions of the em, descender positive
    // A colour bitmap face (emoji) has fixed strikes only: glyphs come at the strike's size and
    // are scaled to the text's.
    bool color = false;
    double strikePx = 0;

    ~FontFile() {
        if (font) hb_font_destroy(font);
        if (face) hb_face_destroy(face);
        if (blob) hb_blob_destroy(blob);
        if (ft) FT_Done_Face(ft);
    }
    bool hasGlyph(char32_t cp) const {
        // Glyph 0 is the font's "missing" box, so it counts as not having the character.
        hb_codepoint_t g = 0;
        return hb_font_get_nominal_glyph(font, cp, &g) && g != 0;
    }
    bool setPixelSize(double px) {
        if (!FT_IS_SCALABLE(ft)) return selectStrike(px);
        // FreeType counts in 1/64 units, and at 72 dpi a point is a pixel: 18.5 px becomes 1184.
        // The size is state of the shared face, so each rasterising call sets it again, and an
        // unchanged size returns early.
        auto sz = static_cast<FT_F26Dot6>(std::lround(px * 64));
        if (sz < 1) sz = 1;
        if (sz == ftSize) return true;
        if (FT_Set_Char_Size(ft, 0, sz, 72, 72) != 0) return false;
        ftSize = sz;
        return true;
    }
    // The smallest strike at least px high, else the largest: downscaling keeps emoji sharp.
    bool selectStrike(double px) {
        if (ft->num_fixed_sizes <= 0) return false;
        int best = -1;
        for (int i = 0; i < ft->num_fixed_sizes; ++i) {
            double h = ft->available_sizes[i].y_ppem / 64.0;
            double bestH = best < 0 ? 0 : ft->available_sizes[best].y_ppem / 64.0;
            bool fits = h >= px, bestFits = best >= 0 && bestH >= px;
            // With strikes 32, 64 and 128 and px 50, 32 is taken first, 64 replaces it because it
            // fits, and 128 loses as the larger fit. With px 200 none fits and the largest, 128,
            // wins.
            if (best < 0 || (fits && (!bestFits || h < bestH)) || (!fits && !bestFits && h > bestH))
                best = i;
        }
        // Strike 0 is stored as -1 and strike 2 as -3, apart from the 0 of a face whose size was
        // not set yet.
        auto sz = static_cast<FT_F26Dot6>(-1 - best); // remembers the strike, never a char size
        if (sz == ftSize) return true;
        if (FT_Select_Size(ft, best) != 0) return false;
        ftSize = sz;
        strikePx = ft->available_sizes[best].y_ppem / 64.0;
        return strikePx > 0;
    }
};

std::filesystem::path resolveFontPath(const std::string& name) {
    std::filesystem::path p(name);
    if (p.is_absolute()) return p;
    return pathForFile(name, BaseDir::Resource);
}

std::map<std::string, std::unique_ptr<FontFile>>& fontCache() {
    static std::map<std::string, std::unique_ptr<FontFile>> c;
    return c;
}

// nullptr when the file is missing or not a font; the failure is logged once.
FontFile* openFont(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& cache = fontCache();
    auto it = cache.find(name);
    // A failed font is cached as a null entry, so the file is not read again until
    // clearTextCaches() runs.
    if (it != cache.end()) return it->second.get();
    auto path = resolveFontPath(name);
    auto data = readFile(path);
    std::unique_ptr<FontFile> f;
    if (!data || data->empty()) {
        logLine("font not found: " + path.string());
    } else {
        f = std::make_unique<FontFile>();
        f->path = path.string();
        f->bytes.assign(data->begin(), data->end());
        if (!ftLibrary() ||
            FT_New_Memory_Face(ftLibrary(), f->bytes.data(), static_cast<FT_Long>(f->bytes.size()),
                               0, &f->ft) != 0) {
            logLine("not a font: " + path.string());
            f->ft = nullptr;
            f.reset();
        } else {
            f->blob = hb_blob_create(reinterpret_cast<const char*>(f->bytes.data()),
                                     static_cast<unsigned>(f->bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
            f->face = hb_face_create(f->blob, 0);
            f->font = hb_font_create(f->face);
            f->upem = std::max(1u, hb_face_get_upem(f->face));
            f->color = FT_HAS_COLOR(f->ft);
            // With the scale equal to the em, shaping answers in font units and does not depend on
            // text size. Callers multiply by size / upem: an advance of 600 in a 1000-unit font at
            // size 20 is 12.
            hb_font_set_scale(f->font, static_cast<int>(f->upem), static_cast<int>(f->upem));
            if (f->ft->ascender != 0 || f->ft->descender != 0) {
                f->ascender = f->ft->ascender / double(f->ft->units_per_EM);
                // FreeType gives the descender as a negative number below the baseline; the sign
                // is turned, so -200 of 1000 becomes 0.2.
                f->descender = -f->ft->descender / double(f->ft->units_per_EM);
            }
        }
    }
    // The pointer stays good while the map grows, because the map owns the object through a
    // unique_ptr. It ends with clearTextCaches(), so layouts keep font names instead.
    FontFile* raw = f.get();
    cache[name] = std::move(f);
    return raw;
}

// The text's font (or the default), then the fallbacks, without repeats. The first is opened at
// once (its metrics set the line); a fallback is opened only when a character first needs it, so
// a text its own face covers never loads the others.
class FontChain {
  public:
    explicit FontChain(const std::string& font) {
        auto add = [this](const std::string& name) {
            if (name.empty() || std::find(m_names.begin(), m_names.end(), name) != m_names.end())
                return;
            m_names.push_back(name);
        };
        add(font.empty() ? defaultFontPath() : font);
        add(defaultFontPath());
        for (auto& fb : fallbackPaths())
            add(fb);
        // The three lists run in parallel, so an entry is erased from all of them together.
        // Erasing happens in the constructor alone: afterwards an index into the chain is what
        // glyphs and layouts store as their font number.
        m_files.assign(m_names.size(), nullptr);
        m_tried.assign(m_names.size(), false);
        // The first face that opens leads; faces before it are dropped.
        while (!m_names.empty() && !at(0)) {
            m_names.erase(m_names.begin());
            m_files.erase(m_files.begin());
            m_tried.erase(m_tried.begin());
        }
        // The default stands in for the text's own font only when that one fails to open.
        if (m_names.size() > 1 && !font.empty() && m_names[0] == font &&
            m_names[1] == defaultFontPath()) {
            // For a font A, default D and fallbacks F and G the chain ends as A, F, G. If A does
            // not open, it is D, F, G.
            m_names.erase(m_names.begin() + 1);
            m_files.erase(m_files.begin() + 1);
            m_tried.erase(m_tried.begin() + 1);
        }
    }
    bool empty() const { return m_names.empty(); }
    size_t size() const { return m_names.size(); }
    const std::string& name(size_t k) const { return m_names[k]; }
    // nullptr when the file does not open as a font.
    FontFile* at(size_t k) {
        // m_tried tells a face not opened yet from one that failed, since both have a null
        // pointer.
        if (!m_tried[k]) {
            m_tried[k] = true;
            m_files[k] = openFont(m_names[k]);
        }
        return m_files[k];
    }
    // No null check: indexes must come from analyse(), which picks a face that opened, or falls
    // back to 0, which the constructor has opened. The chain must not be empty.
    FontFile& operator[](size_t k) { return *at(k); }

  private:
    std::vector<std::string> m_names;
    std::vector<FontFile*> m_files;
    std::vector<bool> m_tried;
};

// ---- bidi and runs ----

bool isBreakSpace(char32_t c) {
    // The no-break space U+00A0 is not in the list, so words joined by it stay on one line. U+200B
    // has no width but allows a break.
    return c == U' ' || c == U'\t' || c == U'\u200B' || c == U'\u3000';
}

// Spaces, marks and format characters keep the font of the character before them, so joining and
// mark positioning stay inside one face.
bool followsPrevious(char32_t c) {
    auto cat = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    switch (cat) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
        return true;
    default:
        return false;
    }
}

// The text pointer is borrowed from the layout's decoded string, which must not change while the
// paragraph is in use. After analyse(), levels, types and font hold one entry per character.
struct Paragraph {
    const char32_t* text = nullptr;
    int baseLevel = 1; // 1: right to left, 0: left to right
    size_t offset = 0; // of text[0] inside the whole layout text
    size_t len = 0;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiCharType> types;
    std::vector<int> font;
};

// A stretch of characters, end excluded, with one direction level and one font: the largest piece
// that can be shaped in a single call.
struct Run {
    size_t start, end; // paragraph-relative
    int level;
    int font;
};

void analyse(Paragraph& p, FontChain& chain) {
    size_t n = p.len;
    p.types.resize(n);
    p.levels.assign(n, static_cast<FriBidiLevel>(p.baseLevel));
    std::vector<FriBidiBracketType> brackets(n);
    const auto* str = reinterpret_cast<const FriBidiChar*>(p.text);
    // The order matters: bracket types are derived from the character types, and the embedding
    // levels from both.
    fribidi_get_bidi_types(str, static_cast<FriBidiStrIndex>(n), p.types.data());
    fribidi_get_bracket_types(str, static_cast<FriBidiStrIndex>(n), p.types.data(),
                              brackets.data());
    // The base direction comes from the style and is not guessed from the first letter, so a line
    // that opens with a Latin word can still run right to left.
    FriBidiParType base = p.baseLevel == 1 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(p.types.data(), brackets.data(),
                                             static_cast<FriBidiStrIndex>(n), &base,
                                             p.levels.data()))
        std::fill(p.levels.begin(), p.levels.end(), static_cast<FriBidiLevel>(p.baseLevel));
    p.font.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = p.text[i];
        if (i > 0 && followsPrevious(c)) {
            p.font[i] = p.font[i - 1];
            continue;
        }
        // Faces are asked in chain order, which is also the moment a fallback is first opened. If
        // none has the character, face 0 is kept and shows its missing-glyph box.
        int pick = 0;
        for (size_t k = 0; k < chain.size(); ++k)
            if (FontFile* f = chain.at(k); f && f->hasGlyph(c)) {
                pick = static_cast<int>(k);
                break;
            }
        p.font[i] = pick;
    }
}

std::vector<Run> splitRuns(const Paragraph& p, size_t s, size_t e,
                           const std::vector<FriBidiLevel>& levels) {
    std::vector<Run> runs;
    for (size_t i = s; i < e; ++i) {
        // levels is counted from s but the fonts from the start of the paragraph, because
        // buildLine() passes its own copy of one line's levels.
        int lv = levels[i - s], f = p.font[i];
        if (!runs.empty() && runs.back().level == lv && runs.back().font == f)
            runs.back().end = i + 1;
        else
            runs.push_back({i, i + 1, lv, f});
    }
    return runs;
}

hb_buffer_t* sharedBuffer() {
    // One buffer serves all shaping. shapeRun() clears it first and copies the results out before
    // it returns, so nothing may hold on to its glyph arrays.
    static hb_buffer_t* b = hb_buffer_create();
    return b;
}

// Shapes one run with the whole paragraph as context, so letters join across run edges. Glyphs
// come out in visual order (HarfBuzz reverses right-to-left runs and mirrors their brackets).
void shapeRun(const Paragraph& p, const Run& r, FontFile& f, double scale,
              std::vector<ShapedGlyph>& out, double& penX) {
    hb_buffer_t* buf = sharedBuffer();
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(p.text), static_cast<int>(p.len),
                        static_cast<unsigned>(r.start), static_cast<int>(r.end - r.start));
    // Odd levels run right to left, even ones left to right.
    hb_buffer_set_direction(buf, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    static hb_language_t arabic = hb_language_from_string("ar", -1);
    hb_buffer_set_language(buf, arabic);
    // Fills in just what is still unset, here the script, taken from the run's characters. The
    // direction and language set above stay.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(f.font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned i = 0; i < n; ++i) {
        ShapedGlyph g;
        g.glyph = info[i].codepoint;
        // HarfBuzz counts clusters from the start of the paragraph it was given; adding the offset
        // makes them indexes into the whole text.
        g.cluster = static_cast<uint32_t>(info[i].cluster + p.offset);
        g.x = penX + pos[i].x_offset * scale;
        // HarfBuzz's y grows upwards, the layout's downwards. The offsets shift this glyph but not
        // the pen, which is how a mark with no advance sits on its letter.
        g.y = -pos[i].y_offset * scale;
        g.advance = pos[i].x_advance * scale;
        out.push_back(g);
        penX += g.advance;
    }
}

TextLine buildLine(const Paragraph& p, size_t s, size_t e, FontChain& chain, double size) {
    TextLine line;
    line.start = s + p.offset;
    line.end = e + p.offset;
    if (s >= e) return line;
    // A copy, because the white space reset below holds for this line alone; the paragraph's
    // levels serve its other lines too.
    std::vector<FriBidiLevel> lv(p.levels.begin() + static_cast<long>(s),
                                 p.levels.begin() + static_cast<long>(e));
    // Trailing white space takes the paragraph's level (rule L1).
    for (size_t i = e; i > s; --i) {
        FriBidiCharType t = p.types[i - 1];
        if (!FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(t)) break;
        lv[i - 1 - s] = static_cast<FriBidiLevel>(p.baseLevel);
    }
    auto runs = splitRuns(p, s, e, lv);
    // Visual order of runs (rule L2): from the highest level down to the lowest odd one, reverse
    // every stretch of runs at that level or above.
    int maxLv = 0, minOdd = 255;
    for (auto& r : runs) {
        maxLv = std::max(maxLv, r.level);
        if (r.level & 1) minOdd = std::min(minOdd, r.level);
    }
    // Runs A1 B2 C2 D1 (letter and level): level 2 gives A C B D, then level 1 reverses all to D B
    // C A, so B still comes before C. Glyphs inside a run are already in visual order, so whole
    // runs are moved. With even levels only, minOdd stays 255 and nothing moves.
    for (int level = maxLv; level >= minOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }
    double pen = 0;
    for (auto& r : runs) {
        FontFile& f = chain[static_cast<size_t>(r.font)];
        size_t first = line.glyphs.size();
        // Each face has its own em, so the scale is worked out per run, while pen carries on from
        // one run to the next.
        shapeRun(p, r, f, size / f.upem, line.glyphs, pen);
        // shapeRun() does not know the chain's numbering, so the glyphs it has just appended get
        // their font index here.
        for (size_t i = first; i < line.glyphs.size(); ++i)
            line.glyphs[i].font = r.font;
    }
    line.width = pen;
    return line;
}

// Advance of each character of the paragraph, from shaping it in logical runs (for wrapping).
std::vector<double> charAdvances(const Paragraph& p, FontChain& chain, double size) {
    std::vector<double> adv(p.len, 0);
    auto runs = splitRuns(p, 0, p.len, p.levels);
    std::vector<ShapedGlyph> glyphs;
    for (auto& r : runs) {
        FontFile& f = chain[static_cast<size_t>(r.font)];
        glyphs.clear();
        double pen = 0;
        shapeRun(p, r, f, size / f.upem, glyphs, pen);
        for (auto& g : glyphs) {
            // A ligature's whole advance lands on the first character of its cluster and the
            // others keep 0, so sums over a word stay right. The order of the runs does not
            // matter, as results are filed by character.
            size_t c = g.cluster - p.offset;
            if (c < adv.size()) adv[c] += g.advance;
        }
    }
    return adv;
}

// Greedy breaking at spaces; each line range leaves out the spaces it was broken at.
std::vector<std::pair<size_t, size_t>>
wrapParagraph(const Paragraph& p, const std::vector<double>& adv, double maxWidth) {
    // With a width of 100, spaces of 5 and words of 40, 50 and 30, the first two make 95 and stay
    // together; the third would make 130 and starts a new line with width 30.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t n = p.len, lineStart = 0, i = 0;
    double lineWidth = 0; // up to the end of the last word placed
    double pending = 0;   // spaces after it
    bool hasWord = false;
    while (i < n) {
        if (isBreakSpace(p.text[i])) {
            pending += adv[i++];
            continue;
        }
        size_t w = i;
        double ww = 0;
        while (i < n && !isBreakSpace(p.text[i]))
            ww += adv[i++];
        // hasWord stops a break before the first word, so a word wider than the box does not leave
        // an empty line before it; it gets its own line and sticks out. The small tolerance
        // absorbs rounding in the sums.
        if (hasWord && lineWidth + pending + ww > maxWidth + 1e-6) {
            size_t end = w;
            while (end > lineStart && isBreakSpace(p.text[end - 1]))
                --end;
            lines.emplace_back(lineStart, end);
            lineStart = w;
            lineWidth = ww;
        } else {
            lineWidth += pending + ww;
        }
        pending = 0;
        hasWord = true;
    }
    // The last line runs to the end of the paragraph and keeps its trailing spaces; a paragraph of
    // spaces alone also ends here as one line.
    lines.emplace_back(lineStart, n);
    return lines;
}

// ---- glyph bitmaps ----

void copyBitmap(const FT_Bitmap& bm, std::vector<uint8_t>& out, int& w, int& h) {
    w = static_cast<int>(bm.width);
    h = static_cast<int>(bm.rows);
    out.resize(static_cast<size_t>(w) * h);
    // A row in memory may be padded beyond w, so rows are copied one by one into a tight buffer of
    // one byte per pixel.
    int pitch = std::abs(bm.pitch);
    for (int y = 0; y < h; ++y)
        std::copy_n(bm.buffer + y * pitch, w, out.data() + y * w);
}

// A premultiplied BGRA bitmap scaled by k into RGBA, each target pixel the area-weighted mean of
// the source pixels it covers.
void scaleColorBitmap(const FT_Bitmap& bm, double k, std::vector<uint8_t>& out, int& w, int& h) {
    const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
    const int pitch = std::abs(bm.pitch);
    w = std::max(1, static_cast<int>(std::lround(sw * k)));
    h = std::max(1, static_cast<int>(std::lround(sh * k)));
    // Source pixels per target pixel. Scaling 3 pixels to 2 gives 1.5: target 0 takes source 0
    // with weight 1 and source 1 with weight 0.5.
    const double fx = double(sw) / w, fy = double(sh) / h;
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        double y0 = y * fy, y1 = y0 + fy;
        for (int x = 0; x < w; ++x) {
            double x0 = x * fx, x1 = x0 + fx;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
                double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                const uint8_t* row = bm.buffer + static_cast<size_t>(sy) * pitch;
                for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
                    double wgt = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    const uint8_t* p = row + static_cast<size_t>(sx) * 4; // B, G, R, A
                    // Red and blue change places here. The colours are premultiplied, so a clear
                    // source pixel adds no colour and edges get no dark or bright fringe.
                    acc[0] += p[2] * wgt, acc[1] += p[1] * wgt, acc[2] += p[0] * wgt;
                    acc[3] += p[3] * wgt;
                    area += wgt;
                }
            }
            uint8_t* d = out.data() + (static_cast<size_t>(y) * w + x) * 4;
            for (int c = 0; c < 4 && area > 0; ++c)
                d[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c] / area), 0L, 255L));
        }
    }
}

// A colour glyph at the text's size, or an empty one (a colour face has no outline to stroke).
AtlasGlyph colorGlyph(FontFile& f, const GlyphKey& key, double sizePx, uint32_t glyph,
                      double strokePx) {
    auto& atlas = GlyphAtlas::get();
    static std::vector<uint8_t> px;
    int w = 0, h = 0, left = 0, top = 0;
    // Works on the variables by reference. An early return hands the atlas a glyph of 0 by 0 under
    // the same key; a full run passes the finished bitmap.
    auto done = [&] { return atlas.addColor(key, left, top, w, h, px.data()); };
    if (strokePx > 0 || !f.setPixelSize(sizePx)) return done();
    if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_COLOR) != 0) return done();
    FT_GlyphSlot slot = f.ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA ||
        f.strikePx <= 0)
        return done();
    double k = sizePx / f.strikePx;
    scaleColorBitmap(slot->bitmap, k, px, w, h);
    // The bearings belong to the strike's size as well, so they shrink by the same factor as the
    // bitmap.
    left = static_cast<int>(std::lround(slot->bitmap_left * k));
    top = static_cast<int>(std::lround(slot->bitmap_top * k));
    return done();
}

// The glyph's place in the atlas, rasterised on first use. The copy returned holds its page.
AtlasGlyph atlasGlyph(FontFile& f, double sizePx, uint32_t glyph, int subpx, double strokePx) {
    // Sizes go into the key in 1/64 px, so 20 px is 1280 and tiny differences in scale share a
    // bitmap. The font is known by its address, which ties the atlas to the font cache.
    GlyphKey key{&f, std::lround(sizePx * 64), glyph, subpx, std::lround(strokePx * 64)};
    auto& atlas = GlyphAtlas::get();
    if (const AtlasGlyph* found = atlas.find(key)) return *found;
    if (f.color) return colorGlyph(f, key, sizePx, glyph, strokePx);
    static std::vector<uint8_t> px;
    int w = 0, h = 0, left = 0, top = 0;
    auto done = [&] { return atlas.add(key, left, top, w, h, px.data()); };
    if (!f.setPixelSize(sizePx)) return done();
    // Without hinting the shapes match the unhinted advances used for layout. Refusing embedded
    // bitmaps makes scalable faces give an outline, which the stroke and the subpixel shift need.
    if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return done();
    FT_GlyphSlot slot = f.ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return done();
    if (strokePx > 0) {
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(slot, &g) != 0) return done();
        FT_Stroker stroker = nullptr;
        FT_Stroker_New(ftLibrary(), &stroker);
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(strokePx * 64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // The outer border alone (the 0), so the filled result is the letter grown by strokePx,
        // not a hollow ring. The 1 lets the call free the old glyph and put the new one in g.
        FT_Glyph_StrokeBorder(&g, stroker, 0, 1);
        FT_Stroker_Done(stroker);
        FT_Vector delta{subpx * 16, 0};
        // On success the call frees the outline and leaves a bitmap glyph in g; on failure g is
        // still the outline. The single FT_Done_Glyph() below fits both cases.
        if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, &delta, 1) == 0) {
            auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
            copyBitmap(bg->bitmap, px, w, h);
            left = bg->left;
            top = bg->top;
        }
        FT_Done_Glyph(g);
        return done();
    }
    // A pixel has 64 units, so a quarter step is 16: subpx 3 shifts the outline by 0.75 px. The
    // glyph is loaded anew for each bitmap, so shifts do not add up.
    FT_Outline_Translate(&slot->outline, subpx * 16, 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return done();
    copyBitmap(slot->bitmap, px, w, h);
    left = slot->bitmap_left;
    top = slot->bitmap_top;
    return done();
}

// Every inked glyph of a layout at a scale, placed in pixels from the layout box's top-left. The
// pages stay alive for as long as the list does.
struct PlacedGlyph {
    AtlasGlyph glyph;
    int x, y; // the atlas rect's top-left
};

std::vector<PlacedGlyph> placeGlyphs(const TextLayout& L, double ppu, double strokeUnits) {
    std::vector<PlacedGlyph> placed;
    std::vector<FontFile*> fonts(L.fonts.size(), nullptr);
    std::vector<bool> opened(L.fonts.size(), false);
    double sizePx = L.size * ppu, strokePx = strokeUnits * ppu;
    for (auto& line : L.lines)
        for (auto& g : line.glyphs) {
            auto fi = static_cast<size_t>(g.font);
            if (!opened[fi]) {
                // Fonts are looked up by name again, once per call, so a layout made before
                // clearTextCaches() can still be drawn.
                fonts[fi] = openFont(L.fonts[fi]);
                opened[fi] = true;
            }
            FontFile* f = fonts[fi];
            if (!f) continue;
            double penX = (line.x + g.x) * ppu;
            double ix = std::floor(penX);
            // The fraction is cut to quarters: penX 12.6 gives pixel 12 and step 2, drawn at 12.5.
            // With floor a penX of -0.3 gives pixel -1 and step 2, so the steps also hold left of
            // the origin.
            int subpx = std::clamp(static_cast<int>((penX - ix) * 4), 0, 3);
            // Vertically the pen snaps to whole pixels, so there are four bitmaps at most per
            // glyph and size, not sixteen.
            int penY = static_cast<int>(std::lround((line.baseline + g.y) * ppu));
            AtlasGlyph ag = atlasGlyph(*f, sizePx, g.glyph, subpx, strokePx);
            if (ag.empty()) continue;
            int gx = static_cast<int>(ix) + ag.dx, gy = penY + ag.dy;
            placed.push_back({std::move(ag), gx, gy});
        }
    return placed;
}

} // namespace

// ---- public helpers ----

void setDefaultFont(std::string path) {
    // Counts for layouts made from now on. A Text that already has its layout keeps it until
    // changed() runs.
    defaultFontPath() = std::move(path);
}
const std::string& defaultFont() {
    return defaultFontPath();
}
void setFallbackFonts(std::vector<std::string> paths) {
    fallbackPaths() = std::move(paths);
}
const std::vector<std::string>& fallbackFonts() {
    return fallbackPaths();
}
bool fontAvailable(const std::string& path) {
    // Asking opens the font and leaves it in the cache, or logs the failure the first time.
    return openFont(path) != nullptr;
}
uint32_t glyphIndex(const std::string& fontPath, char32_t cp) {
    FontFile* f = openFont(fontPath);
    // 0 stands both for a font that does not open and for a character the font lacks.
    if (!f) return 0;
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(f->font, cp, &g) ? g : 0;
}

std::vector<std::string> openedFonts() {
    std::vector<std::string> names;
    for (auto& [name, file] : fontCache())
        if (file) names.push_back(name);
    return names;
}

void clearTextCaches() {
    // Atlas keys hold FontFile addresses, so the atlas is emptied together with the fonts: a font
    // opened later could get an old address and match another font's glyphs.
    GlyphAtlas::get().clear();
    fontCache().clear();
}

std::u32string utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 110 for two bytes, 1110 for three, 11110 for
        // four. The bytes C3 A9 have length 2 and start with 3; adding the low six bits 0x29 gives
        // U+00E9. A stray continuation byte gets length 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Over-long forms, surrogates and values past U+10FFFF are not characters.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)))
            ok = false;
        if (!ok) {
            // One replacement character per rejected byte, then decoding tries again at the next
            // one, so good text after an error survives: C3 41 becomes U+FFFD and "A".
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string utf32ToUtf8(std::u32string_view t) {
    std::string out;
    for (char32_t c : t) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC goes through here as E2 82 AC: the top four bits, then two groups of six.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TextLayout layoutText(std::string_view utf8, const TextStyle& style) {
    TextLayout L;
    L.text = utf8ToUtf32(utf8);
    L.size = std::max(0.0, style.size);
    FontChain chain(style.font);
    for (size_t k = 0; k < chain.size(); ++k)
        L.fonts.push_back(chain.name(k));
    if (!chain.empty()) {
        // The first face sets the line for the whole text, so a line with characters from a
        // fallback is no taller than the others. Without any font, rough fractions of the size
        // still give lines a height.
        L.ascent = chain[0].ascender * L.size;
        L.descent = chain[0].descender * L.size;
    } else {
        L.ascent = 0.9 * L.size;
        L.descent = 0.3 * L.size;
    }
    L.lineHeight = L.ascent + L.descent;

    size_t ps = 0;
    const size_t n = L.text.size();
    // The <= lets an empty text, and a text that ends in a newline, yield a last empty line: "a\n"
    // has two lines, and "" has one.
    while (ps <= n) {
        size_t pe = ps;
        while (pe < n && L.text[pe] != U'\n')
            ++pe;
        size_t contentEnd = pe;
        // Leaves out the \r of a \r\n line end, so it is not shaped as a character.
        if (contentEnd > ps && L.text[contentEnd - 1] == U'\r') --contentEnd;
        Paragraph p;
        p.text = L.text.data() + ps;
        p.offset = ps;
        p.len = contentEnd - ps;
        p.baseLevel = style.direction == TextDirection::LeftToRight ? 0 : 1;
        if (p.len == 0 || chain.empty()) {
            TextLine empty;
            empty.start = empty.end = ps;
            L.lines.push_back(empty);
        } else {
            analyse(p, chain);
            // Wrapping uses advances from shaping the whole paragraph; each range is then shaped
            // again by itself in buildLine(). Without a box width a paragraph stays on one line.
            std::vector<std::pair<size_t, size_t>> ranges;
            if (style.boxWidth > 0)
                ranges = wrapParagraph(p, charAdvances(p, chain, L.size), style.boxWidth);
            else
                ranges.emplace_back(0, p.len);
            for (auto& [s, e] : ranges)
                L.lines.push_back(buildLine(p, s, e, chain, L.size));
        }
        if (pe >= n) break;
        ps = pe + 1;
    }
    for (auto& line : L.lines)
        L.advanceWidth = std::max(L.advanceWidth, line.width);
    L.width = style.boxWidth > 0 ? style.boxWidth : L.advanceWidth;
    for (size_t i = 0; i < L.lines.size(); ++i) {
        auto& line = L.lines[i];
        // In a box of 200, a line of 150 starts at 25 when centred and at 50 when right-aligned. A
        // word wider than the box makes the slack negative, so a centred line sticks out on both
        // sides.
        double slack = L.width - line.width;
        line.x = style.align == TextAlign::Left     ? 0
                 : style.align == TextAlign::Center ? slack / 2
                                                    : slack;
        // At size 20 with ascent 0.8 and descent 0.2 the baselines lie at 16, 36 and 56.
        line.baseline = static_cast<double>(i) * L.lineHeight + L.ascent;
    }
    L.height = static_cast<double>(L.lines.size()) * L.lineHeight;
    return L;
}

namespace {

// The coverage of a layout: over its whole box, or (inkOnly) over its glyphs alone. Colour glyphs
// give their shape, or nothing when skipColor (the caller draws them on their own).
TextBitmap rasterize(const TextLayout& L, double ppu, double strokeUnits, int padPx, bool inkOnly,
                     bool skipColor = false) {
    // The placed glyphs hold their atlas pages, so a page made room for meanwhile stays readable.
    std::vector<PlacedGlyph> placed = placeGlyphs(L, ppu, strokeUnits);
    if (skipColor) std::erase_if(placed, [](const PlacedGlyph& pl) { return pl.glyph.color; });
    int x0 = 0, y0 = 0;
    int x1 = static_cast<int>(std::ceil(L.width * ppu));
    int y1 = static_cast<int>(std::ceil(L.height * ppu));
    // Starting from the extremes lets the loop below shrink the area to the glyphs. With no glyph
    // placed the layout's box is kept, as the extremes would give a nonsense size.
    if (inkOnly && !placed.empty()) {
        x0 = y0 = std::numeric_limits<int>::max();
        x1 = y1 = std::numeric_limits<int>::min();
    }
    for (auto& pl : placed) { // the ink, inside the clear border
        x0 = std::min(x0, pl.x + 1);
        y0 = std::min(y0, pl.y + 1);
        x1 = std::max(x1, pl.x + pl.glyph.w - 1);
        y1 = std::max(y1, pl.y + pl.glyph.h - 1);
    }
    TextBitmap out;
    x0 -= padPx;
    y0 -= padPx;
    x1 += padPx;
    y1 += padPx;
    out.width = std::max(1, x1 - x0);
    out.height = std::max(1, y1 - y0);
    // The origin says where the layout box's corner lies inside the bitmap: ink that starts 3 px
    // left of the box with 1 px of padding gives 4.
    out.originX = -x0;
    out.originY = -y0;
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (auto& pl : placed) {
        const AtlasGlyph& g = pl.glyph;
        const auto& px = g.page->pixels();
        int pageW = g.page->width();
        // Skips the clear border pixel around each atlas glyph, matching the ink limits measured
        // above, so writes stay inside the bitmap.
        for (int y = 1; y + 1 < g.h; ++y) {
            uint8_t* dst = out.coverage.data() + static_cast<size_t>(pl.y + y - y0) * out.width +
                           (pl.x + 1 - x0);
            const uint8_t* src = px.data() + (static_cast<size_t>(g.y + y) * pageW + g.x + 1) * 4;
            // Takes the larger coverage and does not add, so the place where joined letters
            // overlap gets no heavier than the letters themselves.
            for (int x = 0; x + 2 < g.w; ++x)
                dst[x] = std::max(dst[x], src[x * 4 + 3]);
        }
    }
    return out;
}

} // namespace

TextBitmap rasterizeLayout(const TextLayout& L, double ppu, double strokeUnits, int padPx) {
    return rasterize(L, ppu, strokeUnits, padPx, false);
}

// ---- Text ----

std::shared_ptr<Text> Text::create(const TextOptions& o, Group* parent) {
    std::shared_ptr<Text> t(new Text());
    t->m_text = o.text;
    t->m_style.font = o.font;
    t->m_style.size = o.fontSize;
    t->m_style.boxWidth = std::max(0.0, o.width);
    t->m_style.align = o.align;
    t->m_style.direction = o.direction;
    t->m_boxHeight = std::max(0.0, o.height);
    t->x = o.x;
    t->y = o.y;
    if (parent) parent->insert(t);
    return t;
}

void Text::changed() {
    m_layoutDirty = true;
    m_rasterDirty = true;
    m_quadsDirty = true;
    // The merged piece has no dirty flag: draw() builds it again when it finds it empty.
    m_whole.clear();
}

void Text::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    changed();
}
void Text::setSize(double size) {
    if (size == m_style.size) return;
    m_style.size = size;
    changed();
}
void Text::setFont(std::string font) {
    m_style.font = std::move(font);
    changed();
}
void Text::setAlign(TextAlign a) {
    m_style.align = a;
    changed();
}
void Text::setDirection(TextDirection d) {
    if (d == m_style.direction) return;
    m_style.direction = d;
    changed();
}

const TextLayout& Text::layout() const {
    // The layout is made on first use, so several setters in a row cost one layout.
    if (m_layoutDirty) {
        m_layout = layoutText(m_text, m_style);
        m_layoutDirty = false;
    }
    return m_layout;
}

double Text::width() const {
    return m_style.boxWidth > 0 ? m_style.boxWidth : layout().width;
}
double Text::height() const {
    return m_boxHeight > 0 ? m_boxHeight : layout().height;
}
Bounds Text::localBounds() const {
    double w = width(), h = height();
    // The box is centred on the object's origin, so drawing starts from xMin and yMin, not from 0.
    return Bounds::of(-w / 2, -h / 2, w / 2, h / 2);
}

Bounds Text::inkBounds() const {
    const auto& L = layout();
    Bounds b;
    double left = -width() / 2, top = -height() / 2;
    for (auto& line : L.lines)
        for (auto& g : line.glyphs) {
            FontFile* f = openFont(L.fonts[static_cast<size_t>(g.font)]);
            hb_glyph_extents_t e;
            if (!f || !hb_font_get_glyph_extents(f->font, g.glyph, &e)) continue;
            double k = L.size / f->upem;
            if (e.width == 0 || e.height == 0) continue;
            double gx = left + line.x + g.x + e.x_bearing * k;
            // HarfBuzz measures upwards, with the height negative. For a bearing of 700, a height
            // of -700 and k 0.02 the top is 14 above the baseline and the bottom, after
            // subtracting the height, lies on it.
            double gy = top + line.baseline + g.y - e.y_bearing * k;
            b.add({gx, gy});
            b.add({gx + e.width * k, gy - e.height * k});
        }
    if (m_stroke > 0 && !b.empty())
        b = Bounds::of(b.xMin - m_stroke, b.yMin - m_stroke, b.xMax + m_stroke, b.yMax + m_stroke);
    return b;
}

std::shared_ptr<Text> Text::outlineCopy(double strokeWidth, Color color, Group* parent) const {
    // A separate object: later changes to this text do not reach it. Alpha, effects, rotation and
    // scale are not taken over.
    std::shared_ptr<Text> t(new Text());
    t->m_text = m_text;
    t->m_style = m_style;
    t->m_boxHeight = m_boxHeight;
    t->m_stroke = std::max(0.0, strokeWidth);
    t->fillColor = color;
    t->x = x;
    t->y = y;
    t->setAnchor(anchorX(), anchorY());
    if (parent) parent->insert(t);
    return t;
}

std::optional<double> Text::getProperty(std::string_view key) const {
    if (key == "size" || key == "fontSize") return m_style.size;
    if (key.starts_with("effect.")) return effect.get(key.substr(7));
    return DisplayObject::getProperty(key);
}

bool Text::setProperty(std::string_view key, double v) {
    if (key == "size" || key == "fontSize") {
        setSize(v);
        return true;
    }
    // Takes the same keys as getProperty(), so a value read under a name can be written back under
    // it. The 7 is the length of "effect.".
    if (key.starts_with("effect.")) return effect.set(key.substr(7), v);
    return DisplayObject::setProperty(key, v);
}

void Text::buildQuads(double k) const {
    const auto& L = layout();
    std::vector<PlacedGlyph> placed = placeGlyphs(L, k, m_stroke);
    m_quads.clear();
    // Read after placeGlyphs(), which may add glyphs to the atlas, so a change of generation it
    // causes is already counted and does not look stale at the next draw.
    m_quadsGeneration = GlyphAtlas::get().generation();
    m_quadsScale = k;
    m_quadsDirty = false;
    Bounds box = localBounds();
    for (auto& pl : placed) {
        const AtlasGlyph& g = pl.glyph;
        double pw = g.page->width(), ph = g.page->height();
        // Glyphs are placed in pixels; dividing by k returns to text units: at k 2 a glyph at
        // pixel 11 starts 5.5 units from the box's left edge.
        double x0 = box.xMin + pl.x / k, y0 = box.yMin + pl.y / k;
        m_quads.push_back({g.page, Bounds::of(x0, y0, x0 + g.w / k, y0 + g.h / k),
                           static_cast<float>(g.x / pw), static_cast<float>(g.y / ph),
                           static_cast<float>((g.x + g.w) / pw),
                           static_cast<float>((g.y + g.h) / ph), g.color});
    }
    // Joined letters and marks overlap a little; see-through, such a text is drawn whole.
    m_glyphsOverlap = false;
    const size_t n = placed.size();
    // The test below compares pairs, 44850 of them for 300 glyphs. Longer texts are taken to
    // overlap, which affects how they are drawn when see-through and not how they look when
    // opaque.
    if (n > 300) {
        m_glyphsOverlap = true;
        return;
    }
    for (size_t i = 0; i < n && !m_glyphsOverlap; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const auto &a = placed[i], &b = placed[j];
            // Each rectangle is reduced by its clear border pixel first, so neighbours whose
            // borders merely touch do not count as overlapping.
            if (a.x + 1 < b.x + b.glyph.w - 1 && b.x + 1 < a.x + a.glyph.w - 1 &&
                a.y + 1 < b.y + b.glyph.h - 1 && b.y + 1 < a.y + a.glyph.h - 1) {
                m_glyphsOverlap = true;
                break;
            }
        }
}

void Text::buildWhole(double k) const {
    // buildQuads() must have run for this scale, because the colour quads are copied from m_quads
    // at the end.
    m_whole.clear();
    m_wholeGeneration = GlyphAtlas::get().generation();
    m_wholeScale = k;
    const auto& L = layout();
    // Texts alike (the embossed copies of one letter) share their piece of the atlas.
    std::string key = (L.fonts.empty() ? std::string() : L.fonts[0]) + '\n' + m_text + '\n' +
                      std::to_string(std::lround(L.size * k * 64)) + ' ' +
                      std::to_string(std::lround(m_stroke * k * 64)) + ' ' +
                      std::to_string(std::lround(m_style.boxWidth * k)) + ' ' +
                      std::to_string(static_cast<int>(m_style.align)) + ' ' +
                      std::to_string(static_cast<int>(m_style.direction));
    auto& atlas = GlyphAtlas::get();
    AtlasGlyph g;
    // The key holds sizes in pixels, so size 20 at scale 2 and size 40 at scale 1 can share a
    // piece. The text's colour is not in it, since it is applied when drawing.
    if (const AtlasGlyph* found = atlas.findRun(key)) {
        g = *found;
    } else {
        TextBitmap bm = rasterize(L, k, m_stroke, 0, true, true);
        // The piece's border pixel sits one pixel out from the bitmap's top-left.
        g = atlas.addRun(key, bm.width, bm.height, bm.coverage.data(),
                         -static_cast<int>(bm.originX) - 1, -static_cast<int>(bm.originY) - 1);
    }
    if (g.empty()) return;
    Bounds box = localBounds();
    double pw = g.page->width(), ph = g.page->height();
    double x0 = box.xMin + g.dx / k, y0 = box.yMin + g.dy / k;
    m_whole.push_back({g.page, Bounds::of(x0, y0, x0 + g.w / k, y0 + g.h / k),
                       static_cast<float>(g.x / pw), static_cast<float>(g.y / ph),
                       static_cast<float>((g.x + g.w) / pw), static_cast<float>((g.y + g.h) / ph)});
    // Emoji keep their colours: they are drawn over the whole piece one by one.
    for (auto& q : m_quads)
        if (q.color) m_whole.push_back(q);
}

void Text::drawQuads(RenderContext& ctx, const Affine& toPixels, Color c,
                     const std::vector<GlyphQuad>& quads) const {
    static std::vector<Vertex> verts;
    static std::vector<uint16_t> indices;
    const uint8_t r = toByte(c.r), g = toByte(c.g), b = toByte(c.b), a = toByte(c.a);
    // Emoji are drawn in their own colours, faded with the text.
    const uint8_t white = 255;
    size_t i = 0;
    while (i < quads.size()) {
        const Texture* page = quads[i].page.get();
        verts.clear();
        indices.clear();
        // Indices have 16 bits and reach 65535. At 60000 vertices the batch is sent and the outer
        // loop starts another, as it also does when the page changes.
        for (; i < quads.size() && quads[i].page.get() == page && verts.size() < 60000; ++i) {
            const GlyphQuad& q = quads[i];
            // Each corner is transformed by itself, so rotated text stays exact. The corners run
            // clockwise from the top left and make two triangles, 0 1 2 and 0 2 3.
            Point p[4] = {toPixels.apply({q.local.xMin, q.local.yMin}),
                          toPixels.apply({q.local.xMax, q.local.yMin}),
                          toPixels.apply({q.local.xMax, q.local.yMax}),
                          toPixels.apply({q.local.xMin, q.local.yMax})};
            float uv[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
            auto base = static_cast<uint16_t>(verts.size());
            for (int k = 0; k < 4; ++k)
                verts.push_back({static_cast<float>(p[k].x), static_cast<float>(p[k].y), uv[k][0],
                                 uv[k][1], q.color ? white : r, q.color ? white : g,
                                 q.color ? white : b, a});
            for (uint16_t o : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<uint16_t>(base + o));
        }
        ctx.addTriangles(page, blendMode, verts.data(), verts.size(), indices.data(),
                         indices.size());
    }
    // Needs at least one quad; draw() checks for that before calling.
    m_drawn = quads.front().page;
}

void Text::drawOwnTexture(RenderContext& ctx, const Affine& toPixels, double k, Color c) const {
    const auto& L = layout();
    const Filter* blur = effect.blur();
    // Colour and alpha are applied while drawing, so a fade reuses the texture; a new text or
    // scale makes it again.
    if (m_rasterDirty || !m_tex || std::abs(k - m_texScale) > 1e-6) {
        // A blurred text spreads past its glyphs; leave room for it.
        int pad = 1;
        if (blur)
            pad += static_cast<int>(std::ceil(std::max(blur->hBlurSize, blur->vBlurSize) * k));
        TextBitmap bm = rasterizeLayout(L, k, m_stroke, pad);
        std::vector<uint8_t> rgba(bm.coverage.size() * 4);
        // Coverage in all four channels is premultiplied white, which the text's colour can then
        // tint.
        for (size_t i = 0; i < bm.coverage.size(); ++i)
            std::fill_n(rgba.data() + i * 4, 4, bm.coverage[i]);
        if (m_tex)
            m_tex->update(bm.width, bm.height, std::move(rgba));
        else
            m_tex = std::make_shared<Texture>(bm.width, bm.height, std::move(rgba));
        // The pixels now live in the texture. Only the size and origin are kept, which later calls
        // need to place the quad.
        bm.coverage.clear();
        m_bitmapInfo = std::move(bm);
        m_texScale = k;
        m_rasterDirty = false;
    }
    Bounds box = localBounds();
    double x0 = box.xMin - m_bitmapInfo.originX / k, y0 = box.yMin - m_bitmapInfo.originY / k;
    Bounds quad = Bounds::of(x0, y0, x0 + m_bitmapInfo.width / k, y0 + m_bitmapInfo.height / k);
    drawTexturedFill(ctx, toPixels, m_tex, quad, 0, 0, 1, 1, c, blendMode, effect, m_fxCache, box);
    m_drawn = m_tex;
}

void Text::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    if (m_text.empty()) return;
    // Bitmaps are made for the real pixel size within these limits; beyond them the quads are
    // simply stretched, which bounds how much atlas one glyph can take.
    double k = std::clamp(ctx.pixelsPerUnit, 0.125, 8.0);
    Color c = fillColor;
    c.a = static_cast<float>(c.a * parentAlpha * std::clamp(alpha, 0.0, 1.0));
    if (effect.empty()) {
        if (m_quadsDirty || m_quadsGeneration != GlyphAtlas::get().generation() ||
            std::abs(k - m_quadsScale) > 1e-6)
            buildQuads(k);
        if (m_quads.empty()) return;
        // Opaque letters may overlap unseen, but at alpha 0.5 the shared part would reach 0.75 and
        // show as a dark seam. The merged piece covers each pixel once.
        if (!m_glyphsOverlap || c.a >= 0.999f) {
            drawQuads(ctx, toPixels, c, m_quads);
            return;
        }
        if (m_whole.empty() || m_wholeGeneration != GlyphAtlas::get().generation() ||
            m_wholeScale != k)
            buildWhole(k);
        if (!m_whole.empty()) drawQuads(ctx, toPixels, c, m_whole);
        return;
    }
    drawOwnTexture(ctx, toPixels, k, c);
}

nlohmann::json Text::dump() const {
    auto j = DisplayObject::dump();
    j["text"] = m_text;
    j["fontSize"] = m_style.size;
    if (!m_style.font.empty()) j["font"] = m_style.font;
    if (numLines() > 1) j["lines"] = numLines();
    if (m_stroke > 0) j["stroke"] = m_stroke;
    // The inked area on the screen: what overlap checks compare (the line box holds the font's
    // whole ascent and descent).
    if (Bounds ink = inkBounds(); !ink.empty()) {
        // All four corners are transformed, because under rotation any of them can become the
        // outermost one.
        const Affine t = contentTransform();
        Bounds c;
        for (Point p : {Point{ink.xMin, ink.yMin}, Point{ink.xMax, ink.yMin},
                        Point{ink.xMin, ink.yMax}, Point{ink.xMax, ink.yMax}})
            c.add(t.apply(p));
        j["ink"] = {c.xMin, c.yMin, c.xMax, c.yMax};
    }
    return j;
}

} // namespace vendrix::engine
