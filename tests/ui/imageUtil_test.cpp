// Picture fitting: the cover and contain scales for pictures of known sizes, and the down-scaling
// of a stored picture (left alone, shrunk and saved over itself, or kept when the save fails).
#include "ui/imageUtil.h"

#include <filesystem>
#include <fstream>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/renderer.h"
#include "engine/shapes.h"
#include "engine/texture.h"
#include "kit_fixture.h"

namespace vendrix::test {
namespace {

namespace fs = std::filesystem;
using engine::BaseDir;

// A picture red on its left half and blue on its right.
void writePicture(const fs::path& path, int w, int h) {
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on every platform, so the
    // bytes can be written by index below.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // A failed ASSERT returns from this helper, which must therefore be void; the test that called
    // it goes on.
    ASSERT_NE(s, nullptr);
    auto* px = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by pitch, which counts bytes and may be larger than w * 4 when SDL
            // pads a row.
            uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = x < w / 2 ? 255 : 0, p[1] = 0, p[2] = x < w / 2 ? 0 : 255, p[3] = 255;
        }
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
}

// Reads the raw file, so two results are equal when the file was not rewritten, even by an encoder
// that keeps the pixels. A file that cannot be opened gives an empty string.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ImageUtilTest : public KitTest {
  protected:
    void picture(const std::string& name, int w, int h) { writePicture(docPath(name), w, h); }
};

TEST_F(ImageUtilTest, CoverAndContainScales) {
    picture("wide.png", 200, 100);
    picture("tall.png", 100, 400);
    struct Case {
        const char* file;
        double boxW, boxH, fill, fit;
    };
    // Cover takes the larger of boxW / w and boxH / h, contain the smaller. For tall.png in 50 x
    // 800 these are 50 / 100 = 0.5 and 800 / 400 = 2, so fill is 2 and fit is 0.5.
    const Case cases[] = {
        {"wide.png", 100, 100, 1, 0.5},  // fills by height, fits by width
        {"wide.png", 400, 100, 2, 1},    // a wider box than the picture's shape
        {"wide.png", 200, 100, 1, 1},    // the same shape and size
        {"tall.png", 100, 100, 1, 0.25}, // 100 x 400 into a square
        {"tall.png", 50, 800, 2, 0.5},
    };
    for (const auto& c : cases) {
        auto fill = imageUtil::fillIn(c.file, c.boxW, c.boxH, 10, 20, BaseDir::Documents);
        auto fit = imageUtil::fitIn(c.file, c.boxW, c.boxH, 10, 20, BaseDir::Documents);
        // Fatal, because the lines below dereference both images.
        ASSERT_TRUE(fill.image && fit.image) << c.file;
        EXPECT_DOUBLE_EQ(fill.scale, c.fill) << c.file << " in " << c.boxW << "x" << c.boxH;
        EXPECT_DOUBLE_EQ(fit.scale, c.fit) << c.file << " in " << c.boxW << "x" << c.boxH;
        // Natural size, scaled uniformly, at the given place.
        EXPECT_DOUBLE_EQ(fill.image->xScale, c.fill);
        EXPECT_DOUBLE_EQ(fill.image->yScale, c.fill);
        // width() and height() do not include the object's scale, so they are multiplied by it
        // here: contain must stay within the box on both axes, cover must reach at least its size
        // on both.
        EXPECT_LE(fit.image->width() * fit.scale, c.boxW + 1e-9);
        EXPECT_LE(fit.image->height() * fit.scale, c.boxH + 1e-9);
        EXPECT_GE(fill.image->width() * fill.scale, c.boxW - 1e-9);
        EXPECT_GE(fill.image->height() * fill.scale, c.boxH - 1e-9);
        EXPECT_EQ(fit.image->x, 10);
        EXPECT_EQ(fit.image->y, 20);
        EXPECT_DOUBLE_EQ(
            imageUtil::calcFitScale(fit.image->width(), fit.image->height(), c.boxW, c.boxH),
            c.fit);
    }
    // A picture that cannot be found gives a null image with the neutral scale 1, so callers have
    // to test the image and not the scale.
    auto missing = imageUtil::fitIn("none.png", 100, 100, 0, 0, BaseDir::Documents);
    EXPECT_EQ(missing.image, nullptr);
    EXPECT_EQ(missing.scale, 1);
    EXPECT_EQ(imageUtil::fillIn("none.png", 100, 100, 0, 0, BaseDir::Documents).image, nullptr);
}

TEST_F(ImageUtilTest, GivenSizesAreStretchedToTheCoverOrContainBox) {
    // A 512 x 512 background over a 1080 x 1920 screen; a 720 x 960 page into 1080 x 1080.
    auto bg = imageUtil::scaleFill("res2/bg.png", 512, 512, 1080, 1920);
    ASSERT_TRUE(bg.image);
    // The larger ratio wins: 1080 / 512 is about 2.11 and 1920 / 512 is 3.75. The square becomes
    // 1920 x 1920 and is 840 wider than the screen. Here the enlargement is in the object's width
    // and height.
    EXPECT_DOUBLE_EQ(bg.scale, 1920.0 / 512);
    EXPECT_DOUBLE_EQ(bg.image->width(), 1920);
    EXPECT_DOUBLE_EQ(bg.image->height(), 1920);
    EXPECT_EQ(bg.image->parent(), nullptr) << "the caller places it";

    auto page = imageUtil::scaleFit("res2/bgs/mech1.png", 720, 960, 1080, 1080);
    ASSERT_TRUE(page.image);
    // The smaller ratio wins: 1080 / 720 is 1.5 and 1080 / 960 is 1.125, so the page is 720 *
    // 1.125 = 810 wide and fills the height.
    EXPECT_DOUBLE_EQ(page.scale, 1080.0 / 960);
    EXPECT_DOUBLE_EQ(page.image->width(), 810);
    EXPECT_DOUBLE_EQ(page.image->height(), 1080);
}

TEST_F(ImageUtilTest, FlipMeNarrowsAndReturns) {
    auto card = engine::Rect::create(0, 0, 100, 100, stage.get());
    bool done = false;
    imageUtil::flipMe(
        card, 400, [&] { done = true; }, 100);
    runTo(100);
    EXPECT_DOUBLE_EQ(card->xScale, 1) << "waits for its delay";
    double narrowest = 1;
    // The turn takes 400 ms after a delay of 100 and so ends at 500. Sampling stops short of that,
    // which lets the callback be checked as not yet run; 520 is then late enough for it.
    while (engine::Clock::get().nowMs() < 480) {
        runFor(1);
        narrowest = std::min(narrowest, card->xScale);
    }
    EXPECT_DOUBLE_EQ(narrowest, 0.001) << "never exactly 0";
    EXPECT_FALSE(done);
    runTo(520);
    EXPECT_DOUBLE_EQ(card->xScale, 1);
    EXPECT_TRUE(done);
}

// Shrinking a picture needs a renderer to draw it with, so these tests add one to the fixture.
class ResizeTest : public ImageUtilTest {
  protected:
    void SetUp() override {
        ImageUtilTest::SetUp();
        renderer = engine::Renderer::create(540, 960, true);
        ASSERT_TRUE(renderer);
    }
    // The renderer goes before the base fixture takes the engine down. A test may already have
    // released it, as resetting an empty pointer does nothing.
    void TearDown() override {
        renderer.reset();
        ImageUtilTest::TearDown();
    }
    // Measures the file under its full path, and gives 0 x 0 if it does not load.
    std::pair<int, int> sizeOf(const std::string& name) {
        auto t = engine::loadTexture(docPath(name));
        return t ? std::pair{t->width(), t->height()} : std::pair{0, 0};
    }
    std::unique_ptr<engine::Renderer> renderer;
};

TEST_F(ResizeTest, SmallOrCloseEnoughPicturesAreLeftAlone) {
    struct Case {
        int w, h;
    };
    // No case needs a real reduction. 200 x 1000 would have to grow to cover the target (256 / 200
    // = 1.28), 256 x 256 fits exactly, and 300 x 300 would shrink just to 0.85 of its size, which
    // is not worth a new file.
    for (Case c :
         {Case{300, 300}, Case{200, 1000}, Case{1000, 200}, Case{256, 256}, Case{307, 300}}) {
        picture("u.png", c.w, c.h);
        const std::string before = bytesOf(docPath("u.png"));
        auto path = imageUtil::resizeToFillAndSave("u.png", 256, 256);
        ASSERT_TRUE(path) << c.w << "x" << c.h;
        EXPECT_EQ(*path, docPath("u.png").string());
        EXPECT_EQ(bytesOf(docPath("u.png")), before) << c.w << "x" << c.h;
    }
}

TEST_F(ResizeTest, ALargePictureShrinksToCoverAndReplacesItself) {
    picture("user.png", 1024, 768);
    // Shown once, so the old picture sits in the texture cache.
    ASSERT_TRUE(engine::textureForFile("user.png", BaseDir::Documents));
    // Cover needs the larger of 256 / 1024 and 256 / 768, which is a third. The width becomes
    // 341.33 and is stored as 341, the height is exactly 256.
    auto path = imageUtil::resizeToFillAndSave("user.png", 256, 256);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, docPath("user.png").string());
    EXPECT_EQ(sizeOf("user.png"), (std::pair{341, 256})) << "scaled by 256/768";
    // Asks by name, as the load before the resize did, so a cache entry left from the old picture
    // would show up here as a width of 1024.
    auto shown = engine::textureForFile("user.png", BaseDir::Documents);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 341) << "the next load shows the new picture";
    // The picture itself survived: red on the left, blue on the right.
    const auto& px = shown->pixels();
    // The index is (row * width + column) * 4 + channel: row 128 is the middle, column 20 lies in
    // the red half and column 320 in the blue one. The limit of 200 leaves room for filtering.
    EXPECT_GT(px[(128 * 341 + 20) * 4 + 0], 200);
    EXPECT_GT(px[(128 * 341 + 320) * 4 + 2], 200);
    for (auto& e : fs::directory_iterator(docPath(".")))
        EXPECT_EQ(e.path().filename(), "user.png") << "no temporary file is left behind";
}

TEST_F(ResizeTest, AFailedSaveReturnsNothingAndKeepsTheOldPicture) {
    picture("user.png", 1024, 768);
    const std::string before = bytesOf(docPath("user.png"));
    // The temporary file cannot be written: a folder with something in it stands at its name.
    fs::create_directories(docPath("user.png.resize.tmp") / "x");
    EXPECT_EQ(imageUtil::resizeToFillAndSave("user.png", 256, 256), std::nullopt);
    EXPECT_EQ(bytesOf(docPath("user.png")), before);
    EXPECT_TRUE(loggedContains("resizeToFillAndSave"));

    // With the obstacle gone, the missing renderer is the one thing left that can make the next
    // call fail.
    fs::remove_all(docPath("user.png.resize.tmp"));
    renderer.reset(); // nothing to draw the picture with
    EXPECT_EQ(imageUtil::resizeToFillAndSave("user.png", 256, 256), std::nullopt);
    EXPECT_EQ(bytesOf(docPath("user.png")), before);

    EXPECT_EQ(imageUtil::resizeToFillAndSave("user.png", 0, 256), std::nullopt);
    EXPECT_EQ(bytesOf(docPath("user.png")), before) << "an empty target leaves the picture";

    // A missing source gives no path, and no file may appear under its name.
    EXPECT_EQ(imageUtil::resizeToFillAndSave("missing.png", 256, 256), std::nullopt);
    EXPECT_FALSE(fs::exists(docPath("missing.png")));
}

} // namespace
} // namespace vendrix::test
