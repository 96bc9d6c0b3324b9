/*
 * Turns a texture and a list of pixel rectangles into a sheet whose frames are found by 1-based
 * number or by name. Frames come from a JSON description or from a computed grid, and both routes
 * end in fromFrames, which completes them and refuses the whole sheet if one does not fit.
 * geometry() then converts a frame's pixels into the fractions that Image draws with.
 */
#include "engine/image_sheet.h"

#include <algorithm>

#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace vendrix::engine {

std::shared_ptr<ImageSheet> ImageSheet::load(std::string_view name, BaseDir dir) {
    std::string base(name);
    // "hero" and "hero.png" both lead to hero.json and hero.png. A bare ".png" is left alone, as
    // cutting it would leave an empty name.
    if (base.size() > 4 && base.ends_with(".png")) base.resize(base.size() - 4);
    auto text = readFile(pathForFile(base + ".json", dir));
    if (!text) {
        logLine("image sheet description not found: " + base + ".json");
        return nullptr;
    }
    auto j = parseJson(*text);
    if (j.is_discarded()) {
        logLine("image sheet description is not JSON: " + base + ".json");
        return nullptr;
    }
    auto tex = textureForFile(base + ".png", dir);
    if (!tex) return nullptr;
    auto sheet = fromJson(tex, j);
    // fromJson knows only the texture, so the file name is added here; images made from the sheet
    // copy it.
    if (sheet) sheet->m_file = base + ".png";
    return sheet;
}

std::shared_ptr<ImageSheet> ImageSheet::fromJson(TexturePtr texture, const nlohmann::json& j) {
    auto bad = [](const std::string& why) {
        logLine("image sheet description rejected: " + why);
        return nullptr;
    };
    if (!texture) return nullptr;
    if (!j.is_object() || !j.contains("frames") || !j["frames"].is_array())
        return bad("no frames list");
    // A missing field takes its fallback; a number an int cannot hold spoils the description.
    bool inRange = true;
    // Writes to inRange by reference, so one check after all fields are read covers them all. A
    // value that is not a number, such as a string, also takes the fallback.
    auto num = [&inRange](const nlohmann::json& o, const char* key, int fallback) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_number()) return fallback;
        auto v = jsonNumberTo<int>(*it);
        if (!v) inRange = false;
        return v.value_or(fallback);
    };
    std::vector<SheetFrame> frames;
    for (auto& f : j["frames"]) {
        if (!f.is_object()) return bad("a frame is not an object");
        SheetFrame fr;
        if (f.contains("name") && f["name"].is_string()) fr.name = f["name"].get<std::string>();
        // The fallback is -1 because 0 is a real position, the sheet's left or top edge.
        fr.x = num(f, "x", -1);
        fr.y = num(f, "y", -1);
        fr.width = num(f, "width", 0);
        fr.height = num(f, "height", 0);
        fr.sourceX = num(f, "sourceX", 0);
        fr.sourceY = num(f, "sourceY", 0);
        fr.sourceWidth = num(f, "sourceWidth", 0);
        fr.sourceHeight = num(f, "sourceHeight", 0);
        fr.trimmed = fr.sourceWidth > 0 && fr.sourceHeight > 0;
        frames.push_back(fr);
    }
    int sheetW = num(j, "width", 0), sheetH = num(j, "height", 0);
    // Checked only now because the sheet's own width and height go through num as well.
    if (!inRange) return bad("a number lies outside the range of the frame fields");
    return fromFrames(std::move(texture), std::move(frames), sheetW, sheetH);
}

std::shared_ptr<ImageSheet>
ImageSheet::fromFrames(TexturePtr texture, std::vector<SheetFrame> frames, int sheetW, int sheetH) {
    if (!texture) return nullptr;
    auto sheet = std::make_shared<ImageSheet>();
    sheet->m_tex = std::move(texture);
    // A stated size wins over the texture's, and frame positions are measured against it. With a
    // stated width of 512 and a texture 1024 wide, x = 256 still means the middle.
    sheet->m_sheetW = sheetW > 0 ? sheetW : sheet->m_tex->width();
    sheet->m_sheetH = sheetH > 0 ? sheetH : sheet->m_tex->height();
    for (size_t i = 0; i < frames.size(); ++i) {
        auto& f = frames[i];
        // Without a full source size the frame counts as untrimmed: its source box becomes the
        // frame itself, so geometry() fills the whole box.
        if (f.sourceWidth <= 0 || f.sourceHeight <= 0) {
            f.sourceWidth = f.width;
            f.sourceHeight = f.height;
            f.sourceX = f.sourceY = 0;
            f.trimmed = false;
        }
        if (!frameFitsSheet(f, sheet->m_sheetW, sheet->m_sheetH)) {
            logLine("image sheet frame " + std::to_string(i + 1) + " lies outside its sheet");
            return nullptr;
        }
    }
    sheet->m_frames = std::move(frames);
    return sheet;
}

std::shared_ptr<ImageSheet> ImageSheet::uniform(std::string_view file, const UniformSheetOptions& o,
                                                BaseDir dir) {
    // A texture that failed to load is passed on as null, and the other overload returns nullptr
    // for it.
    auto sheet = uniform(textureForFile(file, dir), o);
    if (sheet) sheet->m_file = std::string(file);
    return sheet;
}

std::shared_ptr<ImageSheet> ImageSheet::uniform(TexturePtr texture, const UniformSheetOptions& o) {
    if (!texture || o.width <= 0 || o.height <= 0) return nullptr;
    int w = texture->width(), h = texture->height();
    // The last column needs no spacing after it, so one spacing is added back before dividing.
    // Width 100, border 2, spacing 4 and frame width 20 give (100 - 4 + 4) / 24 = 4 columns.
    int cols = (w - 2 * o.border + o.spacing) / (o.width + o.spacing);
    int rows = (h - 2 * o.border + o.spacing) / (o.height + o.spacing);
    // Each count is raised to 0 separately, since two negative counts would multiply to a positive
    // one.
    int fit = std::max(0, cols) * std::max(0, rows);
    // A numFrames of 0 or less takes as many frames as fit.
    int n = o.numFrames > 0 ? o.numFrames : fit;
    if (n > fit) {
        logLine("image sheet holds " + std::to_string(fit) + " frames, not " + std::to_string(n));
        n = fit;
    }
    // This return also keeps the loop below from dividing by a cols of 0.
    if (n == 0) return nullptr;
    std::vector<SheetFrame> frames;
    for (int i = 0; i < n; ++i) {
        SheetFrame f;
        // Frames run left to right, then down. With 4 columns, border 2 and a step of 24, i = 5 is
        // column 1 of row 1, so x = 26.
        f.x = o.border + (i % cols) * (o.width + o.spacing);
        f.y = o.border + (i / cols) * (o.height + o.spacing);
        f.width = o.width;
        f.height = o.height;
        frames.push_back(f);
    }
    return fromFrames(std::move(texture), std::move(frames));
}

// The pointer leads into the sheet's own list, so it must not outlive the sheet.
const SheetFrame* ImageSheet::frame(int i) const {
    if (i < 1 || i > numFrames()) return nullptr;
    return &m_frames[static_cast<size_t>(i - 1)];
}

// With duplicate names the first frame wins. 0 means not found, a number frame() refuses.
int ImageSheet::frameIndex(std::string_view name) const {
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

Image::FrameGeometry ImageSheet::geometry(int i) const {
    Image::FrameGeometry g;
    const SheetFrame* f = frame(i);
    // An unknown frame yields the default geometry, the whole texture over the whole box.
    if (!f) return g;
    g.u0 = static_cast<float>(f->x) / m_sheetW;
    g.v0 = static_cast<float>(f->y) / m_sheetH;
    g.u1 = static_cast<float>(f->x + f->width) / m_sheetW;
    g.v1 = static_cast<float>(f->y + f->height) / m_sheetH;
    // A frame 30 wide at sourceX 10 in a source 50 wide gives x0 = 0.2 and x1 = 0.8, leaving the
    // trimmed margins empty.
    g.x0 = static_cast<double>(f->sourceX) / f->sourceWidth;
    g.y0 = static_cast<double>(f->sourceY) / f->sourceHeight;
    g.x1 = static_cast<double>(f->sourceX + f->width) / f->sourceWidth;
    g.y1 = static_cast<double>(f->sourceY + f->height) / f->sourceHeight;
    return g;
}

} // namespace vendrix::engine
