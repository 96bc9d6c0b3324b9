// The constant tables of the map pages and of the level board's page looks: 24 path layouts (a
// path picture, possibly mirrored, with the places of its ten level spots, the players' heads and
// name labels, two items and the chest), the page table of every book (layout number and item
// keys), board backgrounds and page colours. Plain functions; the position lists a PageLayout
// hands out are this module's own tables and never change.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vendrix::pageData {

inline constexpr int layoutsCount = 24;
inline constexpr int spotsOnPage = 10;

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
// An item's place; the chest's has no scale, and an item without one counts as 1.
struct ItemPos {
    double x = 0, y = 0;
    std::optional<double> scale;
};
struct PathInfo {
    std::string name; // "path_1" to "path_6": picture "res2/map/<name>.png"
    double xScale = 1, yScale = 1;
};
// What one item key changes where it stands: an offset and a scale replacing the place's.
struct ItemData {
    double dx = 0, dy = 0, scale = 1;
};

// One layout's constant tables.
struct LayoutTable {
    std::array<Point, spotsOnPage> levels;
    std::array<Point, spotsOnPage> heads;
    std::array<Point, spotsOnPage> names; // offsets from the head
    std::array<ItemPos, 3> items;         // item 1, item 2, chest
};

// Layout k (1 to 24; held inside that range).
const LayoutTable& layoutTable(int layout);

struct PageLayout {
    std::vector<std::string> items; // item 1, item 2 (also the page's reward picture)
    PathInfo pathInfo;
    std::span<const Point, spotsOnPage> levelsPos = layoutTable(1).levels;
    std::span<const Point, spotsOnPage> headsPos = layoutTable(1).heads;
    std::span<const Point, spotsOnPage> namesPos = layoutTable(1).names;
    std::span<const ItemPos, 3> itemPos = layoutTable(1).items;
    std::array<int, 3> itemLevel{5, 8, 10};
    long long startLevel = 0;
    long long lastLevel = 0;
    int pageNum = 0;
    std::map<std::string, ItemData> itemData;
    int book = 0;   // the book the page was loaded for (after holding it inside the books)
    int layout = 0; // 1 to 24
};

PathInfo layoutPath(int layout);
// The layout of a page: ((global page - 1) mod 24) + 1.
int layoutNumber(int book, int page);
// A page's own item keys (one, or two on five pages); empty outside the books and pages.
std::vector<std::string_view> pageItems(int book, int page);

// A new layout for page 1 to 10 of book 1 to 10. A book past the last gives the last page of the
// last book and one before the first the first page; a page outside 1 to 10 is held inside it.
PageLayout loadPage(int book, int page);
// 0 for a level before the page's first; else the level's spot 1 to 10.
int pageLevel(const PageLayout& layout, long long level);
// The global page of a level.
int levelToPageNum(long long level);

// Where the map draws item i (1 or 2) of a page and at what scale, for a picture of that height.
struct ItemPlacement {
    double x = 0, y = 0, scale = 1;
};
ItemPlacement itemPlacement(const PageLayout& layout, int item, double pictureHeight);

// Board looks of a page: background file name, grid shadow colour, "dark" or "light".
std::string getPageBackground(std::string_view bookName, int page);
std::string_view getPageGridShadowColor(std::string_view bookName, std::optional<int> page);
std::string_view getBgColor(std::string_view bookName, std::optional<int> page);

} // namespace vendrix::pageData
