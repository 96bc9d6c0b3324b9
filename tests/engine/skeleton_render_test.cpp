// A tiny skeleton of our own drawn by the engine: its slots become meshes of the drawing group,
// updated in place frame to frame and reordered by the draw order, and rendered headless at three
// times of its animation (PNGs under build/test_output/skeleton/).
#include <array>
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/skeleton/skeleton_animator.h"
#include "skeleton_support.h"

using namespace skeleton_test;
namespace fs = std::filesystem;
namespace eng = vendrix::engine;

namespace {

// Body, arm (green at the shoulder, blue at the hand), head (yellow, a dark eye at its top-left)
// and a violet band weighted between body and arm.
const char* kTiny = R"("bones": [{"name": "root"},
      {"name": "body", "parent": "root", "y": 60},
      {"name": "head", "parent": "body", "y": 70},
      {"name": "arm", "parent": "body", "x": 30, "y": 20, "length": 70}],
    "slots": [{"name": "arm", "bone": "arm", "attachment": "arm"},
              {"name": "body", "bone": "body", "attachment": "body"},
              {"name": "band", "bone": "body", "attachment": "gem", "color": "ffffffc0"},
              {"name": "head", "bone": "head", "attachment": "head"}],
    "skins": [{"name": "default", "attachments": {
      "arm": {"arm": {"x": 35, "width": 70, "height": 16}},
      "body": {"body": {"width": 64, "height": 64}},
      "band": {"gem": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1, 0, 1],
                "triangles": [0, 1, 2, 2, 3, 0], "hull": 4,
                "vertices": [1, 1, 20, -8, 1,  1, 3, 40, 8, 1,  1, 3, 40, -8, 1,  1, 1, 20, -24, 1]}},
      "head": {"head": {"width": 48, "height": 48}}}}],
    "events": {"ping": {}},
    "animations": {"wave": {
      "bones": {"arm": {"rotate": [{"value": -30, "curve": [0.25, -30, 0.25, 60]},
                                  {"time": 0.5, "value": 60}, {"time": 1, "value": -30}]},
                "body": {"translate": [{"y": 0}, {"time": 0.5, "y": 12}, {"time": 1, "y": 0}]}},
      "slots": {"head": {"rgba": [{"color": "ffffffff"}, {"time": 0.5, "color": "ff6060ff"},
                                  {"time": 1, "color": "ffffffff"}]}},
      "drawOrder": [{"time": 0.5, "offsets": [{"slot": "head", "offset": -3}]},
                    {"time": 0.9}],
      "events": [{"time": 0.5, "name": "ping"}]}})";

void fill(SDL_Surface* s, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(s, &rect, SDL_MapRGBA(s->format, r, g, b, 255));
}

class SkeletonRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::resetEngine();
        dir = fs::temp_directory_path() / ("vendrix_skeleton_render_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        eng::setBaseDir(eng::BaseDir::Temporary, dir);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, 0);
        fill(s, 0, 0, 32, 32, 90, 40, 10);     // body border
        fill(s, 2, 2, 28, 28, 240, 140, 40);   // body
        fill(s, 32, 0, 8, 16, 40, 90, 230);    // arm, hand half (turned on the page)
        fill(s, 32, 16, 8, 16, 40, 200, 60);   // arm, shoulder half
        fill(s, 0, 32, 24, 24, 250, 220, 40);  // head
        fill(s, 2, 34, 5, 5, 30, 30, 30);      // eye
        fill(s, 40, 32, 24, 24, 170, 60, 220); // band
        ASSERT_EQ(IMG_SavePNG(s, (dir / "data" / "tiny.png").c_str()), 0);
        SDL_FreeSurface(s);
        std::ofstream(dir / "data" / "tiny.atlas") << kAtlas;
        std::string e;
        auto atlas = Atlas::load("data/tiny.atlas", eng::BaseDir::Temporary, &e);
        ASSERT_TRUE(atlas) << e;
        data = SkeletonJson(atlas).read(skeletonFile(kTiny), "tiny.json", &e);
        ASSERT_TRUE(data) << e;
        sk = Skeleton::create(data);
        state = std::make_shared<AnimationState>(std::make_shared<AnimationStateData>(data));
    }
    void TearDown() override {
        renderer.reset();
        eng::Display::setCurrent(nullptr);
        eng::resetEngine();
        fs::remove_all(dir);
    }
    std::vector<std::string> childOrder() const {
        std::vector<std::string> out;
        for (auto& c : sk->drawGroup()->children())
            out.push_back(c->name);
        return out;
    }

    fs::path dir;
    SkeletonDataPtr data;
    SkeletonPtr sk;
    AnimationStatePtr state;
    std::unique_ptr<eng::Display> display;
    std::unique_ptr<eng::Renderer> renderer;
};

} // namespace

TEST_F(SkeletonRenderTest, SlotsAreMeshesUpdatedInPlaceAndReordered) {
    sk->updateWorldTransform();
    using Names = std::vector<std::string>;
    EXPECT_EQ(childOrder(), (Names{"arm", "body", "band", "head"}));
    EXPECT_EQ(sk->group()->child(1), sk->drawGroup());
    std::vector<eng::Mesh*> meshes;
    for (auto& c : sk->drawGroup()->children())
        meshes.push_back(static_cast<eng::Mesh*>(c.get()));
    EXPECT_EQ(meshes[2]->numVertices(), 4u);
    EXPECT_EQ(meshes[2]->vertexColor(0).a, 192 / 255.f);
    const float* storage = meshes[1]->vertices().data();
    double bodyTop = meshes[1]->localBounds().yMax;
    EXPECT_NEAR(bodyTop, 92, 1e-4);

    state->addAnimation(0, "wave", true, 0);
    state->update(0.5);
    state->apply(*sk);
    sk->updateWorldTransform();
    // Same meshes, same storage, new positions; the head went to the back.
    EXPECT_EQ(childOrder(), (Names{"head", "arm", "body", "band"}));
    EXPECT_EQ(meshes[1]->vertices().data(), storage);
    EXPECT_NEAR(meshes[1]->localBounds().yMax, 104, 1e-4);
    EXPECT_NEAR(sk->findSlot("head")->mesh->vertexColor(0).g, 0x60 / 255.f, 1e-6);
    for (auto& c : sk->drawGroup()->children())
        EXPECT_NE(std::find(meshes.begin(), meshes.end(), c.get()), meshes.end());

    // A slot without an attachment draws nothing and has no bounds.
    ASSERT_TRUE(sk->setAttachment("head", ""));
    sk->updateWorldTransform();
    EXPECT_FALSE(sk->findSlot("head")->mesh->isVisible);
    EXPECT_TRUE(sk->findSlot("head")->mesh->localBounds().empty());
    EXPECT_FALSE(sk->setAttachment("nose", ""));
    EXPECT_FALSE(sk->setAttachment("head", "hat"));
}

TEST_F(SkeletonRenderTest, RenderedAtThreeTimesOfItsAnimation) {
    auto device = eng::deviceProfile("android-phone")->withPixelSize(540, 960);
    display = std::make_unique<eng::Display>(device);
    eng::Display::setCurrent(display.get());
    renderer = eng::Renderer::create(device.pixelWidth, device.pixelHeight, true);
    ASSERT_TRUE(renderer);
    auto holder = eng::Group::create(display->scenes());
    holder->x = 540;
    holder->y = 1300;
    holder->insert(sk->group());
    sk->scaleX = 3;
    sk->scaleY = -3; // the file's y axis points up
    state->addAnimation(0, "wave", true, 0);
    fs::path out = fs::path(VENDRIX_BINARY_DIR) / "test_output" / "skeleton";
    fs::create_directories(out);
    auto id = animateEachFrame(sk, state, holder);
    struct Shot {
        double atMs;
        const char* file;
    } shots[] = {{0, "wave_0.00.png"}, {250, "wave_0.25.png"}, {500, "wave_0.50.png"}};
    double armTipY[3];
    int i = 0;
    for (auto& s : shots) {
        eng::Runtime::get().step(s.atMs);
        renderer->renderFrame(*display);
        ASSERT_TRUE(renderer->savePng(out / s.file));
        // All four meshes come from one page: they batch into a single draw call.
        EXPECT_LE(renderer->stats().drawCalls, 2) << s.file;
        eng::Point tip = sk->findBone("arm")->localToWorld({70, 0});
        armTipY[i++] = tip.y;
    }
    // The arm swings up (screen y shrinks) from -30 to +60 degrees.
    EXPECT_GT(armTipY[0], armTipY[1]);
    EXPECT_GT(armTipY[1], armTipY[2]);
    // On screen: the body's centre is its orange; the arm is green at the shoulder and blue at
    // the hand, so its turned region is read the right way round (the band, which covers the
    // shoulder, is taken off for the look).
    ASSERT_TRUE(sk->setAttachment("band", ""));
    sk->updateWorldTransform();
    renderer->renderFrame(*display);
    auto pixels = renderer->readPixels();
    auto colourAt = [&](const char* bone, double lx, double ly) {
        eng::Point c = holder->localToContent(sk->findBone(bone)->localToWorld({lx, ly}));
        eng::Point px = display->contentToPixels().apply(c);
        const uint8_t* q =
            pixels.data() +
            (static_cast<size_t>(px.y) * renderer->width() + static_cast<size_t>(px.x)) * 4;
        return std::array<int, 3>{q[0], q[1], q[2]};
    };
    struct {
        const char* bone;
        double x, y;
        int r, g, b;
    } looks[] = {
        {"body", 0, 0, 240, 140, 40}, {"arm", 12, 0, 40, 200, 60}, {"arm", 62, 0, 40, 90, 230}};
    for (auto& l : looks) {
        auto c = colourAt(l.bone, l.x, l.y);
        EXPECT_NEAR(c[0], l.r, 8) << l.bone << " " << l.x;
        EXPECT_NEAR(c[1], l.g, 8) << l.bone << " " << l.x;
        EXPECT_NEAR(c[2], l.b, 8) << l.bone << " " << l.x;
    }
    // The frame listener belongs to the holder: removed with it, the skeleton stops moving.
    holder->removeSelf();
    double y = sk->findBone("arm")->worldY;
    eng::Runtime::get().step(900);
    EXPECT_DOUBLE_EQ(sk->findBone("arm")->worldY, y);
    eng::skeleton::stopAnimating(id);
}
