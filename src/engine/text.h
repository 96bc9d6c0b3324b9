// Text: Arabic and mixed right-to-left lines shaped with HarfBuzz, ordered with FriBidi on a
// right-to-left base, a per-character font fallback chain, wrapping in a box width, and a Text
// display object drawn as one cached texture. Lines are broken on the logical text, then each line
// is reordered on its own, so the first line holds the first words (at its right for Arabic).
// A Text draws one quad per glyph from the shared glyph atlas, so many texts batch into a few
// draws. A see-through text whose glyphs overlap (Arabic joins, marks) is put into the atlas whole,
// so its overlaps are not darkened twice; a text with a fill effect draws from a texture of its
// own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/texture.h"

namespace vendrix::engine {

enum class TextAlign { Left, Center, Right };
// The paragraph's base direction: right to left for Arabic lines; left to right for a text that is
// read as a number with signs around it (" - 18" keeps its dash on the left).
enum class TextDirection { RightToLeft, LeftToRight };

// Fonts are files: an absolute path, or a name inside the resource folder. The default font is used
// when a text names none (or names one that cannot be opened); the fallback chain is searched, in
// order, for any character the text's own font lacks.
void setDefaultFont(std::string path);
const std::string& defaultFont();
void setFallbackFonts(std::vector<std::string> paths);
const std::vector<std::string>& fallbackFonts();
// True when the file opens as a font.
bool fontAvailable(const std::string& path);
// The glyph id of a character in a font (0 when the font lacks it or does not open).
uint32_t glyphIndex(const std::string& fontPath, char32_t cp);

struct ShapedGlyph {
    int font = 0;         // index into TextLayout::fonts
    uint32_t glyph = 0;   // glyph id in that font; 0 is the font's "missing" box
    uint32_t cluster = 0; // index of the code point it came from, in the whole text
    double x = 0, y = 0;  // origin in units from the line's left end and baseline (y down)
    double advance = 0;
};

struct TextLine {
    size_t start = 0, end = 0; // logical code point range [start, end), without the line break
    double width = 0;          // advance width, trailing spaces left out
    double x = 0;              // left end inside the layout box after alignment
    double baseline = 0;       // baseline y from the top of the box
    std::vector<ShapedGlyph> glyphs; // visual order, left to right
};

struct TextLayout {
    std::u32string text;
    std::vector<std::string> fonts; // the chain used: [0] is the text's font, then the fallbacks
    std::vector<TextLine> lines;
    double size = 0;
    double ascent = 0, descent = 0, lineHeight = 0; // units; descent is positive
    double width = 0, height = 0;                   // the layout box
    double advanceWidth = 0;                        // the widest line
};

struct TextStyle {
    std::string font; // empty: the default font
    double size = 24;
    double boxWidth = 0; // > 0 wraps at word boundaries to this width
    TextAlign align = TextAlign::Left;
    TextDirection direction = TextDirection::RightToLeft;
};

std::u32string utf8ToUtf32(std::string_view utf8); // bad bytes become U+FFFD
std::string utf32ToUtf8(std::u32string_view text);

TextLayout layoutText(std::string_view utf8, const TextStyle& style);

// Glyph coverage of a layout rasterised at pixelsPerUnit; strokeUnits > 0 draws the glyph outlines
// widened by that stroke (the outline copy). The layout box's top-left sits at (originX, originY).
struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
    double originX = 0, originY = 0; // pixels
};
TextBitmap rasterizeLayout(const TextLayout& layout, double pixelsPerUnit, double strokeUnits = 0,
                           int padPx = 1);
// Drops cached fonts and glyph bitmaps (tests, or after fonts are replaced).
void clearTextCaches();
// The font files opened so far, by the names texts gave (tests).
std::vector<std::string> openedFonts();

struct TextOptions {
    std::string text;
    double x = 0, y = 0;
    double width = 0, height = 0; // width > 0 wraps; height > 0 fixes the box height
    std::string font;
    double fontSize = 24;
    TextAlign align = TextAlign::Left;
    TextDirection direction = TextDirection::RightToLeft;
};

class Text : public DisplayObject {
  public:
    static std::shared_ptr<Text> create(const TextOptions& options, Group* parent = nullptr);
    std::string_view typeName() const override { return "Text"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    double size() const { return m_style.size; }
    void setSize(double size);
    const std::string& font() const { return m_style.font; }
    void setFont(std::string font);
    TextAlign align() const { return m_style.align; }
    void setAlign(TextAlign a);
    TextDirection direction() const { return m_style.direction; }
    void setDirection(TextDirection d);

    Color fillColor{1, 1, 1, 1};
    void setFillColor(float r, float g, float b, float a = 1) { fillColor = {r, g, b, a}; }
    void setFillColor(Color c) { fillColor = c; }
    FillEffect effect;

    // The box: the wrap width (or the widest line) by the fixed height (or the lines' height).
    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    // Measurements in units: widest line's advance, one line's height, the inked area (local).
    double advanceWidth() const { return layout().advanceWidth; }
    double lineHeight() const { return layout().lineHeight; }
    int numLines() const { return static_cast<int>(layout().lines.size()); }
    Bounds inkBounds() const;
    const TextLayout& layout() const;

    // A copy with the same text and box whose glyphs are stroked outlines (drawn behind the text).
    std::shared_ptr<Text> outlineCopy(double strokeWidth, Color color,
                                      Group* parent = nullptr) const;
    double strokeWidth() const { return m_stroke; }

    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

    // The texture drawn last (white coverage; the fill colour tints it): an atlas page, or the
    // text's own texture; for tests and benches.
    const TexturePtr& texture() const { return m_drawn; }

  protected:
    Text() = default;
    void changed();
    std::string m_text;
    TextStyle m_style;
    double m_boxHeight = 0;
    double m_stroke = 0;
    mutable bool m_layoutDirty = true, m_rasterDirty = true;
    mutable TextLayout m_layout;
    mutable TexturePtr m_tex;
    mutable double m_texScale = 0;
    mutable TextBitmap m_bitmapInfo; // size and origin of m_tex
    mutable EffectCache m_fxCache;

  private:
    struct GlyphQuad {
        TexturePtr page;
        Bounds local;
        float u0, v0, u1, v1;
        bool color = false;
    };
    void buildQuads(double pixelsPerUnit) const;
    void drawQuads(RenderContext& ctx, const Affine& toPixels, Color color,
                   const std::vector<GlyphQuad>& quads) const;
    void buildWhole(double pixelsPerUnit) const;
    void drawOwnTexture(RenderContext& ctx, const Affine& toPixels, double k, Color color) const;
    mutable std::vector<GlyphQuad> m_quads;
    mutable bool m_quadsDirty = true;
    mutable unsigned m_quadsGeneration = 0;
    mutable double m_quadsScale = 0;
    mutable bool m_glyphsOverlap = false;
    mutable std::vector<GlyphQuad> m_whole; // the text in one piece, built when needed
    mutable unsigned m_wholeGeneration = 0;
    mutable double m_wholeScale = 0;
    mutable TexturePtr m_drawn;
};

using TextPtr = std::shared_ptr<Text>;

} // namespace vendrix::engine
