// The contact sheet: every frame of every image sheet and every picture of the resource folder
// laid out on pages, rendered headless to PNG for a person to look at. Each picture has its name
// written under it and carries it as its object name, so the page and the dump next to it both say
// what stands where; a trimmed frame is drawn at its place inside its untrimmed box (the faint
// rectangle behind it).
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/dump_sections.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/resources.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(VENDRIX_BINARY_DIR) / "assets";

constexpr double kLabelSize = 17; // content units; one pixel each on these pages
constexpr double kLabelGap = 3;   // between a picture and its label

struct Item {
    std::string name;  // what the object is called in the dump
    std::string label; // what is written under it (lines split where the name is long)
    std::string file;  // picture to show
    SheetFrame frame;  // the part of it (the whole picture for a plain picture)
    bool fromSheet = false;
};

// A frame's label: its sheet (without the folders) and number, then the frame's own name.
std::string frameLabel(const std::string& sheet, size_t number, const std::string& frame) {
    return sheet.substr(sheet.rfind('/') + 1) + " #" + std::to_string(number) + "\n" + frame;
}
// A picture's label: the path, with the folders on a line of their own. Text lays lines out on a
// right-to-left base, where a slash ending a line would stand at its left; the left-to-right mark
// after it keeps it at the end.
std::string pictureLabel(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos
               ? path
               : path.substr(0, slash + 1) + "\u200e\n" + path.substr(slash + 1);
}

// Left to right in rows of cells; a cell is as wide as its picture or its label, whichever is
// wider, with the label under the picture. Big pictures are scaled down to the cell limit, small
// ones stay 1:1.
struct Placed {
    Item item;
    double x, y, scale; // the cell's top-left corner
    double cellW, pictureH;
};

std::vector<std::vector<Placed>> layout(const std::vector<Item>& items, double maxCell) {
    const double pageW = 1080, pageH = 1920, gap = 18, margin = 16;
    std::vector<std::vector<Placed>> pages(1);
    double x = margin, y = margin, rowH = 0;
    for (const auto& it : items) {
        double w = it.frame.sourceWidth, h = it.frame.sourceHeight;
        double s = std::min(1.0, maxCell / std::max(w, h));
        w *= s, h *= s;
        TextStyle style;
        style.size = kLabelSize;
        auto label = layoutText(it.label, style);
        double cellW = std::max(w, label.advanceWidth);
        double cellH = h + kLabelGap + label.height;
        if (x + cellW > pageW - margin) x = margin, y += rowH + gap, rowH = 0;
        if (y + cellH > pageH - margin) pages.emplace_back(), x = margin, y = margin, rowH = 0;
        pages.back().push_back({it, x, y, s, cellW, h});
        x += cellW + gap;
        rowH = std::max(rowH, cellH);
    }
    return pages;
}

} // namespace

TEST(ContactSheet, EveryFrameAndPictureStandsOnAPage) {
    auto dir = outDir("contact_sheet");
    app::App game(headlessOptions(dir, 1080, 1920)); // one pixel per content unit
    ASSERT_TRUE(game.init());
    setBaseDir(BaseDir::Resource, kAssets);

    auto manifest = readJson(fs::path(VENDRIX_SOURCE_DIR) / "assets/manifest.json");
    ASSERT_TRUE(manifest.is_object());

    // Four groups of pages: sheet frames, pictures, board backgrounds, clue pictures.
    std::vector<std::pair<std::string, std::vector<Item>>> groups(4);
    groups[0].first = "frames", groups[1].first = "pictures", groups[2].first = "backgrounds";
    groups[3].first = "clues";
    for (auto& [sheet, _] : manifest["sheets"].items()) {
        auto table = readSheetTable(sheet);
        ASSERT_TRUE(table) << sheet;
        for (size_t i = 0; i < table->frames.size(); ++i) {
            const auto& f = table->frames[i];
            groups[0].second.push_back({sheet + "#" + std::to_string(i + 1) + " " + f.name,
                                        frameLabel(sheet, i + 1, f.name), sheet + ".png", f, true});
        }
    }
    auto whole = [](const std::string& path) {
        auto tex = textureForFile(path);
        SheetFrame f;
        if (tex) f.width = f.sourceWidth = tex->width(), f.height = f.sourceHeight = tex->height();
        return Item{path, pictureLabel(path), path, f, false};
    };
    for (const char* section : {"pictures", "map_pictures"})
        for (auto& [path, _] : manifest[section].items())
            groups[path.starts_with("res2/bgs/") ? 2 : 1].second.push_back(whole(path));
    std::ifstream list(fs::path(VENDRIX_SOURCE_DIR) / "assets/x2/pictures.txt");
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            groups[3].second.push_back(whole("x2/" + line.substr(0, line.find(' ')) + ".png"));

    int pageNo = 0;
    size_t shown = 0, expected = 0;
    std::ofstream index(dir / "index.txt");
    for (auto& [what, items] : groups) {
        expected += items.size();
        double cell = what == "backgrounds" ? 250 : what == "clues" ? 128 : 420;
        for (auto& page : layout(items, cell)) {
            auto& d = game.display();
            auto g = Group::create(d.scenes().get());
            g->name = "contactPage";
            auto bg = Rect::create(540, 960, 1080, 1920, g.get());
            bg->setFillColor(0.42f, 0.47f, 0.52f);
            std::string file = "contact_" + std::to_string(++pageNo) + "_" + what;
            std::vector<std::pair<Bounds, std::string>> inked; // picture and label of each item
            for (const auto& p : page) {
                const auto& f = p.item.frame;
                auto tex = textureForFile(p.item.file);
                ASSERT_TRUE(tex) << p.item.file;
                double bw = f.sourceWidth * p.scale, bh = f.sourceHeight * p.scale;
                double left = p.x + (p.cellW - bw) / 2; // the picture is centred in its cell
                if (f.trimmed) {
                    auto box = Rect::create(left + bw / 2, p.y + bh / 2, bw, bh, g.get());
                    box->setFillColor(1, 1, 1, 0.12f);
                }
                auto img = Image::fromTexture(tex, f.width * p.scale, f.height * p.scale, g.get());
                ASSERT_TRUE(img);
                img->name = p.item.name;
                img->x = left + (f.sourceX + f.width / 2.0) * p.scale;
                img->y = p.y + (f.sourceY + f.height / 2.0) * p.scale;
                float tw = float(tex->width()), th = float(tex->height());
                img->setTextureRect(f.x / tw, f.y / th, (f.x + f.width) / tw,
                                    (f.y + f.height) / th);
                TextOptions to;
                to.text = p.item.label;
                to.x = p.x + p.cellW / 2, to.y = p.y + p.pictureH + kLabelGap;
                to.width = p.cellW;
                to.fontSize = kLabelSize;
                to.align = TextAlign::Center;
                auto label = Text::create(to, g.get());
                label->setAnchor(0.5, 0);
                label->setFillColor(1, 1, 1, 0.95f);
                label->name = "label " + p.item.name;
                Bounds a = img->contentBounds(), b = label->contentBounds();
                inked.push_back({{std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin),
                                  std::max(a.xMax, b.xMax), std::max(a.yMax, b.yMax)},
                                 p.item.name});
                index << file << "\t" << int(p.x) << "," << int(p.y) << "\t" << p.item.name << "\n";
            }
            // No item covers another's picture or label, and all stay on the page.
            for (size_t i = 0; i < inked.size(); ++i) {
                const auto& [a, name] = inked[i];
                EXPECT_TRUE(a.xMin >= 0 && a.yMin >= 0 && a.xMax <= 1080 && a.yMax <= 1920) << name;
                for (size_t j = i + 1; j < inked.size(); ++j) {
                    const Bounds& b = inked[j].first;
                    EXPECT_FALSE(a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax &&
                                 b.yMin < a.yMax)
                        << name << " overlaps " << inked[j].second << " on " << file;
                }
            }
            game.renderFrame();
            ASSERT_TRUE(game.renderer()->savePng(dir / (file + ".png")));
            auto dump = app::makeDump();
            std::ofstream(dir / (file + ".json")) << dump.dump(1);
            for (const auto& p : page) {
                EXPECT_NE(findNamed(dump["tree"], p.item.name), nullptr) << p.item.name;
                ++shown;
            }
            g->removeSelf();
        }
    }
    EXPECT_EQ(shown, expected);
    EXPECT_GE(pageNo, 4);
}
