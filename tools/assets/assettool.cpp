// Build-time helper of the asset pipeline: packs rendered pictures into image sheets (with their
// frame tables and, on request, an atlas text), cuts an emoji glyph out of the colour emoji font,
// and re-encodes a PNG as JPEG. Driven by tools/assets/build_assets.py.
//
//   assettool pack SPEC.json     SPEC: {"out": "dir/name", "width", "height", "padding", "atlas",
//                                       "atlasFile" (where the page's atlas text goes, default
//                                       dir/name.atlas),
//                                       "table" (default true: write the frame table),
//                                       "frames": [{"name", "png", "x", "y", "trim": [x,y,w,h]}]}
//   assettool emoji FONT TEXT OUT.png
//   assettool text FONT SIZE TEXT OUT.png PAD   one shaped line of white text
//   assettool jpeg IN.png OUT.jpg [QUALITY]
//   assettool png FILE.png...    writes each PNG again as the pipeline stores pictures
//
// PNGs are stored for decoding speed: rows without a filter (inflating is then nearly all a
// decoder does, two to three times faster than undoing the adaptive filters) at the strongest
// compression, unless that makes the file more than a tenth larger than filtered rows would.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <ft2build.h>
#include <png.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface loadRgba(const std::string& path) {
    Surface raw(IMG_Load(path.c_str()));
    if (!raw) {
        std::cerr << "assettool: cannot read " << path << ": " << IMG_GetError() << "\n";
        return nullptr;
    }
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// The PNG of RGBA rows in memory, rows unfiltered or adaptively filtered; empty on failure.
std::vector<unsigned char> encodePng(const SDL_Surface& s, bool filtered) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.w), static_cast<png_uint_32>(s.h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filtered ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < s.h; ++y)
        png_write_row(png, static_cast<png_const_bytep>(s.pixels) + y * s.pitch);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writes an RGBA32 surface as the pipeline stores pictures (see the top of this file).
bool savePng(const SDL_Surface& s, const std::string& path) {
    if (s.format->format != SDL_PIXELFORMAT_RGBA32) {
        std::cerr << "assettool: " << path << ": not RGBA rows\n";
        return false;
    }
    std::vector<unsigned char> plain = encodePng(s, false), filtered = encodePng(s, true);
    if (plain.empty() || filtered.empty()) {
        std::cerr << "assettool: cannot encode " << path << "\n";
        return false;
    }
    const auto& best = plain.size() * 10 <= filtered.size() * 11 ? plain : filtered;
    const std::string temp = path + ".tmp";
    std::ofstream f(temp, std::ios::binary);
    f.write(reinterpret_cast<const char*>(best.data()), static_cast<std::streamsize>(best.size()));
    f.close();
    if (!f || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << "assettool: cannot write " << path << "\n";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int recompress(const std::vector<std::string>& files) {
    int rc = 0;
    for (const auto& file : files) {
        Surface s = loadRgba(file);
        if (!s || !savePng(*s, file)) rc = 1;
    }
    return rc;
}

Surface newRgba(int w, int h) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (s) SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

struct Frame {
    std::string name;
    Surface pic;
    SDL_Rect src{}; // the part of the rendered picture that goes into the sheet
    bool trimmed = false;
    int sourceW = 0, sourceH = 0; // untrimmed size
    int x = -1, y = -1;           // place in the sheet; -1 = let the packer choose
};

// MaxRects packing (best short side fit): keeps the list of maximal free rectangles, puts each
// frame where it leaves the least slack, and splits every free rectangle the frame overlaps.
// Frames are padded on the right and bottom; the sheet keeps a padding border at the top left.
class MaxRects {
  public:
    MaxRects(int w, int h, int pad) : m_free{{pad, pad, w - pad, h - pad}} {}
    void take(SDL_Rect r) {
        std::vector<SDL_Rect> next;
        for (const auto& f : m_free)
            split(f, r, next);
        m_free.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j)
                inside =
                    i != j && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i);
            if (!inside) m_free.push_back(next[i]);
        }
    }
    bool place(int w, int h, int& x, int& y) const {
        int best = -1;
        for (const auto& f : m_free) {
            if (f.w < w || f.h < h) continue;
            int slack = std::min(f.w - w, f.h - h);
            if (best < 0 || slack < best || (slack == best && (f.y < y || (f.y == y && f.x < x))))
                best = slack, x = f.x, y = f.y;
        }
        return best >= 0;
    }

  private:
    static bool contains(const SDL_Rect& a, const SDL_Rect& b) {
        return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
    }
    static void split(const SDL_Rect& f, const SDL_Rect& r, std::vector<SDL_Rect>& out) {
        if (r.x >= f.x + f.w || r.x + r.w <= f.x || r.y >= f.y + f.h || r.y + r.h <= f.y) {
            out.push_back(f);
            return;
        }
        if (r.x > f.x) out.push_back({f.x, f.y, r.x - f.x, f.h});
        if (r.x + r.w < f.x + f.w) out.push_back({r.x + r.w, f.y, f.x + f.w - r.x - r.w, f.h});
        if (r.y > f.y) out.push_back({f.x, f.y, f.w, r.y - f.y});
        if (r.y + r.h < f.y + f.h) out.push_back({f.x, r.y + r.h, f.w, f.y + f.h - r.y - r.h});
    }
    std::vector<SDL_Rect> m_free;
};

bool packFrames(std::vector<Frame*>& frames, int sheetW, int sheetH, int pad,
                const std::vector<SDL_Rect>& taken) {
    MaxRects bins(sheetW, sheetH, pad);
    for (const auto& r : taken)
        bins.take({r.x, r.y, r.w + pad, r.h + pad});
    std::stable_sort(frames.begin(), frames.end(), [](Frame* a, Frame* b) {
        int la = std::max(a->src.w, a->src.h), lb = std::max(b->src.w, b->src.h);
        return la != lb ? la > lb : a->src.w * a->src.h > b->src.w * b->src.h;
    });
    for (Frame* f : frames) {
        int x = 0, y = 0;
        if (!bins.place(f->src.w + pad, f->src.h + pad, x, y)) {
            std::cerr << "assettool: frame " << f->name << " (" << f->src.w << "x" << f->src.h
                      << ") does not fit the sheet\n";
            return false;
        }
        f->x = x, f->y = y;
        bins.take({x, y, f->src.w + pad, f->src.h + pad});
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

int pack(const std::string& specPath) {
    std::ifstream in(specPath);
    json spec = json::parse(in, nullptr, false);
    if (spec.is_discarded()) {
        std::cerr << "assettool: bad sheet spec " << specPath << "\n";
        return 1;
    }
    const std::string out = spec.at("out");
    const int sheetW = spec.at("width"), sheetH = spec.at("height");
    const int pad = spec.value("padding", 1);

    std::vector<Frame> frames;
    for (const auto& fj : spec.at("frames")) {
        Frame f;
        f.name = fj.value("name", "");
        f.pic = loadRgba(fj.at("png"));
        if (!f.pic) return 1;
        f.sourceW = f.pic->w, f.sourceH = f.pic->h;
        f.src = {0, 0, f.pic->w, f.pic->h};
        if (fj.contains("trim")) {
            auto t = fj["trim"];
            f.src = {t[0], t[1], t[2], t[3]};
            f.trimmed = true;
        }
        if (fj.contains("x")) f.x = fj["x"], f.y = fj["y"];
        frames.push_back(std::move(f));
    }

    std::vector<Frame*> free;
    std::vector<SDL_Rect> taken;
    for (auto& f : frames) {
        if (f.x < 0)
            free.push_back(&f);
        else
            taken.push_back({f.x, f.y, f.src.w, f.src.h});
    }
    if (!packFrames(free, sheetW, sheetH, pad, taken)) return 1;

    Surface sheet = newRgba(sheetW, sheetH);
    json table;
    table["width"] = sheetW;
    table["height"] = sheetH;
    table["frames"] = json::array();
    std::string atlas;
    std::string page = out.substr(out.find_last_of('/') + 1) + ".png";
    atlas += page + "\nsize: " + std::to_string(sheetW) + "," + std::to_string(sheetH) +
             "\nfilter: Linear,Linear\n";
    for (auto& f : frames) {
        if (f.x + f.src.w > sheetW || f.y + f.src.h > sheetH) {
            std::cerr << "assettool: frame " << f.name << " lies outside the sheet\n";
            return 1;
        }
        SDL_SetSurfaceBlendMode(f.pic.get(), SDL_BLENDMODE_NONE);
        SDL_Rect dst{f.x, f.y, f.src.w, f.src.h};
        SDL_BlitSurface(f.pic.get(), &f.src, sheet.get(), &dst);
        json fr;
        if (!f.name.empty()) fr["name"] = f.name;
        fr["x"] = f.x;
        fr["y"] = f.y;
        fr["width"] = f.src.w;
        fr["height"] = f.src.h;
        if (f.trimmed) {
            fr["sourceX"] = f.src.x;
            fr["sourceY"] = f.src.y;
            fr["sourceWidth"] = f.sourceW;
            fr["sourceHeight"] = f.sourceH;
        }
        table["frames"].push_back(fr);
        atlas += f.name + "\n  bounds: " + std::to_string(f.x) + "," + std::to_string(f.y) + "," +
                 std::to_string(f.src.w) + "," + std::to_string(f.src.h) + "\n";
        if (f.trimmed)
            atlas += "  offsets: " + std::to_string(f.src.x) + "," +
                     std::to_string(f.sourceH - f.src.y - f.src.h) + "," +
                     std::to_string(f.sourceW) + "," + std::to_string(f.sourceH) + "\n";
    }
    if (!savePng(*sheet, out + ".png")) return 1;
    if (spec.value("table", true) && !writeText(out + ".json", table.dump(1) + "\n")) return 1;
    if (spec.value("atlas", false) && !writeText(spec.value("atlasFile", out + ".atlas"), atlas))
        return 1;
    return 0;
}

// The colour emoji font holds bitmap strikes only (no outlines), so the glyph is taken as the
// font's own BGRA bitmap; the SVG that frames it scales it to the picture size.
int emoji(const std::string& fontPath, const std::string& text, const std::string& outPath) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        std::cerr << "assettool: cannot open font " << fontPath << "\n";
        return 1;
    }
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, face->num_fixed_sizes - 1);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.c_str(), -1, 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    int rc = 1;
    if (count == 0 || info[0].codepoint == 0) {
        std::cerr << "assettool: the emoji font has no glyph for \"" << text << "\"\n";
    } else if (FT_Load_Glyph(face, info[0].codepoint, FT_LOAD_COLOR) == 0 &&
               FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
               face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        Surface s = newRgba(bm.width, bm.rows);
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                const unsigned char* p = bm.buffer + y * bm.pitch + x * 4; // premultiplied BGRA
                auto* q = static_cast<unsigned char*>(s->pixels) + y * s->pitch + x * 4;
                unsigned a = p[3];
                auto un = [a](unsigned c) { return a ? std::min(255u, c * 255 / a) : 0u; };
                q[0] = un(p[2]), q[1] = un(p[1]), q[2] = un(p[0]), q[3] = a;
            }
        rc = savePng(*s, outPath) ? 0 : 1;
    } else {
        std::cerr << "assettool: no colour bitmap for \"" << text << "\"\n";
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    FT_Done_FreeType(lib);
    return rc;
}

// A line of text shaped by HarfBuzz (the script and direction found from the text, so Arabic runs
// right to left and joins) and drawn with FreeType as white ink on transparent ground, with a
// margin of `pad` pixels for the outline and shadow the drawing adds.
int text(const std::string& fontPath, int sizePx, const std::string& line,
         const std::string& outPath, int pad) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        std::cerr << "assettool: cannot open " << fontPath << "\n";
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizePx));
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, line.c_str(), -1, 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // The glyphs come in visual order, left to right; the pen walks the baseline.
    struct Ink {
        int x, y;
        std::vector<unsigned char> alpha;
        unsigned w, h;
    };
    std::vector<Ink> inks;
    int pen = 0, minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (unsigned i = 0; i < count; ++i) {
        if (FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            Ink ink{pen + pos[i].x_offset / 64 + face->glyph->bitmap_left,
                    -pos[i].y_offset / 64 - face->glyph->bitmap_top,
                    {},
                    bm.width,
                    bm.rows};
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x)
                    ink.alpha.push_back(bm.buffer[y * bm.pitch + x]);
            if (bm.width && bm.rows) {
                minX = std::min(minX, ink.x), minY = std::min(minY, ink.y);
                maxX = std::max(maxX, ink.x + int(bm.width));
                maxY = std::max(maxY, ink.y + int(bm.rows));
                inks.push_back(std::move(ink));
            }
        }
        pen += pos[i].x_advance / 64;
    }
    int rc = 1;
    if (inks.empty()) {
        std::cerr << "assettool: nothing to draw for \"" << line << "\"\n";
    } else {
        Surface s = newRgba(maxX - minX + 2 * pad, maxY - minY + 2 * pad);
        for (const Ink& ink : inks)
            for (unsigned y = 0; y < ink.h; ++y)
                for (unsigned x = 0; x < ink.w; ++x) {
                    int px = ink.x - minX + pad + int(x), py = ink.y - minY + pad + int(y);
                    auto* q = static_cast<unsigned char*>(s->pixels) + py * s->pitch + px * 4;
                    q[0] = q[1] = q[2] = 255;
                    q[3] = std::max(q[3], ink.alpha[y * ink.w + x]);
                }
        rc = savePng(*s, outPath) ? 0 : 1;
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    FT_Done_FreeType(lib);
    return rc;
}

int jpeg(const std::string& inPath, const std::string& outPath, int quality) {
    Surface s = loadRgba(inPath);
    if (!s) return 1;
    return IMG_SaveJPG(s.get(), outPath.c_str(), quality) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "pack") return pack(args[1]);
    if (args.size() == 4 && args[0] == "emoji") return emoji(args[1], args[2], args[3]);
    if (args.size() == 6 && args[0] == "text")
        return text(args[1], std::stoi(args[2]), args[3], args[4], std::stoi(args[5]));
    if ((args.size() == 3 || args.size() == 4) && args[0] == "jpeg")
        return jpeg(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 88);
    if (args.size() >= 2 && args[0] == "png") return recompress({args.begin() + 1, args.end()});
    std::cerr << "usage: assettool pack SPEC.json | emoji FONT TEXT OUT.png | "
                 "text FONT SIZE TEXT OUT.png PAD | jpeg IN OUT [Q] | png FILE...\n";
    return 2;
}
