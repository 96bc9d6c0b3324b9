/*
 * Turns a global level number into positions in the books and back, and looks books up by number.
 * The conversions rest on two integer helpers, one rounding up and one giving a remainder from 0,
 * which is why they subtract 1 before the remainder and add it again after. Stored progress of
 * unknown type passes through layoutSolvedLevel first, which brings it into range before page
 * arithmetic uses it.
 */
#include "social/bookData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/app_consts.h"
#include "engine/numbers.h"

namespace vendrix::bookData {

namespace {

using namespace std::string_view_literals;

// getBook indexes by book - 1, so the rows must stay in id order without gaps.
constexpr std::array<BookRecord, booksCount> kBooks{{
    {1, Names::Rune, "الغموض", {"#fff4ba", true, -71, 390}},
    {2, Names::Crystals, "الكريستال", {"#e8c99c", true, -74, 394}},
    {3, Names::Nature, "الطبيعة", {"#f2ff99", true, -41, 386}},
    {4, Names::Mech, "الهندسة", {"#ddbc5e", true, -54, 382}},
    {5, Names::Islam, "الفقه", {"#5d230b", false, -71, 394}},
    {6, Names::Cake, "الحلويات", {"#fff6a9", true, -77, 386}},
    {7, Names::Military, "الحرب", {"#c1b371", true, 5, 366}},
    {8, Names::Purse, "الموضة", {"#fae15c", true, -78, 391}},
    {9, Names::Tech, "التقنية", {"#e2e7ea", true, -50, 358}},
    {10, Names::Fantasy, "الأساطير", {"#fbe84a", false, -67, 396}},
}};

// Division rounding up and a remainder that is never negative, so level 0 and below follow the
// same rules as the levels of the list instead of C++'s truncation.
long long ceilDiv(long long a, long long b) {
    long long q = a / b;
    // Truncation already rounds a negative quotient up, so 1 is added just for a remainder with
    // equal signs: 101 / 100 gives 2, -5 / 100 stays 0.
    return (a % b != 0 && (a > 0) == (b > 0)) ? q + 1 : q;
}
long long floorMod(long long a, long long b) {
    long long r = a % b;
    // Assumes a positive b: -1 over 100 leaves -1, which becomes 99.
    return r < 0 ? r + b : r;
}

} // namespace

const BookRecord* getBook(int book) {
    if (book < 1 || book > booksCount) return nullptr;
    return &kBooks[static_cast<size_t>(book - 1)];
}

std::optional<std::string_view> getBookName(int book) {
    if (const auto* b = getBook(book)) return b->name;
    return std::nullopt;
}

std::optional<std::string_view> getBookTitle(int book) {
    if (const auto* b = getBook(book)) return b->title;
    return std::nullopt;
}

int getBooksCount() {
    return booksCount;
}

// Level 100 is still book 1 and 101 starts book 2; level 0 gives book 0, for which getBook returns
// null.
int levelToBookNum(long long level) {
    return static_cast<int>(ceilDiv(level, levelsInBook));
}

// Takes the number within the book first, then rounds up to a page: level 200 is number 100, page
// 10, and level 201 is number 1, page 1.
int currPage(long long level) {
    return static_cast<int>(ceilDiv(floorMod(level - 1, levelsInBook) + 1, levelsOnPage));
}

BookAndPage levelToBookAndPage(long long level) {
    return {levelToBookNum(level), currPage(level)};
}

int levelSpot(long long level) {
    return static_cast<int>(floorMod(level - 1, levelsOnPage) + 1);
}

int writtenNumber(long long level) {
    return static_cast<int>(floorMod(level - 1, levelsInBook) + 1);
}

int levelToGlobalPage(long long level) {
    return static_cast<int>(ceilDiv(level, levelsOnPage));
}

int totalPageNum(int book, int page) {
    return (book - 1) * pagesInBook + page;
}

// Book 2, page 3 skips 100 levels and then 20, so it starts at 121 and lastLevel gives 130.
long long firstLevel(int book, int page) {
    return static_cast<long long>(book - 1) * levelsInBook +
           static_cast<long long>(page - 1) * levelsOnPage + 1;
}

long long lastLevel(int book, int page) {
    return firstLevel(book, page) + levelsOnPage - 1;
}

int lastPage(int) {
    return pagesInBook;
}

long long layoutSolvedLevel(const nlohmann::json& maxSolvedLevel) {
    long long m = 0;
    if (maxSolvedLevel.is_number_integer() || maxSolvedLevel.is_number_unsigned()) {
        // Values past what a level can be are far past the end too.
        m = engine::jsonInteger<long long>(maxSolvedLevel).value_or(app_consts::levelsCount);
    } else if (maxSolvedLevel.is_number_float()) {
        double d = maxSolvedLevel.get<double>();
        // A fraction is not a level; NaN and infinities are not either.
        m = std::isfinite(d) && d == std::floor(d)
                ? static_cast<long long>(std::clamp(d, -1.0, 1e9))
                : 0;
    }
    return std::clamp<long long>(m, 0, app_consts::levelsCount);
}

// Ranges from 1 to levelsCount + 1, the latter once the last level is solved.
long long layoutCurrentLevel(const nlohmann::json& maxSolvedLevel) {
    return layoutSolvedLevel(maxSolvedLevel) + 1;
}

} // namespace vendrix::bookData
