// Checks the built resource folder against assets/manifest.json: every picture at its size, every
// sheet with its frame table, clue pictures, sounds that decode, fonts for every role, particle
// files with their textures, pictures stored to decode fast, and nothing built that the manifest
// does not know.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "social/bookData.h"
#include "screens/pageData.h"

using namespace vendrix::engine;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Holds the built resource folder against the manifest in the source tree, in both directions. The
// Assets fixture points the engine's resource folder at the build output, so the engine's own
// readers run on the real files, while SDL, FreeType and zlib open the pictures, sounds and fonts
// directly. Many tests gather their complaints in a stream called bad and compare it with an empty
// string at the end, so that one run names many faulty files instead of stopping at the first. The
// loader test works apart from this, on a small folder it writes itself.
const fs::path kAssets = fs::path(VENDRIX_BINARY_DIR) / "assets";

// Parsing runs with exceptions off: a missing or malformed file gives a discarded value, which
// SetUp turns into a readable failure.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, false);
}

// Parsed once, on the first call, and shared by the tests. The reference is const, so looking up
// an absent key with [] does not add it but breaks the library's precondition; a section must
// exist in the file before a test indexes it.
const json& manifest() {
    static const json m = readJson(fs::path(VENDRIX_SOURCE_DIR) / "assets/manifest.json");
    return m;
}

// Every picture with its size, from each section of plain pictures.
std::vector<std::pair<std::string, json>> allPictures() {
    // Paths are relative to the built folder, and each size is a JSON array of width, then height.
    std::vector<std::pair<std::string, json>> out;
    for (const char* section : {"pictures", "map_pictures"})
        for (auto& [path, size] : manifest()[section].items())
            out.emplace_back(path, size);
    return out;
}

// Owns a decoded picture, converted to RGBA32 so that each pixel is four bytes in the order red,
// green, blue, alpha whatever the file held. If loading or converting fails, s stays null, so
// callers test it before reading pixels; the destructor copes with null too. Rows are stepped by
// pitch, which may be wider than four times the width.
struct Surface {
    SDL_Surface* s = nullptr;
    explicit Surface(const fs::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Surface() { SDL_FreeSurface(s); }
    const uint8_t* at(int x, int y) const {
        return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    }
};

// Reads the list file the manifest names, one picture per line: the name up to the first space,
// the emoji after it. Blank lines and lines starting with # are skipped, and a line without a
// space gives the whole line as the name and an empty emoji.
std::vector<std::pair<std::string, std::string>> cluePictures() {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(fs::path(VENDRIX_SOURCE_DIR) / "assets" /
                     manifest()["clue_pictures"]["list"].get<std::string>());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto sp = line.find(' ');
        out.emplace_back(line.substr(0, sp), sp == std::string::npos ? "" : line.substr(sp + 1));
    }
    return out;
}

class Assets : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a parsed
    // manifest and an existing folder.
    void SetUp() override {
        ASSERT_FALSE(manifest().is_discarded()) << "assets/manifest.json is not valid JSON";
        ASSERT_TRUE(fs::is_directory(kAssets)) << "no built resources at " << kAssets;
        setBaseDir(BaseDir::Resource, kAssets);
    }
};

} // namespace

TEST_F(Assets, EveryPictureHasItsSize) {
    std::ostringstream bad;
    for (auto& [path, size] : allPictures()) {
        Surface s(kAssets / path);
        if (!s.s)
            bad << path << ": missing or unreadable\n";
        else if (s.s->w != size[0] || s.s->h != size[1])
            bad << path << ": " << s.s->w << "x" << s.s->h << ", expected " << size[0] << "x"
                << size[1] << "\n";
    }
    EXPECT_EQ(bad.str(), "");
}

TEST_F(Assets, SheetsMatchTheirFrameTables) {
    std::ostringstream bad;
    for (auto& [sheet, want] : manifest()["sheets"].items()) {
        // The table comes through the engine's reader, the picture straight from disk, and both
        // are held against the manifest.
        auto table = readSheetTable(sheet);
        Surface png(kAssets / (sheet + ".png"));
        if (!table || !png.s) {
            bad << sheet << ": table or picture missing\n";
            continue;
        }
        if (table->width != want["width"] || table->height != want["height"] ||
            png.s->w != want["width"] || png.s->h != want["height"])
            bad << sheet << ": sheet size differs\n";
        const auto& frames = want["frames"];
        // Frames are compared by position, so with differing counts the indexing below could run
        // past the end; the sheet is given up after one message.
        if (table->frames.size() != frames.size()) {
            bad << sheet << ": " << table->frames.size() << " frames, expected " << frames.size()
                << "\n";
            continue;
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto& w = frames[i];
            const auto& f = table->frames[i];
            std::string id = sheet + " frame " + std::to_string(i + 1) + " " + f.name;
            if (f.name != w["name"]) bad << id << ": expected name " << w["name"] << "\n";
            if (f.width != w["width"] || f.height != w["height"]) bad << id << ": size\n";
            // The place is checked only where the manifest fixes it; an entry with x must also
            // have y.
            if (w.contains("x") && (f.x != w["x"] || f.y != w["y"])) bad << id << ": place\n";
            // In the manifest, sourceWidth marks a trimmed frame. If the two sides disagree on
            // that, the first test is already true and the source fields, which may be absent, are
            // not read. They are compared only when both say trimmed.
            if (w.contains("sourceWidth") != f.trimmed ||
                (f.trimmed &&
                 (f.sourceX != w["sourceX"] || f.sourceY != w["sourceY"] ||
                  f.sourceWidth != w["sourceWidth"] || f.sourceHeight != w["sourceHeight"])))
                bad << id << ": trim\n";
            // A frame must hold a picture, not an empty or cut-off rectangle.
            int opaque = 0;
            for (int y = f.y; y < f.y + f.height; ++y)
                for (int x = f.x; x < f.x + f.width; ++x)
                    opaque += png.at(x, y)[3] > 0;
            if (opaque == 0) bad << id << ": empty\n";
            // Each pair is compared once, against earlier frames only. Touching edges do not
            // count: a frame at x 0 with width 4 and one at x 4 give 4 < 4, which is false.
            for (size_t j = 0; j < i; ++j) {
                const auto& g = table->frames[j];
                if (f.x < g.x + g.width && g.x < f.x + f.width && f.y < g.y + g.height &&
                    g.y < f.y + f.height)
                    bad << id << ": overlaps frame " << j + 1 << "\n";
            }
        }
    }
    EXPECT_EQ(bad.str(), "");
}

TEST_F(Assets, GoldenTwinsExistForExactlyNineCardFrames) {
    auto table = readSheetTable("res2/gameplay/qa_sheet");
    ASSERT_TRUE(table);
    std::set<std::string> twins;
    for (const auto& f : table->frames)
        if (f.name.ends_with("_gold")) twins.insert(f.name.substr(0, f.name.size() - 5));
    EXPECT_EQ(twins,
              (std::set<std::string>{"bar_bg_center", "bar_bg_side", "qBottom", "qCenter",
                                     "qCornerBottom", "qCornerTop", "qSide", "qTop", "qDotEmpty"}));
    // Indices count from 1, and 0 means the sheet has no such frame: bar_side has no golden twin,
    // as the set above shows.
    EXPECT_EQ(table->frameIndex("bar_side_gold"), 0);
    EXPECT_EQ(table->frameIndex("aSolBlue2Center"), 1);
    EXPECT_EQ(table->frameIndex("qDotSolved"), 54);
}

TEST_F(Assets, CluePicturesAreColourEmoji) {
    auto list = cluePictures();
    // Keeps the loop below from passing on a list that is empty or was not found.
    ASSERT_GT(list.size(), 20u);
    const auto& size = manifest()["clue_pictures"]["size"];
    std::ostringstream bad;
    for (const auto& [name, emoji] : list) {
        Surface s(kAssets / "x2" / (name + ".png"));
        if (!s.s || s.s->w != size[0] || s.s->h != size[1]) {
            bad << name << ": missing or wrong size\n";
            continue;
        }
        // The emoji must arrive as its colour bitmap, not as a black silhouette.
        int lit = 0;
        // Samples every fourth pixel both ways, one in sixteen. A sample counts when it is more
        // than half opaque and its brightest channel is above 80, so a black shape scores nothing
        // however large it is. Twenty hits stand for roughly 320 pixels.
        for (int y = 0; y < s.s->h; y += 4)
            for (int x = 0; x < s.s->w; x += 4) {
                const uint8_t* p = s.at(x, y);
                lit += p[3] > 128 && std::max({p[0], p[1], p[2]}) > 80;
            }
        if (lit < 20) bad << name << " (" << emoji << "): a silhouette\n";
    }
    EXPECT_EQ(bad.str(), "");
}

TEST_F(Assets, EverySoundDecodes) {
    // The audio subsystem has to be up before the mixer opens, and is shut down after it in
    // reverse order.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    std::ostringstream bad;
    const std::string folder = manifest()["sounds"]["folder"];
    for (const auto& file : manifest()["sounds"]["files"]) {
        // Folder and file name are joined as plain strings, so the folder in the manifest carries
        // its own closing slash.
        auto path = kAssets / (folder + file.get<std::string>());
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        // alen is the decoded length in bytes. At 16-bit stereo a sample frame takes 4 bytes, so
        // 1000 bytes are 250 frames, about 6 ms at 44100 Hz; anything shorter counts as not
        // decoded.
        if (!chunk || chunk->alen < 1000) bad << file << ": " << Mix_GetError() << "\n";
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(bad.str(), "");
}

TEST_F(Assets, EveryFontRoleHasAnArabicFace) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    // Glyph index 0 is FreeType's answer for a character the face lacks. A font file that cannot
    // be opened also gives false, so a missing file fails the same check.
    auto hasGlyph = [&](const std::string& file, FT_ULong ch) {
        FT_Face face;
        if (FT_New_Face(lib, (kAssets / file).c_str(), 0, &face)) return false;
        bool ok = FT_Get_Char_Index(face, ch) != 0;
        FT_Done_Face(face);
        return ok;
    };
    for (const auto& role : manifest()["fonts"]["roles"]) {
        auto file = fontForRole(role.get<std::string>());
        ASSERT_TRUE(file) << "no font for role " << role;
        EXPECT_TRUE(hasGlyph(*file, 0x0639)) << role << ": " << *file << " lacks Arabic";
    }
    EXPECT_FALSE(fontForRole("noSuchRole"));
    auto fallback = fontMapFallbacks();
    ASSERT_FALSE(fallback.empty());
    EXPECT_TRUE(hasGlyph(fallback.front(), 'A')) << "the first fallback lacks Latin letters";
    FT_Done_FreeType(lib);
}

TEST_F(Assets, ParticleFilesNameTheirTextures) {
    for (const auto& name : manifest()["particles"]) {
        auto j = readJsonResource(name.get<std::string>(), "particle file");
        ASSERT_TRUE(j) << name;
        for (const char* key : {"maxParticles", "duration", "emitterType", "particleLifespan",
                                "startParticleSize", "finishParticleSize", "startColorRed",
                                "finishColorAlpha", "blendFuncSource", "blendFuncDestination"})
            EXPECT_TRUE(j->contains(key)) << name << " lacks " << key;
        // The texture must be in the pictures section, whose files EveryPictureHasItsSize loads,
        // so a listed texture is also checked to exist.
        std::string tex = j->value("textureFileName", "");
        EXPECT_TRUE(manifest()["pictures"].contains(tex)) << name << " texture " << tex;
    }
}

TEST_F(Assets, TextTablesAreJsonObjects) {
    for (const auto& name : manifest()["texts"]) {
        auto j = readJsonResource(name.get<std::string>(), "text table");
        ASSERT_TRUE(j) << name;
        // An array or a bare string is valid JSON too and would pass the read above.
        EXPECT_TRUE(j->is_object()) << name;
    }
}

// The other direction: a picture, sheet or sound the generator makes but the manifest does not
// list means the two have drifted apart.
TEST_F(Assets, NothingBuiltIsUnlisted) {
    // Collects the paths the manifest accounts for, relative to the built folder. A sheet accounts
    // for two files, its picture and its frame table.
    std::set<std::string> known;
    for (auto& [path, _] : allPictures())
        known.insert(path);
    for (auto& [sheet, _] : manifest()["sheets"].items())
        known.insert(sheet + ".png"), known.insert(sheet + ".json");
    for (const auto& [name, _] : cluePictures())
        known.insert("x2/" + name + ".png");
    for (const auto& f : manifest()["sounds"]["files"])
        known.insert(manifest()["sounds"]["folder"].get<std::string>() + f.get<std::string>());
    for (const auto& f : manifest()["particles"])
        known.insert(f);
    for (const auto& f : manifest()["texts"])
        known.insert(f);
    std::ostringstream bad;
    for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
        if (!e.is_regular_file()) continue;
        // generic_string gives forward slashes on any platform, matching the manifest's paths and
        // the prefixes below.
        std::string rel = fs::relative(e.path(), kAssets).generic_string();
        if (rel.starts_with("fonts/") || rel.starts_with("levels/") || rel.starts_with("data/") ||
            rel.starts_with("trivia/"))
            continue; // fonts are checked by role; levels, skeletons and facts have their own
                      // checks
        if (!known.count(rel)) bad << rel << "\n";
    }
    EXPECT_EQ(bad.str(), "");
}

// Writes broken and good sheet tables into a scratch folder, reads them through the engine and
// checks both the results and the exact log lines. A file that is absent is reported as not found,
// one that is cut short or has a frame outside its sheet as unreadable, and the good sheet logs
// nothing.
TEST(AssetLoader, MissingOrBrokenResourcesAreReportedByName) {
    auto dir = fs::path(VENDRIX_BINARY_DIR) / "test-out" / "asset_loader";
    // Leftovers of an earlier run would otherwise stay in the folder.
    fs::remove_all(dir);
    fs::create_directories(dir / "sheets");
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("sheets/cut.json", "{\"width\": 10, \"height\"");
    // The frame starts at 5 and is 6 wide, so it ends at 11 on a sheet 10 wide.
    write("sheets/outside.json",
          R"({"width": 10, "height": 10, "frames": [{"x": 5, "y": 0, "width": 6, "height": 2}]})");
    write("sheets/ok.json", R"({"width": 10, "height": 10, "frames": [
        {"name": "a", "x": 0, "y": 0, "width": 4, "height": 4},
        {"name": "b", "x": 4, "y": 0, "width": 3, "height": 4,
         "sourceX": 1, "sourceY": 0, "sourceWidth": 5, "sourceHeight": 4}]})");
    // The resource folder and log sink are global to the process. Both are put back before the
    // ASSERTs below, which leave the test at once on failure; the sink also refers to the local
    // lines.
    auto old = baseDir(BaseDir::Resource);
    setBaseDir(BaseDir::Resource, dir);
    std::vector<std::string> lines;
    auto prev = setLogSink([&](std::string_view l) { lines.emplace_back(l); });

    EXPECT_FALSE(findResource("res2/popup/none.png", "image"));
    EXPECT_FALSE(readSheetTable("sheets/missing"));
    EXPECT_FALSE(readSheetTable("sheets/cut"));
    EXPECT_FALSE(readSheetTable("sheets/outside"));
    auto ok = readSheetTable("sheets/ok");

    setLogSink(prev);
    setBaseDir(BaseDir::Resource, old);
    EXPECT_EQ(lines, (std::vector<std::string>{"image not found: res2/popup/none.png",
                                               "image sheet not found: sheets/missing.json",
                                               "image sheet unreadable: sheets/cut.json",
                                               "image sheet unreadable: sheets/outside.json"}));
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->frames.size(), 2u);
    EXPECT_EQ(ok->frameIndex("b"), 2);
    EXPECT_FALSE(ok->frames[0].trimmed);
    // Without source fields a frame's source width is its own width, 4. Frame b is 3 wide but was
    // cut from 5.
    EXPECT_EQ(ok->frames[0].sourceWidth, 4);
    EXPECT_TRUE(ok->frames[1].trimmed);
    EXPECT_EQ(ok->frames[1].sourceWidth, 5);
}

// The map tables and the book list name pictures by key; each named picture must be built.
TEST_F(Assets, EveryPictureTheMapTablesNameIsListed) {
    const auto& pictures = manifest()["map_pictures"];
    std::ostringstream bad;
    // Checks only that the path is listed; EveryPictureHasItsSize loads the same section and so
    // checks the files.
    auto need = [&](const std::string& path) {
        if (!pictures.contains(path)) bad << path << "\n";
    };
    // Books and pages are numbered from 1, and the number goes straight into a file name: book 1
    // needs res2/popup/bookFinished/1.png.
    for (int book = 1; book <= vendrix::bookData::booksCount; ++book) {
        need("res2/books/" + std::string(*vendrix::bookData::getBookName(book)) + ".png");
        for (int page = 1; page <= vendrix::bookData::pagesInBook; ++page) {
            auto layout = vendrix::pageData::loadPage(book, page);
            need("res2/map/" + layout.pathInfo.name + ".png");
            for (const auto& key : layout.items)
                need("res2/map/items/" + key + ".png");
        }
        need("res2/popup/bookFinished/" + std::to_string(book) + ".png");
    }
    EXPECT_EQ(bad.str(), "");
}

// Pictures are stored to decode fast: rows without a filter, unless that makes the file more than
// a tenth larger than its filtered rows. The atlas pages, the largest pictures a screen decodes,
// are all unfiltered.
TEST_F(Assets, PicturesAreStoredToDecodeFast) {
    // What the test needs from a PNG file. The defaults match no valid picture, so a file without
    // a header chunk fails the depth check.
    struct Png {
        uint32_t w = 0, h = 0;
        int colourType = -1, depth = 0;
        std::string idat;
    };
    // Walks the chunks by hand, because an image library would hide the row filters.
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        Png p;
        // PNG numbers are big-endian. Each byte becomes unsigned before widening, since a plain
        // char of 0x80 or more could be negative and fill the upper bits.
        auto be = [&](size_t at) {
            return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                   uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
        };
        // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, n bytes of
        // data and a 4-byte checksum, so the data begins at at + 8 and the next chunk at at + 12 +
        // n. The 13-byte header chunk at 8 puts the next one at 33.
        for (size_t at = 8; at + 12 <= b.size();) {
            const uint32_t n = be(at);
            const std::string type = b.substr(at + 4, 4);
            if (type == "IHDR") {
                p.w = be(at + 8), p.h = be(at + 12);
                p.depth = uint8_t(b[at + 16]), p.colourType = uint8_t(b[at + 17]);
            } else if (type == "IDAT") {
                // One zlib stream may be split over several IDAT chunks, so their data is joined
                // before unpacking.
                p.idat += b.substr(at + 8, n);
            }
            at += 12 + n;
        }
        return p;
    };
    auto inflate = [](const std::string& z) {
        std::string out;
        z_stream s{};
        inflateInit(&s);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
        s.avail_in = static_cast<uInt>(z.size());
        char buf[1 << 16];
        int rc = Z_OK;
        // Unpacks in pieces of 64 KiB until zlib reports the end or an error. A damaged stream
        // returns what came out so far, and the length check in the main loop then catches it.
        while (rc == Z_OK) {
            s.next_out = reinterpret_cast<Bytef*>(buf);
            s.avail_out = sizeof buf;
            rc = ::inflate(&s, Z_NO_FLUSH);
            out.append(buf, sizeof buf - s.avail_out);
        }
        inflateEnd(&s);
        return out;
    };
    // The rows with their filters undone, each given filter 0.
    auto unfiltered = [](const std::string& raw, size_t stride, size_t bpp) {
        std::string out = raw;
        // The row above the first row counts as zeros.
        std::vector<uint8_t> prev(stride, 0);
        // Each row is one filter byte followed by stride bytes of pixels.
        for (size_t row = 0; (row + 1) * (stride + 1) <= out.size(); ++row) {
            auto* line = reinterpret_cast<uint8_t*>(&out[row * (stride + 1)]);
            const uint8_t filter = line[0];
            uint8_t* x = line + 1;
            for (size_t i = 0; i < stride; ++i) {
                // Left, above and upper left neighbours, bpp bytes apart. They must be values
                // already restored, so the row is undone in place from left to right; left of the
                // first pixel counts as 0.
                const int a = i >= bpp ? x[i - bpp] : 0, up = prev[i],
                          c = i >= bpp ? prev[i - bpp] : 0;
                int add = 0;
                if (filter == 1) add = a;
                if (filter == 2) add = up;
                if (filter == 3) add = (a + up) / 2;
                if (filter == 4) {
                    // Picks the neighbour closest to left + above - upper left, ties going to
                    // left, then above. With 10, 20 and 15 the estimate is 15, the distances are
                    // 5, 5 and 0, and upper left wins.
                    const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up),
                              pc = std::abs(p - c);
                    add = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
                }
                // The sum wraps at 256, as the format defines: 250 + 10 gives 4.
                x[i] = static_cast<uint8_t>(x[i] + add);
            }
            line[0] = 0;
            prev.assign(x, x + stride);
        }
        return out;
    };
    int pictures = 0, plain = 0;
    std::ostringstream bad;
    for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
        if (e.path().extension() != ".png") continue;
        const Png p = read(e.path());
        const std::string name = fs::relative(e.path(), kAssets).string();
        ASSERT_EQ(p.depth, 8) << name;
        // Colour type 6 is RGBA and 2 is RGB. Others, such as palette or grey, give 0 and stop the
        // test.
        const size_t bpp = p.colourType == 6 ? 4 : p.colourType == 2 ? 3 : 0;
        ASSERT_NE(bpp, 0u) << name << ": RGB or RGBA rows";
        const std::string raw = inflate(p.idat);
        const size_t stride = p.w * bpp;
        // Guards the row loops below, which index raw by stride and height without further checks.
        ASSERT_EQ(raw.size(), (stride + 1) * p.h) << name;
        bool filtered = false;
        for (size_t row = 0; row < p.h; ++row)
            filtered = filtered || raw[row * (stride + 1)] != 0;
        ++pictures;
        // A picture counts as plain only if the filter byte of each row is 0; it then needs no
        // trial compression.
        if (!filtered) {
            ++plain;
            continue;
        }
        if (name.starts_with("data/")) bad << name << ": an atlas page with filtered rows\n";
        // Without filters at the strongest compression it must come out over a tenth larger.
        const std::string rows = unfiltered(raw, stride, bpp);
        // compressBound gives the worst case, so the buffer is large enough. compress2 then
        // overwrites size with the real length.
        uLongf size = compressBound(rows.size());
        std::string z(size, '\0');
        compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                  reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9);
        // Whole-number form of "at most a tenth larger". With 1000 bytes stored, 1100 unfiltered
        // gives 11000 <= 11000 and is reported; 1101 justifies the filters.
        if (size * 10 <= p.idat.size() * 11)
            bad << name << ": " << size << " bytes unfiltered against " << p.idat.size() << "\n";
    }
    EXPECT_EQ(bad.str(), "");
    // Keeps the test from passing on a folder with few or no pictures.
    EXPECT_GT(pictures, 100);
    EXPECT_GT(plain, pictures / 2) << "most pictures lose nothing by it";
}
