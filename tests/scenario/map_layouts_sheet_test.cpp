// The 24 path layouts of the map pages drawn over their path pictures, six to a page, for a
// person to look at: reached spots with their fill marks and numbers, the current spot's walking
// mark, a head with its name label on every spot, the page's two items and the chest's place.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "social/bookData.h"
#include "screens/pageData.h"
#include "screens/pathFill.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;
namespace fs = std::filesystem;

namespace {

constexpr double kPageW = 940, kPageH = 1460; // page units around everything a layout places
// On the 1080 by 1920 screen a cell comes to 394.8 by 613.2. Two columns and three rows with gaps
// of 12 take 801.6 by 1863.6, so height is what limits a larger scale.
constexpr double kScale = 0.42;
constexpr int kColumns = 2, kRows = 3;

// One layout in a cell: the page of the first book that uses it.
void drawLayout(Group& cell, int layout) {
    // Counts ten pages to a book and a new layout on each page: layout 10 is book 1 page 10,
    // layout 24 is book 3 page 4. The check below stops the drawing if the page data breaks that
    // order.
    int book = (layout - 1) / 10 + 1, page = (layout - 1) % 10 + 1;
    auto p = pageData::loadPage(book, page);
    ASSERT_EQ(p.layout, layout);
    // Must be the first object created in the cell: the rest is drawn over it, and the test takes
    // child(1) as the page to measure against.
    auto bg = Rect::create(0, 0, kPageW, kPageH, &cell);
    bg->setFillColor(0.96f, 0.91f, 0.78f);
    auto path = Image::create("res2/map/" + p.pathInfo.name + ".png", 0, 0, &cell);
    ASSERT_TRUE(path) << p.pathInfo.name;
    path->xScale = p.pathInfo.xScale;
    path->yScale = p.pathInfo.yScale;
    for (int n = 0; n < 2; ++n) {
        auto file = "res2/map/items/" + p.items[n] + ".png";
        auto img = Image::create(file, 0, 0, &cell);
        ASSERT_TRUE(img) << file;
        // The placement depends on the picture's height, so the image exists before it is placed
        // and scaled. Slots are passed as 1 and 2 while p.items counts from 0.
        auto at = pageData::itemPlacement(p, n + 1, img->height());
        img->x = at.x, img->y = at.y;
        img->xScale = img->yScale = at.scale;
        img->name = "item " + std::to_string(n + 1) + " " + p.items[n];
    }
    // The third item position is the chest's; a plain box marks it.
    const auto& chestAt = p.itemPos[2];
    auto chest = RoundedRect::create(chestAt.x, chestAt.y, 170, 120, 18, &cell);
    chest->setFillColor(0.55f, 0.33f, 0.14f);
    chest->name = "chest";
    for (int i = 0; i < 10; ++i) {
        auto spot = Group::create(&cell);
        spot->x = p.levelsPos[i].x, spot->y = p.levelsPos[i].y;
        // Keeps the fill number within 1 to 8 and different on each of the four reached spots:
        // layout 1 gets 2, 5, 8 and 3.
        if (i < 4) pathFill::newFill(*spot, (i * 3 + layout) % 8 + 1);
        if (i == 4) pathFill::showFillAnime(*spot);
        TextOptions num;
        num.text = std::to_string(bookData::writtenNumber(p.startLevel + i));
        num.fontSize = i < 9 ? 70 : 68;
        num.align = TextAlign::Center;
        auto t = Text::create(num, spot.get());
        t->setAnchor(0.5, 0.5);
        t->setFillColor(i <= 4 ? Color{0.514f, 0.329f, 0.208f, 1} : Color{0.62f, 0.56f, 0.48f, 1});
    }
    // A second loop, so that heads lie over all ten spots, including those created after their
    // own.
    for (int i = 0; i < 10; ++i) {
        auto head = Group::create(&cell);
        head->x = p.headsPos[i].x, head->y = p.headsPos[i].y;
        head->name = "head " + std::to_string(i + 1);
        Image::create("res2/map/avatar_other.png", 0, 0, head.get());
        Image::create("res2/map/playerTileFrame.png", 0, 0, head.get());
        TextOptions name;
        name.text = "لاعب " + std::to_string(i + 1);
        name.fontSize = 40;
        name.align = TextAlign::Center;
        // Name positions are relative to the head, since the text is created inside the head's
        // group.
        name.x = p.namesPos[i].x, name.y = p.namesPos[i].y;
        auto t = Text::create(name, head.get());
        t->setAnchor(0.5, 0.5);
        t->setFillColor(0.55f, 0.36f, 0.02f);
    }
    TextOptions label;
    label.text = "layout " + std::to_string(layout) + "  (" + p.pathInfo.name + ")";
    label.fontSize = 44;
    label.align = TextAlign::Center;
    label.y = -kPageH / 2 + 44;
    auto l = Text::create(label, &cell);
    l->setAnchor(0.5, 0.5);
    l->setFillColor(0.1f, 0.1f, 0.3f);
}

} // namespace

TEST(MapLayoutsSheet, EveryLayoutOverItsPathPicture) {
    auto dir = outDir("map_layouts");
    app::App game(headlessOptions(dir, 1080, 1920));
    ASSERT_TRUE(game.init());
    setBaseDir(BaseDir::Resource, fs::path(VENDRIX_BINARY_DIR) / "assets");
    const int perPage = kColumns * kRows;
    for (int first = 1; first <= pageData::layoutsCount; first += perPage) {
        auto g = Group::create(game.display().scenes().get());
        auto bg = Rect::create(540, 960, 1080, 1920, g.get());
        bg->setFillColor(0.42f, 0.47f, 0.52f);
        for (int k = first; k < first + perPage && k <= pageData::layoutsCount; ++k) {
            int at = k - first;
            auto cell = Group::create(g.get());
            // Cells are placed by their centres around the screen's centre. The fourth cell has at
            // = 3, so column 1 and row 1, and lands at x 743.4, y 960.
            cell->x = 540 + (at % kColumns - 0.5) * (kPageW * kScale + 12);
            cell->y = 960 + (at / kColumns - 1) * (kPageH * kScale + 12);
            cell->xScale = cell->yScale = kScale;
            cell->name = "layout " + std::to_string(k);
            drawLayout(*cell, k);
            // Everything of the layout stays on its page.
            Bounds b = cell->contentBounds(), page = cell->child(1)->contentBounds();
            // The page is part of the cell, so passing means that nothing drawn widens the cell's
            // box beyond it.
            EXPECT_TRUE(b.xMin >= page.xMin && b.xMax <= page.xMax && b.yMin >= page.yMin &&
                        b.yMax <= page.yMax)
                << "layout " << k << ": " << b.xMin << " " << b.yMin << " " << b.xMax << " "
                << b.yMax << " page " << page.xMin << " " << page.yMin << " " << page.xMax << " "
                << page.yMax;
        }
        game.renderFrame();
        // Integer division numbers the sheets: first = 1, 7, 13, 19 gives 1, 2, 3, 4.
        ASSERT_TRUE(game.renderer()->savePng(
            dir / ("layouts_" + std::to_string(first / perPage + 1) + ".png")));
        // The next sheet is drawn into the same scene, so this one has to go first.
        g->removeSelf();
    }
}
