// The shelf's rules on their own: which book the opening dates single out, the countdown text,
// how many books stand on the shelf, the return scroll's start and length, when the full tour
// runs, and the remote values of the wrong shape.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "core/app_configuration.h"
#include "core/comm/comm_datetime_utils.h"
#include "screens/scene_books.h"
#include "support/remote_values.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using scene_books::OpeningEntry;

// At most the two largest units are shown, and the rest is cut off, not rounded. An empty second
// unit is left out, and nothing smaller takes its place: an hour and five seconds reads as one
// hour. From 8 days on only days are shown, with one word form for 8 to 10 and another from 11, so
// a second short of 11 days still reads as 10. Negative time shows as zero seconds.
TEST(ShelfRules, FormatTimeLeft) {
    const long long day = 86400, hour = 3600;
    struct Case {
        long long s;
        const char* text;
    };
    const Case cases[] = {
        {0, " 0 ث"},
        {45, " 45 ث"},
        {59, " 59 ث"},
        {60, " 1 د"},
        {125, " 2 د 5 ث"},
        {hour, " 1 س"},
        {3725, " 1 س 2 د"},
        {hour + 5, " 1 س"},
        {day - 1, " 23 س 59 د"},
        {day, " 1 ي"},
        {90061, " 1 ي 1 س"},
        {2 * day + 5 * hour + 59, " 2 ي 5 س"},
        {7 * day + 23 * hour, " 7 ي 23 س"},
        {8 * day, " 8 أيام"},
        {9 * day, " 9 أيام"},
        {11 * day - 1, " 10 أيام"},
        {11 * day, " 11 يوم"},
        {40 * day + 3 * hour, " 40 يوم"},
        {-5, " 0 ث"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene_books::formatTimeLeft(c.s), c.text) << c.s;
}

// The list is read from the front and the first match wins, even when a later entry is an update.
// The number returned is the place in the list counted from 1, with skipped entries included, so
// an update after four unusable entries gives 5. An update carries no time; a date carries the
// moment it stands for. A date must lie strictly after now, and its whole text must be readable.
TEST(ShelfRules, OpeningEntryTakesTheFirstUpdateOrFutureDate) {
    // "Now" is 1 Mar 2026 10:00:00 local.
    const double now = *comm_datetime_utils::readLocalDateTime("01 Mar 2026 10:00:00");
    // Adding whole days in seconds matches the local dates below as long as no clock change falls
    // between them.
    const double in2Days = now + 2 * 86400;
    struct Case {
        const char* name;
        json list;
        std::optional<OpeningEntry> want;
    };
    const std::vector<Case> cases = {
        {"empty", json::array(), std::nullopt},
        {"not a list", "03 Mar 2026 10:00:00", std::nullopt},
        {"a date two days ahead",
         {"xxx", "xxx", "03 Mar 2026 10:00:00"},
         OpeningEntry{3, false, in2Days}},
        {"update", {"xxx", "update"}, OpeningEntry{2, true, std::nullopt}},
        {"a past date is passed over",
         {"20 Feb 2025 16:30:00", "03 Mar 2026 10:00:00"},
         OpeningEntry{2, false, in2Days}},
        {"now itself is not later", {"01 Mar 2026 10:00:00"}, std::nullopt},
        {"one second ahead", {"01 Mar 2026 10:00:01"}, OpeningEntry{1, false, now + 1}},
        {"only the first future date",
         {"03 Mar 2026 10:00:00", "04 Mar 2026 10:00:00"},
         OpeningEntry{1, false, in2Days}},
        {"a date before an update",
         {"03 Mar 2026 10:00:00", "update"},
         OpeningEntry{1, false, in2Days}},
        {"unreadable, empty and non-text entries",
         {"soon", "", 5, nullptr, "update"},
         OpeningEntry{5, true, std::nullopt}},
        {"a date with trailing words", {"03 Mar 2026 10:00:00 UTC"}, std::nullopt},
        {"only passed-over entries", {"xxx", "", "20 Feb 2025 16:30:00"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene_books::findOpeningEntry(c.list, now), c.want) << c.name;
    // The built-in dates hold nothing once the books have shipped; a clock set before that day
    // sees book 2 held by its date.
    const json shipped = *app_configuration::defaultOf("booksOpenDate");
    EXPECT_EQ(scene_books::findOpeningEntry(shipped, now), std::nullopt);
    const double shippedAt = *comm_datetime_utils::readLocalDateTime("01 Jan 2024 00:00:00");
    // Entries 2 to 4 share one date, and the earliest place wins.
    EXPECT_EQ(scene_books::findOpeningEntry(shipped, shippedAt - 60),
              (OpeningEntry{2, false, shippedAt}));
}

// The target comes first and the current time second. Fractions are cut, so 2.9 seconds left count
// as 2, and a target already passed gives 0, not a negative number.
TEST(ShelfRules, SecondsUntilDropsFractionsAndNeverGoesBelowZero) {
    EXPECT_EQ(scene_books::secondsUntil(102.9, 100), 2);
    EXPECT_EQ(scene_books::secondsUntil(103, 100), 3);
    EXPECT_EQ(scene_books::secondsUntil(100, 100), 0);
    EXPECT_EQ(scene_books::secondsUntil(90, 100), 0);
}

TEST(ShelfRules, BooksShownReturnScrollAndTour) {
    struct Shown {
        int book;
        long long ahead;
        int shown;
    };
    // The shelf shows the current book plus the books ahead, up to ten: 8 + 3 stops at 10.
    for (auto c : {Shown{1, 3, 4}, Shown{2, 3, 5}, Shown{4, 3, 7}, Shown{4, 0, 4}, Shown{8, 3, 10},
                   Shown{10, 3, 10}, Shown{1, 0, 1}})
        EXPECT_EQ(scene_books::booksShown(c.book, c.ahead), c.shown) << c.book << "+" << c.ahead;

    struct Scroll {
        int target, start;
        double ms;
    };
    // The scroll starts two books before its target but not before book 1, and takes a second for
    // each book from start to target, both included. Target 4 starts at 2 and lasts 3000 ms, as
    // does 10 from 8.
    for (auto c : {Scroll{1, 1, 1000}, Scroll{2, 1, 2000}, Scroll{3, 1, 3000}, Scroll{4, 2, 3000},
                   Scroll{10, 8, 3000}}) {
        EXPECT_EQ(scene_books::returnScrollStart(c.target), c.start) << c.target;
        // The expected start is passed in, not the one just computed, so a wrong start cannot hide
        // a wrong length.
        EXPECT_EQ(scene_books::returnScrollMs(c.target, c.start), c.ms) << c.target;
    }

    struct Tour {
        const char* previous;
        int book;
        long long shown;
        bool runs;
    };
    // Coming from the main menu runs the tour even at book 3 after 1000 tours. From elsewhere it
    // runs only for book 1 with fewer than 300 shown, so 299 still runs and 300 does not.
    for (auto c : {Tour{"scene_main_menu", 3, 1000, true}, Tour{"scene_page", 1, 0, true},
                   Tour{"scene_page", 1, 299, true}, Tour{"scene_page", 1, 300, false},
                   Tour{"scene_page", 2, 0, false}, Tour{"", 1, 0, true},
                   Tour{"scene_reference", 4, 0, false}})
        EXPECT_EQ(scene_books::runsTour(c.previous, c.book, c.shown), c.runs)
            << c.previous << " book " << c.book << " tours " << c.shown;
}

// Adds nothing to the fixture; it only gives the tests that read remote values a suite of their
// own, while the pure rules above need no fixture.
class ShelfRemote : public CoreTest {};

TEST_F(ShelfRemote, ValuesOfTheWrongShapeTakeTheirDefaults) {
    struct Case {
        json booksOpenDate, showBooksAhead;
        json wantDates;
        long long wantAhead;
    };
    // This must match the built-in list, since it is what a value of the wrong shape falls back
    // to.
    const json shipped = {"xxx", "01 Jan 2024 00:00:00", "01 Jan 2024 00:00:00",
                          "01 Jan 2024 00:00:00"};
    // The two values are judged separately, and each row pairs one of each. Dates must be a list,
    // and an empty list counts as a real value and is kept. The count must be a whole number from
    // 0 up, so 0 stays 0, while -1, 2.5 and the text 5 all give 3.
    const Case cases[] = {
        {nullptr, nullptr, shipped, 3},
        {json::array({"xxx", "update"}), 0, json::array({"xxx", "update"}), 0},
        {"03 Mar 2026 10:00:00", -1, shipped, 3},
        {json::object({{"3", "update"}}), 2.5, shipped, 3},
        {7, "5", shipped, 3},
        {json::array(), 6, json::array(), 6},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so the object of one case is gone before the next case sets its
        // values.
        testing_support::RemoteValues remote;
        remote.set("booksOpenDate", c.booksOpenDate);
        remote.set("showBooksAhead", c.showBooksAhead);
        EXPECT_EQ(scene_books::booksOpenDateValue(), c.wantDates) << c.booksOpenDate;
        EXPECT_EQ(scene_books::showBooksAheadValue(), c.wantAhead) << c.showBooksAhead;
    }
}

} // namespace
} // namespace vendrix::test
