// The book shelf: the books as large covers in a right-to-left carousel, the book of the current
// level in the middle, the completed books before it and a few closed ones after it. A remote
// opening date can hold one book closed with a live countdown (and a local notification for the
// moment it opens), a remote marker can ask for an application update, and a tap on an open
// cover opens that book's map page. The scene is built anew on every entry.
//
// Opening dates carry no zone: they are read as the device's local wall time and compared with
// the local time of the network clock. A notification once scheduled stays scheduled, even when a
// later configuration moves the date. Remote values of the wrong shape take their defaults.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "engine/image.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "ui/Bg3Parts.h"
#include "ui/ClockAnim.h"
#include "ui/DText.h"
#include "ui/ItemsSlider.h"
#include "ui/SkeletonView.h"
#include "ui/SpineButton.h"

namespace vendrix::scene_books {

inline constexpr const char* kName = "scene_books";

// The one book the opening dates single out: an update marker, or a date before which it stays
// closed (local seconds, counted like Unix seconds).
struct OpeningEntry {
    int index = 0;
    bool update = false;
    std::optional<double> openTime;
    bool operator==(const OpeningEntry&) const = default;
};

// The first "update" entry, or the first date later than now; "xxx", empty, unreadable and past
// entries (and entries that are not texts) are passed over.
std::optional<OpeningEntry> findOpeningEntry(const nlohmann::json& booksOpenDate,
                                             double nowLocalSeconds);
// Whole seconds from now to then, fractions dropped; never below 0.
long long secondsUntil(double thenLocalSeconds, double nowLocalSeconds);
// " 45 ث", " 2 د 5 ث", " 1 س 2 د", " 1 ي 1 س", " 9 أيام", " 11 يوم": always a leading blank.
std::string formatTimeLeft(long long seconds);

// How many books stand on the shelf: the lesser of the book count and current + ahead.
int booksShown(int myCurrBook, long long showBooksAhead);
// The return scroll starts two books below its target (book 1 at the lowest) and takes
// min(4000, 2000 + (target - start - 1) x 1000) ms.
int returnScrollStart(int target);
double returnScrollMs(int target, int start);
// The full-shelf tour runs after the main menu, or for a player still in book 1 while it has run
// fewer than 300 times.
bool runsTour(std::string_view previousScene, int myCurrBook, long long allBooksShown);

// The remote values as the shelf reads them: a list (else empty), a whole number not below 0
// (else 3).
nlohmann::json booksOpenDateValue();
long long showBooksAheadValue();
// The network clock's local time in seconds.
double nowLocalSeconds();

// One cover on the shelf, with the flags its taps and label go by.
class BookItem : public engine::Group {
  public:
    std::string_view typeName() const override { return "BookItem"; }
    int index = 0;
    std::shared_ptr<engine::Image> book;
    bool isOpened = false, isSolved = false, locked = false, newlySolved = false;
    engine::GroupPtr number; // the page number drawn on an opened cover
    long long coverNumber = 0;
    SkeletonViewPtr badge;
};
using BookItemPtr = std::shared_ptr<BookItem>;

class SceneBooks : public engine::Scene {
  public:
    void create(engine::SceneEvent& e) override;
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;

    void createHeader();
    void addBooks();
    void showBookName(int index);
    void bookClicked(int index, const BookItemPtr& item);
    void hideAnimation(double delayMs);
    void addWeeklyButton();
    void onSignEvent(const nlohmann::json& event);

    // ---- state of the visit (read by tests) ----
    long long currLevel = 1;
    int myCurrBook = 1;
    std::optional<OpeningEntry> booksOpenDate;
    std::vector<BookItemPtr> books;              // book 1 first
    std::vector<engine::DisplayObjectPtr> items; // the books, then the closing slide
    engine::TextPtr closingSlide;
    BookItemPtr bookItem; // the widest
    double bookScale = 1;
    std::shared_ptr<ItemsSlider> itemsSlider;
    engine::TimerHandle newBookAnim;
    bool showUpCompleted = false, hiding = false, tour = false;
    comm_utils::BurgerButtonPtr burger;
    SpineButtonPtr weeklyButton;
    engine::GroupPtr bookNameGroup;
    DTextPtr countText;
    engine::TextPtr measureText;
    std::shared_ptr<Bg3Parts> nameBg;
    std::shared_ptr<ClockAnim> clock;
    long long countdownLeft = 0; // seconds left of the countdown on the label
    int labelIndex = 0;          // the book the label names (0: none yet)
    bool labelAsksUpdate = false;

  private:
    std::weak_ptr<SceneBooks> weakSelf() const;
    BookItemPtr createBookItem(int index);
    void runTour();
    void runReturnScroll(int newlySolved);
    void endIntro();
    void showClosingSlide(bool animated);
    void unveil(const BookItemPtr& item, double delayMs);
    void setLabel(const std::string& text, double size, bool withClock, double delayMs);
    double measure(const std::string& text, double size);
    double placeClock(double textWidth);
    double coverHeight() const;
    void onClockTick();
    void removeClock();
    std::string labelTextOf(int index, double* size) const;
    engine::ListenerId m_signListener = 0;
    std::vector<SkeletonViewPtr> m_badges;
};

// Registers scene_books with the scene manager and readies the trivia store for a new run.
void registerScenes();

} // namespace vendrix::scene_books
