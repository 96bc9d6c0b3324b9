/*
 * Answers what a book page looks like: its items, level positions, path picture, background file
 * and colours. Everything comes from constant tables, and loadPage combines them into one
 * PageLayout by turning book and page into a layout number and picking that layout's positions.
 * The layouts repeat around the whole run of pages, while items belong to a book and colours to a
 * page number. The functions keep no state, and itemPlacement and pageLevel work on a layout that
 * loadPage has filled.
 */
#include "screens/pageData.h"

#include <algorithm>

#include "social/bookData.h"

namespace vendrix::pageData {

namespace {

using std::nullopt;

// Indexed by layout number minus 1, so the order of the included entries is the layout numbering.
const std::array<LayoutTable, layoutsCount> kLayouts{{
#include "screens/pageLayouts.inc"
}};

// Base scale of each path picture, in 1024ths.
constexpr std::array<int, 6> kPathScale{1158, 1197, 1147, 1139, 1167, 1161};

// The own item keys of the pages 1 to 10 of each book; "+" joins the two keys of a page.
struct BookItems {
    std::string_view book;
    std::array<std::string_view, 10> pages;
};
// pageItems picks a row by its position and does not look at the name, so the rows must stay in
// the order of the book numbers.
const std::array<BookItems, bookData::booksCount> kPageItems{{
    {bookData::Names::Rune,
     {"rune_map", "rune_cup", "rune_detectiveHat", "rune_hourglass", "rune_key", "rune_letter",
      "rune_compass", "rune_magnifier", "rune_monocular", "rune_rope"}},
    {bookData::Names::Crystals,
     {"crystal_pickaxe", "crystal_torch", "crystal_dynamite", "crystal_lantern", "crystal_mine",
      "crystal_minersHat", "crystal_minecart", "crystal_bouldeers", "crystal_quartz",
      "crystal_diamond"}},
    {bookData::Names::Nature,
     {"nature_apples+nature_waterfall", "nature_bear", "nature_bee", "nature_deer+nature_tiger",
      "nature_dromadaire", "nature_flower", "nature_grass", "nature_leaf+nature_tree",
      "nature_rock", "nature_snail"}},
    {bookData::Names::Mech,
     {"mech_car", "mech_gas_mask", "mech_gears_chain", "mech_gears", "mech_hat",
      "mech_hydraulic_arm", "mech_locomotive", "mech_plane", "mech_wrench", "mech_zeppelin"}},
    {bookData::Names::Islam,
     {"islam_beads", "islam_book", "islam_coffee", "islam_date_palm", "islam_lantern",
      "islam_miswak", "islam_moon", "islam_old_scroll", "islam_praying_rug", "islam_tap"}},
    {bookData::Names::Cake,
     {"cake_balloons", "cake_birthdayHat", "cake_sparkler+cake_cake", "cake_candles", "cake_candy",
      "cake_cookies", "cake_cupcake", "cake_gift", "cake_lollipop", "cake_ribbon"}},
    {bookData::Names::Military,
     {"military_nuke", "military_bullets", "military_dogTags", "military_grenade", "military_flag",
      "military_helmet", "military_medal", "military_crosshair", "military_parachute",
      "military_raisingFlag"}},
    {bookData::Names::Purse,
     {"purse_comb", "purse_glasses", "purse_hat", "purse_lipstick", "purse_necklace",
      "purse_perfume", "purse_ring", "purse_rose", "purse_shoes", "purse_watch"}},
    {bookData::Names::Tech,
     {"tech_battery", "tech_controller", "tech_drone", "tech_eye", "tech_gpu", "tech_hand",
      "tech_mouse", "tech_shuttle", "tech_teslaCoil", "tech_USB_stick"}},
    {bookData::Names::Fantasy,
     {"sword_axe", "sword_bowAndArrow", "sword_castle", "sword_catapult", "sword_cavalry",
      "sword_crown", "sword_flag", "sword_flail", "sword_helmet", "sword_shield+sword_sword"}},
}};

// Pages whose board background is a JPEG, for the books the levels reach; every other page of
// every book has a PNG.
struct JpegPages {
    std::string_view book;
    std::array<bool, 10> jpeg;
};
// Searched by name, unlike the item table, so the order is free. The empty list for Mech leaves
// all ten flags false, which means PNG.
constexpr std::array<JpegPages, 4> kBackgrounds{{
    {bookData::Names::Rune, {false, true, false, false, false, true, true, false, true, false}},
    {bookData::Names::Crystals,
     {false, true, true, false, false, true, false, false, false, false}},
    {bookData::Names::Nature, {false, true, false, false, true, false, true, false, false, false}},
    {bookData::Names::Mech, {}},
}};

struct PageColours {
    std::string_view gridShadow, look;
};
constexpr std::array<PageColours, 10> kPageColours{{
    {"#000b5d", "dark"},
    {"#370600", "light"},
    {"#002b06", "light"},
    {"#430027", "dark"},
    {"#1c2137", "light"},
    {"#4d1500", "dark"},
    {"#302d00", "light"},
    {"#240751", "dark"},
    {"#5a3400", "light"},
    {"#00353b", "dark"},
}};

// A missing page or one outside 1 to 10 gets the colours of page 1.
const PageColours& coloursOf(std::optional<int> page) {
    if (!page || *page < 1 || *page > 10) return kPageColours[0];
    return kPageColours[static_cast<size_t>(*page - 1)];
}

} // namespace

// Numbers outside the range are clamped: 0 gives the first table, and one past the end gives the
// last.
const LayoutTable& layoutTable(int layout) {
    return kLayouts[static_cast<size_t>(std::clamp(layout, 1, layoutsCount) - 1)];
}

// Six pictures serve all layouts through mirroring. Each run of six layouts uses the same pictures
// with other signs: the first plain, the second with the first scale negative, the third with the
// second scale negative, the fourth with both. Layout 8 has picture index 1 and group 1, so it
// gives "path_2" with scales of about -1.169 and 1.169.
PathInfo layoutPath(int layout) {
    int k = std::clamp(layout, 1, layoutsCount);
    int picture = (k - 1) % 6;
    int group = (k - 1) / 6;
    double s = kPathScale[static_cast<size_t>(picture)] / 1024.0;
    return {"path_" + std::to_string(picture + 1), (group == 1 || group == 3) ? -s : s,
            group >= 2 ? -s : s};
}

int layoutNumber(int book, int page) {
    int global = bookData::totalPageNum(book, page);
    // The remainder is taken twice because it can be negative in C++: a global page of 0 gives the
    // last layout instead of 0. Page 1 gives layout 1, and so does page layoutsCount + 1.
    return ((global - 1) % layoutsCount + layoutsCount) % layoutsCount + 1;
}

// Returns one or two keys, or none for a book or page out of range. The views point into the
// constant table, so they stay valid after the call.
std::vector<std::string_view> pageItems(int book, int page) {
    if (book < 1 || book > bookData::booksCount || page < 1 || page > bookData::pagesInBook)
        return {};
    std::string_view row =
        kPageItems[static_cast<size_t>(book - 1)].pages[static_cast<size_t>(page - 1)];
    auto plus = row.find('+');
    if (plus == std::string_view::npos) return {row};
    // "nature_apples+nature_waterfall" becomes "nature_apples" and "nature_waterfall".
    return {row.substr(0, plus), row.substr(plus + 1)};
}

PageLayout loadPage(int book, int page) {
    // A book past the end leads to the last page of the last book, and one before the start to
    // page 1 of book 1, whatever page was asked.
    if (book > bookData::booksCount)
        book = bookData::booksCount, page = bookData::lastPage(book);
    else if (book < 1)
        book = 1, page = 1;
    // Book and page must both be in range from here on, because the code below calls front() on
    // the keys and that needs a list that is not empty.
    page = std::clamp(page, 1, bookData::pagesInBook);

    PageLayout p;
    auto own = pageItems(book, page);
    if (own.size() == 2) {
        p.items = {std::string(own[0]), std::string(own[1])};
    } else {
        // The first key of the partner page, four pages on around the book, then the own key.
        int partner = (page + 5) % 10 + 1;
        // Page 1 takes its partner key from page 7 and page 5 from page 1, as (5 + 5) % 10 + 1 =
        // 1. Rune page 1 therefore holds "rune_compass", then "rune_map". When the partner has two
        // keys only its first is used, so Nature page 5 gets "nature_apples".
        p.items = {std::string(pageItems(book, partner).front()), std::string(own.front())};
    }
    p.layout = layoutNumber(book, page);
    const LayoutTable& t = layoutTable(p.layout);
    p.pathInfo = layoutPath(p.layout);
    p.levelsPos = t.levels;
    p.headsPos = t.heads;
    p.namesPos = t.names;
    p.itemPos = t.items;
    p.startLevel = bookData::firstLevel(book, page);
    p.lastLevel = bookData::lastLevel(book, page);
    p.pageNum = page;
    p.book = book;
    // A correction for a single picture, applied by itemPlacement on whichever page the key turns
    // up, as own item or as partner.
    p.itemData = {{"sword_castle", {-50, 5, 0.9}}};
    return p;
}

// A level before the page's first gives 0. The page's lastLevel is not consulted.
int pageLevel(const PageLayout& layout, long long level) {
    if (level < layout.startLevel) return 0;
    return bookData::levelSpot(level);
}

int levelToPageNum(long long level) {
    return bookData::levelToGlobalPage(level);
}

// Starts from the layout's position, with scale 1 when it names none, then applies the item's own
// correction and the height limit. An item number outside 1 to 2 is clamped.
ItemPlacement itemPlacement(const PageLayout& layout, int item, double pictureHeight) {
    int i = std::clamp(item, 1, 2);
    const ItemPos& pos = layout.itemPos[static_cast<size_t>(i - 1)];
    ItemPlacement out{pos.x, pos.y, pos.scale.value_or(1)};
    if (static_cast<size_t>(i) <= layout.items.size()) {
        auto it = layout.itemData.find(layout.items[static_cast<size_t>(i - 1)]);
        if (it != layout.itemData.end()) {
            out.x += it->second.dx;
            out.y += it->second.dy;
            // The offsets add to the layout's position, but the scale replaces the layout's. For
            // "sword_castle" at x 100 this gives x 50 and scale 0.9; a picture 300 high then ends
            // at 0.9 * 240 / 300 = 0.72.
            out.scale = it->second.scale;
        }
    }
    // A picture taller than 240 units is first brought down to 240.
    if (pictureHeight > 240) out.scale *= 240 / pictureHeight;
    return out;
}

// Page 2 of Rune ends in "2.jpg" and page 1 in "1.png". An unlisted book or a page out of range
// still gets a name, ending in ".png".
std::string getPageBackground(std::string_view bookName, int page) {
    bool jpeg = false;
    for (const auto& b : kBackgrounds)
        if (b.book == bookName && page >= 1 && page <= 10)
            jpeg = b.jpeg[static_cast<size_t>(page - 1)];
    return std::string(bookName) + std::to_string(page) + (jpeg ? ".jpg" : ".png");
}

// The book name is accepted but not used: the colour depends on the page alone.
std::string_view getPageGridShadowColor(std::string_view, std::optional<int> page) {
    return coloursOf(page).gridShadow;
}

std::string_view getBgColor(std::string_view, std::optional<int> page) {
    return coloursOf(page).look;
}

} // namespace vendrix::pageData
