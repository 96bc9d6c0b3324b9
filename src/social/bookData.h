// The ten books of the game and the arithmetic from a level to its book, its page within the book,
// its spot on the page and the number written on that spot. Ten levels make a page, ten pages a
// book; levels count from 1 and every book numbers its levels afresh from 1. Plain functions over
// a constant table: no state, no side effects.
#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendrix::bookData {

inline constexpr int levelsOnPage = 10;
inline constexpr int pagesInBook = 10;
inline constexpr int levelsInBook = levelsOnPage * pagesInBook;
inline constexpr int booksCount = 10;

// How a book's page number is drawn on its cover: digit colour, shadow, place from the centre.
struct TextColor {
    std::string_view color;
    bool shadow = false;
    double x = 0, y = 0;
};

struct BookRecord {
    int id = 0;
    std::string_view name;  // key name: cover "res2/books/<name>.png", per-book tables
    std::string_view title; // shown after "كتاب "
    TextColor textColor;
};

// The key names of the books, as the per-book tables are keyed.
namespace Names {
inline constexpr std::string_view Rune = "rune";
inline constexpr std::string_view Crystals = "crystals";
inline constexpr std::string_view Nature = "nature";
inline constexpr std::string_view Mech = "mech";
inline constexpr std::string_view Islam = "islam";
inline constexpr std::string_view Cake = "cake";
inline constexpr std::string_view Military = "military";
inline constexpr std::string_view Purse = "purse";
inline constexpr std::string_view Tech = "tech";
inline constexpr std::string_view Fantasy = "fantasy";
} // namespace Names

struct BookAndPage {
    int book = 0;
    int page = 0;
    bool operator==(const BookAndPage&) const = default;
};

// The record of book 1 to 10; nothing for any other number.
const BookRecord* getBook(int book);
std::optional<std::string_view> getBookName(int book);
std::optional<std::string_view> getBookTitle(int book);
int getBooksCount();

// Level arithmetic; a level is its global number from 1.
BookAndPage levelToBookAndPage(long long level);
int levelToBookNum(long long level);
int currPage(long long level);            // page within the book
int levelSpot(long long level);           // 1 to 10 on its page
int writtenNumber(long long level);       // 1 to 100, the number on the spot
int levelToGlobalPage(long long level);   // 1 to 100 for levels 1 to 1000
int totalPageNum(int book, int page);     // (book - 1) * 10 + page
long long firstLevel(int book, int page); // first level of a page
long long lastLevel(int book, int page);  // first level + 9
int lastPage(int book = 0);               // 10 for every book

// The highest solved level as the map and the shelf lay pages out from it: a stored value that is
// not a whole number reads as 0, and one outside 0 to the level count is held inside it, so a
// damaged or foreign progress value can never point past the last page of the game.
long long layoutSolvedLevel(const nlohmann::json& maxSolvedLevel);
// The player's current level from the stored highest solved level: layoutSolvedLevel + 1.
long long layoutCurrentLevel(const nlohmann::json& maxSolvedLevel);

} // namespace vendrix::bookData
