// Image sheets (uniform, listed, trimmed, named; the JSON the asset tools write) and sprite
// sequences played on the engine's frame clock.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/clock.h"
#include "engine/files.h"
#include "engine/image_sheet.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/sprite.h"

using namespace vendrix::engine;

namespace {

TexturePtr blank(int w, int h) {
    return std::make_shared<Texture>(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4));
}

ImageSheetPtr strip(int n) {
    return ImageSheet::uniform(blank(50 * n, 51), {50, 51, n});
}

} // namespace

TEST(ImageSheetTest, UniformFramesWithBorderAndSpacing) {
    // loading.png: 4 frames of 64 at x = 1, 67, 133, 199, y = 1.
    auto sheet = ImageSheet::uniform(blank(264, 66), {64, 64, 4, 1, 2});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->numFrames(), 4);
    const int xs[] = {1, 67, 133, 199};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(sheet->frame(i)->x, xs[i - 1]);
        EXPECT_EQ(sheet->frame(i)->y, 1);
        EXPECT_EQ(sheet->frame(i)->sourceWidth, 64);
    }
    EXPECT_EQ(sheet->frame(0), nullptr);
    EXPECT_EQ(sheet->frame(5), nullptr);
    // Asking for more frames than fit keeps those that do.
    EXPECT_EQ(ImageSheet::uniform(blank(100, 51), {50, 51, 8})->numFrames(), 2);
    EXPECT_EQ(ImageSheet::uniform(blank(10, 10), {50, 51, 1}), nullptr);
}

TEST(ImageSheetTest, JsonSheetWithTrimmedAndNamedFrames) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vendrix_sheet_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setBaseDir(BaseDir::Temporary, dir);
    // The hand: 519x239, the second frame trimmed inside a 172x236 frame at offset (1, 1).
    std::ofstream(dir / "hand.json") << R"({"width": 519, "height": 239, "frames": [
        {"name": "a", "x": 174, "y": 2, "width": 172, "height": 232,
         "sourceX": 0, "sourceY": 0, "sourceWidth": 172, "sourceHeight": 236},
        {"name": "b", "x": 2, "y": 2, "width": 170, "height": 235,
         "sourceX": 1, "sourceY": 1, "sourceWidth": 172, "sourceHeight": 236},
        {"x": 348, "y": 2, "width": 169, "height": 229}]})";
    auto tex = blank(519, 239);
    auto sheet = ImageSheet::fromJson(tex, nlohmann::json::parse(std::ifstream(dir / "hand.json")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->numFrames(), 3);
    EXPECT_EQ(sheet->frameIndex("b"), 2);
    EXPECT_EQ(sheet->frameIndex("missing"), 0);
    auto g = sheet->geometry(2);
    EXPECT_FLOAT_EQ(g.u0, 2.f / 519);
    EXPECT_FLOAT_EQ(g.v1, 237.f / 239);
    EXPECT_DOUBLE_EQ(g.x0, 1.0 / 172);
    EXPECT_DOUBLE_EQ(g.y1, 236.0 / 236);
    EXPECT_EQ(sheet->frame(3)->sourceWidth, 169); // untrimmed: its own size

    // A sized frame scales the untrimmed area.
    auto img = Image::fromSheet(sheet, 2, 86, 118);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width(), 86);
    auto natural = Image::fromSheet(sheet, 2);
    EXPECT_EQ(natural->width(), 172);
    EXPECT_EQ(natural->height(), 236);
    EXPECT_EQ(Image::fromSheet(sheet, 9), nullptr);

    const char* bad[] = {
        R"({"frames": 3})",
        R"({"width": 100, "height": 100, "frames": [{"x": 90, "y": 0, "width": 20, "height": 5}]})",
        R"({"frames": [{"x": 0, "y": 0, "width": 10, "height": 10, "sourceX": 5,
            "sourceWidth": 12, "sourceHeight": 10}]})",
        R"([1, 2])",
    };
    for (const char* b : bad)
        EXPECT_EQ(ImageSheet::fromJson(tex, nlohmann::json::parse(b)), nullptr) << b;
    std::ofstream(dir / "broken.json") << "{not json";
    EXPECT_EQ(ImageSheet::load("broken", BaseDir::Temporary), nullptr);
    EXPECT_EQ(ImageSheet::load("absent", BaseDir::Temporary), nullptr);
}

namespace {

// A frame table as a resource file: a folder of its own as the resource base while it lives.
class SheetResource {
  public:
    SheetResource() : m_old(baseDir(BaseDir::Resource)) {
        // Tests run in parallel processes: a folder of this process's own.
        m_dir = std::filesystem::temp_directory_path() /
                ("vendrix_sheet_resource_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        setBaseDir(BaseDir::Resource, m_dir);
        m_prevSink = setLogSink([](std::string_view) {});
    }
    ~SheetResource() {
        setLogSink(m_prevSink);
        setBaseDir(BaseDir::Resource, m_old);
        std::filesystem::remove_all(m_dir);
    }
    void write(const std::string& text) { std::ofstream(m_dir / "table.json") << text; }

  private:
    std::filesystem::path m_dir, m_old;
    LogSink m_prevSink;
};

} // namespace

TEST(ImageSheetTest, AFrameTableReadAsAResourceDrawsAsASheet) {
    // The resource reader and the image sheet share one frame type: a table read by one is
    // drawn by the other with every field, the trimmed flag included.
    SheetResource res;
    res.write(R"({"width": 64, "height": 32, "frames": [
        {"name": "plain", "x": 0, "y": 0, "width": 10, "height": 12},
        {"name": "cut", "x": 10, "y": 2, "width": 8, "height": 9,
         "sourceX": 1, "sourceY": 2, "sourceWidth": 12, "sourceHeight": 14}]})");
    auto table = readSheetTable("table");
    ASSERT_TRUE(table);
    std::vector<SheetFrame> frames = table->frames;
    auto sheet = ImageSheet::fromFrames(blank(64, 32), frames, table->width, table->height);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->numFrames(), 2);
    EXPECT_EQ(sheet->frameIndex("cut"), 2);
    EXPECT_FALSE(sheet->frame(1)->trimmed);
    EXPECT_TRUE(sheet->frame(2)->trimmed);
    EXPECT_EQ(sheet->frame(2)->sourceHeight, 14);
    auto g = sheet->geometry(2);
    EXPECT_FLOAT_EQ(g.u1, 18.f / 64);
    EXPECT_DOUBLE_EQ(g.y0, 2.0 / 14);
}

TEST(ImageSheetTest, NumbersPastTheRangeOfAnIntSpoilTheTable) {
    // Each table would be drawable if its number were cut to 32 bits or its sums wrapped; both
    // readers refuse it.
    struct Case {
        const char* what;
        std::string table;
    };
    auto one = [](const std::string& frame, const std::string& size = "64, \"height\": 32") {
        return "{\"width\": " + size + ", \"frames\": [" + frame + "]}";
    };
    const Case cases[] = {
        {"x + width wraps past the top of an int",
         one(R"({"x": 2147483647, "y": 0, "width": 2, "height": 2})")},
        {"y + height wraps", one(R"({"x": 0, "y": 2147483600, "width": 2, "height": 100})")},
        {"x cut to 32 bits would be 0",
         one(R"({"x": 4294967296, "y": 0, "width": 8, "height": 8})")},
        {"width cut to 32 bits would be 8",
         one(R"({"x": 0, "y": 0, "width": 4294967304, "height": 8})")},
        {"sourceX + width wraps",
         one(R"({"x": 0, "y": 0, "width": 8, "height": 8, "sourceX": 2147483647, "sourceY": 0,
                 "sourceWidth": 8, "sourceHeight": 8})")},
        {"sourceWidth cut to 32 bits would be 8",
         one(R"({"x": 0, "y": 0, "width": 8, "height": 8, "sourceX": 0, "sourceY": 0,
                 "sourceWidth": 4294967304, "sourceHeight": 8})")},
        {"sheet width cut to 32 bits would be 64",
         one(R"({"x": 0, "y": 0, "width": 8, "height": 8})", "4294967360, \"height\": 32")},
    };
    SheetResource res;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        res.write(c.table);
        EXPECT_FALSE(readSheetTable("table"));
        EXPECT_EQ(ImageSheet::fromJson(blank(64, 32), nlohmann::json::parse(c.table)), nullptr);
    }
    // The image sheet also takes numbers with a fraction; one no int holds spoils the table.
    for (const char* frame : {R"({"x": 0, "y": 0, "width": 1e300, "height": 8})",
                              R"({"x": -1e300, "y": 0, "width": 8, "height": 8})",
                              R"({"x": 0, "y": 0, "width": 8, "height": 8, "sourceX": 0,
                                  "sourceY": 0, "sourceWidth": 1e20, "sourceHeight": 8})"})
        EXPECT_EQ(ImageSheet::fromJson(blank(64, 32), nlohmann::json::parse(one(frame))), nullptr)
            << frame;
    // Edges exactly at the sheet's side still fit.
    res.write(one(R"({"x": 56, "y": 24, "width": 8, "height": 8})"));
    EXPECT_TRUE(readSheetTable("table"));
}

class SpriteTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::get().reset(); }
    void at(double ms) { Clock::get().advanceTo(ms); }
};

TEST_F(SpriteTest, SequencesFollowTheFrameClock) {
    struct Case {
        SpriteSequence seq;
        std::vector<std::pair<double, int>> frameAt; // ms after play -> sheet frame shown
        double doneAfterMs;                          // < 0: never ends
    };
    using D = SpriteSequence::Direction;
    const Case cases[] = {
        // coins_flip: 8 frames, 500 ms a pass, forever.
        {{"allWay", {}, 1, 8, 500, 0, D::Forward},
         {{0, 1}, {62, 1}, {63, 2}, {499, 8}, {500, 1}, {1070, 2}},
         -1},
        // The hand: 1,2,3,3,2 in 600 ms, once.
        {{"allWay", {1, 2, 3, 3, 2}, 1, 0, 600, 1, D::Forward},
         {{0, 1}, {130, 2}, {250, 3}, {370, 3}, {490, 2}, {5000, 2}},
         600},
        // "up": 3,1 in 100 ms, once.
        {{"up", {3, 1}, 1, 0, 100, 1, D::Forward}, {{0, 3}, {50, 1}, {99, 1}}, 100},
        // Walking fill: bounce over 4 frames, 400 ms a pass, twice, back on the first frame.
        {{"walk", {1, 3, 5, 7}, 1, 0, 400, 2, D::Bounce},
         {{0, 1}, {100, 3}, {300, 7}, {400, 5}, {500, 3}, {600, 1}, {700, 3}, {1200, 1}, {9000, 1}},
         1300},
    };
    double t0 = 1000;
    for (const auto& c : cases) {
        auto s = Sprite::create(strip(8), {c.seq});
        at(t0);
        s->play();
        for (auto [ms, expected] : c.frameAt) {
            at(t0 + ms);
            EXPECT_EQ(s->sheetFrame(), expected) << c.seq.name << " at " << ms;
        }
        if (c.doneAfterMs >= 0) {
            at(t0 + std::max(c.doneAfterMs, c.frameAt.back().first));
            EXPECT_FALSE(s->isPlaying()) << c.seq.name;
        } else {
            EXPECT_TRUE(s->isPlaying());
        }
        t0 = Clock::get().nowMs() + 1000;
    }
}

TEST_F(SpriteTest, PausePlaySetSequenceAndSetFrame) {
    auto sheet = strip(4);
    auto s = Sprite::create(sheet, {{"allWay", {}, 1, 4, 400, 0}, {"once", {4, 3}, 1, 0, 200, 1}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sequence(), "allWay");
    EXPECT_FALSE(s->isPlaying());
    at(100);
    EXPECT_EQ(s->frame(), 1); // not playing yet
    s->play();
    at(250);
    EXPECT_EQ(s->frame(), 2);
    s->pause();
    at(900);
    EXPECT_EQ(s->frame(), 2); // held while paused
    s->play();
    at(1000);
    EXPECT_EQ(s->frame(), 3); // goes on from where it stopped
    s->setFrame(4);
    EXPECT_EQ(s->frame(), 4);
    at(1100);
    EXPECT_EQ(s->frame(), 1);

    int ended = 0;
    s->addEventListener("sprite", [&](Event& e) {
        ended += e.phase == "ended";
        return false;
    });
    s->setSequence("once");
    EXPECT_EQ(s->sheetFrame(), 4);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    at(1200);
    s->update(Clock::get().nowMs());
    EXPECT_EQ(s->sheetFrame(), 3);
    at(1400);
    s->update(Clock::get().nowMs());
    s->update(Clock::get().nowMs());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(s->sheetFrame(), 3);
    s->play(); // a finished sequence starts over
    EXPECT_EQ(s->sheetFrame(), 4);
    s->setSequence("no such sequence");
    EXPECT_EQ(s->sequence(), "once");
    EXPECT_EQ(Sprite::create(nullptr, {}), nullptr);
    // Frames outside the sheet are left out rather than drawn from nowhere.
    auto odd = Sprite::create(sheet, {{"odd", {0, 2, 99}, 1, 0, 100}});
    EXPECT_EQ(odd->numFrames(), 1);
    EXPECT_EQ(odd->sheetFrame(), 2);
}
