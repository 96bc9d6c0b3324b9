// Texts drawing from the shared glyph atlas: one page for texts of a face, a new page when one is
// full, a text changed at run time drawn anew, and the renderer batching pictures and letters that
// alternate without changing what shows.
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/glyph_atlas.h"
#include "engine/image.h"
#include "engine/render_context.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"

using namespace vendrix::engine;

namespace {

const std::string kNaskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";

// Records the texture of every draw.
struct TextureLog : RenderContext {
    std::vector<const Texture*> textures;
    void addTriangles(const Texture* t, BlendMode, const Vertex*, size_t, const uint16_t*,
                      size_t) override {
        textures.push_back(t);
    }
    void pushClip(const Bounds&) override {}
    void popClip() override {}
};

std::set<const Texture*> texturesOf(const std::vector<TextPtr>& texts) {
    TextureLog log;
    for (auto& t : texts)
        t->draw(log, Affine{}, 1);
    return {log.textures.begin(), log.textures.end()};
}

TexturePtr solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    return std::make_shared<Texture>(w, h, std::move(px));
}

class GlyphAtlasTest : public ::testing::Test {
  protected:
    void SetUp() override { clearTextCaches(); }
    void TearDown() override {
        GlyphAtlas::get().configure(1024, 4);
        clearTextCaches();
    }
};

class AtlasRenderTest : public GlyphAtlasTest {
  protected:
    void SetUp() override {
        GlyphAtlasTest::SetUp();
        resetEngine();
        auto device = deviceProfile("android-phone")->withPixelSize(540, 960);
        display = std::make_unique<Display>(device);
        Display::setCurrent(display.get());
        renderer = Renderer::create(540, 960, true);
        ASSERT_TRUE(renderer);
    }
    void TearDown() override {
        renderer.reset();
        Display::setCurrent(nullptr);
        resetEngine();
        GlyphAtlasTest::TearDown();
    }
    std::vector<uint8_t> render() {
        renderer->renderFrame(*display);
        return renderer->readPixels();
    }
    const uint8_t* at(const std::vector<uint8_t>& px, double cx, double cy) const {
        Point p = display->contentToPixels().apply({cx, cy});
        return px.data() + (static_cast<size_t>(p.y) * 540 + static_cast<size_t>(p.x)) * 4;
    }
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
};

} // namespace

TEST_F(GlyphAtlasTest, TextsOfOneFaceShareAPageAndAFullPageStartsANewOne) {
    std::vector<TextPtr> letters;
    for (const char* l : {"ب", "ت", "ث", "ج", "ح", "خ"})
        letters.push_back(Text::create({l, 0, 0, 0, 0, kNaskh, 80}));
    letters.push_back(Text::create({"كلمة أطول", 0, 0, 0, 0, kNaskh, 40}));
    auto shared = texturesOf(letters);
    EXPECT_EQ(shared.size(), 1u) << "every letter and the word come from one page";
    EXPECT_EQ(GlyphAtlas::get().pageCount(), 1u);

    // Pages of 128 pixels hold a few large letters each: more letters need more pages, and
    // every text still draws from a page that holds its glyphs.
    GlyphAtlas::get().configure(128, 8);
    std::vector<TextPtr> big;
    for (const char* l : {"ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز"})
        big.push_back(Text::create({l, 0, 0, 0, 0, kNaskh, 90}));
    auto pages = texturesOf(big);
    EXPECT_GT(GlyphAtlas::get().pageCount(), 1u);
    EXPECT_EQ(pages.size(), GlyphAtlas::get().pageCount());
    for (auto* p : pages)
        EXPECT_EQ(p->width(), 128);

    // Past the page limit the atlas starts afresh; a text drawn before takes its glyphs again.
    GlyphAtlas::get().configure(128, 2);
    auto first = big.front();
    texturesOf({first});
    unsigned generation = GlyphAtlas::get().generation();
    texturesOf(big);
    EXPECT_NE(GlyphAtlas::get().generation(), generation);
    auto again = texturesOf({first});
    ASSERT_EQ(again.size(), 1u);
    bool current = false;
    for (auto& p : GlyphAtlas::get().pages())
        current |= p.get() == *again.begin();
    EXPECT_TRUE(current) << "the text moved to a page of the new generation";
}

TEST_F(AtlasRenderTest, ATextChangedAtRunTimeIsDrawnAnew) {
    auto& stage = *display->scenes();
    auto text = Text::create({"ب", 540, 960, 0, 0, kNaskh, 300}, &stage);
    auto before = render();
    text->setText("ـ");
    auto changed = render();
    EXPECT_NE(before, changed);
    text->removeSelf();
    auto fresh = Text::create({"ـ", 540, 960, 0, 0, kNaskh, 300}, &stage);
    EXPECT_EQ(render(), changed) << "the changed text looks like one made with that letter";
}

// Hexagon pictures with a letter on each: the letters never touch the next picture, so all
// pictures go in one draw and all letters in another, and the screen shows the same as drawing
// object by object. Where a later picture covers a letter, it must stay on top.
TEST_F(AtlasRenderTest, AlternatingPicturesAndLettersBatchWithoutChangingWhatShows) {
    auto& stage = *display->scenes();
    auto tex = solid(4, 4, 40, 120, 220);
    for (int i = 0; i < 20; ++i) {
        auto img = Image::fromTexture(tex, 100, 100, &stage);
        img->x = 100 + (i % 5) * 200;
        img->y = 200 + (i / 5) * 200;
        auto t = Text::create({"ب", img->x, img->y - 20, 0, 0, kNaskh, 80}, &stage);
        t->setFillColor(1, 1, 0);
    }
    render();
    EXPECT_LE(renderer->stats().drawCalls, 3);

    // A picture of the same texture laid over the last letter: it may not join the pictures'
    // batch, which is drawn before the letters.
    auto cover = Image::fromTexture(tex, 120, 120, &stage);
    cover->x = 900, cover->y = 800;
    auto px = render();
    int letterPixels = 0;
    for (double y = 750; y <= 850; y += 2)
        for (double x = 850; x <= 950; x += 2)
            letterPixels += at(px, x, y)[0] > 150;
    EXPECT_EQ(letterPixels, 0) << "the letter under the covering picture does not show through";
    letterPixels = 0;
    for (double y = 750; y <= 850; y += 2)
        for (double x = 650; x <= 750; x += 2)
            letterPixels += at(px, x, y)[0] > 150;
    EXPECT_GT(letterPixels, 10) << "an uncovered letter shows";
}

// Joined letters overlap a little: see-through, a word must not show darker seams at its joins.
// Drawn from the atlas it looks as it does drawn whole from a texture of its own.
TEST_F(AtlasRenderTest, ASeeThroughJoinedWordHasNoDarkerJoins) {
    auto& stage = *display->scenes();
    auto word = Text::create({"مستحيل", 540, 700, 0, 0, kNaskh, 160}, &stage);
    word->alpha = 0.5;
    auto atlasPixels = render();
    EXPECT_EQ(GlyphAtlas::get().pages().front(), word->texture()) << "drawn from the atlas";
    // A neutral effect sends the text through its own texture.
    word->effect.set("brightness");
    word->effect.set("intensity", 0);
    auto ownPixels = render();
    EXPECT_NE(GlyphAtlas::get().pages().front(), word->texture());
    int differ = 0;
    for (size_t i = 0; i < atlasPixels.size(); ++i)
        differ += std::abs(atlasPixels[i] - ownPixels[i]) > 2;
    EXPECT_LT(differ, 20);
}

// Emoji come from the colour face in their own colours, whatever the text's fill, and stay in
// colour when the text fades (the see-through path draws the joined Arabic word whole).
TEST_F(AtlasRenderTest, EmojiKeepTheirColoursBesideArabicAlsoWhenFaded) {
    const std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    auto saved = fallbackFonts();
    setFallbackFonts({"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", emoji});
    auto& stage = *display->scenes();
    auto back = Rect::create(540, 700, 1080, 400, &stage);
    back->setFillColor(1, 1, 1);
    auto text = Text::create({"مستحيل 🧩", 540, 700, 0, 0, kNaskh, 160}, &stage);
    text->setFillColor(0, 0, 0);
    auto colouredPixels = [&] {
        auto px = render();
        int n = 0;
        for (double y = 560; y <= 840; y += 4)
            for (double x = 20; x <= 1060; x += 4) {
                const uint8_t* p = at(px, x, y);
                n += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
            }
        return n;
    };
    EXPECT_GT(colouredPixels(), 150)
        << "the puzzle piece shows in colour, not as a box or in black";
    double withEmoji = text->width();
    text->setText("مستحيل");
    EXPECT_EQ(colouredPixels(), 0) << "the black word alone has no colour";
    EXPECT_GT(withEmoji, text->width() + 80) << "the emoji takes its own room in the line";
    text->setText("مستحيل 🧩");
    text->alpha = 0.5;
    EXPECT_GT(colouredPixels(), 100) << "faded, the emoji keeps its colours";
    setFallbackFonts(saved);
}
