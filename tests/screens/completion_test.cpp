// The pieces of the completion flow on their own: which completed pages and books are told to
// friends and in what words, the share texts and the share guard of a popup, and the completion
// popups' parts, events and scale.
#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "backend/ShareUtils.h"
#include "platform/analytics.h"
#include "platform/share_service.h"
#include "social/bookData.h"
#include "screens/completion_popup.h"
#include "screens/popup_bookCompleted.h"
#include "screens/popup_pageCompleted.h"
#include "screens/scene_page.h"

namespace vendrix::test {
namespace {

using namespace engine;
using nlohmann::json;

// Runs each rule over the numbers 1 to 10 and compares the whole list, so an announcement too many
// fails as surely as a missing one. With a positive frequency the numbers are the start and each
// step after it: start 2, frequency 3 gives 2, 5 and 8. Nothing before the start is announced,
// which is why a start of 11 leaves the list empty.
TEST(CompletionNotice, WhichPagesAndBooksAreAnnounced) {
    struct Case {
        long long start, freq;
        std::vector<long long> announced; // of 1 to 10
    };
    const Case cases[] = {
        {1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {2, 3, {2, 5, 8}},
        {1, 4, {1, 5, 9}},
        {3, 0, {3}},  // no frequency: the start alone
        {3, -2, {3}}, // nor a negative one
        {11, 1, {}},
    };
    for (const auto& c : cases) {
        std::vector<long long> got;
        for (long long n = 1; n <= 10; ++n)
            if (scene_page::announces(n, c.start, c.freq)) got.push_back(n);
        EXPECT_EQ(got, c.announced) << c.start << " / " << c.freq;
    }
}

// Pages 1 and 9 and books 1 and 10 are written as ordinal words, not digits. The title goes in as
// it is given.
TEST(CompletionNotice, TheWordsOfTheNotice) {
    const auto title = std::string(*bookData::getBookTitle(1));
    EXPECT_EQ(scene_page::pageAnnouncement(1, title), "الصفحة الأولى من كتاب " + title);
    EXPECT_EQ(scene_page::pageAnnouncement(9, "x"), "الصفحة التاسعة من كتاب x");
    EXPECT_EQ(scene_page::bookAnnouncement(1, title), "الكتــاب الأول - " + title + " - ");
    EXPECT_EQ(scene_page::bookAnnouncement(10, "y"), "الكتــاب العاشر - y - ");
}

TEST(ShareTexts, EachTypeBuildsItsText) {
    using namespace ShareUtils;
    struct Case {
        const char* type;
        // An empty case has to be written json::object(), because plain braces would make this
        // null instead of an object without fields.
        json data;
        std::string text;
    };
    const Case cases[] = {
        {SHARE_TYPES::PAGE_COMPLETED,
         {{"pageNumber", 3}, {"bookTitle", "الغموض"}},
         "أكملت الصفحة 3 في كتاب الغموض"},
        {SHARE_TYPES::BOOK_COMPLETED, {{"bookTitle", "الغموض"}}, "أكملت كتاب الغموض"},
        {SHARE_TYPES::DEFEAT_FRIEND,
         {{"winnerName", "أ"}, {"loserName", "ب"}, {"levelNum", 12}},
         "أ تجاوز ب في المرحلة 12"},
        {SHARE_TYPES::REVEAL_SECRET, {{"bookTitle", "x"}}, "كشفت السر من أسرار اللعبة 💰👀 "},
        {SHARE_TYPES::TRIVIA_SHARE, json::object(), "هل تعلممعلومة من فندريكس"},
        {SHARE_TYPES::TRIVIA_SHARE, {{"text", " أن"}}, "هل تعلم أن"},
        {"unknown", json::object(), ""},
    };
    // The secret's text leaves the given book title out, and a type that is not known gives an
    // empty text.
    for (const auto& c : cases)
        EXPECT_EQ(shareText(c.type, c.data), c.text) << c.type;
}

// The share record, the report record and the share guards outlive a single test, so they are
// reset around each one; otherwise the counts of shares and events below would depend on the tests
// run before.
class CompletionPopups : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        platform::share_service::reset();
        platform::resetReportRecord();
        ShareUtils::resetForNewRun();
    }
    // Share state is let go before the base fixture is torn down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        ShareUtils::resetForNewRun();
        platform::share_service::reset();
        KitTest::TearDown();
    }
};

TEST_F(CompletionPopups, TheShareGuardOfAGroup) {
    auto a = Group::create(stage), b = Group::create(stage);
    ShareUtils::ShareRequest r{.displayGroup = a,
                               .network = "other",
                               .shareType = ShareUtils::SHARE_TYPES::BOOK_COMPLETED,
                               .data = {{"bookTitle", "الغموض"}}};
    EXPECT_TRUE(ShareUtils::shareContent(r));
    EXPECT_FALSE(ShareUtils::shareContent(r)) << "the group's share is still running";
    // Only the group differs in this copy, so its success shows that the guard goes by group and
    // not by type, network or data.
    auto rb = r;
    rb.displayGroup = b;
    EXPECT_TRUE(ShareUtils::shareContent(rb)) << "each group has its own guard";
    runFor(100);
    // Held by reference, so the shares made further down show up in the same list.
    const auto& shares = platform::share_service::shares();
    ASSERT_EQ(shares.size(), 2u) << "both shares ended";
    EXPECT_TRUE(ShareUtils::shareContent(r)) << "the guard let go when the share ended";
    EXPECT_FALSE(ShareUtils::shareContent(r));
    ShareUtils::cleanShareContent(a.get());
    EXPECT_TRUE(ShareUtils::shareContent(r)) << "cleaning ends the guard";
    runFor(100);
    // Four of the six calls were accepted and the two refused ones left no record. The share
    // running when its group was cleaned still counts: cleaning frees the guard but does not take
    // that share back.
    ASSERT_EQ(shares.size(), 4u);
    // No renderer here, so no picture: the share sheet opens with nothing (it takes no text).
    EXPECT_EQ(shares[0].dump(), json({{"app", "other"}}).dump());
}

TEST_F(CompletionPopups, PartsEventsAndScale) {
    struct Case {
        double width, scale;
    };
    // Below a width of 800 the scale shrinks in proportion, 600 / 800 = 0.75 of 0.95; from 800 up
    // it stays at 0.95.
    for (const auto& c : {Case{864, 0.95}, Case{600, 0.95 * 0.75}, Case{800, 0.95}})
        EXPECT_DOUBLE_EQ(completion_popup::popupScale(c.width), c.scale) << c.width;

    auto page = popup_pageCompleted::create(
        {.bookNumber = 1, .pageNumber = 3, .bookData = bookData::getBook(1), .image = "rune_cup"});
    EXPECT_EQ(page->number->text(), "3");
    EXPECT_EQ(page->word->text(), "في");
    EXPECT_EQ(page->title->text(), "كتاب الغموض");
    ASSERT_TRUE(page->reward);
    EXPECT_EQ(page->reward->file(), "res2/map/items/rune_cup.png");
    EXPECT_TRUE(page->closeIcon);
    ASSERT_TRUE(page->iconsGroup);
    EXPECT_EQ(page->iconsGroup->networks, std::vector<std::string>{"other"})
        << "no sharing app installed: the share sheet only";
    EXPECT_EQ(page->iconsGroup->parent(), page.get()) << "outside what a share pictures";
    // Staged: the number is in at 1100 + 400 ms, the picture not before 3300 ms.
    runFor(1000);
    EXPECT_DOUBLE_EQ(page->content->findByName("pageNumber")->alpha, 0);
    runFor(600);
    EXPECT_DOUBLE_EQ(page->content->findByName("pageNumber")->alpha, 1);
    EXPECT_DOUBLE_EQ(page->reward->alpha, 0);
    // Now 3800 ms after creation, past the picture's start at 3300 ms. It settles at 0.9, not at
    // full opacity.
    runFor(2200);
    EXPECT_NEAR(page->reward->alpha, 0.9, 1e-9);
    // The height is read unscaled, so it is multiplied by the scale to get the 250 units shown.
    EXPECT_NEAR(page->reward->height() * page->reward->yScale, 250, 1e-6);

    // The apps must be set before the popup is created, as its icons are checked straight
    // afterwards with no time run in between.
    platform::share_service::setInstalled({"whatsapp", "twitter"});
    // Only the number is passed here, without a book record, and the cover and title picture still
    // have to be those of book 1.
    auto book = popup_bookCompleted::create({.bookNumber = 1});
    EXPECT_EQ(book->iconsGroup->networks,
              (std::vector<std::string>{"whatsapp", "twitter", "other"}));
    ASSERT_TRUE(book->cover && book->title && book->header && book->decoUpper && book->decoLower);
    EXPECT_EQ(book->cover->file(), "res2/books/rune.png");
    EXPECT_EQ(book->title->file(), "res2/popup/bookFinished/1.png");
    runFor(2700);
    EXPECT_NEAR(book->cover->width() * book->cover->xScale, 0.45 * book->bg->width(), 1e-6);
    EXPECT_NEAR(book->decoUpper->rotation, 0, 1e-9) << "swung into place by 2200 ms";
    EXPECT_NEAR(book->decoLower->alpha, 1, 1e-9);
    book->share("whatsapp");
    runFor(100);
    // The page popup was never shared, so the single entry is the book's.
    ASSERT_EQ(platform::share_service::shares().size(), 1u);
    EXPECT_EQ(platform::share_service::shares()[0]["app"], "whatsapp");

    // Events are kept in the order reported, page before book, and events with other names are
    // skipped. Comparing the dumps makes that order count, while the order of keys within the
    // fields does not, since the json type sorts them.
    json events = json::array();
    for (const auto& e : platform::reportRecord().events)
        if (e.value("name", "") == "popup_page" || e.value("name", "") == "popup_book")
            events.push_back({e["name"], e["fields"]});
    EXPECT_EQ(events.dump(), json::parse(R"([["popup_page", {"book": 1, "page": 3}],
                                             ["popup_book", {"book": 1}]])")
                                 .dump());
}

} // namespace
} // namespace vendrix::test
