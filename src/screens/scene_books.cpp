/*
 * Runs the book-choice screen, a carousel of covers whose open, solved and locked states follow
 * from the highest solved level and the configured opening dates. create works out the current
 * book and the opening entry, builds the covers and starts one of two intro scrolls. Each intro
 * ends in endIntro, which unlocks the slider and lets the name label follow the focused cover. The
 * label can carry a countdown that unlocks its book when it runs out. Tapping an open cover leads
 * to the page scene, and hide raises a flag that late timers and taps check before acting.
 */
#include "screens/scene_books.h"

#include <algorithm>
#include <cmath>

#include "core/comm/Browser.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/comm_datetime_utils.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/native.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/transition.h"
#include "screens/DrazzPanel.h"
#include "screens/TriviaData.h"
#include "social/bookData.h"
#include "social/CurrentUserData.h"
#include "social/notifications_handler.h"
#include "core/Sounds.h"
#include "ui/SpineUtils.h"
#include "ui/TiltNumber.h"
#include "ui/Toast.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::scene_books {

using namespace engine;
using nlohmann::json;

namespace {

constexpr const char* kBookPrefix = "كتاب ";
constexpr const char* kUnknown = "???";
constexpr const char* kUpdateText = "إضغط هنا لإجراء تحديث هام";
constexpr const char* kOpenedToast = "تم فتح الكتاب";
constexpr const char* kClosingText = "قم بحل المزيد من المراحل لكشف كتب جديدة";
constexpr const char* kWeeklyText = "سيتم إضافة التحدي اليومي\nفي التحديث القادم\n\nإنتـظـرونا !";
// A book due within two whole seconds counts as open already: 2.9 seconds left truncates to 2 and
// is open, 3 seconds left is locked.
constexpr double kLockedAheadSec = 2;
constexpr double kClockLabelWidth = 250;
constexpr double kClockScale = 1.15;
constexpr long long kDefaultBooksAhead = 3;
constexpr int kTourLimit = 300;

const Display& display() {
    return Display::get();
}

// A closed cover: brightness, then greyscale.
void applyBrightGray(Image& cover) {
    cover.effect.setChain({"brightness", "greyscale"});
    cover.effect.set("brightness.intensity", -0.09);
}

// A cover about to be unveiled: desaturation, then brightness.
void applyDesaturateBrightness(Image& cover) {
    // unveil animates these two parameters to 0, so a cover must get this chain before it; the
    // chain used for closed covers has no desaturate.
    cover.effect.setChain({"desaturate", "brightness"});
    cover.effect.set("desaturate.intensity", 1);
    cover.effect.set("brightness.intensity", -0.075);
}

std::string bookLabel(int index) {
    return std::string(kBookPrefix) + std::string(bookData::getBookTitle(index).value_or(""));
}

} // namespace

// ---- the rules ----

std::optional<OpeningEntry> findOpeningEntry(const json& booksOpenDate, double now) {
    if (!booksOpenDate.is_array()) return std::nullopt;
    // The place in the list is the book number from 1, so skipped entries still count. The first
    // "update" or future date wins and later ones are ignored: "xxx", a past date, a future date
    // and "update" give book 3.
    int index = 0;
    for (const auto& entry : booksOpenDate) {
        ++index;
        if (!entry.is_string()) continue;
        const auto& text = entry.get_ref<const std::string&>();
        if (text == "update") return OpeningEntry{index, true, std::nullopt};
        if (text.empty() || text == "xxx") continue;
        auto at = comm_datetime_utils::readLocalDateTime(text);
        if (at && *at > now) return OpeningEntry{index, false, static_cast<double>(*at)};
    }
    return std::nullopt;
}

// Fractions are cut towards zero and a past time gives 0: 2.9 seconds ahead is 2.
long long secondsUntil(double then, double now) {
    double d = std::trunc(then - now);
    return d > 0 ? static_cast<long long>(d) : 0;
}

// Shows two units at most and leaves out a second one that is zero: 90061 seconds give 1 day and 1
// hour, 3600 one hour alone, 90 one minute and 30 seconds. From 8 days on the hours are dropped.
// Each number brings its own leading space, which separates the parts and also starts the result.
std::string formatTimeLeft(long long s) {
    if (s < 0) s = 0;
    const long long d = s / 86400, h = s % 86400 / 3600, m = s % 3600 / 60, x = s % 60;
    auto n = [](long long v) { return " " + std::to_string(v); };
    // Arabic counts 3 to 10 with the plural and 11 upwards with the singular, hence the split at
    // 10.
    if (d > 10) return n(d) + " يوم";
    if (d >= 8) return n(d) + " أيام";
    if (d >= 1) return n(d) + " ي" + (h > 0 ? n(h) + " س" : "");
    if (h > 0) return n(h) + " س" + (m > 0 ? n(m) + " د" : "");
    if (m == 0) return n(x) + " ث";
    return n(m) + " د" + (x > 0 ? n(x) + " ث" : "");
}

// With book 5 current and 3 ahead, a total of 20 books shows 8 and a total of 7 shows 7. The
// result is at least 1, which addBooks relies on when it looks for the widest cover.
int booksShown(int myCurrBook, long long showBooksAhead) {
    long long n = std::min<long long>(bookData::getBooksCount(), myCurrBook + showBooksAhead);
    return static_cast<int>(std::max<long long>(n, 1));
}

int returnScrollStart(int target) {
    return std::max(1, target - 2);
}

// With a start from returnScrollStart the distance is 0, 1 or 2 books, which gives 1000, 2000 or
// 3000 ms: target 5 starts at 3 and takes 3000. The cap of 4000 matters only for longer distances.
double returnScrollMs(int target, int start) {
    return std::min(4000.0, 2000.0 + (target - start - 1) * 1000.0);
}

// Coming from the main menu runs the tour at any progress; otherwise only a player still in the
// first book gets it, until the counter that runTour raises reaches 300.
bool runsTour(std::string_view previousScene, int myCurrBook, long long allBooksShown) {
    return previousScene == "scene_main_menu" || (myCurrBook == 1 && allBooksShown < kTourLimit);
}

json booksOpenDateValue() {
    auto v = app_configuration::getList(app_configuration::booksOpenDate);
    return v && v->is_array() ? *v : json::array();
}

long long showBooksAheadValue() {
    auto v = app_configuration::getInt(app_configuration::showBooksAhead);
    return v && *v >= 0 ? *v : kDefaultBooksAhead;
}

// Local-clock seconds, since the opening dates are read as local times; both sides of the
// comparison must use the same clock base.
double nowLocalSeconds() {
    auto t = NetworkClock::localTime().time_since_epoch();
    return std::chrono::duration<double>(t).count();
}

// ---- building ----

std::weak_ptr<SceneBooks> SceneBooks::weakSelf() const {
    // The composer holds the scene under its name from before create until it is destroyed.
    auto s = std::dynamic_pointer_cast<SceneBooks>(Composer::get().getScene(kName));
    // Another scene under the name, or none, gives an empty pointer, and callbacks built on it
    // then do nothing.
    if (s.get() != this) return {};
    return s;
}

void SceneBooks::create(SceneEvent&) {
    // The composer still shows the scene being left while this one is made.
    std::string previous = Composer::get().currentSceneName();
    createHeader();
    // The order matters: createBookItem reads the level, the current book and the opening entry,
    // and addBooks starts the intro that tour selects.
    currLevel = bookData::layoutCurrentLevel(app_settings::get(app_settings::maxSolvedLevelKey));
    myCurrBook = bookData::levelToBookNum(currLevel);
    booksOpenDate = findOpeningEntry(booksOpenDateValue(), nowLocalSeconds());
    auto shown = engine::jsonNumberTo<long long>(app_settings::get(app_settings::allBooksShown));
    tour = runsTour(previous, myCurrBook, shown.value_or(0));
    addBooks();
    addWeeklyButton();
}

void SceneBooks::createHeader() {
    burger = comm_utils::createBurger(view().get(), "books", 1000);
}

// With book 4 current, 1 to 3 are open and solved, 4 is open, and 5 and later are closed. A closed
// or locked cover is greyed.
BookItemPtr SceneBooks::createBookItem(int i) {
    auto item = std::make_shared<BookItem>();
    item->name = "book" + std::to_string(i);
    item->index = i;
    const auto* record = bookData::getBook(i);
    item->book = Image::create("res2/books/" + std::string(record ? record->name : "") + ".png", 0,
                               0, item.get());
    if (item->book) item->book->name = "cover" + std::to_string(i);
    item->isOpened = i <= myCurrBook;
    item->isSolved = i < myCurrBook;
    // An opening date can lock even a book the player has reached. An "update" entry has no time
    // and locks nothing.
    item->locked = booksOpenDate && booksOpenDate->index == i && booksOpenDate->openTime &&
                   secondsUntil(*booksOpenDate->openTime, nowLocalSeconds()) > kLockedAheadSec;
    if (item->book && (!item->isOpened || item->locked)) applyBrightGray(*item->book);

    if (item->isOpened && record) {
        TiltNumber::Options o;
        o.parent = item.get();
        o.x = record->textColor.x;
        o.y = record->textColor.y;
        o.num = item->isSolved ? bookData::lastPage(i) : bookData::currPage(currLevel);
        o.shadow = record->textColor.shadow;
        o.color = std::string(record->textColor.color);
        item->coverNumber = o.num;
        item->number = TiltNumber::create(o);
        item->number->name = "coverNumber" + std::to_string(i);
    }
    if (item->isSolved) {
        auto badge = SpineUtils::loadSkeleton(SpineUtils::kMainAtlas, "bookComplete.json", 0);
        badge->name = "badge" + std::to_string(i);
        item->insert(badge);
        badge->y = item->book ? item->book->height() * 0.12 : 0;
        // The setting names one book whose badge is to appear this time. It is cleared once used,
        // so the next visit shows the badge idle.
        auto anim = app_settings::get(app_settings::solvedBookAnim);
        if (anim.is_number() && anim.get<double>() == i) {
            badge->addAnimation("appear", false, i);
            badge->alpha = 0;
            // The badge stays unseen for as many seconds as its book number, the same number that
            // is handed to the animation: book 3 appears after 3 seconds.
            transition::to(badge, {.props = {{"alpha", 1}}, .time = 10, .delay = i * 1000.0});
            item->newlySolved = true;
            app_settings::set(app_settings::solvedBookAnim, nullptr);
        } else {
            badge->addAnimation("idle", true);
        }
        item->badge = badge;
        m_badges.push_back(badge);
    }
    return item;
}

void SceneBooks::addBooks() {
    const auto& d = display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const int count = booksShown(myCurrBook, showBooksAheadValue());
    int newlySolved = 0;
    auto weak = weakSelf();
    for (int i = 1; i <= count; ++i) {
        auto item = createBookItem(i);
        if (item->book) {
            std::weak_ptr<BookItem> weakItem = item;
            comm_utils::addTouchArea({.object = item->book,
                                      .parent = item.get(),
                                      .widthMult = 0.7,
                                      .heightMult = 0.8,
                                      .noSound = true,
                                      .onTap =
                                          [weak, weakItem, i](const DisplayObjectPtr&) {
                                              auto self = weak.lock();
                                              auto it = weakItem.lock();
                                              if (self && it) self->bookClicked(i, it);
                                              return true;
                                          }})
                ->name = "bookTap" + std::to_string(i);
        }
        if (item->newlySolved) newlySolved = i;
        books.push_back(item);
        items.push_back(item);
    }

    closingSlide = Text::create({.text = kClosingText,
                                 .width = W / 2,
                                 .font = kit_text::fontOf(app_consts::bold),
                                 .fontSize = 78,
                                 .align = TextAlign::Center});
    closingSlide->name = "closingSlide";
    closingSlide->setFillColor(colors::toRGB(colors::midBlue));
    closingSlide->isVisible = false;
    // items gets one entry more than books, so slider position i is book i and the closing slide
    // comes at count + 1.
    items.push_back(closingSlide);

    // The widest cover sets the scale for all, so narrower ones fit in width as well.
    bookItem = *std::max_element(books.begin(), books.end(), [](auto& a, auto& b) {
        return a->contentWidth() < b->contentWidth();
    });
    const double bw = std::max(1.0, bookItem->contentWidth());
    const double bh = coverHeight();
    // The scale is the largest that meets both limits, 0.9 of the width and 0.6 of the height: a
    // 400 by 600 cover on an 800 by 1200 screen allows 1.8 and 1.2, so 1.2 is taken.
    bookScale = std::min(0.9 * W / bw, 0.6 * H / bh);

    ItemsSlider::Options o;
    o.parent = view().get();
    o.items = items;
    o.itemPad = 0.7 * bookScale * bw;
    o.height = 0.7 * H;
    o.top = 0.1 * H;
    o.prevTapWidth = 0.135 * W;
    o.nextTapWidth = 0.135 * W;
    o.baseScale = bookScale;
    // During the intro scrolls a passing cover only makes its sound; the intros set the label
    // themselves at their stops, and it follows the focus after endIntro.
    o.onItemOnFocusChange = [weak](int index) {
        auto self = weak.lock();
        if (!self || self->hiding) return;
        Sounds::play(Sounds::bookSlide);
        if (self->showUpCompleted) self->showBookName(index);
    };
    itemsSlider = ItemsSlider::create(std::move(o));

    if (tour)
        runTour();
    else
        runReturnScroll(newlySolved);
}

double SceneBooks::coverHeight() const {
    // The picture's own height: the carousel scales the items once it runs.
    return bookItem && bookItem->book ? std::max(1.0, bookItem->book->height()) : 1.0;
}

// ---- the intro scrolls ----

void SceneBooks::runTour() {
    const int last = static_cast<int>(books.size());
    itemsSlider->setForceUpdate(true);
    itemsSlider->moveToItemIndex(last, 0.8 * display().contentWidth());
    app_settings::inc(app_settings::allBooksShown);
    // Stays locked until endIntro, so a swipe cannot break into the scroll.
    itemsSlider->setLocked(true);
    auto token = this->token();
    performWithDelay(
        5,
        [this, token] {
            if (!token.alive() || hiding || !itemsSlider) return;
            ItemsSlider::ScrollOptions s;
            s.time = 2500;
            s.transition = EasingRef(comm_utils::overshoot2Creat(-1, 0.8));
            s.onComplete = guarded(token, [this] {
                if (hiding) return;
                showBookName(myCurrBook);
                endIntro();
                showClosingSlide(true);
            });
            itemsSlider->scrollToItemIndexOptions(myCurrBook, std::move(s));
        },
        1, Owner(token));
}

// After a newly solved book the slider stops there first, then moves on to the current book. With
// book 3 just solved and 4 current, it starts at 1, reaches 3 in 3 seconds, rests for 2 and moves
// to 4 in 0.7. Without one it goes straight to the current book.
void SceneBooks::runReturnScroll(int newlySolved) {
    showClosingSlide(false);
    const int target = newlySolved > 0 ? newlySolved : myCurrBook;
    auto token = this->token();
    // The current book may lie past the covers shown, since booksShown is capped by the number of
    // books.
    if (newlySolved > 0 && myCurrBook <= static_cast<int>(books.size())) {
        auto current = books[static_cast<size_t>(myCurrBook - 1)];
        if (current->book) applyDesaturateBrightness(*current->book);
        unveil(current, 4000);
    }
    itemsSlider->setLocked(true);
    itemsSlider->setForceUpdate(true);
    const int start = returnScrollStart(target);
    itemsSlider->moveToItemIndex(start);
    performWithDelay(
        10,
        [this, token, target, start, newlySolved] {
            if (!token.alive() || hiding || !itemsSlider) return;
            ItemsSlider::ScrollOptions s;
            s.time = returnScrollMs(target, start);
            s.transition = "inOutQuad";
            s.onComplete = guarded(token, [this, target, newlySolved, token] {
                if (hiding) return;
                showBookName(target);
                if (newlySolved == 0) {
                    endIntro();
                    return;
                }
                ItemsSlider::ScrollOptions second;
                second.time = 700;
                second.delay = 2000;
                second.transition = "inOutQuad";
                second.onComplete = guarded(token, [this] {
                    if (hiding) return;
                    showBookName(myCurrBook);
                    endIntro();
                });
                itemsSlider->scrollToItemIndexOptions(myCurrBook, std::move(second));
            });
            itemsSlider->scrollToItemIndexOptions(target, std::move(s));
        },
        1, Owner(token));
}

// Both intros end here; without it the slider would stay locked and the label would not follow the
// focus.
void SceneBooks::endIntro() {
    showUpCompleted = true;
    if (!itemsSlider) return;
    itemsSlider->setForceUpdate(false);
    itemsSlider->setLocked(false);
}

void SceneBooks::showClosingSlide(bool animated) {
    if (!closingSlide) return;
    closingSlide->isVisible = true;
    if (animated) transition::from(closingSlide, {.props = {{"alpha", 0}}, .time = 300});
}

// Expects a cover already dressed by applyDesaturateBrightness. One timer serves the whole scene,
// so a new call cancels an unveiling still waiting. The colour returns in 800 ms while the cover
// swells to 1.1 in 500 ms and settles back in another 500.
void SceneBooks::unveil(const BookItemPtr& item, double delayMs) {
    if (newBookAnim) cancel(newBookAnim);
    std::weak_ptr<BookItem> weakItem = item;
    auto token = this->token();
    newBookAnim = performWithDelay(
        delayMs,
        [this, token, weakItem] {
            newBookAnim = {};
            auto it = weakItem.lock();
            if (!token.alive() || hiding || !it || !it->book) return;
            auto cover = it->book;
            transition::to(cover, {.props = {{"effect.desaturate.intensity", 0},
                                             {"effect.brightness.intensity", 0}},
                                   .time = 800,
                                   .easing = EasingRef(comm_utils::overshoot2Creat(0, 1))});
            std::weak_ptr<Image> weakCover = cover;
            transition::to(cover, {.props = {{"xScale", 1.1}, {"yScale", 1.1}},
                                   .time = 500,
                                   .easing = "inOutQuad",
                                   .onComplete = [weakCover] {
                                       auto c = weakCover.lock();
                                       if (!c) return;
                                       transition::to(c, {.props = {{"xScale", 1}, {"yScale", 1}},
                                                          .time = 500,
                                                          .easing = EasingRef(
                                                              comm_utils::overshoot2Creat(0, 2))});
                                   }});
        },
        1, Owner(token));
}

// ---- the name label ----

std::string SceneBooks::labelTextOf(int index, double* size) const {
    // Books past the current one read as unknown, as does the closing slide, whose position lies
    // beyond the covers.
    if (index <= myCurrBook && index <= static_cast<int>(books.size())) {
        *size = 68;
        return bookLabel(index);
    }
    *size = 90;
    return kUnknown;
}

// The first call builds the label; later ones reuse it, closing the strip in 200 ms while the new
// width and text wait 150. The opening entry for this index decides between a plain name, an
// update request and a countdown.
void SceneBooks::showBookName(int index) {
    if (hiding) return;
    const auto& d = display();
    double delay = 0;
    if (!bookNameGroup) {
        bookNameGroup = Group::create(view().get());
        bookNameGroup->name = "bookNameGroup";
        bookNameGroup->x = d.contentCenterX();
        // The slider area runs from 0.1 to 0.8 of the height, so the covers' middle is taken at
        // 0.45; half a scaled cover and 70 more put the label below it.
        bookNameGroup->y = 0.45 * d.contentHeight() + bookScale * coverHeight() / 2 + 70;
        Bg3Parts::Options b;
        b.parent = bookNameGroup.get();
        b.left = b.right = "res2/books/playerNumbers_BG_side.png";
        b.center = "res2/books/playerNumbers_BG_center.png";
        b.mirrorRight = true;
        b.scale = 2.2;
        b.width = 0;
        b.pureWidth = true;
        nameBg = Bg3Parts::create(b);
        nameBg->name = "bookNameBg";
        DTextOptions t;
        t.text = "";
        t.font = kit_text::fontOf(app_consts::numFont);
        t.fontSize = 68;
        t.parent = bookNameGroup.get();
        countText = newDText(t);
        countText->name = "countText";
        measureText = Text::create(
            {.text = "", .font = kit_text::fontOf(app_consts::numFont), .fontSize = 68},
            bookNameGroup.get());
        measureText->isVisible = false;
        auto weak = weakSelf();
        // The label's tap area spans the widest label, whatever its text.
        auto area = Rect::create(0, 0, 0.6 * d.contentWidth(), 140, bookNameGroup.get());
        area->name = "bookNameTap";
        area->isVisible = false;
        area->isHitTestable = true;
        area->addEventListener("tap", [weak](Event&) {
            auto self = weak.lock();
            if (!self || !self->labelAsksUpdate) return false;
            auto link = app_configuration::getString(app_configuration::appPageLinkKey);
            if (link) Browser::openURL(*link);
            return true;
        });
    } else {
        nameBg->changeWidth(0, {.time = 200});
        delay = 150;
    }
    // The old clock must go before the new label comes, or its ticks would go on counting for
    // another book.
    removeClock();
    labelIndex = index;
    labelAsksUpdate = false;

    double size = 68;
    std::string text = labelTextOf(index, &size);
    bool withClock = false;
    if (booksOpenDate && booksOpenDate->index == index) {
        if (booksOpenDate->update) {
            text = kUpdateText;
            size = 55;
            labelAsksUpdate = true;
        } else if (booksOpenDate->openTime) {
            const long long r = secondsUntil(*booksOpenDate->openTime, nowLocalSeconds());
            auto shown = app_settings::get(app_settings::bookNotificationShown);
            // The setting keeps the number of the last book announced, so a book is scheduled
            // once: with 5 stored, 5 is passed over and 6 is announced.
            if (!shown.is_number() || shown.get<double>() < index) {
                const std::string title(bookData::getBookTitle(index).value_or(""));
                notifications_handler::NotificationOptions note;
                note.alert = "تم فتح كتاب " + title;
                note.badge = 1;
                note.sound = "noti2.mp3";
                notifications_handler::scheduleNotification(static_cast<double>(r), note);
                Toast::show("سيتم فتح كتاب " + title + " في " + formatTimeLeft(r));
                app_settings::set(app_settings::bookNotificationShown, index);
            }
            countdownLeft = r;
            text = formatTimeLeft(r);
            size = 70;
            withClock = true;
        }
    }
    setLabel(text, size, withClock, delay);
}

double SceneBooks::measure(const std::string& text, double size) {
    measureText->setSize(size);
    measureText->setText(text);
    return measureText->width();
}

// The clock stands left of the text, and the strip behind spans both, at least kClockLabelWidth.
double SceneBooks::placeClock(double textWidth) {
    // The clock's room is added on both sides so that the text stays centred. A face 40 wide
    // scales to 46: a text of 100 puts the clock at -85 and needs 224, which is raised to 250; a
    // text of 200 needs 324.
    const double cw = clock && clock->face ? clock->face->width() * kClockScale : 0;
    if (clock) clock->x = -textWidth / 2 - cw / 2 - 12;
    return std::max(kClockLabelWidth, textWidth + 2 * (cw + 16));
}

void SceneBooks::setLabel(const std::string& text, double size, bool withClock, double delay) {
    const double w = measure(text, size);
    if (withClock) {
        auto weak = weakSelf();
        clock = ClockAnim::create(bookNameGroup.get(), {.onTick = [weak] {
                                      if (auto self = weak.lock()) self->onClockTick();
                                  }});
        clock->name = "countdownClock";
        clock->xScale = clock->yScale = kClockScale;
        comm_utils::addShowupTransition(clock, {.delay = 100});
    }
    nameBg->changeWidth(withClock ? placeClock(w) : w, {.delay = delay, .time = 300});

    // After a quick second slide the earlier change could otherwise finish and write its old text
    // over the new one.
    transition::cancel(countText);
    std::weak_ptr<DText> weakText = countText;
    auto setNew = [weakText, text, size] {
        auto t = weakText.lock();
        if (!t) return;
        t->setText(text, size);
        t->xScale = t->yScale = 0.1;
        t->alpha = 1;
        transition::to(t, {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 280, .delay = 40});
    };
    if (countText->text.empty()) {
        transition::to(countText,
                       {.props = {{"alpha", 1}}, .time = 0, .delay = delay, .onComplete = setNew});
    } else {
        transition::to(countText, {.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                   .time = 250,
                                   .delay = delay,
                                   .onComplete = setNew});
    }
}

void SceneBooks::onClockTick() {
    if (hiding || !countText) return;
    --countdownLeft;
    if (countdownLeft > 0) {
        auto t = formatTimeLeft(countdownLeft);
        // With an hour or more left the text changes at most once a minute, so the strip is
        // measured again only when it differs.
        if (t != countText->text) {
            countText->setText(t);
            // The size must match the 70 that showBookName gives the countdown, or the strip would
            // be measured for another text size.
            nameBg->changeWidth(placeClock(measure(t, 70)), {.time = 150});
        }
        return;
    }
    // The count is over: the book opens for the rest of the visit.
    const int index = labelIndex;
    double size = 68;
    auto text = labelTextOf(index, &size);
    nameBg->changeWidth(measure(text, size), {.time = 300});
    transition::cancel(countText);
    countText->setText(text, size);
    countText->alpha = 1;
    countText->xScale = countText->yScale = 0.1;
    transition::to(countText, {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 350});
    Toast::show(kOpenedToast);
    // With the entry gone, coming back to this book shows its title without a new countdown, and
    // no later date is looked up in this visit.
    booksOpenDate.reset();
    removeClock();
    if (index >= 1 && index <= static_cast<int>(books.size())) {
        auto item = books[static_cast<size_t>(index - 1)];
        item->locked = false;
        // A book the player has not reached loses its lock but stays closed, and bookClicked still
        // refuses it.
        if (item->isOpened) {
            Sounds::play(Sounds::prizePopup);
            if (item->book) applyDesaturateBrightness(*item->book);
            unveil(item, 200);
        }
    }
}

void SceneBooks::removeClock() {
    if (!clock) return;
    clock->destroy();
    clock.reset();
}

// ---- taps, buttons and events ----

void SceneBooks::bookClicked(int index, const BookItemPtr& item) {
    if (hiding || !item || !item->isOpened || item->locked) return;
    hideAnimation(350);
    Sounds::play(Sounds::bookOpen);
    Composer::get().gotoScene(
        "scene_page", {.effect = "zoomInOutFade", .time = 350, .params = {{"bookIndex", index}}});
}

void SceneBooks::hideAnimation(double delayMs) {
    std::weak_ptr<ItemsSlider> weakSlider = itemsSlider;
    performWithDelay(delayMs, [weakSlider] {
        if (auto s = weakSlider.lock()) s->destroy();
    });
}

void SceneBooks::addWeeklyButton() {
    const auto& d = display();
    SpineButtonOptions o;
    o.jsonFile = "buttonWeeklyMap.json";
    o.parent = view().get();
    o.onTap = [](Event&) {
        popup::PopupParams p;
        p.width = 660;
        p.height = 400;
        p.text = kWeeklyText;
        p.positiveText = "رائـع";
        p.closeable = false;
        popup::show(std::move(p));
        return true;
    };
    weeklyButton = SpineButton::create(std::move(o));
    weeklyButton->name = "weeklyButton";
    // Measured from the visible screen's edges, which can lie outside the content area: 120 from
    // the left, 140 above the bottom.
    weeklyButton->x = d.screenOriginX() + 120;
    weeklyButton->y = d.screenOriginY() + d.actualContentHeight() - 140;
}

// A sign-in can bring a stored level that belongs to another book. Moving from book 2 to 5 marks
// book 4 for the solved animation, then the scene is left and opened anew, because covers, badges
// and scale are built only in create. The same book changes nothing.
void SceneBooks::onSignEvent(const json& event) {
    if (hiding || CurrentUserData::signPhaseOf(event) != CurrentUserData::SignPhase::SignedIn)
        return;
    auto level = bookData::layoutCurrentLevel(app_settings::get(app_settings::maxSolvedLevelKey));
    int book = bookData::levelToBookNum(level);
    if (book == myCurrBook) return;
    myCurrBook = book;
    if (book > 1) app_settings::set(app_settings::solvedBookAnim, book - 1);
    auto& c = Composer::get();
    c.gotoScene("scene_reference", {.time = 0});
    // Not tied to this scene: it is gone by the time the timer fires.
    performWithDelay(
        0, [] { Composer::get().gotoScene(kName, {.effect = "crossFade", .time = 500}); });
}

// ---- lifecycle ----

void SceneBooks::show(SceneEvent& e) {
    if (e.phase == "will") {
        TriviaData::prepareData();
        Composer::get().returnTo = "scene_main_menu";
        auto weak = weakSelf();
        m_signListener = Runtime::get().addEventListener(
            "SignEvent",
            [weak](Event& ev) {
                if (auto self = weak.lock()) self->onSignEvent(ev.data);
                return false;
            },
            Owner(token()));
    } else if (e.phase == "did") {
        firebase_analytics::showScene(kName);
    }
}

void SceneBooks::hide(SceneEvent& e) {
    if (e.phase == "will") {
        if (itemsSlider) itemsSlider->removeAllExceptCurrent();
        if (burger) burger->hide();
        if (auto panel =
                std::dynamic_pointer_cast<DrazzPanel::Panel>(view()->findByName("sidePanel")))
            panel->clear();
        removeClock();
        if (m_signListener) Runtime::get().removeEventListener("SignEvent", m_signListener);
        m_signListener = 0;
        for (auto& b : m_badges)
            if (b) b->despose();
        m_badges.clear();
        if (newBookAnim) cancel(newBookAnim);
        newBookAnim = {};
        // From here the callbacks that check this flag stop, so a late timer or tick cannot
        // rebuild the label or start another scene change.
        hiding = true;
    } else if (e.phase == "did") {
        // The hidden scene is removed right after this, so the next visit goes through create and
        // reads the stored progress afresh.
        if (itemsSlider) itemsSlider->destroy();
        Composer::get().removeHidden();
    }
}

void registerScenes() {
    TriviaData::resetForNewRun();
    Composer::get().registerScene(kName, [] { return std::make_shared<SceneBooks>(); });
}

} // namespace vendrix::scene_books
