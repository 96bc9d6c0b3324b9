// Text layout checked by glyph order, glyph forms and fonts, not by pixels.
#include <numeric>
#include <set>

#include <gtest/gtest.h>

#include "engine/glyph_atlas.h"
#include "engine/text.h"

using namespace vendrix::engine;

namespace {

// Lays out short Arabic, Latin and mixed strings and reads the outcome from the layout itself: a
// glyph's cluster leads back to its character in the layout's UTF-32 text, and its font number
// leads to a path in the layout's font list. Later tests go on to the Text object and to
// rasterised bitmaps, which are compared with each other and not with stored pictures. The
// fallback chain and the glyph and font caches are shared by the whole process, so tests that
// depend on them set or clear them first.
const std::string kNaskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const std::string kSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// Font and size are fixed so that two results can be compared glyph by glyph or width by width. A
// boxWidth of 0 means no wrapping, and then only a newline starts another line.
TextLayout lay(const std::string& s, double boxWidth = 0, TextAlign align = TextAlign::Left) {
    TextStyle st;
    st.font = kNaskh;
    st.size = 40;
    st.boxWidth = boxWidth;
    st.align = align;
    return layoutText(s, st);
}

// The characters behind a line's glyphs, left to right on screen (one per cluster).
std::u32string visualChars(const TextLayout& L, const TextLine& line) {
    std::u32string out;
    long last = -1;
    for (auto& g : line.glyphs) {
        // A letter drawn with several neighbouring glyphs counts once. Starting from -1, which no
        // cluster equals, keeps a first glyph of cluster 0.
        if (static_cast<long>(g.cluster) == last) continue;
        last = g.cluster;
        out += L.text[g.cluster];
    }
    return out;
}

// Both ends are included. ASCII digits, Latin letters and punctuation fall outside, and they are
// what the ordering tests collect.
bool isArabic(char32_t c) {
    return c >= 0x0600 && c <= 0x06FF;
}

// Tests replace the process-wide fallback chain, so it is put back after each one, even when a
// failed ASSERT leaves the test early.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { saved = fallbackFonts(); }
    void TearDown() override { setFallbackFonts(saved); }
    std::vector<std::string> saved;
};

} // namespace

TEST_F(TextTest, ArabicLettersJoinAndRunRightToLeft) {
    auto word = lay("بيت");
    ASSERT_EQ(word.lines.size(), 1u);
    const auto& g = word.lines[0].glyphs;
    // One glyph per letter is what makes the fixed indices below valid; a ligature or a separate
    // mark glyph would shift them.
    ASSERT_EQ(g.size(), 3u);
    // Right to left: the first letter is the rightmost glyph.
    EXPECT_EQ(g[0].cluster, 2u);
    EXPECT_EQ(g[2].cluster, 0u);
    EXPECT_LT(g[0].x, g[2].x);
    // Joined forms differ from the letters set alone.
    const char* letters[] = {"ب", "ي", "ت"};
    for (int i = 0; i < 3; ++i) {
        auto alone = lay(letters[i]);
        ASSERT_EQ(alone.lines[0].glyphs.size(), 1u);
        // Glyphs are in screen order, so letter i of the word is at 2 - i: the first letter, i =
        // 0, is g[2].
        EXPECT_NE(g[2 - i].glyph, alone.lines[0].glyphs[0].glyph) << "letter " << i;
        // Glyph 0 stands for a missing character. It would also differ from the lone letter, so
        // the check above could pass without any joining.
        EXPECT_NE(g[2 - i].glyph, 0u);
    }
}

TEST_F(TextTest, NumbersAndLatinKeepTheirOrderInsideArabic) {
    struct Case {
        const char* text;
        const char32_t* nonArabicLeftToRight; // what the eye reads, spaces left out
    };
    // Digits keep their order within a number while the numbers themselves are placed right to
    // left, so 12 followed by 310 is seen as 310 then 12, giving "31012". A colon between digits
    // belongs to the number and "12:05" stays whole, but a hyphen with spaces around it is
    // neutral, so "9 - 12" is seen as "12-9".
    const Case cases[] = {
        {"المستوى 12 من 310", U"31012"},
        {"الوقت 12:05", U"12:05"},
        {"كلمة SDL2 داخل الجملة", U"SDL2"},
        {"مرحلة 9 - 12", U"12-9"},
    };
    for (const auto& c : cases) {
        auto L = lay(c.text);
        ASSERT_EQ(L.lines.size(), 1u) << c.text;
        std::u32string seen;
        for (char32_t ch : visualChars(L, L.lines[0]))
            if (!isArabic(ch) && ch != U' ') seen += ch;
        // Both sides go through UTF-8 so that a failure prints readable text.
        EXPECT_EQ(utf32ToUtf8(seen), utf32ToUtf8(c.nonArabicLeftToRight)) << c.text;
        // The first word sits at the right end.
        EXPECT_EQ(L.lines[0].glyphs.back().cluster, 0u) << c.text;
    }
}

TEST_F(TextTest, TheBaseDirectionOrdersNeutralsAroundANumber) {
    struct Case {
        const char* text;
        TextDirection direction;
        const char32_t* leftToRight; // the characters as drawn, left to right
    };
    // The expected strings are compared in stored order, which an editor may show differently: the
    // last one holds 5, a space, then the word's letters from last to first.
    const Case cases[] = {
        // On a right-to-left base the leading " - " goes to the right of the number.
        {" - 18", TextDirection::RightToLeft, U"18 - "},
        {" - 18", TextDirection::LeftToRight, U" - 18"},
        {"18 - ", TextDirection::LeftToRight, U"18 - "},
        // Arabic inside a left-to-right line still runs right to left.
        {"5 بيت", TextDirection::LeftToRight, U"5 تيب"},
    };
    for (const auto& c : cases) {
        // The style is built here because lay() has no parameter for the direction.
        TextStyle st;
        st.font = kNaskh;
        st.size = 40;
        st.direction = c.direction;
        auto L = layoutText(c.text, st);
        ASSERT_EQ(L.lines.size(), 1u) << c.text;
        EXPECT_EQ(utf32ToUtf8(visualChars(L, L.lines[0])), utf32ToUtf8(c.leftToRight))
            << "\"" << c.text << "\" " << static_cast<int>(c.direction);
    }
}

TEST_F(TextTest, BracketsAreMirroredInRightToLeftText) {
    auto L = lay("(5 كلمات)");
    const auto& g = L.lines[0].glyphs;
    ASSERT_GE(g.size(), 3u);
    // The logical "(" stands at the right and is drawn as ")"; the closing one at the left.
    EXPECT_EQ(g.back().cluster, 0u);
    // A glyph number means something only within its own face, and a bracket may come from a
    // fallback, so the expected glyph is looked up in the face this glyph really used.
    const std::string& rightFont = L.fonts[static_cast<size_t>(g.back().font)];
    EXPECT_EQ(g.back().glyph, glyphIndex(rightFont, U')'));
    const std::string& leftFont = L.fonts[static_cast<size_t>(g.front().font)];
    EXPECT_EQ(g.front().glyph, glyphIndex(leftFont, U'('));
}

TEST_F(TextTest, MissingCharactersComeFromTheFallbackChain) {
    // If the main face had Latin letters, no fallback would be needed and the rest would prove
    // nothing, so the test stops here.
    ASSERT_EQ(glyphIndex(kNaskh, U'S'), 0u) << "the Arabic face was expected to lack Latin";
    setFallbackFonts({kSans});
    auto L = lay("كلمة SDL2 (جديدة)?");
    bool usedFallback = false;
    for (auto& g : L.lines[0].glyphs) {
        EXPECT_NE(g.glyph, 0u) << "missing glyph for cluster " << g.cluster;
        char32_t ch = L.text[g.cluster];
        if (ch == U'S' || ch == U'(' || ch == U'?') {
            EXPECT_EQ(L.fonts[static_cast<size_t>(g.font)], kSans);
            usedFallback = true;
        }
        if (isArabic(ch)) {
            // Font 0 is the style's own face; Arabic must stay there even when a fallback is
            // available.
            EXPECT_EQ(g.font, 0);
        }
    }
    // Without this the test would pass if the loop never met one of the three characters.
    EXPECT_TRUE(usedFallback);

    // With an empty chain the Latin letters must still yield glyphs, numbered 0, and not be
    // dropped.
    setFallbackFonts({});
    auto bare = lay("كلمة SDL2");
    bool missing = false;
    for (auto& g : bare.lines[0].glyphs)
        missing |= g.glyph == 0;
    EXPECT_TRUE(missing) << "without a fallback the Latin letters have no glyph";
}

TEST_F(TextTest, LongSentenceWrapsAtWordBoundariesFirstWordsOnTheFirstLine) {
    const std::string sentence = "اكتشف الكلمات المخفية في الشبكة واجمع النقاط لتفتح مراحل جديدة "
                                 "وتتقدم في رحلتك عبر الكتب والصفحات الملونة";
    const double box = 420;
    auto L = lay(sentence, box, TextAlign::Right);
    ASSERT_GE(L.lines.size(), 3u);
    std::u32string rebuilt;
    for (size_t i = 0; i < L.lines.size(); ++i) {
        const auto& line = L.lines[i];
        // Starts and ends on word edges.
        EXPECT_TRUE(line.start == 0 || L.text[line.start - 1] == U' ') << i;
        // The end is exclusive, and the space at a break belongs to neither line. The first
        // condition covers the last line, which has no space after it.
        EXPECT_TRUE(line.end == L.text.size() || L.text[line.end] == U' ') << i;
        EXPECT_NE(L.text[line.start], U' ');
        EXPECT_NE(L.text[line.end - 1], U' ');
        EXPECT_LE(line.width, box + 1e-6) << i;
        // Each line is reordered on its own: its own first word at its right end.
        EXPECT_EQ(line.glyphs.back().cluster, line.start) << i;
        for (auto& g : line.glyphs) {
            // Clusters count from the start of the whole text, not of the line, so reordering must
            // not carry a glyph over a line break.
            EXPECT_GE(g.cluster, line.start);
            EXPECT_LT(g.cluster, line.end);
        }
        EXPECT_NEAR(line.x + line.width, box, 1e-6) << "right aligned";
        // Puts back the one space each break took out. The comparison after the loop then shows
        // that no character was lost, doubled or moved between lines.
        if (i > 0) rebuilt += U' ';
        rebuilt += L.text.substr(line.start, line.end - line.start);
        if (i + 1 < L.lines.size()) {
            // Greedy: the next word would not have fitted.
            auto next =
                lay(utf32ToUtf8(L.text.substr(line.start, L.lines[i + 1].start - line.start)) +
                    utf32ToUtf8(L.text.substr(L.lines[i + 1].start,
                                              L.text.find(U' ', L.lines[i + 1].start) -
                                                  L.lines[i + 1].start)));
            EXPECT_GT(next.advanceWidth, box) << i;
        }
    }
    EXPECT_EQ(utf32ToUtf8(rebuilt), sentence);
    EXPECT_EQ(L.lines[0].start, 0u);
}

TEST_F(TextTest, MeasurementAlignmentAndLineBreaks) {
    auto small = lay("المستوى 12");
    TextStyle big;
    big.font = kNaskh;
    big.size = 80;
    auto large = layoutText("المستوى 12", big);
    EXPECT_GT(small.advanceWidth, 0);
    // The width may be off by one percent of the smaller width, while the line height has to
    // double exactly apart from rounding.
    EXPECT_NEAR(large.advanceWidth, 2 * small.advanceWidth, small.advanceWidth * 0.01);
    EXPECT_NEAR(large.lineHeight, 2 * small.lineHeight, 1e-6);

    auto two = lay("سطر أول\nسطر ثان أطول", 0, TextAlign::Center);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_NEAR(two.height, 2 * two.lineHeight, 1e-9);
    // Without a box, lines are centred within the widest one. The second line is the longer, so
    // the first gets a real offset: widths of 200 and 120 would put it at 40.
    EXPECT_NEAR(two.lines[0].x, (two.width - two.lines[0].width) / 2, 1e-9);
    EXPECT_NEAR(two.lines[1].baseline - two.lines[0].baseline, two.lineHeight, 1e-9);

    // A width and height of 0 make the object take its size from the text; the boxed one below
    // keeps the size it was given.
    auto text = Text::create({"نص قصير", 0, 0, 0, 0, kNaskh, 40});
    EXPECT_NEAR(text->width(), text->advanceWidth(), 1e-9);
    EXPECT_NEAR(text->height(), text->lineHeight(), 1e-9);
    Bounds ink = text->inkBounds();
    ASSERT_FALSE(ink.empty());
    // Ink is the drawn shape, not the advance, and may fall short of it or reach past it, hence
    // the margin of a fifth either way.
    EXPECT_GT(ink.width(), text->width() * 0.8);
    EXPECT_LT(ink.width(), text->width() * 1.2);

    auto boxed = Text::create({"نص", 0, 0, 300, 120, kNaskh, 40, TextAlign::Right});
    EXPECT_EQ(boxed->width(), 300);
    EXPECT_EQ(boxed->height(), 120);
}

TEST_F(TextTest, BadAndEmptyInputIsHarmless) {
    // Each bad byte becomes one U+FFFD: ff can start nothing, c3 is not followed by a continuation
    // byte, so its "(" survives, and the cut sequence e2 82 gives two marks, not one.
    auto bad = utf8ToUtf32("a\xff\xc3(b\xe2\x82");
    EXPECT_EQ(bad, std::u32string(U"a\uFFFD\uFFFD(b\uFFFD\uFFFD"));
    // Empty text still has one line, so lines[0] can be read without a check.
    auto empty = lay("");
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_TRUE(empty.lines[0].glyphs.empty());
    EXPECT_EQ(empty.advanceWidth, 0);
    TextStyle missing;
    missing.font = "/nonexistent/font.ttf";
    auto L = layoutText("مرحبا", missing); // the default font stands in
    ASSERT_EQ(L.lines.size(), 1u);
    EXPECT_FALSE(L.lines[0].glyphs.empty());
}

TEST_F(TextTest, TextObjectUpdatesDumpsAndMakesAnOutline) {
    auto t = Text::create({"كلمة", 10, 20, 0, 0, kNaskh, 40});
    double w1 = t->width();
    t->setText("كلمة أطول بكثير");
    EXPECT_GT(t->width(), w1);
    t->setProperty("size", 20);
    EXPECT_EQ(t->size(), 20);
    auto j = t->dump();
    EXPECT_EQ(j["type"], "Text");
    EXPECT_EQ(j["text"], "كلمة أطول بكثير");

    auto outline = t->outlineCopy(2, {0, 0, 0, 1});
    EXPECT_EQ(outline->text(), t->text());
    EXPECT_EQ(outline->strokeWidth(), 2);
    // The stroke adds ink but no layout width, so the copy measures the same as its source.
    EXPECT_EQ(outline->width(), t->width());
    auto plain = rasterizeLayout(t->layout(), 1);
    auto stroked = rasterizeLayout(outline->layout(), 1, 2);
    auto inked = [](const TextBitmap& b) {
        // Counts pixels more than half covered, so faint edges do not blur the comparison.
        return std::count_if(b.coverage.begin(), b.coverage.end(),
                             [](uint8_t c) { return c > 128; });
    };
    EXPECT_GT(inked(plain), 50);
    EXPECT_GT(inked(stroked), inked(plain) * 1.3);
}

// A text zoomed through many sizes fills the glyph store past its limit while a layout is being
// rasterised; every bitmap must still match the one made from a fresh store.
TEST_F(TextTest, OneTextAtAHundredSizesRasterisesTheSameAsFromAFreshStore) {
    const std::string sentence =
        "اكتشف الكلمات المخفية في الشبكة واجمع النقاط لتفتح مراحل "
        "جديدة وتتقدم في رحلتك عبر الكتب والصفحات الملونة (12345) Latin text, "
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";
    auto at = [&](int size) {
        TextStyle st;
        st.font = kNaskh;
        st.size = size;
        // The second argument cycles with the size, from 1.0 at 14 to 1.78 at 13, so it varies
        // independently of the font size.
        return rasterizeLayout(layoutText(sentence, st), 1.0 + size % 7 * 0.13);
    };
    clearTextCaches();
    // Read after the clearing, so that only the layouts below can account for a change.
    unsigned generation = GlyphAtlas::get().generation();
    std::vector<TextBitmap> zoomed;
    for (int size = 8; size < 108; ++size)
        zoomed.push_back(at(size));
    // An unchanged generation means the store never overflowed, and the comparison below would not
    // test what it is meant to.
    ASSERT_NE(GlyphAtlas::get().generation(), generation) << "the store never had to make room";
    for (int size = 8; size < 108; ++size) {
        clearTextCaches();
        TextBitmap fresh = at(size);
        // Sizes start at 8, so size 8 is entry 0 and size 107 is entry 99.
        const TextBitmap& seen = zoomed[static_cast<size_t>(size - 8)];
        ASSERT_EQ(seen.width, fresh.width) << size;
        ASSERT_EQ(seen.height, fresh.height) << size;
        EXPECT_TRUE(seen.coverage == fresh.coverage) << "size " << size;
    }
}

TEST_F(TextTest, FallbackFacesOpenOnlyWhenACharacterNeedsThem) {
    const std::string amiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
    // Faces opened by earlier tests would otherwise still be listed.
    clearTextCaches();
    setFallbackFonts({kSans, amiri});
    auto opened = [] {
        auto v = openedFonts();
        return std::set<std::string>(v.begin(), v.end());
    };
    lay("كلمة عربية");
    EXPECT_EQ(opened(), std::set<std::string>{kNaskh}) << "the text's own face covers it";
    lay("كلمة SDL");
    // The list accumulates, so the main face is still in it. The second fallback stays closed
    // because the search ends at the first face that has the character.
    EXPECT_EQ(opened(), (std::set<std::string>{kNaskh, kSans}));
    EXPECT_FALSE(opened().count(amiri)) << "Noto Sans had the letters";
}
