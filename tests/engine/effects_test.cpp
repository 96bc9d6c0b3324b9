// Fill effects and masks as the game drives them: by filter name and by property name, so
// transitions can animate filter parameters and mask positions.
#include <gtest/gtest.h>

#include "engine/effects.h"
#include "engine/image.h"
#include "engine/shapes.h"

using namespace vendrix::engine;

TEST(EffectsTest, FiltersByNameAndParametersByProperty) {
    auto r = Rect::create(0, 0, 10, 10);
    // With no filter set, an effect parameter has no value, not a default one.
    EXPECT_FALSE(r->getProperty("effect.exposure"));
    EXPECT_TRUE(r->effect.set("filter.exposure"));
    struct Case {
        // With a single filter the key is the bare parameter name; in a longer chain the stage's
        // name comes first, as in "brightness.intensity".
        std::vector<std::string> chain;
        const char* key;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {{"exposure"}, "exposure", 0.5, true},
        {{"brightness"}, "intensity", -0.09, true},
        {{"desaturate"}, "intensity", 1, true},
        {{"iris"}, "aperture", 0.09, true},
        {{"iris"}, "aspectRatio", 0.1, true},
        {{"iris"}, "smoothness", 0.05, true},
        {{"duotone"}, "lightG", 0.8, true},
        {{"blurGaussian"}, "verticalSigma", 128, true},
        {{"brightness", "grayscale"}, "brightness.intensity", -0.09, true},
        {{"desaturate", "brightness"}, "brightness.intensity", 0.2, true},
        {{"desaturate", "brightness"}, "desaturate.intensity", 0.3, true},
        {{"hue"}, "angle", 127, true},
        {{"saturate"}, "intensity", 1.2, true},
        {{"brightness", "saturate"}, "saturate.intensity", 0.4, true},
        {{"hue"}, "intensity", 1, false},
        {{"grayscale"}, "intensity", 1, false}, // greyscale has no parameter
        {{"exposure"}, "aperture", 1, false},
    };
    for (const auto& c : cases) {
        // Setting a chain replaces the one from the case before, so each case starts with new
        // stages.
        ASSERT_TRUE(r->effect.setChain(c.chain));
        // A parameter that the filter lacks is refused by the setter and must then read as
        // missing. It doesn't fall back to a custom number, as other unknown property names do.
        EXPECT_EQ(r->setProperty(std::string("effect.") + c.key, c.value), c.accepted) << c.key;
        auto got = r->getProperty(std::string("effect.") + c.key);
        EXPECT_EQ(got.has_value(), c.accepted) << c.key;
        if (got) {
            EXPECT_NEAR(*got, c.value, 1e-6) << c.key;
        }
    }
    // In a chain, a named stage answers; the other stage keeps its own value.
    r->effect.setChain({"desaturate", "brightness"});
    // Both stages have an intensity, so the values differ in sign and size to show that each one
    // landed in its own stage.
    r->setProperty("effect.desaturate.intensity", 0.25);
    r->setProperty("effect.brightness.intensity", -0.5);
    EXPECT_DOUBLE_EQ(r->effect.stages[0].intensity, 0.25);
    EXPECT_DOUBLE_EQ(r->effect.stages[1].intensity, -0.5);
    // A failed set also clears what was there: the two stages from above are gone afterwards.
    EXPECT_FALSE(r->effect.set("noSuchFilter"));
    EXPECT_TRUE(r->effect.empty());
    // One unknown name spoils the whole chain; the valid "exposure" isn't kept on its own.
    EXPECT_FALSE(r->effect.setChain({"exposure", "bogus"}));
    EXPECT_TRUE(r->effect.empty());
}

TEST(EffectsTest, ARegisteredChainIsSetByItsName) {
    auto r = Rect::create(0, 0, 10, 10);
    ASSERT_TRUE(r->effect.set("saturate"));
    EXPECT_DOUBLE_EQ(*r->effect.get("intensity"), 1) << "saturate leaves colours as they are";
    // The name means nothing until it is registered, so this must come before the registration
    // below.
    EXPECT_FALSE(r->effect.set("glowPulse"));
    registerFilterChain("glowPulse", {"brightness", "saturate"});
    ASSERT_TRUE(r->effect.set("glowPulse"));
    // The stages are read by index next, so a wrong count has to stop the test here.
    ASSERT_EQ(r->effect.stages.size(), 2u);
    EXPECT_EQ(r->effect.stages[0].kind, FilterKind::Brightness);
    EXPECT_EQ(r->effect.stages[1].kind, FilterKind::Saturate);
    // A chain set by its registered name is addressed like one set stage by stage, with the
    // filter's name as the prefix.
    EXPECT_TRUE(r->setProperty("effect.saturate.intensity", 1.2));
    EXPECT_TRUE(r->setProperty("effect.brightness.intensity", 0.25));
    EXPECT_DOUBLE_EQ(r->effect.stages[0].intensity, 0.25);
    EXPECT_DOUBLE_EQ(r->effect.stages[1].intensity, 1.2);
    EXPECT_TRUE(r->effect.set("filter.glowPulse")) << "with the filter prefix too";
    // Registering again replaces the chain; one with an unknown filter sets nothing.
    registerFilterChain("glowPulse", {"hue"});
    // A registered name is looked up when it is set, so the new definition, with a single stage,
    // applies from this call on.
    ASSERT_TRUE(r->effect.set("glowPulse"));
    EXPECT_EQ(r->effect.stages.size(), 1u);
    registerFilterChain("glowPulse", {"hue", "sparkle"});
    // The unknown filter comes to light when the chain is set: the call returns false and the
    // earlier stage is cleared.
    EXPECT_FALSE(r->effect.set("glowPulse"));
    EXPECT_TRUE(r->effect.empty());
}

TEST(EffectsTest, MaskPropertiesMoveTheMask) {
    auto g = Group::create();
    // Without a mask the names are plain custom numbers.
    g->setProperty("maskX", 3);
    EXPECT_EQ(g->getProperty("maskX").value(), 3);
    auto tex = std::make_shared<Texture>(64, 32, std::vector<uint8_t>(64 * 32 * 4, 255));
    g->setMask(Mask::fromTexture(tex));
    // Once there is a mask, the name reads the mask's own position, which starts at 0; the 3
    // stored earlier isn't carried over.
    EXPECT_EQ(g->getProperty("maskX").value(), 0);
    g->setProperty("maskX", 40);
    g->setProperty("maskY", -8);
    g->setProperty("maskScaleX", 0.75);
    g->setProperty("maskScaleY", 2);
    const auto& m = *g->mask();
    EXPECT_EQ(m.x, 40);
    EXPECT_EQ(m.scaleY, 2);
    // The mask's corner (-32, -16) lands at 40 - 24, -8 - 32 in the group's units.
    Point corner = m.transform().apply({-32, -16});
    EXPECT_DOUBLE_EQ(corner.x, 16);
    EXPECT_DOUBLE_EQ(corner.y, -40);
    // A missing file gives a null mask, which the caller can check for.
    EXPECT_EQ(Mask::load("no/such/mask.png"), nullptr);
}

TEST(EffectsTest, WhereAMaskShowsAndWhereItIsFullyOn) {
    // A 16 x 12 picture: a white rect (columns 3..12, rows 2..9) on black or with grey round it,
    // optionally cut at its top-left corner (columns 3..6 of row 2); all black; a render target
    // (no pixels on this side).
    auto picture = [](int grey, bool cutCorner) {
        // Four bytes per pixel, all zero at first; the loop below writes every one of them.
        std::vector<uint8_t> px(16 * 12 * 4, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = px.data() + (y * 16 + x) * 4;
                // The white part is 10 columns by 8 rows. As it starts at row 2, the test y <= 2
                // cuts only that one row.
                const bool white =
                    x >= 3 && x <= 12 && y >= 2 && y <= 9 && !(cutCorner && x <= 6 && y <= 2);
                // The grey area is two columns and one row larger on each side of the white rect,
                // as far as columns 1..14 and rows 1..10. A grey of 0 turns it off.
                const bool lit = grey && x >= 1 && x <= 14 && y >= 1 && y <= 10;
                const int v = white ? 255 : lit ? grey : 0;
                p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
                // Alpha is full everywhere, so black and white differ only in their colour.
                p[3] = 255;
            }
        return std::make_shared<Texture>(16, 12, std::move(px));
    };
    struct Case {
        const char* what;
        TexturePtr texture;
        // For the plain picture, columns 3..12 span -5..5 in mask units, and one texel more gives
        // the shown -6..6. The full rect runs between texel centres: 3.5 - 8 = -4.5 to 12.5 - 8 =
        // 4.5. With the corner cut, giving up row 2 leaves 10 x 7 texels, more than the 6 x 8 left
        // by giving up columns 3..6, so the top edge moves from -3.5 to -2.5.
        Bounds shown, full;
    };
    // Mask units are centred: texel x spans [x - 8, x - 7], texel y [y - 6, y - 5].
    const Case cases[] = {
        {"a white rect on black: a texel round it shows; full from centre to centre",
         picture(0, false), Bounds::of(-6, -5, 6, 5), Bounds::of(-4.5, -3.5, 4.5, 3.5)},
        {"grey round it: what shows reaches the grey", picture(90, false), Bounds::of(-8, -6, 8, 6),
         Bounds::of(-4.5, -3.5, 4.5, 3.5)},
        {"a cut corner: the largest white rect leaves its row out", picture(0, true),
         Bounds::of(-6, -5, 6, 5), Bounds::of(-4.5, -2.5, 4.5, 3.5)},
        {"all black: nothing", std::make_shared<Texture>(16, 12, std::vector<uint8_t>(768, 0)),
         Bounds{}, Bounds{}},
        {"a render target: all of it may show, none is known to be full",
         Texture::makeRenderTarget(16, 12), Bounds::of(-8, -6, 8, 6), Bounds{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Mask::fromTexture(c.texture);
        // Both rects go through the same checks, each paired with the bounds expected for it.
        for (auto [got, want] : {std::pair{m->shownRect(), c.shown}, {m->fullRect(), c.full}}) {
            ASSERT_EQ(got.empty(), want.empty());
            // An empty rect has no edges worth comparing; that both are empty is all that counts.
            if (want.empty()) continue;
            EXPECT_DOUBLE_EQ(got.xMin, want.xMin);
            EXPECT_DOUBLE_EQ(got.yMin, want.yMin);
            EXPECT_DOUBLE_EQ(got.xMax, want.xMax);
            EXPECT_DOUBLE_EQ(got.yMax, want.yMax);
        }
    }
    // New pixels are looked at again.
    auto m = Mask::fromTexture(picture(0, false));
    // The rect is asked for once before the update, so an answer remembered from the old pixels
    // would show in the checks below.
    EXPECT_FALSE(m->fullRect().empty());
    // The mask shares the texture, so changing its pixels in place, at the same size, must change
    // what the mask reports.
    m->texture->update(16, 12, std::vector<uint8_t>(768, 0));
    EXPECT_TRUE(m->shownRect().empty());
    EXPECT_TRUE(m->fullRect().empty());
}
