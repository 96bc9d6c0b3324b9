// Particle emitters: reading descriptions (overrides, bad files), both motion modes, the ramps,
// emission and duration, blend functions, and what reaches the renderer.
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/clock.h"
#include "engine/emitter.h"
#include "engine/log.h"
#include "engine/render_context.h"
#include "support/capture_context.h"

using namespace vendrix::engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using test_support::CaptureContext;

// One particle, born at once (emissionRate) and alone (a short duration), that lives 1 s.
json single(json extra) {
    json j = {{"maxParticles", 1},
              {"emissionRate", 1000},
              {"particleLifespan", 1.0},
              {"startParticleSize", 10},
              {"duration", 0.01}};
    // Keys in extra replace the defaults above, so a test can give particleLifespan 5.0 and keep
    // the other four.
    j.update(extra);
    return j;
}

// The middle of the emitter's local bounds stands for the particle's position. That holds only
// while one particle lives; with more it is the middle of the box around them all.
Point centre(const Emitter& e) {
    Bounds b = e.localBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// Each test gets its own resource folder and a captured log, and moves time only through
// advance().
class EmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::get().reset();
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests in one process reuse the same path, so TearDown has to empty it.
        m_dir = fs::temp_directory_path() / ("vendrix-emitter-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "fx");
        m_savedRes = baseDir(BaseDir::Resource);
        setBaseDir(BaseDir::Resource, m_dir);
        // The sink holds this and fills m_log, so it must be taken out before the fixture goes;
        // TearDown does that first.
        setLogSink([this](std::string_view l) { m_log.emplace_back(l); });
    }
    void TearDown() override {
        setLogSink(nullptr);
        setBaseDir(BaseDir::Resource, m_savedRes);
        clearTextureCache();
        fs::remove_all(m_dir);
    }
    // Writes a 4 by 4 opaque white picture. The folder must exist already. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void writePng(const fs::path& p) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, 0xffffffff);
        ASSERT_EQ(IMG_SavePNG(s, p.c_str()), 0);
        SDL_FreeSurface(s);
    }
    bool logged(std::string_view part) const {
        for (const auto& l : m_log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static void advance(double ms) { Clock::get().advanceBy(ms); }
    fs::path m_dir, m_savedRes;
    std::vector<std::string> m_log;
};

TEST_F(EmitterTest, FileWithOverridesAndTextureBesideIt) {
    writePng(m_dir / "fx" / "dot.png");
    writePng(m_dir / "fireworks.png");
    // The picture named here lies in fx beside the description, while fireworks.png exists only at
    // the root. The two lookups therefore take different paths.
    json desc = {{"maxParticles", 50},     {"startColorRed", 0.1},
                 {"startColorGreen", 0.2}, {"startParticleSize", 30},
                 {"emitterType", 0},       {"textureFileName", "dot.png"},
                 {"blendFuncSource", 770}, {"blendFuncDestination", 1}};
    ASSERT_TRUE(writeFileAtomic(m_dir / "fx" / "greatEmit.json", desc.dump()));

    auto plain = Emitter::fromFile("fx/greatEmit.json");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->texture());
    EXPECT_EQ(plain->params().maxParticles, 50);
    EXPECT_DOUBLE_EQ(plain->params().startColor[0], 0.1);
    EXPECT_EQ(plain->particleBlend(), BlendMode::Add);

    auto changed = Emitter::fromFile(
        "fx/greatEmit.json", BaseDir::Resource,
        {{"startColorRed", 0.9}, {"startParticleSize", 120}, {"textureFileName", "fireworks.png"}});
    ASSERT_TRUE(changed);
    EXPECT_DOUBLE_EQ(changed->params().startColor[0], 0.9);
    EXPECT_DOUBLE_EQ(changed->params().startColor[1], 0.2); // untouched keys stay
    EXPECT_DOUBLE_EQ(changed->params().startParticleSize, 120);
    EXPECT_EQ(changed->params().textureFileName, "fireworks.png");
    EXPECT_TRUE(changed->texture()); // found at the root when not beside the file
    // Both emitters come from the same description, so different textures show that the override
    // chose the picture.
    EXPECT_NE(changed->texture(), plain->texture());
}

TEST_F(EmitterTest, MissingOrBrokenFilesGiveNoEmitterAndALine) {
    // The first file lacks its closing brace and does not parse. The second is valid JSON but an
    // array, not an object of keys.
    ASSERT_TRUE(writeFileAtomic(m_dir / "broken.json", "{\"maxParticles\": 4"));
    ASSERT_TRUE(writeFileAtomic(m_dir / "list.json", "[1, 2]"));
    for (const char* file : {"absent.json", "broken.json", "list.json"}) {
        SCOPED_TRACE(file);
        // Cleared for each file, so the line found below must come from this round.
        m_log.clear();
        EXPECT_EQ(Emitter::fromFile(file), nullptr);
        EXPECT_TRUE(logged(file));
    }
    EXPECT_EQ(Emitter::create(json("text")), nullptr);
    // A texture that cannot be found still gives an emitter, drawn as plain squares.
    m_log.clear();
    auto e = Emitter::create(single({{"textureFileName", "nowhere.png"}}));
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->texture());
    EXPECT_TRUE(logged("nowhere.png"));
}

TEST_F(EmitterTest, GravityModeMovesAlongTheAngleWithYUp) {
    // 100 units a second for half a second is 50 units. Angle 90 points up, which is negative y on
    // screen.
    auto e = Emitter::create(single({{"speed", 100}, {"angle", 90}}));
    advance(500);
    ASSERT_EQ(e->particleCount(), 1);
    Point c = centre(*e);
    EXPECT_NEAR(c.x, 0, 1e-6);
    EXPECT_NEAR(c.y, -50, 1e-6); // upwards on screen

    // Gravity pulls down (negative y in the file) while the particle flies right.
    auto g = Emitter::create(single({{"speed", 100}, {"angle", 0}, {"gravityy", -200}}));
    // The clock is shared, but g was created after the first 500 ms, so it is only 500 ms old
    // here.
    advance(500);
    Point p = centre(*g);
    EXPECT_NEAR(p.x, 50, 1e-6);
    // 0.5 * 200 * 0.5 * 0.5 gives 25. The tolerance of 2 leaves room for motion added up in steps;
    // x has no acceleration and is checked tightly.
    EXPECT_NEAR(p.y, 0.5 * 200 * 0.25, 2.0); // about half g t squared, downwards
}

TEST_F(EmitterTest, RadialModeCirclesInwards) {
    // Over its one second of life the particle's radius shrinks from 100 to 0 while it turns 90
    // degrees a second.
    auto e = Emitter::create(single({{"emitterType", 1},
                                     {"maxRadius", 100},
                                     {"minRadius", 0},
                                     {"rotatePerSecond", 90},
                                     {"angle", 0}}));
    // One millisecond is enough for the particle to exist and moves it little: the radius is about
    // 99.9 and the turn 0.09 degrees. With angle 0 it starts on the left, at x = -100.
    advance(1); // born on its circle
    Point born = centre(*e);
    EXPECT_NEAR(born.x, -100, 1.0);
    EXPECT_NEAR(born.y, 0, 1.0);
    // Now 500 ms old: the radius is 50 and the turn 45 degrees, from 180 down to 135.
    advance(499);
    Point half = centre(*e); // a quarter of the way round at half the radius
    double r = std::hypot(half.x, half.y);
    EXPECT_NEAR(r, 50, 0.5);
    EXPECT_NEAR(std::atan2(half.y, half.x) * 180 / M_PI, 180 - 45, 1.0);
}

TEST_F(EmitterTest, ColourSizeAndSpinRampOverTheLife) {
    // At 500 ms each ramp is half done: red 1 to 0 gives 127.5 of 255, and size 40 to 20 gives 30.
    auto e = Emitter::create(single({{"startColorRed", 1},
                                     {"startColorAlpha", 1},
                                     {"finishColorRed", 0},
                                     {"finishColorAlpha", 0},
                                     {"startParticleSize", 40},
                                     {"finishParticleSize", 20}}));
    e->alpha = 0.5;
    advance(500);
    CaptureContext ctx;
    e->draw(ctx, Affine{}, 1.0);
    ASSERT_EQ(ctx.quads(), 1u);
    const auto& v = ctx.batches[0].verts;
    // Red stays near 128 although the particle is see-through, so the colour is not multiplied by
    // alpha. Alpha itself is 0.5 * 0.5 * 255, about 64.
    EXPECT_NEAR(v[0].r, 128, 3);
    EXPECT_NEAR(v[0].a, 0.5 * 0.5 * 255, 3); // ramp alpha times the emitter's alpha
    // The distance between neighbouring corners is the side of the square, whichever way the
    // square is turned.
    EXPECT_NEAR(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y), 30, 0.5);
    EXPECT_EQ(ctx.batches[0].mode, BlendMode::Normal);
    EXPECT_EQ(ctx.batches[0].texture, nullptr); // no texture: plain colour
    // 1100 ms in all, past the lifespan. The duration of 0.01 s ended long ago, so no new particle
    // takes its place.
    advance(600);
    EXPECT_EQ(e->particleCount(), 0); // lived its second
}

// Without an emissionRate the rate follows from 300 particles over a 1 s lifespan: 300 a second,
// or 150 after 500 ms.
TEST_F(EmitterTest, EmissionRateDurationStopAndPause) {
    json desc = {
        {"maxParticles", 300}, {"particleLifespan", 1.0}, {"speed", 50}, {"angleVariance", 180}};
    auto e = Emitter::create(desc);
    advance(500);
    EXPECT_NEAR(e->particleCount(), 150, 3); // maxParticles per lifespan
    advance(1500);
    EXPECT_GE(e->particleCount(), 285); // full: as many are born as die each frame
    EXPECT_LE(e->particleCount(), 300);

    e->pause();
    int frozen = e->particleCount();
    Bounds before = e->localBounds();
    // Twice the lifespan: were the particles still ageing, those alive at the pause would all be
    // gone.
    advance(2000);
    EXPECT_EQ(e->particleCount(), frozen);
    EXPECT_DOUBLE_EQ(e->localBounds().xMin, before.xMin);

    e->stop();
    EXPECT_EQ(e->state(), Emitter::State::Stopped);
    // Longer than a lifespan, so even a particle born just before the stop has run out.
    advance(1100);
    EXPECT_EQ(e->particleCount(), 0);
    e->start();
    advance(100);
    EXPECT_GT(e->particleCount(), 0);

    // 0.2 s at 300 a second makes 60 particles. At 300 ms the emitter has stopped by itself and
    // all of them still live; at 1300 ms the last, born at about 200 ms, is past its second.
    desc["duration"] = 0.2;
    auto burst = Emitter::create(desc);
    advance(300);
    EXPECT_EQ(burst->state(), Emitter::State::Stopped);
    EXPECT_NEAR(burst->particleCount(), 60, 3);
    advance(1000);
    EXPECT_EQ(burst->particleCount(), 0);
}

TEST_F(EmitterTest, ParticlesStayBehindWhenAbsolute) {
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute);
        auto parent = Group::create();
        auto e =
            Emitter::create(single({{"particleLifespan", 5.0}}), BaseDir::Resource, parent.get());
        // Set before time moves, so the particle is born under this setting.
        e->absolutePosition = absolute;
        advance(20);
        e->update(); // a frame draws it
        e->x = 300;  // the emitter flies on; a trail stays where it was born
        // The emitter now adds 300 to local positions. An absolute particle still shows at 0 in
        // content, so its local x must have become -300.
        Point c = e->localToContent(centre(*e));
        EXPECT_NEAR(c.x, absolute ? 0 : 300, 1e-6);
    }
}

TEST_F(EmitterTest, DescriptionKeysAreProperties) {
    auto e = Emitter::create(single({{"startColorGreen", 0.25}}));
    EXPECT_EQ(e->getProperty("startColorGreen"), 0.25);
    EXPECT_EQ(e->getProperty("maxParticles"), 1);
    EXPECT_TRUE(e->setProperty("finishColorBlue", 0.75));
    EXPECT_DOUBLE_EQ(e->params().finishColor[2], 0.75);
    // Only the destination changes, yet the mode becomes Add, so it follows the present pair and
    // not just the one read at creation.
    EXPECT_TRUE(e->setProperty("blendFuncDestination", 1));
    EXPECT_EQ(e->particleBlend(), BlendMode::Add);
    // An ordinary display property goes through the same setter as the description keys.
    EXPECT_TRUE(e->setProperty("x", 12));
    EXPECT_EQ(e->x, 12);
}

// The numbers are OpenGL blend factors: 768 and 769 are source colour and its complement, 770 and
// 771 source alpha and its complement, 774 and 775 destination colour and its complement. Pairs
// without an exact mode take a near one, such as 775 with 771 giving Screen.
TEST(EmitterBlend, GlFunctionPairsMapToTheNearestMode) {
    struct Case {
        int src, dst;
        BlendMode mode;
    } cases[] = {
        {770, 771, BlendMode::Normal},   {1, 771, BlendMode::Normal},
        {770, 1, BlendMode::Add},        {1, 1, BlendMode::Add},
        {774, 771, BlendMode::Multiply}, {774, 0, BlendMode::Multiply},
        {0, 768, BlendMode::Multiply},   {1, 769, BlendMode::Screen},
        {775, 1, BlendMode::Add},        {775, 771, BlendMode::Screen},
        {1, 0, BlendMode::Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendModeForGlFuncs(c.src, c.dst), c.mode) << c.src << "," << c.dst;
}

} // namespace
