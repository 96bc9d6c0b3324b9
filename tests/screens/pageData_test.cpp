// The map page tables: which layout and items a page gets, the mirror rules that tie the 24
// layouts to the six path pictures, the rules every authored layout keeps, and the board looks of
// a page.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "social/bookData.h"
#include "screens/pageData.h"

namespace vendrix::test {
namespace {

using namespace pageData;

// Straight-line distance in map units; the bounds test uses it for every gap between spots, heads
// and items, so its limits are radii and not separate x and y margins.
double dist(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One page to load and what it must give. The two mirror flags are compared with the signs of the
// picture's scales, since a negative scale is how a flip is stored.
struct PageCase {
    int book, page;
    int layout;
    const char* path;
    bool xMirrored, yMirrored;
    long long startLevel;
};

// Pages are numbered through all the books, ten to a book, and take the 24 layouts in turn. Book 3
// page 5 is page 25, so it starts again at layout 1; book 10 page 10 is page 100, and 100 - 96
// gives layout 4. The first level follows the same count: book 2 page 4 is page 14, so 13 * 10 + 1
// = 131.
TEST(PageData, PagesTakeTheirLayoutAndLevels) {
    const PageCase cases[] = {
        {1, 1, 1, "path_1", false, false, 1},     {2, 4, 14, "path_2", false, true, 131},
        {3, 5, 1, "path_1", false, false, 241},   {4, 1, 7, "path_1", true, false, 301},
        {10, 10, 4, "path_4", false, false, 991}, {3, 9, 5, "path_5", false, false, 281},
        {2, 10, 20, "path_2", true, true, 191},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.book) + "/" + std::to_string(c.page));
        auto p = loadPage(c.book, c.page);
        EXPECT_EQ(p.layout, c.layout);
        EXPECT_EQ(p.pathInfo.name, c.path);
        EXPECT_EQ(p.pathInfo.xScale < 0, c.xMirrored);
        EXPECT_EQ(p.pathInfo.yScale < 0, c.yMirrored);
        // Mirroring may change only the sign of a scale; unequal sizes would stretch the picture
        // away from its spots.
        EXPECT_EQ(std::abs(p.pathInfo.xScale), std::abs(p.pathInfo.yScale));
        EXPECT_EQ(p.startLevel, c.startLevel);
        EXPECT_EQ(p.lastLevel, c.startLevel + 9);
        EXPECT_EQ(p.pageNum, c.page);
        EXPECT_EQ(p.itemLevel, (std::array<int, 3>{5, 8, 10}));
        // Comparing addresses, not values, shows that a page refers to the shared layout table and
        // holds no copy of its spots. The table must therefore outlive the pages that point into
        // it.
        EXPECT_EQ(p.levelsPos.data(), layoutTable(c.layout).levels.data());
    }
    // Exact comparison works here because a whole number divided by 1024 has an exact double
    // value.
    EXPECT_EQ(loadPage(1, 1).pathInfo.xScale, 1158.0 / 1024);
    EXPECT_EQ(loadPage(1, 2).pathInfo.yScale, 1197.0 / 1024);
    EXPECT_EQ(loadPage(1, 6).pathInfo.xScale, 1161.0 / 1024);
}

// A damaged progress value may ask for any page: it gets one inside the books.
TEST(PageData, PagesOutsideTheBooksAreHeldInside) {
    // Each row is the book and page asked for, then the pair expected. A book past the end gives
    // the very last page whatever page was named, so 11/5 becomes 10/10 and not 10/5; a book below
    // 1 gives 1/1 in the same way. With a good book only the page is held, so 3/11 becomes 3/10.
    const std::tuple<int, int, int, int> cases[] = {
        {11, 1, 10, 10}, {11, 5, 10, 10}, {1000000, 3, 10, 10}, {0, 4, 1, 1},
        {-7, 0, 1, 1},   {3, 0, 3, 1},    {3, 11, 3, 10},       {10, 10, 10, 10},
    };
    for (auto [book, page, wantBook, wantPage] : cases) {
        auto p = loadPage(book, page);
        EXPECT_EQ(p.book, wantBook) << book << "/" << page;
        EXPECT_EQ(p.pageNum, wantPage) << book << "/" << page;
        EXPECT_EQ(p.items.size(), 2u);
    }
    // Layout numbers outside 1 to 24 are held at the nearest end and do not wrap: 99 gives layout
    // 24, where wrapping would give 3. The wrapping of page numbers has to happen before this
    // call.
    EXPECT_EQ(layoutTable(0).levels.data(), layoutTable(1).levels.data());
    EXPECT_EQ(layoutTable(99).levels.data(), layoutTable(24).levels.data());
}

// Layouts come in four groups of six: k is the base, k + 6 flips it left to right, k + 12 top to
// bottom and k + 18 both ways. An edit to a base spot must be carried into the other three groups.
TEST(PageData, LayoutsMirrorTheirPictures) {
    for (int k = 1; k <= 6; ++k) {
        const auto& base = layoutTable(k);
        const auto& lr = layoutTable(k + 6);
        const auto& tb = layoutTable(k + 12);
        const auto& both = layoutTable(k + 18);
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE("layout " + std::to_string(k) + " spot " + std::to_string(i + 1));
            const Point& p = base.levels[i];
            EXPECT_EQ(lr.levels[i], (Point{-p.x, p.y}));
            // Heads follow their spots only in the left-right flip. Flipping them top to bottom
            // would put most of them below their spots, while the bounds test wants at least six
            // of ten above in every layout.
            EXPECT_EQ(lr.heads[i], (Point{-base.heads[i].x, base.heads[i].y}));
            // A top-to-bottom flip would make the path start at the bottom, so the spots are also
            // taken in reverse order and level 1 stays near the top.
            const Point& r = base.levels[9 - i];
            // The flip runs about y = 4.5, not 0, hence 9 - y. The first base spot of layout 1, at
            // y -485, becomes the tenth of layout 13 at y 494.
            EXPECT_EQ(tb.levels[i], (Point{r.x, 9 - r.y}));
            EXPECT_EQ(both.levels[i], (Point{-r.x, 9 - r.y}));
        }
        // The picture mirrors exactly as the spots do.
        auto a = layoutPath(k), b = layoutPath(k + 6), c = layoutPath(k + 12),
             d = layoutPath(k + 18);
        EXPECT_TRUE(a.name == b.name && b.name == c.name && c.name == d.name);
        EXPECT_EQ(b.xScale, -a.xScale);
        EXPECT_EQ(c.yScale, -a.yScale);
        EXPECT_EQ(d.xScale, -a.xScale);
        EXPECT_EQ(d.yScale, -a.yScale);
    }
    // Layout 1 as drawn.
    const auto& one = layoutTable(1);
    EXPECT_EQ(one.levels[0], (Point{-10, -485}));
    EXPECT_EQ(one.heads[9], (Point{190, 353}));
    EXPECT_EQ(one.names[6], (Point{108, -6}));
    EXPECT_EQ(one.items[0].scale, 1.05);
    // No scale is stored here, which differs from a scale of 0; the placement test below shows
    // that such an item is drawn at 1.
    EXPECT_FALSE(one.items[1].scale);
    EXPECT_EQ(one.items[2].x, -200);
    EXPECT_EQ(one.items[2].y, 496);
}

// What every layout, the authored ones above all, must keep to fit its page.
TEST(PageData, EveryLayoutKeepsItsPlacesInsideTheirBounds) {
    auto in = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    for (int k = 1; k <= layoutsCount; ++k) {
        SCOPED_TRACE("layout " + std::to_string(k));
        const auto& t = layoutTable(k);
        EXPECT_TRUE(in(t.levels[0].y, -530, -429)) << "the path starts near the top";
        EXPECT_TRUE(in(t.levels[9].y, 438, 539)) << "and ends near the bottom";
        int above = 0;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE("spot " + std::to_string(i + 1));
            const Point &s = t.levels[i], &h = t.heads[i], &n = t.names[i];
            EXPECT_TRUE(in(s.x, -365, 365) && in(s.y, -536, 545));
            EXPECT_TRUE(in(h.x, -398, 398) && in(h.y, -572, 526));
            EXPECT_TRUE(in(dist(s, h), 76, 102)) << dist(s, h);
            // Smaller y is higher on the page, so this counts the heads that stand above their
            // spots.
            above += h.y < s.y;
            // Name places are offsets from the head, not page positions, so their length alone is
            // the distance to the head.
            EXPECT_TRUE(in(n.x, -120, 111) && in(n.y, -128, 83));
            EXPECT_TRUE(in(std::hypot(n.x, n.y), 70, 120))
                << "a name label on or away from its head";
            // Looking only at earlier spots checks each pair once and never measures a spot
            // against itself.
            for (int j = 0; j < i; ++j)
                EXPECT_GT(dist(s, t.levels[j]), 140) << "spots touch";
        }
        EXPECT_GE(above, 6) << "heads stand above their spots on most spots";
        for (int n = 0; n < 3; ++n) {
            const auto& it = t.items[n];
            SCOPED_TRACE(n == 2 ? "chest" : "item " + std::to_string(n + 1));
            EXPECT_TRUE(in(it.x, -290, 300) && in(it.y, -420, 540));
            // Only the two items may carry a scale of their own; one on the chest fails through n
            // < 2.
            if (it.scale) {
                EXPECT_TRUE(n < 2 && in(*it.scale, 0.9, 1.15)) << *it.scale;
            }
            for (int i = 0; i < 10; ++i) {
                // The chest may stand closer to a spot than an item may, 130 against 150.
                EXPECT_GE(dist({it.x, it.y}, t.levels[i]), n == 2 ? 130 : 150)
                    << "on spot " << i + 1;
                EXPECT_GE(dist({it.x, it.y}, t.heads[i]), 115) << "on head " << i + 1;
            }
            for (int m = 0; m < n; ++m)
                EXPECT_GE(dist({it.x, it.y}, {t.items[m].x, t.items[m].y}), 220);
        }
    }
}

// A page with one key of its own shows it second and borrows its first from the page four back,
// wrapping within the book. Page 5 takes rune_map from page 1, and page 1 takes rune_compass from
// page 7, as 1 - 4 + 10 = 7.
TEST(PageData, PagesBorrowTheirFirstItemFromThePartnerPage) {
    const std::vector<std::vector<std::string>> book1 = {{"rune_compass", "rune_map"},
                                                         {"rune_magnifier", "rune_cup"},
                                                         {"rune_monocular", "rune_detectiveHat"},
                                                         {"rune_rope", "rune_hourglass"},
                                                         {"rune_map", "rune_key"},
                                                         {"rune_cup", "rune_letter"},
                                                         {"rune_detectiveHat", "rune_compass"},
                                                         {"rune_hourglass", "rune_magnifier"},
                                                         {"rune_key", "rune_monocular"},
                                                         {"rune_letter", "rune_rope"}};
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(loadPage(1, p).items, book1[p - 1]) << p;
    // A page with two own keys shows them; a page borrowing from it takes the first.
    EXPECT_EQ(loadPage(3, 1).items,
              (std::vector<std::string>{"nature_apples", "nature_waterfall"}));
    EXPECT_EQ(loadPage(3, 5).items,
              (std::vector<std::string>{"nature_apples", "nature_dromadaire"}));
    EXPECT_EQ(loadPage(10, 10).items, (std::vector<std::string>{"sword_shield", "sword_sword"}));
    EXPECT_EQ(loadPage(10, 4).items, (std::vector<std::string>{"sword_shield", "sword_catapult"}));
    // Every own key stands on its page as the reward, and on four pages on as item 1.
    std::set<std::string> keys;
    for (int b = 1; b <= 10; ++b)
        for (int p = 1; p <= 10; ++p) {
            auto own = pageItems(b, p);
            // This has to stop the test, because back() on an empty list below would be undefined.
            ASSERT_TRUE(own.size() == 1 || own.size() == 2);
            auto layout = loadPage(b, p);
            EXPECT_EQ(layout.items.back(), own.back());
            for (auto k : own)
                keys.insert(std::string(k));
        }
    // The set drops repeats, so 105 different keys on 100 pages mean that at least five pages have
    // two of their own.
    EXPECT_EQ(keys.size(), 105u);
    // pageItems gives an empty list for a book outside the range, unlike loadPage, which moves to
    // the nearest page.
    EXPECT_TRUE(pageItems(11, 1).empty());
}

TEST(PageData, TheCastleStandsAsideOnEveryPage) {
    // Fantasy page 3 has it as item 2, page 7 as item 1 (borrowed).
    for (auto [page, item] : {std::pair{3, 2}, std::pair{7, 1}}) {
        auto p = loadPage(10, page);
        ASSERT_EQ(p.items[item - 1], "sword_castle");
        const auto& pos = p.itemPos[item - 1];
        auto at = itemPlacement(p, item, 200);
        EXPECT_DOUBLE_EQ(at.x, pos.x - 50);
        EXPECT_DOUBLE_EQ(at.y, pos.y + 5);
        // Book 10 page 7 is page 97 and so uses layout 1, whose first item has scale 1.05. The
        // castle still comes out at 0.9, so its own scale replaces the layout's and is not
        // multiplied with it.
        EXPECT_DOUBLE_EQ(at.scale, 0.9);
        // Pictures larger than 240 are shrunk to that size on top of their scale: 0.9 * 240 / 480
        // = 0.45. Smaller ones are not enlarged, as the 120 case below shows.
        EXPECT_DOUBLE_EQ(itemPlacement(p, item, 480).scale, 0.45);
    }
    auto p = loadPage(1, 1);
    EXPECT_EQ(p.itemData.size(), 1u);
    EXPECT_DOUBLE_EQ(itemPlacement(p, 1, 240).scale, 1.05);
    EXPECT_DOUBLE_EQ(itemPlacement(p, 2, 120).scale, 1);
    EXPECT_DOUBLE_EQ(itemPlacement(p, 2, 300).scale, 0.8);
    EXPECT_DOUBLE_EQ(itemPlacement(p, 1, 240).x, 130);
}

TEST(PageData, SpotOfALevelOnItsPage) {
    auto p = loadPage(1, 2); // levels 11 to 20
    // A level before the page gives 0, meaning no spot. A level after it gives its place on its
    // own page, so 25 gives 5 and is not held at 10.
    const std::pair<long long, int> cases[] = {{5, 0}, {10, 0}, {11, 1}, {20, 10}, {25, 5}};
    for (auto [level, spot] : cases)
        EXPECT_EQ(pageLevel(p, level), spot) << level;
    EXPECT_EQ(levelToPageNum(1), 1);
    // Page numbers here run on through the books: level 311 is the first of page 32, which is book
    // 4 page 2.
    EXPECT_EQ(levelToPageNum(311), 32);
    EXPECT_EQ(levelToPageNum(1000), 100);
}

TEST(PageData, BoardLooksOfAPage) {
    // The file ending depends on both book and page, so page 7 is a jpg for nature but a png for
    // mech. A page past the tenth still gets a file name built from its number.
    const std::tuple<const char*, int, const char*> backgrounds[] = {
        {"rune", 2, "rune2.jpg"},         {"rune", 1, "rune1.png"},     {"rune", 9, "rune9.jpg"},
        {"crystals", 3, "crystals3.jpg"}, {"nature", 7, "nature7.jpg"}, {"mech", 7, "mech7.png"},
        {"cake", 2, "cake2.png"},         {"rune", 11, "rune11.png"},
    };
    for (auto [book, page, file] : backgrounds)
        EXPECT_EQ(getPageBackground(book, page), file);
    EXPECT_EQ(getPageGridShadowColor("rune", 2), "#370600");
    EXPECT_EQ(getBgColor("rune", 2), "light");
    EXPECT_EQ(getPageGridShadowColor("rune", 10), "#00353b");
    EXPECT_EQ(getBgColor("rune", 10), "dark");
    // A page that is too high, zero or not given at all takes the same fallback colour and the
    // dark look.
    for (std::optional<int> page :
         {std::optional<int>(11), std::optional<int>(0), std::optional<int>()}) {
        EXPECT_EQ(getPageGridShadowColor("rune", page), "#000b5d");
        EXPECT_EQ(getBgColor("mech", page), "dark");
    }
    // The book does not matter.
    for (int page = 1; page <= 10; ++page) {
        EXPECT_EQ(getPageGridShadowColor("rune", page), getPageGridShadowColor("tech", page));
        EXPECT_EQ(getBgColor("nature", page), getBgColor("fantasy", page));
    }
}

} // namespace
} // namespace vendrix::test
