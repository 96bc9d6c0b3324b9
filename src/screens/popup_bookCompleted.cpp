/*
 * Builds the popup for a finished book from top to bottom: header, title picture, cover and two
 * ornaments, each with its own entry time. create() makes the frame first, because the
 * background's size sets the places of the rest and the cover's height sets those of the
 * ornaments. The share row's taps come back to Popup::share(), which pictures the content group
 * with the icons hidden.
 */
#include "screens/popup_bookCompleted.h"

#include "backend/ShareUtils.h"
#include "core/comm/firebase_analytics.h"
#include "engine/transition.h"
#include "social/bookData.h"

namespace vendrix::popup_bookCompleted {

using namespace engine;

namespace {

// An ornament turning about its left end; it fades in at fadeAt and swings into place at 1600 ms
// from dy lower (positive) or higher and turned by angle degrees.
std::shared_ptr<Image> ornament(Group* parent, double y, bool upper, double fadeAt) {
    auto o = Image::create("res2/popup/bookFinished/decoBottom.png", 0, 0, parent);
    if (!o) return nullptr;
    o->name = upper ? "decoUpper" : "decoLower";
    const double scale = 0.7;
    o->xScale = scale;
    // A negative yScale flips the picture top to bottom, so one file serves both ornaments.
    o->yScale = upper ? -scale : scale;
    o->setAnchor(0, 0.5);
    // With the anchor at the left end, x goes back by half the drawn width to keep the ornament
    // centred: a picture 600 wide at 0.7 starts at -210 and ends at 210.
    o->x = -o->width() * scale / 2;
    o->y = y;
    transition::from(
        o, {.props = {{"alpha", 0}}, .time = 400, .delay = fadeAt, .easing = "inOutSine"});
    const double dy = upper ? 80 : -80, angle = upper ? 40 : -40;
    transition::from(o, {.props = {{"y", y + dy}, {"rotation", angle}},
                         .time = 600,
                         .delay = 1600,
                         .easing = "inOutSine"});
    return o;
}

} // namespace

void Popup::share(const std::string& network) {
    const auto* book = bookData::getBook(params.bookNumber);
    ShareUtils::shareContent(
        {.displayGroup = content,
         .network = network,
         .shareType = ShareUtils::SHARE_TYPES::BOOK_COMPLETED,
         .data = {{"bookTitle", book ? std::string(book->title) : std::string()}},
         .toHide = {iconsGroup}});
}

PopupPtr create(const Params& p) {
    auto popup = std::shared_ptr<Popup>(new Popup());
    popup->name = "popup_bookCompleted";
    popup->params = p;
    firebase_analytics::reportEvent("popup_book", {{"book", p.bookNumber}});
    completion_popup::buildFrame(*popup, "res2/popup/popup_red.png");
    Group* inner = popup->content.get();
    // Without the background picture these stand-by sizes keep the layout going.
    const double w = popup->bg ? popup->bg->width() : 760;
    const double h = popup->bg ? popup->bg->height() : 1000;

    popup->header = Image::create("res2/popup/bookFinished/text_completed.png", 0, -0.4 * h, inner);
    if (popup->header) popup->header->name = "completedHeader";
    completion_popup::enter(popup->header, 500);

    popup->title = Image::create("res2/popup/bookFinished/" + std::to_string(p.bookNumber) + ".png",
                                 0, -0.285 * h, inner);
    if (popup->title) popup->title->name = "bookTitle";
    completion_popup::enter(popup->title, 1000);

    const double coverY = 0.055 * h;
    if (const auto* book = bookData::getBook(p.bookNumber))
        popup->cover =
            Image::create("res2/books/" + std::string(book->name) + ".png", 0, coverY, inner);
    // The height assumed when there is no cover: with w 760 it is 342 x 880 / 620, about 485, so
    // the ornaments still get sensible places.
    double coverH = 0.45 * w * 880 / 620;
    if (popup->cover) {
        popup->cover->name = "bookCover";
        // The cover is drawn at 45% of the background's width; the test avoids a division by zero.
        const double s = popup->cover->width() > 0 ? 0.45 * w / popup->cover->width() : 1;
        popup->cover->xScale = popup->cover->yScale = s;
        coverH = popup->cover->height() * s;
        completion_popup::enter(popup->cover, 2200);
    }
    popup->decoLower = ornament(inner, coverY + coverH / 2 + 20, false, 1300);
    popup->decoUpper = ornament(inner, coverY - coverH / 2 - 20, true, 1400);

    // A weak pointer, since a strong one held by the popup's own buttons could keep the popup
    // alive for good.
    std::weak_ptr<Popup> weak = popup;
    completion_popup::addShareRow(*popup, 2700, [weak](const std::string& network) {
        if (auto pp = weak.lock()) pp->share(network);
    });
    return popup;
}

} // namespace vendrix::popup_bookCompleted
