// Reading atlases and skeleton files: regions turned and trimmed, the older atlas keys, page
// images loaded once, and bad input answered with an error naming the file and the entry.
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/files.h"
#include "engine/log.h"
#include "skeleton_support.h"

using namespace skeleton_test;
namespace fs = std::filesystem;

// These tests feed small atlas and skeleton texts to the readers and compare the result with
// values worked out by hand. Atlas text is parsed directly where only regions and page coordinates
// matter, and loaded from a temporary folder where page images are needed. The skeleton tests
// resolve attachments against an atlas parsed from the same shared text. Bad input must give a
// null result plus a message, which is searched for the name of the file or image at fault. The
// last test takes over the log to count what is reported for features that are left out.
TEST(AtlasTest, RegionsTurnedTrimmedAndInTheOlderForm) {
    std::string e;
    auto atlas = Atlas::parse(std::string(kAtlas) + R"(
second.png
size: 128, 128
filter: Nearest, Linear
repeat: xy
old
  rotate: false
  xy: 10, 20
  size: 30, 40
  orig: 34, 44
  offset: 2, 3
  index: 5
)",
                              "tiny.atlas", &e);
    ASSERT_TRUE(atlas) << e;
    ASSERT_EQ(atlas->pages().size(), 2u);
    EXPECT_EQ(atlas->pages()[1].minFilter, "Nearest");
    EXPECT_EQ(atlas->pages()[1].magFilter, "Linear");
    EXPECT_EQ(atlas->pages()[1].repeat, "xy");
    const AtlasRegion* old = atlas->findRegion("old");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->page, 1);
    EXPECT_EQ(old->x, 10);
    EXPECT_EQ(old->height, 40);
    EXPECT_EQ(old->originalWidth, 34);
    EXPECT_EQ(old->offsetY, 3);
    EXPECT_EQ(old->index, 5);
    EXPECT_EQ(atlas->findRegion("missing"), nullptr);

    // The turned arm: its top-right corner is the page rectangle's top-left (32..40, 0..32).
    const AtlasRegion& arm = *atlas->findRegion("arm");
    const AtlasPage& page = atlas->page(arm);
    float u, v;
    struct {
        double s, t;
        float u, v;
    } corners[] = {{0, 0, 32 / 64.f, 32 / 64.f},
                   {1, 0, 32 / 64.f, 0},
                   {1, 1, 40 / 64.f, 0},
                   {0, 1, 40 / 64.f, 32 / 64.f}};
    // The first two arguments are fractions across and down the upright picture, and u and v are
    // fractions of the 64 px page. Going across the picture climbs the page, v falling from 0.5 to
    // 0, while going down it moves right, u rising from 0.5 to 0.625.
    for (auto& c : corners) {
        arm.pageUv(c.s, c.t, page, u, v);
        EXPECT_FLOAT_EQ(u, c.u) << c.s << "," << c.t;
        EXPECT_FLOAT_EQ(v, c.v) << c.s << "," << c.t;
    }
    // Half and three quarter turns of the same 32x8 picture.
    AtlasRegion turned = arm;
    // Only the angle changes on this copy. Position and unturned size stay the same, so the half
    // turn covers x 32 to 64 and y 0 to 8, while 270 degrees swaps the sides to x 32 to 40 and y 0
    // to 32.
    turned.degrees = 180;
    turned.pageUv(0, 0, page, u, v); // top-left lands bottom-right of a 32x8 rectangle
    EXPECT_FLOAT_EQ(u, 64 / 64.f);
    EXPECT_FLOAT_EQ(v, 8 / 64.f);
    turned.degrees = 270;
    turned.pageUv(0, 0, page, u, v); // top-left lands top-right of an 8x32 rectangle
    EXPECT_FLOAT_EQ(u, 40 / 64.f);
    EXPECT_FLOAT_EQ(v, 0);
    // The trimmed head: the original picture's centre is 12 px into the packed rectangle.
    const AtlasRegion& head = *atlas->findRegion("head");
    // The fractions refer to the untrimmed picture, not the packed rectangle. The rectangle starts
    // at (0, 32) on the page, so the centre lies at pixel (12, 44), giving u 0.1875 and v 0.6875.
    head.pageUv(0.5, 0.5, page, u, v);
    EXPECT_FLOAT_EQ(u, 12 / 64.f);
    EXPECT_FLOAT_EQ(v, (32 + 12) / 64.f);

    // In order: a region reaching 15 on a page 10 wide, a size that is no number, a property
    // before any page, empty text, a region name used twice, and an unknown rotate value.
    const char* bad[] = {
        "page.png\nsize: 10, 10\nr\n  bounds: 5, 5, 10, 10\n",
        "page.png\nsize: 10, x\n",
        "  size: 1, 1\n",
        "",
        "page.png\nsize: 64, 64\nr\n  bounds: 0, 0, 4, 4\nr\n  bounds: 0, 0, 4, 4\n",
        "page.png\nr\n  rotate: sideways\n"};
    for (const char* text : bad) {
        // A fresh string for each text, so a message left by the previous one cannot satisfy the
        // check.
        std::string err;
        EXPECT_EQ(Atlas::parse(text, "bad.atlas", &err), nullptr) << text;
        EXPECT_NE(err.find("bad.atlas"), std::string::npos) << err;
    }
}

TEST(AtlasTest, PagesLoadOnceFromTheAtlasFolder) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vendrix_atlas_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // The "data/..." paths below are resolved against this folder, so it has to be set before the
    // first load.
    vendrix::engine::setBaseDir(vendrix::engine::BaseDir::Temporary, dir);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0x80ffffff);
    ASSERT_EQ(IMG_SavePNG(s, (dir / "data" / "tiny.png").c_str()), 0);
    SDL_FreeSurface(s);
    // Each stream is a temporary destroyed at the end of its statement, which flushes and closes
    // the file before it is read back.
    std::ofstream(dir / "data" / "tiny.atlas") << kAtlas;
    // The same page under a second atlas name: sharing has to depend on the image, not on the
    // atlas file.
    std::ofstream(dir / "data" / "other.atlas") << kAtlas;
    std::ofstream(dir / "data" / "lost.atlas") << "nothere.png\nsize: 4, 4\n";
    using vendrix::engine::BaseDir;
    std::string e;
    auto a = Atlas::load("data/tiny.atlas", BaseDir::Temporary, &e);
    ASSERT_TRUE(a) << e;
    auto b = Atlas::load("data/other.atlas", BaseDir::Temporary, &e);
    ASSERT_TRUE(b) << e;
    // Checked before the comparison, since two null textures would also be equal.
    ASSERT_TRUE(a->pages()[0].texture);
    EXPECT_EQ(a->pages()[0].texture, b->pages()[0].texture); // the same image, loaded once
    EXPECT_EQ(a->pages()[0].texture->width(), 64);

    EXPECT_EQ(Atlas::load("data/none.atlas", BaseDir::Temporary, &e), nullptr);
    EXPECT_NE(e.find("data/none.atlas"), std::string::npos) << e;
    // This atlas file exists, so the message has to name the image that could not be found.
    EXPECT_EQ(Atlas::load("data/lost.atlas", BaseDir::Temporary, &e), nullptr);
    EXPECT_NE(e.find("nothere.png"), std::string::npos) << e;
    fs::remove_all(dir);
}

TEST(SkeletonFileTest, BadFilesNameTheFileAndTheEntry) {
    auto atlas = Atlas::parse(kAtlas, "tiny.atlas", nullptr);
    ASSERT_TRUE(atlas);
    SkeletonJson reader(atlas);
    // The fragments build on one another: bones, then slots using bone "b", then a skin supplying
    // the "body" that slot "s" asks for. Stopping at slots is therefore itself an error, and one
    // of the cases.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "b", "parent": "root"}])";
    const std::string slots =
        bones + R"(, "slots": [{"name": "s", "bone": "b", "attachment": "body"}])";
    const std::string skin =
        R"(, "skins": [{"name": "default", "attachments": {"s": {"body": {}}}}])";
    // The expected text pins down which entry is blamed, not just that reading failed. In the mesh
    // with 1e20, three uv pairs with 15 vertex numbers instead of 6 mean weighted vertices, so
    // that first number is read as a bone count.
    struct {
        std::string text, expect;
    } cases[] = {
        {"{not json", "not JSON"},
        {skeletonFile(bones, "3.8.99"), "3.8.99"},
        {skeletonFile(bones, "4.01"), "4.01"},
        {R"({"bones": [{"name": "root"}]})", "version"},
        {skeletonFile(R"("bones": [{"name": "root"}, {"name": "b", "parent": "ghost"}])"),
         "bone \"ghost\""},
        {skeletonFile(bones + R"(, "slots": [{"name": "s", "bone": "ghost"}])"), "bone \"ghost\""},
        {skeletonFile(slots), "attachment \"body\""},
        {skeletonFile(slots + R"(, "skins": [{"name": "default", "attachments": {"s":
            {"body": {"path": "nowhere"}}}}])"),
         "region \"nowhere\""},
        {skeletonFile(bones + R"(, "skins": [{"name": "default", "attachments": {"ghost":
            {"body": {}}}}])"),
         "slot \"ghost\""},
        {skeletonFile(slots + skin + R"(, "animations": {"a": {"bones": {"ghost":
            {"rotate": [{"value": 1}]}}}})"),
         "bone \"ghost\""},
        {skeletonFile(slots + skin + R"(, "animations": {"a": {"slots": {"s":
            {"attachment": [{"name": "hat"}]}}}})"),
         "attachment \"hat\""},
        {skeletonFile(slots + skin + R"(, "animations": {"a": {"events": [{"name": "boom"}]}})"),
         "event \"boom\""},
        {skeletonFile(slots + skin + R"(, "animations": {"a": {"bones": {"b":
            {"rotate": [{"value": "x"}]}}}})"),
         "\"value\""},
        {skeletonFile(bones + R"(, "ik": [{"name": "k", "bones": ["b"], "target": "ghost"}])"),
         "ik constraint \"k\""},
        // A skin attachment nested 50,000 deep is refused before anything reads it.
        {skeletonFile(slots + R"(, "skins": [{"name": "default", "attachments": {"s": {"body":
            {"extra": )" +
                      std::string(50000, '[') + std::string(50000, ']') + "}}}}]"),
         "nested deeper"},
        // Numbers no file of ours holds, which would overflow on their way to ints and floats.
        {skeletonFile(slots + skin + R"(, "events": {"e": {"int": 1e30}})"), "\"int\""},
        {skeletonFile(slots + R"(, "skins": [{"name": "default", "attachments": {"s": {"body":
            {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
             "vertices": [1e20, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1]}}}}])"),
         "attachment \"body\""},
        {skeletonFile(slots + R"(, "skins": [{"name": "default", "attachments": {"s": {"body":
            {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 4e12],
             "vertices": [0, 0, 1, 0, 1, 1]}}}}])"),
         "triangle"},
        {skeletonFile(slots + R"(, "skins": [{"name": "default", "attachments": {"s": {"body":
            {"width": 1e300}}}}])"),
         "\"width\""},
        {skeletonFile(slots + skin + R"(, "animations": {"a": {"drawOrder": [{"offsets":
            [{"slot": "s", "offset": 1e40}]}]}})"),
         "offset"},
    };
    // One reader serves all the cases, so a failed read must leave nothing behind that affects the
    // next.
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(reader.read(c.text, "broken.json", &err), nullptr) << c.text;
        EXPECT_NE(err.find("broken.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(reader.readFile("no/such.json", vendrix::engine::BaseDir::Temporary, &err), nullptr);
    EXPECT_NE(err.find("no/such.json"), std::string::npos);
}

TEST(SkeletonFileTest, WhatCannotBeDrawnIsSkippedWithOneLine) {
    std::vector<std::string> lines;
    // The sink copies each line into a string of its own, because the view is only lent for the
    // call.
    auto old = vendrix::engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    auto data = readSkeleton(R"("bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
        "slots": [{"name": "s", "bone": "b", "dark": "000000", "attachment": "body"},
                  {"name": "clip", "bone": "b"}],
        "path": [{"name": "p", "bones": ["b"], "target": "clip"}],
        "skins": [{"name": "default", "attachments": {"s": {"body": {}},
                   "clip": {"c": {"type": "clipping", "end": "s", "vertices": [0, 0, 1, 1, 1, 0]},
                            "box": {"type": "boundingbox", "vertices": [0, 0, 1, 1, 1, 0]}}}},
                  {"name": "other", "attachments": {"s": {"alt": {"path": "head"}}}}],
        "animations": {"a": {"slots": {"s": {"rgba2": [{"light": "ffffffff", "dark": "000000"}]}}}})");
    // Put back before any assertion can leave the test, as the sink refers to the local list of
    // lines.
    vendrix::engine::setLogSink(old);
    ASSERT_TRUE(data);
    // The two-colour tint appears both on the slot and in the animation, yet everything skipped
    // shares a single line.
    ASSERT_EQ(lines.size(), 1u);
    for (const char* what : {"test.json", "two-colour tint", "clipping", "path constraints"})
        EXPECT_NE(lines[0].find(what), std::string::npos) << lines[0];
    // Other skins are read; the default one is used unless another is chosen.
    auto sk = Skeleton::create(data);
    EXPECT_TRUE(sk->setAttachment("s", "alt") == false); // not in the default skin
    EXPECT_TRUE(sk->setSkin("other"));
    EXPECT_TRUE(sk->setAttachment("s", "alt"));
    // "alt" has its own path, so the region found carries the path's name and not the
    // attachment's.
    EXPECT_EQ(sk->findSlot("s")->attachment->region->name, "head");
    EXPECT_FALSE(sk->setSkin("ghost"));
}
