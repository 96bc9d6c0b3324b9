// The book shelf in the whole game, headless on the virtual clock: the covers' states by progress
// and opening dates, the tour from the main menu and the return scroll after a completed book,
// the countdown of a date-held book down to its opening, taps during the intro and on held
// covers, the back key, the rebuild after a sign-in, and pictures of the shelf.
#include <functional>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/dump_sections.h"
#include "app/runner.h"
#include "core/app_settings.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "platform/notifications.h"
#include "social/bookData.h"
#include "screens/scene_books.h"
#include "social/CurrentUserData.h"
#include "support/level_play.h"
#include "support/remote_values.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
using scene_books::SceneBooks;

namespace {

// Stands for the map page: keeps what it was opened with.
class RecordingPage : public Scene {
  public:
    // The list is borrowed, not owned: it must outlive the page, so the fixture has to end the
    // game before its own list goes.
    explicit RecordingPage(std::vector<json>* opened) : m_opened(opened) {}
    // Showing a scene comes in phases, and recording in "will" alone gives one entry per visit.
    // Setting returnTo makes the back key lead from this page to the shelf, which the test of the
    // opening notice relies on.
    void show(SceneEvent& e) override {
        if (e.phase == "will") {
            m_opened->push_back(e.params);
            Composer::get().returnTo = "scene_books";
        }
    }
    // Dropping the hidden page after the transition means that the next visit gets a new one from
    // the registered factory, with its own parameters.
    void hide(SceneEvent& e) override {
        if (e.phase == "did") Composer::get().removeHidden();
    }

  private:
    std::vector<json>* m_opened;
};

// Searches depth first and stops at the first node whose text is exactly the one wanted; a part of
// a text does not match. An empty text would match an object node that has no text at all, so
// callers pass real words.
bool treeHasText(const json& node, const std::string& text) {
    if (node.is_object() && node.value("text", "") == text) return true;
    if (node.is_object() && node.contains("children"))
        for (auto& c : node["children"])
            if (treeHasText(c, text)) return true;
    return false;
}

// The parameter is a device name. There is no SetUp: each test calls start() first with the
// settings and remote values it needs, since the shelf reads them when it opens. The helpers then
// move the clock, find the shelf and read the dump.
class Shelf : public ::testing::TestWithParam<std::string> {
  protected:
    // Headless on the device of the run at its own size, from 1 Mar 2026 10:00:00 local time.
    void start(const std::string& name, const json& settings, const json& remoteValues = {}) {
        // The device is part of the path, so the same test on two devices does not write to the
        // same folder.
        auto dir = vendrix::testing::outDir(name + "/" + GetParam());
        auto o = vendrix::testing::headlessOptions(dir, 0, 0);
        o.device = GetParam();
        o.now = "2026-03-01T10:00:00";
        game = std::make_unique<app::App>(o);
        ASSERT_TRUE(game->init());
        // Set up after the game's start, which picks the service of the deployment.
        remote = std::make_unique<testing_support::RemoteValues>();
        // A call without remote values passes null, and iterating null yields nothing, so the loop
        // is skipped. The same holds for empty settings below.
        for (auto& [k, v] : remoteValues.items())
            remote->set(k, v);
        runner = std::make_unique<app::Runner>(*game);
        // Installed after init() so that it stands in for whatever service the game's start chose.
        // The fixture keeps its own share in order to read the pending notices.
        notes = std::make_shared<platform::ScriptedNotifications>();
        platform::setNotificationService(notes);
        for (auto& [k, v] : settings.items())
            app_settings::set(k, v);
        // Replaces the real map page, so a tap on a cover ends in a recorded set of parameters.
        // The factory captures the fixture and must not be called after it is gone.
        Composer::get().registerScene("scene_page",
                                      [this] { return std::make_shared<RecordingPage>(&opened); });
        outDir = dir;
    }
    // The runner refers to the game and goes first; the game goes before the remote values and the
    // notification service it was using. Resetting an empty pointer does nothing, so this may also
    // be called before the first start().
    void TearDown() override {
        runner.reset();
        game.reset();
        remote.reset();
        platform::setNotificationService(nullptr);
    }
    // A fatal assertion in a helper returns from the helper only. The test itself goes on after a
    // failed step, so it still has to check what it dereferences.
    void run(const json& steps) { ASSERT_TRUE(runner->run(steps)) << runner->error(); }
    void wait(double ms) { run(json::array({{{"wait", ms}}})); }
    void openShelf() { run(json::array({{{"goto", "scene_books"}}})); }
    // Null when another scene is showing. The pointer does not own the shelf, so it has to be
    // fetched again after the shelf was left or rebuilt.
    SceneBooks* shelf() const {
        return dynamic_cast<SceneBooks*>(Composer::get().currentScene().get());
    }
    // Grey means exactly two stages, brightness first and greyscale second. The empty check must
    // come before front().
    static bool isGrey(const scene_books::BookItem& b) {
        return b.book && !b.book->effect.empty() &&
               b.book->effect.stages.front().kind == FilterKind::Brightness &&
               b.book->effect.stages.size() == 2 &&
               b.book->effect.stages[1].kind == FilterKind::Greyscale;
    }
    std::string label() const {
        return shelf() && shelf()->countText ? shelf()->countText->text : "";
    }
    bool shows(const std::string& text) const {
        auto dump = app::makeDump();
        return treeHasText(dump["tree"], text);
    }
    std::vector<std::string> soundsPlayed() const {
        std::vector<std::string> out;
        // The dump needs a name of its own: the loop walks a reference into it, and a temporary
        // would be gone before the first round.
        auto dump = app::makeDump();
        for (auto& s : dump["sounds"])
            out.push_back(s.value("name", ""));
        return out;
    }
    // The title is dereferenced unchecked, so i must be a book that has one.
    static std::string bookLabel(int i) {
        return "كتاب " + std::string(*bookData::getBookTitle(i));
    }

    // Declared before the game so that it is destroyed after it, the same order that TearDown
    // keeps.
    std::unique_ptr<testing_support::RemoteValues> remote;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
    std::shared_ptr<platform::ScriptedNotifications> notes;
    // The recording pages write here through a plain pointer. This member would be destroyed
    // before the game, which is why TearDown has to end the game first.
    std::vector<json> opened;
    std::filesystem::path outDir;
};

TEST_P(Shelf, BookStatesByProgressAheadAndOpeningDate) {
    // C completed, O current (opened), X closed ahead, H held by a date (grey, no taps).
    struct Case {
        const char* name;
        long long maxSolved;
        // How many books are shown past the current one. With 310 levels solved the current book
        // is 310 / 100 + 1 = 4, so 3 ahead give seven letters and 0 ahead give four.
        json ahead;
        // Matched to the books by position: the third entry belongs to book 3, and "xxx" fills the
        // place of a book without a date.
        json dates;
        const char* states;             // one letter per book shown
        // A completed book shows 10. The current one shows the page reached: 310 solved levels
        // leave 10 in book 4, and 10 / 10 + 1 = 2.
        std::vector<long long> numbers; // on the opened covers, book 1 first
    };
    const std::vector<Case> cases = {
        {"new player", 0, 3, json::array(), "OXXX", {1}},
        {"book 1 solved", 100, 3, json::array(), "COXXX", {10, 1}},
        {"level 311", 310, 3, json::array(), "CCCOXXX", {10, 10, 10, 2}},
        {"nothing ahead", 310, json(0), json::array(), "CCCO", {10, 10, 10, 2}},
        {"a closed book held two days",
         100,
         3,
         {"xxx", "xxx", "03 Mar 2026 10:00:00"},
         "COHXX",
         {10, 1}},
        {"the current book held", 100, 3, {"xxx", "03 Mar 2026 10:00:00"}, "CHXXX", {10, 1}},
        {"a completed book held", 100, 3, {"03 Mar 2026 10:00:00"}, "HOXXX", {10, 1}},
        {"held at most 2 s ahead: not locked",
         100,
         3,
         {"xxx", "01 Mar 2026 10:00:02"},
         "COXXX",
         {10, 1}},
        {"an update marker holds nothing", 100, 3, {"xxx", "update"}, "COXXX", {10, 1}},
        {"a past date", 100, 3, {"xxx", "20 Feb 2025 16:30:00"}, "COXXX", {10, 1}},
        {"wrong shapes take the defaults", 100, -2, "03 Mar 2026 10:00:00", "COXXX", {10, 1}},
        // The built-in opening dates have passed: every book the levels reach opens on progress.
        {"the shipped dates, level 201", 200, 3, nullptr, "CCOXXX", {10, 10, 1}},
        {"the shipped dates, level 301", 300, 3, nullptr, "CCCOXXX", {10, 10, 10, 1}},
        {"the shipped dates, level 311", 310, 3, nullptr, "CCCOXXX", {10, 10, 10, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the game of the case before, so no settings or scenes carry over within the test.
        // On the first round there is nothing to end yet.
        TearDown();
        start("shelf_states", {{"maxSolvedLevelKey", c.maxSolved}},
              {{"showBooksAhead", c.ahead}, {"booksOpenDate", c.dates}});
        openShelf();
        auto* s = shelf();
        ASSERT_TRUE(s);
        const std::string states = c.states;
        // The sizes must agree before the loop, which uses one index for both the letters and the
        // books.
        ASSERT_EQ(s->books.size(), states.size());
        ASSERT_EQ(s->items.size(), states.size() + 1) << "the closing slide comes last";
        // Counts the opened covers met so far and hides the fixture's member of the same name. It
        // is the index into the expected numbers, which have no entry for closed books.
        size_t opened = 0;
        for (size_t k = 0; k < states.size(); ++k) {
            SCOPED_TRACE("book " + std::to_string(k + 1));
            const auto& b = *s->books[k];
            char st = states[k];
            bool held = st == 'H';
            EXPECT_EQ(b.locked, held);
            EXPECT_EQ(isGrey(b), held || st == 'X');
            // The letter H does not tell whether a book is opened, since a date and the progress
            // are separate: the held book is closed in "COHXX" but opened in "CHXXX". The list of
            // numbers settles it, and the count after the loop catches an opened cover too few.
            if (b.isOpened) {
                ASSERT_LT(opened, c.numbers.size());
                EXPECT_EQ(b.coverNumber, c.numbers[opened++]);
                EXPECT_TRUE(b.number);
            } else {
                EXPECT_FALSE(b.number);
            }
            EXPECT_EQ(static_cast<bool>(b.badge), b.isSolved);
            // H has no branch here because a held book may be completed, current or still ahead;
            // its lock and its grey are checked above.
            if (st == 'C') {
                EXPECT_TRUE(b.isSolved);
            } else if (st == 'O') {
                EXPECT_TRUE(b.isOpened && !b.isSolved);
            } else if (st == 'X') {
                EXPECT_FALSE(b.isOpened);
            }
        }
        EXPECT_EQ(opened, c.numbers.size());
    }
}

TEST_P(Shelf, ANewPlayerGetsTheTourAndClosedBooksReadUnknown) {
    start("shelf_new", {});
    openShelf();
    ASSERT_TRUE(shelf());
    EXPECT_TRUE(shelf()->tour) << "book 1 and no tour yet";
    EXPECT_EQ(app_settings::get("allBooksShown"), 1);
    wait(3200);
    EXPECT_TRUE(shelf()->showUpCompleted);
    EXPECT_EQ(label(), bookLabel(1));
    // The next book to the left is closed: its label reads "???".
    run(json::parse(R"([{"tap": "sliderPrev"}, {"wait": 900}])"));
    EXPECT_EQ(shelf()->itemsSlider->getCurrentItemIndex(), 2);
    EXPECT_EQ(label(), "???");
    run(json::parse(R"([{"tap": "bookTap2"}, {"wait": 500}])"));
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_books") << "a closed cover does nothing";
    EXPECT_TRUE(opened.empty());
}

TEST_P(Shelf, TheTourFromTheMainMenuSweepsInToTheCurrentBook) {
    start("shelf_tour", {{"maxSolvedLevelKey", 200}, {"allBooksShown", 400}});
    // The menu has to come first, because arriving from it is what starts the tour for a player
    // who has seen the shelf before. The counter then goes from 400 to 401.
    run(json::parse(R"([{"goto": "scene_main_menu"}, {"goto": "scene_books"}, {"wait": 100}])"));
    auto* s = shelf();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->tour);
    EXPECT_EQ(s->books.size(), 6u);
    EXPECT_EQ(app_settings::get("allBooksShown"), 401);
    EXPECT_TRUE(s->itemsSlider->isLocked);
    EXPECT_FALSE(s->closingSlide->isVisible);
    // Book 6 stood 0.8 screen widths right of the centre; the scroll has made book 3 current.
    EXPECT_EQ(s->itemsSlider->getCurrentItemIndex(), 3);
    // With the 100 ms above this makes about 2400 ms, just short of the sweep's end near 2505. The
    // next 400 ms go past it.
    wait(2300);
    EXPECT_FALSE(s->showUpCompleted) << "2500 ms from 5 ms on";
    EXPECT_TRUE(s->itemsSlider->isLocked);
    wait(400);
    EXPECT_TRUE(s->showUpCompleted);
    EXPECT_FALSE(s->itemsSlider->isLocked);
    EXPECT_FALSE(s->itemsSlider->forceUpdate);
    EXPECT_TRUE(s->closingSlide->isVisible);
    wait(500);
    EXPECT_EQ(label(), bookLabel(3));
}

TEST_P(Shelf, AfterACompletedBookTheBadgeAppearsAndTheNextBookIsUnveiled) {
    start("shelf_return", {{"maxSolvedLevelKey", 100}, {"solvedBookAnim", 1}});
    openShelf();
    auto* s = shelf();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->tour);
    EXPECT_TRUE(s->books[0]->newlySolved);
    EXPECT_TRUE(app_settings::get("solvedBookAnim").is_null()) << "used once";
    EXPECT_TRUE(s->closingSlide->isVisible) << "at once on a return";
    EXPECT_EQ(s->itemsSlider->getCurrentItemIndex(), 1);
    // Holds the cover itself, so its effect can be read at several moments. It starts fully grey,
    // and those start values can be compared exactly.
    auto cover2 = s->books[1]->book;
    EXPECT_EQ(*cover2->effect.get("desaturate.intensity"), 1);
    EXPECT_EQ(*cover2->effect.get("brightness.intensity"), -0.075);
    wait(900);
    EXPECT_EQ(s->books[0]->badge->alpha, 0) << "hidden until 1 s";
    wait(1000);
    EXPECT_EQ(s->books[0]->badge->alpha, 1);
    EXPECT_EQ(s->labelIndex, 1) << "the first scroll (1000 ms) ends on the completed book";
    EXPECT_FALSE(s->showUpCompleted);
    wait(1700); // 3600: the second scroll runs from 3010 to 3710
    EXPECT_FALSE(s->showUpCompleted);
    EXPECT_EQ(s->itemsSlider->getCurrentItemIndex(), 2);
    // About 3900 ms: after the second scroll's end at 3710 and before the unveiling at 4000, so
    // the intro is complete while the cover is still grey.
    wait(300);
    EXPECT_TRUE(s->showUpCompleted);
    EXPECT_EQ(s->labelIndex, 2);
    EXPECT_EQ(*cover2->effect.get("desaturate.intensity"), 1) << "unveiled 4000 ms after arrival";
    // At about 5000 ms the unveiling is over. The animated values are compared with a tolerance
    // because they need not land on exactly 0.
    wait(1100);
    EXPECT_NEAR(*cover2->effect.get("desaturate.intensity"), 0, 1e-9);
    EXPECT_NEAR(*cover2->effect.get("brightness.intensity"), 0, 1e-9);
    EXPECT_EQ(label(), bookLabel(2));
    run(json::array({{{"shot", (outDir / "shelf_book2_current.png").string()}}}));
}

TEST_P(Shelf, ACountdownOpensTheCurrentBookWhenItReachesZero) {
    start("shelf_countdown", {{"maxSolvedLevelKey", 200}},
          {{"booksOpenDate", {"xxx", "xxx", "01 Mar 2026 10:00:20"}}});
    openShelf();
    auto* s = shelf();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->books[2]->locked);
    wait(2000);
    EXPECT_TRUE(notes->pending().empty()) << "nothing before the book is centred";
    wait(1100); // the return scroll ends on book 3 at 3010 ms: 16 whole seconds left
    ASSERT_EQ(s->labelIndex, 3);
    ASSERT_TRUE(s->clock);
    // The date is 20 s after the start and 3.01 s have passed, so 16.99 s remain and are cut to
    // 16. The label and the notice use the same number.
    EXPECT_EQ(label(), " 16 ث");
    ASSERT_EQ(notes->pending().size(), 1u);
    EXPECT_EQ(notes->pending()[0].seconds, 16);
    EXPECT_EQ(notes->pending()[0].options["alert"],
              "تم فتح كتاب " + std::string(*bookData::getBookTitle(3)));
    EXPECT_EQ(notes->pending()[0].options["sound"], "noti2.mp3");
    // The book's number is stored, not just a flag, so a later book can still get its own notice.
    EXPECT_EQ(app_settings::get("bookNotificationShown"), 3);
    EXPECT_TRUE(shows("سيتم فتح كتاب " + std::string(*bookData::getBookTitle(3)) + " في  16 ث"));
    run(json::parse(R"([{"tap": "bookTap3"}, {"wait": 100}])"));
    EXPECT_TRUE(opened.empty()) << "a held cover refuses taps";

    wait(4900); // 8.2 s: five ticks
    EXPECT_EQ(label(), " 11 ث") << "one second less each tick";
    // Sixteen ticks of one second from 3.01 s on bring the count to zero at 19.01 s.
    wait(11000); // 19.3 s: the 16th tick came at 19.01 s
    EXPECT_FALSE(s->books[2]->locked);
    EXPECT_FALSE(s->booksOpenDate);
    EXPECT_FALSE(s->clock);
    EXPECT_EQ(label(), bookLabel(3));
    EXPECT_TRUE(shows("تم فتح الكتاب"));
    auto sounds = soundsPlayed();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "prizePopup"), sounds.end());
    wait(1200);
    EXPECT_NEAR(*s->books[2]->book->effect.get("desaturate.intensity"), 0, 1e-9);

    // The same tap that was refused during the countdown now opens the page, which shows that the
    // lock alone was holding it back.
    run(json::parse(R"([{"tap": "bookTap3"}, {"wait": 500}])"));
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], json({{"bookIndex", 3}}));
}

TEST_P(Shelf, ADatePassedWhileAnotherBookIsCentredOpensAtTheNextTick) {
    start("shelf_passed", {{"maxSolvedLevelKey", 100}},
          {{"booksOpenDate", {"xxx", "xxx", "01 Mar 2026 10:00:05"}}});
    openShelf();
    // Two seconds past the date, with the current book 2 in the middle and no countdown running
    // for book 3.
    wait(7000);
    auto* s = shelf();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->books[2]->locked) << "still held: nothing looks at the clock meanwhile";
    EXPECT_TRUE(notes->pending().empty());
    run(json::parse(R"([{"tap": "sliderPrev"}, {"wait": 600}])"));
    ASSERT_EQ(s->labelIndex, 3);
    // The date is already behind, yet the label reads 0 and not a negative number. The clock has
    // started, and it takes its first tick to open the book.
    EXPECT_EQ(label(), " 0 ث");
    EXPECT_TRUE(s->clock);
    EXPECT_EQ(notes->pending().size(), 1u);
    wait(900);
    EXPECT_FALSE(s->books[2]->locked);
    EXPECT_FALSE(s->clock);
    EXPECT_EQ(label(), "???") << "open by date, still closed by progress";
    auto sounds = soundsPlayed();
    EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "prizePopup"), sounds.end())
        << "no unveiling for a book the player has not reached";
}

TEST_P(Shelf, TheOpeningNoticeIsScheduledOncePerBook) {
    start("shelf_notice", {{"maxSolvedLevelKey", 200}},
          {{"booksOpenDate", {"xxx", "xxx", "03 Mar 2026 10:00:00"}}});
    openShelf();
    wait(3600);
    ASSERT_TRUE(shelf());
    // 172800 s less about 3 s is 1 day, 23 hours and 59 minutes; the label shows just the two
    // largest units.
    EXPECT_EQ(label(), " 1 ي 23 س") << "two days less the intro";
    EXPECT_EQ(notes->pending().size(), 1u);
    run(json::array({{{"shot", (outDir / "shelf_countdown.png").string()}}}));
    // Back on the shelf from the map page of book 2: the book is centred again, no new notice.
    run(json::parse(R"([{"tap": "sliderNext"}, {"wait": 900}, {"tap": "bookTap2"},
                        {"wait": 600}, {"key": "back"}, {"wait": 4000}])"));
    // Proves that the shelf was really left and built again; otherwise the unchanged count of
    // notices would show nothing.
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(shelf());
    EXPECT_EQ(shelf()->labelIndex, 3);
    EXPECT_TRUE(shelf()->clock);
    EXPECT_EQ(notes->pending().size(), 1u);
}

TEST_P(Shelf, ATapDuringTheIntroOpensTheBookAtOnce) {
    start("shelf_intro_tap", {{"maxSolvedLevelKey", 100}});
    openShelf();
    wait(300);
    ASSERT_TRUE(shelf());
    // Makes sure that the tap below falls within the intro, while the scroll is still running.
    ASSERT_FALSE(shelf()->showUpCompleted);
    run(json::parse(R"([{"tap": "bookTap1"}])"));
    wait(400);
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_page");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], json({{"bookIndex", 1}}));
    auto sounds = soundsPlayed();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "bookOpen"), sounds.end());
    EXPECT_TRUE(Composer::get().dump()["hidden"].empty()) << "the shelf is discarded";
}

TEST_P(Shelf, TheBackKeyGoesToTheMainMenu) {
    start("shelf_back", {{"maxSolvedLevelKey", 100}});
    openShelf();
    wait(100);
    auto dump = app::makeDump();
    EXPECT_NE(dump["analytics"].dump().find("scene_books"), std::string::npos)
        << "the screen view is reported";
    // The shelf sets its own way back, even though this test opened it directly and never showed
    // the menu.
    EXPECT_EQ(Composer::get().returnTo, std::optional<std::string>("scene_main_menu"));
    run(json::parse(R"([{"key": "back"}, {"wait": 600}])"));
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_main_menu");
    EXPECT_TRUE(Composer::get().dump()["hidden"].empty());
}

TEST_P(Shelf, ASignInThatMovesTheProgressRebuildsTheShelf) {
    start("shelf_signin", {{"maxSolvedLevelKey", 100}});
    openShelf();
    wait(2500);
    auto* before = shelf();
    ASSERT_TRUE(before);
    // Held weakly: a new shelf may be built where the old one was freed, at the same address.
    std::weak_ptr<engine::Scene> old = Composer::get().currentScene();
    // Another phase, or a sign-in that stays in the same book, changes nothing.
    CurrentUserData::dispatchSignEvent(CurrentUserData::SignPhase::SignedOut);
    // 150 / 100 + 1 is still book 2, so the sign-in has nothing to rebuild. The 250 set further
    // down gives book 3.
    app_settings::set("maxSolvedLevelKey", 150);
    CurrentUserData::dispatchSignEvent(CurrentUserData::SignPhase::SignedIn);
    wait(100);
    EXPECT_EQ(shelf(), before);

    app_settings::set("maxSolvedLevelKey", 250);
    CurrentUserData::dispatchSignEvent(CurrentUserData::SignPhase::SignedIn);
    // Checked without a wait: the shelf is left for the in-between scene during the dispatch
    // itself, and the 700 ms after it bring the new shelf.
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_reference");
    wait(700);
    auto* after = shelf();
    ASSERT_TRUE(after);
    EXPECT_TRUE(old.expired() || old.lock().get() != after) << "the shelf is built anew";
    EXPECT_EQ(after->myCurrBook, 3);
    EXPECT_FALSE(after->tour) << "a rebuild is not an arrival from the menu";
    // The progress moved from book 2 to book 3, so the rebuild treats book 2 as just completed,
    // and the key that carries this is used up again.
    EXPECT_TRUE(after->books[1]->newlySolved) << "the badge of book 2 appears";
    EXPECT_TRUE(app_settings::get("solvedBookAnim").is_null());
    EXPECT_TRUE(Composer::get().dump()["hidden"].empty()) << "no copy of either scene is kept";
}

TEST_P(Shelf, TheWeeklyButtonOnlyAnnouncesTheChallenge) {
    start("shelf_weekly", {{"maxSolvedLevelKey", 100}});
    openShelf();
    run(json::parse(R"([{"wait": 2500}, {"tap": "weeklyButton"}, {"wait": 600}])"));
    // The popup is an overlay: the shelf stays the current scene beneath it, so both names are
    // checked from here on.
    EXPECT_EQ(Composer::get().overlayName(), "popup_scene");
    run(json::parse(R"([{"key": "back"}, {"wait": 600}])"));
    EXPECT_EQ(Composer::get().overlayName(), "popup_scene") << "only its button closes it";
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_books");
    run(json::parse(R"([{"tap": "popupButton_positive"}, {"wait": 800}])"));
    EXPECT_EQ(Composer::get().overlayName(), "");
    EXPECT_EQ(Composer::get().currentSceneName(), "scene_books");
}

TEST_P(Shelf, TheUpdateLabelOpensTheStorePage) {
    start("shelf_update", {{"maxSolvedLevelKey", 100}},
          {{"booksOpenDate", {"xxx", "update"}}, {"appPageLink", "https://example.org/app"}});
    openShelf();
    wait(2600);
    ASSERT_TRUE(shelf());
    EXPECT_EQ(label(), "إضغط هنا لإجراء تحديث هام");
    EXPECT_FALSE(isGrey(*shelf()->books[1]));
    // Two taps must give two openings, so the label still works after its first use.
    run(json::parse(R"([{"tap": "bookNameTap"}, {"wait": 100}, {"tap": "bookNameTap"}])"));
    auto urls = app::makeDump()["urls"];
    EXPECT_EQ(urls, json::array({"https://example.org/app", "https://example.org/app"}));
    // Once the focus has moved on, the label opens nothing.
    run(json::parse(R"([{"tap": "sliderNext"}, {"wait": 900}, {"tap": "bookNameTap"}])"));
    // From book 2 the next item is book 1, whose label is a plain name. The count of links then
    // stays at 2.
    EXPECT_EQ(shelf()->labelIndex, 1);
    EXPECT_EQ(app::makeDump()["urls"].size(), 2u);
}

// Runs every test of the fixture once for each device in the list; start() picks the device up
// through GetParam(), and the suffix tells the runs apart by name.
INSTANTIATE_TEST_SUITE_P(EveryDevice, Shelf, ::testing::ValuesIn(vendrix::testing::everyDevice()),
                         vendrix::testing::deviceSuffix);

} // namespace
