// Pictures as the engine loads them: the game's own pictures are known by their file's header
// and decoded when first used, the same file comes from the cache, and pictures from elsewhere
// are checked as they are read; a missing file or one that stops decoding gives what it always
// gave (nothing, or a transparent picture of its size, with a console line).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

using namespace vendrix::engine;
namespace fs = std::filesystem;

namespace {

class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vendrix-texture-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "res");
        fs::create_directories(m_dir / "docs");
        m_resource = baseDir(BaseDir::Resource);
        m_documents = baseDir(BaseDir::Documents);
        setBaseDir(BaseDir::Resource, m_dir / "res");
        setBaseDir(BaseDir::Documents, m_dir / "docs");
        clearTextureCache();
        m_previous = setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        setLogSink(m_previous);
        clearTextureCache();
        setBaseDir(BaseDir::Resource, m_resource);
        setBaseDir(BaseDir::Documents, m_documents);
        fs::remove_all(m_dir);
    }
    // A 6 x 4 PNG: opaque red, and a half-transparent white texel at (1, 0).
    fs::path picture(const std::string& folder, const std::string& name) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6, 4, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
        auto* px = static_cast<uint8_t*>(s->pixels);
        px[4] = px[5] = px[6] = 255, px[7] = 128;
        const fs::path path = m_dir / folder / name;
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }
    // The same file cut after its header and first bytes of data.
    fs::path truncated(const std::string& folder, const std::string& name) {
        const fs::path path = picture(folder, name);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, 45);
        return path;
    }
    std::vector<std::string> lines;

  private:
    fs::path m_dir, m_resource, m_documents;
    LogSink m_previous;
};

} // namespace

TEST_F(TextureTest, TheGamesOwnPicturesDecodeWhenFirstUsed) {
    picture("res", "a.png");
    auto t = textureForFile("a.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 6);
    EXPECT_EQ(t->height(), 4);
    EXPECT_FALSE(t->decoded()) << "its size came from the header";
    EXPECT_EQ(textureForFile("a.png"), t) << "one picture per file";
    const auto& px = t->pixels();
    EXPECT_TRUE(t->decoded());
    ASSERT_EQ(px.size(), 6u * 4 * 4);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{px[4], px[5], px[6], px[7]}),
              (std::vector<int>{128, 128, 128, 128}))
        << "premultiplied";
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextureTest, FilesThatDoNotDecodeGiveWhatTheyAlwaysGave) {
    struct Case {
        const char* what;
        BaseDir dir;
        std::string file;
        bool texture;       // a picture comes back
        bool saysSomething; // a console line, once it is read
    };
    truncated("res", "cut.png");
    truncated("docs", "cut.png");
    const Case cases[] = {
        {"the game's own picture cut short: transparent at its size once used", BaseDir::Resource,
         "cut.png", true, true},
        {"a downloaded picture cut short: none", BaseDir::Documents, "cut.png", false, true},
        {"a missing picture: none", BaseDir::Resource, "missing.png", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        auto t = textureForFile(c.file, c.dir);
        ASSERT_EQ(t != nullptr, c.texture);
        if (t) {
            EXPECT_EQ(t->width(), 6);
            EXPECT_TRUE(lines.empty()) << "nothing read yet";
            const auto& px = t->pixels();
            ASSERT_EQ(px.size(), 6u * 4 * 4);
            for (auto v : px)
                ASSERT_EQ(v, 0);
        }
        EXPECT_EQ(!lines.empty(), c.saysSomething);
    }
}
