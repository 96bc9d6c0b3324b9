/*
 * Reads an atlas description into pages and regions, loads the page images, and maps points of an
 * original picture to texture coordinates on its page. load finds and reads the file, hands the
 * text to parse, then gives each page its texture. parse goes line by line, keeping the open page
 * and region as its state. pageUv needs the page size, which comes from the text or, failing that,
 * from the image load finds. parse and load return null on failure, with a message if the caller
 * passed a place for one.
 */
#include "engine/skeleton/atlas.h"

#include <charconv>
#include <filesystem>

#include "engine/log.h"

namespace vendrix::engine::skeleton {

namespace {

std::string_view trim(std::string_view s) {
    // Carriage returns count as blanks, so files with Windows line ends parse the same. The result
    // is a view into the caller's text.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<std::string_view> splitValues(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        size_t comma = s.find(',');
        // Pushed before the end is tested, so the list has at least one value, though perhaps an
        // empty one; parse relies on this when it reads values[0].
        out.push_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

bool toInt(std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole value must be a number: "12px", an empty value and one past the range of an int
    // all fail.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ints(const std::vector<std::string_view>& v, size_t n, int* out) {
    // Values beyond the first n are ignored. On failure out may be partly filled, so callers must
    // not use it.
    if (v.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!toInt(v[i], out[i])) return false;
    return true;
}

} // namespace

void AtlasRegion::pageUv(double s, double t, const AtlasPage& page, float& u, float& v) const {
    // From the original picture to the packed rectangle (which may be trimmed out of it).
    double ow = originalWidth > 0 ? originalWidth : width;
    double oh = originalHeight > 0 ? originalHeight : height;
    // offsetY counts from the bottom of the original picture, while t runs down from the top. With
    // an original height of 100, a packed height of 60 and an offsetY of 10, the top offset is 30.
    double topOffset = oh - offsetY - height;
    // Points in the trimmed margin fall outside 0..1: with an offsetX of 8 and a width of 40, s =
    // 0 gives -0.2.
    double ps = width > 0 ? (s * ow - offsetX) / width : 0;
    double pt = height > 0 ? (t * oh - topOffset) / height : 0;
    // A page whose size is not known yet counts as 1, so the divisions below hold.
    double pw = std::max(1, page.width), ph = std::max(1, page.height);
    // Where the point lies in the page rectangle, 0..1 from its top-left, after the turn the
    // packer gave the picture (counter-clockwise, in quarter turns).
    double rs = ps, rt = pt;
    bool sideways = false;
    // The double remainder brings negative angles into 0..359, so -90 becomes 270. Angles that are
    // not quarter turns map as if unturned.
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        rs = pt, rt = 1 - ps, sideways = true;
        break;
    case 180:
        rs = 1 - ps, rt = 1 - pt;
        break;
    case 270:
        rs = 1 - pt, rt = ps, sideways = true;
        break;
    default:
        break;
    }
    // width and height describe the upright picture. Turned by a quarter, a 64 x 32 region covers
    // 32 x 64 on the page.
    double rw = sideways ? height : width, rh = sideways ? width : height;
    u = static_cast<float>((x + rs * rw) / pw);
    v = static_cast<float>((y + rt * rh) / ph);
}

std::shared_ptr<Atlas> Atlas::parse(std::string_view text, const std::string& source,
                                    std::string* error) {
    auto atlas = std::make_shared<Atlas>();
    atlas->m_source = source;
    auto fail = [&](size_t lineNo, const std::string& what) -> std::shared_ptr<Atlas> {
        if (error) *error = source + ":" + std::to_string(lineNo) + ": " + what;
        return nullptr;
    };
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    size_t lineNo = 0;
    // The test of lineNo lets an empty text through once, so that it ends in the "no pages" error.
    while (!text.empty() || lineNo == 0) {
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        std::string_view line = trim(raw);
        if (line.empty()) {
            page = nullptr; // a blank line ends a page and its regions
            region = nullptr;
            if (text.empty()) break;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // A name: the first after a blank line opens a page, the others open regions.
            if (!page) {
                // Adding to the vector may move the earlier pages, so page is taken anew from the
                // back; regions are handled the same way below.
                atlas->m_pages.push_back({});
                page = &atlas->m_pages.back();
                page->name = std::string(line);
                region = nullptr;
            } else {
                // Names must be unique over all pages, since findRegion looks them up by name
                // alone.
                if (atlas->m_byName.count(line)) return fail(lineNo, "region listed twice");
                atlas->m_regions.push_back({});
                region = &atlas->m_regions.back();
                region->name = std::string(line);
                region->page = static_cast<int>(atlas->m_pages.size()) - 1;
                // The index is stored rather than a pointer, because m_regions is still growing.
                atlas->m_byName.emplace(region->name, atlas->m_regions.size() - 1);
            }
            if (text.empty()) break;
            continue;
        }
        if (!page) return fail(lineNo, "a property before any page");
        std::string_view key = trim(line.substr(0, colon));
        auto values = splitValues(line.substr(colon + 1));
        int v[4];
        // Until the first region name, properties belong to the page; "size" thus means the page's
        // size here and a region's below.
        if (!region) {
            if (key == "size") {
                if (!ints(values, 2, v)) return fail(lineNo, "bad page size");
                page->width = v[0], page->height = v[1];
            } else if (key == "format") {
                page->format = std::string(values[0]);
            } else if (key == "filter") {
                page->minFilter = std::string(values[0]);
                // A single filter name serves for both directions.
                page->magFilter = std::string(values.size() > 1 ? values[1] : values[0]);
            } else if (key == "repeat") {
                page->repeat = std::string(values[0]);
            } else if (key == "pma") {
                page->pma = values[0] == "true";
            }
        } else {
            AtlasRegion& r = *region;
            if (key == "bounds" || key == "xy" || key == "size" || key == "offsets" ||
                key == "offset" || key == "orig") {
                // "bounds" is "xy" and "size" in one, and "offsets" is "offset" and "orig" in one,
                // hence four numbers instead of two.
                size_t n = key == "bounds" || key == "offsets" ? 4 : 2;
                if (!ints(values, n, v)) return fail(lineNo, "bad " + std::string(key));
                if (key == "bounds")
                    r.x = v[0], r.y = v[1], r.width = v[2], r.height = v[3];
                else if (key == "xy")
                    r.x = v[0], r.y = v[1];
                else if (key == "size")
                    r.width = v[0], r.height = v[1];
                else if (key == "offsets")
                    r.offsetX = v[0], r.offsetY = v[1], r.originalWidth = v[2],
                    r.originalHeight = v[3];
                else if (key == "offset")
                    r.offsetX = v[0], r.offsetY = v[1];
                else
                    r.originalWidth = v[0], r.originalHeight = v[1];
            } else if (key == "rotate") {
                if (values[0] == "true")
                    r.degrees = 90;
                else if (values[0] == "false")
                    r.degrees = 0;
                else if (!toInt(values[0], r.degrees))
                    return fail(lineNo, "bad rotate");
            } else if (key == "index") {
                if (!toInt(values[0], r.index)) return fail(lineNo, "bad index");
            }
            // split, pad and unknown keys are of no use to skeletons.
        }
    }
    // Checked only after the last line, since a region's "rotate" may follow its "bounds" and
    // changes which side lies along the page's width.
    for (auto& r : atlas->m_regions) {
        // No original size means the region was not trimmed on that axis.
        if (r.originalWidth == 0) r.originalWidth = r.width;
        if (r.originalHeight == 0) r.originalHeight = r.height;
        const AtlasPage& p = atlas->m_pages[r.page];
        bool sideways = (((r.degrees % 360) + 360) % 360) % 180 == 90;
        int w = sideways ? r.height : r.width, h = sideways ? r.width : r.height;
        // A page without a size in the text has nothing to compare with yet.
        if (p.width > 0 && p.height > 0 &&
            (r.x < 0 || r.y < 0 || r.x + w > p.width || r.y + h > p.height))
            return fail(0, "region \"" + r.name + "\" lies outside page \"" + p.name + "\"");
    }
    if (atlas->m_pages.empty()) return fail(lineNo, "no pages");
    return atlas;
}

std::shared_ptr<Atlas> Atlas::load(std::string_view file, BaseDir dir, std::string* error) {
    auto path = pathForFile(file, dir);
    auto text = readFile(path);
    if (!text) {
        if (error) *error = std::string(file) + ": cannot be read";
        return nullptr;
    }
    auto atlas = parse(*text, std::string(file), error);
    if (!atlas) return nullptr;
    // Page images are named relative to the atlas file: "hero/a.atlas" with page "a.png" loads
    // "hero/a.png".
    std::string folder = std::filesystem::path(file).parent_path().string();
    for (auto& page : atlas->m_pages) {
        std::string name = folder.empty() ? page.name : folder + "/" + page.name;
        if (page.pma) {
            // Our loader premultiplies; a page saved premultiplied is taken back to straight.
            auto straight = loadTexture(pathForFile(name, dir));
            if (straight) {
                auto px = straight->pixels();
                for (size_t i = 0; i + 3 < px.size(); i += 4) {
                    unsigned a = px[i + 3];
                    // Dividing by alpha undoes the multiplication: 64 at alpha 128 becomes 127.
                    // Colors above their alpha are capped at 255, and fully transparent pixels
                    // become black.
                    for (int c = 0; c < 3; ++c)
                        px[i + c] =
                            static_cast<uint8_t>(a ? std::min(255u, px[i + c] * 255u / a) : 0);
                }
                straight->update(straight->width(), straight->height(), std::move(px));
            }
            page.texture = straight;
        } else {
            page.texture = textureForFile(name, dir);
        }
        if (!page.texture) {
            if (error)
                *error = std::string(file) + ": page image \"" + name + "\" cannot be loaded";
            return nullptr;
        }
        // Fills in what the text left out, so that pageUv can divide by the real size.
        if (page.width == 0) page.width = page.texture->width();
        if (page.height == 0) page.height = page.texture->height();
    }
    return atlas;
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    auto it = m_byName.find(name);
    // The pointer leads into m_regions, so it is good only as long as the atlas lives.
    return it == m_byName.end() ? nullptr : &m_regions[it->second];
}

} // namespace vendrix::engine::skeleton
