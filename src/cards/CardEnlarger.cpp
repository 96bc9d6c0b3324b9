/*
 * Enlarges a tapped clue card in up to two steps and brings it back. cardTapped() may first let
 * prepareCard() make room on the card; firstStep() then hides the card and shows a copy built from
 * the same clue, a tap on a picture copy leads to secondStepIn(), and backFromSecond() runs on
 * into close(). m_onMove refuses new steps while the copy grows, turns or returns, and m_invalid
 * marks a copy that is already closing. Delayed callbacks hold m_alive weakly and test it before
 * they touch a member, because they can fire after the enlarger is gone.
 */
#include "cards/CardEnlarger.h"

#include <algorithm>

#include "core/comm/firebase_analytics.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "core/Sounds.h"

namespace vendrix {

using namespace engine;
using transition::tween;

namespace {

const ClueCard::Face& showingFace(const ClueCard& card) {
    return card.backShowing() && card.backContent ? *card.backContent : card.front;
}

void reportScale(const Clue& clue, const char* step) {
    if (clue.image.is_null()) return;
    firebase_analytics::reportEvent("image_scale", {{"img", clue.image}, {"enlarge", step}});
}

} // namespace

// The first matching rule wins. On a screen 1000 wide a row of 850 is over 800 and gives 778,
// whatever the picture. Otherwise a picture 100 wide on a card of 400 is under 160 and gives 250.
// As 2.5 times 0.4 is 1, that rule never makes the copy wider than the card.
double CardEnlarger::copyWidth(double widthWithRow, std::optional<double> pictureWidth,
                               double cardWidth, double screenWidth) {
    if (widthWithRow > 0.8 * screenWidth) return 0.8 * screenWidth - 22;
    if (pictureWidth && *pictureWidth > 0 && *pictureWidth < 0.4 * cardWidth)
        return 2.5 * *pictureWidth;
    return cardWidth;
}

// After the turn the copy's width runs along the screen's height, hence the crossed pairs. A copy
// of 400 by 500 on a screen of 1000 by 1500 allows 1200 / 400 = 3 and 1000 / 500 = 2; the smaller
// value keeps both sides inside.
double CardEnlarger::secondStepScale(double copyWidth, double copyHeight, double screenWidth,
                                     double screenHeight) {
    if (copyWidth <= 0 || copyHeight <= 0) return 1;
    return std::min((screenHeight - 300) / copyWidth, screenWidth / copyHeight);
}

bool CardEnlarger::showsPicture(const ClueCard& card) {
    const auto& face = showingFace(card);
    const bool pictureKind = face.kind == CardKind::SINGLE_IMAGE ||
                             face.kind == CardKind::IMAGE_SEQUENCE ||
                             face.kind == CardKind::IMAGE_DIFF;
    return pictureKind && face.qBody != nullptr;
}

CardEnlarger::CardEnlarger(Group* deckGroup, ClueCardController* controller)
    : m_deck(deckGroup), m_controller(controller) {}

CardEnlarger::~CardEnlarger() {
    *m_alive = false;
    // The copy and the backdrop also hang in the display tree and would stay on the screen without
    // this.
    closeNow();
}

Group* CardEnlarger::boardGroup() const {
    return m_deck ? m_deck->parent() : nullptr;
}

DisplayObjectPtr CardEnlarger::grid() const {
    auto* board = boardGroup();
    if (!board) return nullptr;
    for (const auto& c : board->children())
        if (c->name == "grid") return c;
    return nullptr;
}

void CardEnlarger::cardTapped(ClueCard& tapped) {
    // m_copy stays set until the closing tween has ended, so a tap during the shrink is refused as
    // well.
    if (m_copy || m_onMove) return;
    auto card = std::static_pointer_cast<ClueCard>(tapped.shared_from_this());
    std::weak_ptr<ClueCard> weak = card;
    std::weak_ptr<bool> alive = m_alive;
    auto start = [this, alive, weak] {
        auto c = weak.lock();
        if (alive.lock() && c) firstStep(c);
    };
    // prepareCard() returns true when it has taken over the call of start, and false without
    // having touched the card, in which case the step starts here at once.
    if (showsPicture(*card) && (card->dots || card->progressBar) && prepareCard(*card, start))
        return;
    start();
}

void CardEnlarger::firstStep(const std::shared_ptr<ClueCard>& card) {
    // The preparation can delay this call by 100 ms, so the tests of cardTapped() are repeated.
    if (m_onMove || m_copy) return;
    auto* board = boardGroup();
    Group* copyParent = board && board->parent() ? board->parent() : board;
    if (!copyParent) return;
    const auto& face = showingFace(*card);
    const auto shown = card->getClue();
    reportScale(*shown, "1");
    m_onMove = true;
    m_invalid = m_enlarged2 = false;
    Sounds::play(Sounds::enlarge1);
    card->isVisible = false;
    m_card = card;

    const auto& d = Display::get();
    const bool picture = showsPicture(*card);
    std::optional<double> pictureWidth;
    if (picture) {
        Bounds b = face.qBody->localBounds();
        if (!b.empty()) pictureWidth = b.width() * face.qBody->xScale;
    }
    const Bounds whole = card->localBounds();
    ClueCard::Options o;
    o.controller = m_controller;
    o.clue = shown;
    o.img2Vis = face.image2 && face.image2->isVisible;
    o.colors = card->colors;
    o.width = copyWidth(whole.empty() ? 0 : whole.width(), pictureWidth, card->cardWidth,
                        d.contentWidth());
    o.isCopy = true;
    o.index = card->index;
    o.solved = card->solved;
    o.skipBar = o.skipTitle = picture;
    m_copy = ClueCard::create(o);
    m_copy->name = "enlargedCard";
    copyParent->insert(m_copy);
    // The card and the copy have different parents, so the position goes through content
    // coordinates.
    const Point at = copyParent->contentToLocal(card->localToContent(0, 0));
    m_copy->x = at.x;
    m_copy->y = at.y;
    m_copy->xScale = m_copy->yScale = card->xScale;
    m_copy->alpha = 1;
    std::weak_ptr<bool> alive = m_alive;
    // The growth is added, not multiplied: a card at scale 1 goes to 1.3 and moves by 65 in y.
    // close() subtracts the same two numbers, so they must be changed together.
    tween(m_copy,
          {{"xScale", card->xScale + 0.3}, {"yScale", card->yScale + 0.3}, {"y", at.y + 65}}, 230,
          0, "inOutSine", [this, alive] {
              if (alive.lock()) m_onMove = false;
          });

    // The backdrop goes into the board itself, so that toFront() and toBack() can place the grid,
    // also a child of the board, before or behind it.
    m_backdrop = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                              d.actualContentHeight(), board);
    m_backdrop->name = "enlargeBackdrop";
    m_backdrop->setFillColor(0.1, 0.1, 0.1, 1);
    m_backdrop->isHitTestable = true;
    m_backdrop->alpha = 0;
    tween(m_backdrop, {{"alpha", 0.3}}, 200, 0, "linear");
    m_backdrop->addEventListener("touch", [this, alive](Event& e) {
        if (alive.lock() && e.phase == "began") backdropTouched();
        return true;
    });
    m_backdrop->addEventListener("tap", [](Event&) { return true; });
    if (!card->skipMinimize)
        if (auto g = grid()) g->toFront();

    if (picture) {
        m_copy->cardGroup->addEventListener("tap", [this, alive](Event&) {
            if (alive.lock()) copyBodyTapped();
            return true;
        });
        m_copy->cardGroup->addEventListener("touch", [](Event&) { return true; });
    }
    m_backId1 = Composer::get().pushPopupBack([this, alive] {
        if (alive.lock()) close(false);
        return true;
    });
}

// A skipMinimize card refuses only this way out; the back handlers call close() and
// backFromSecond() directly.
bool CardEnlarger::backdropTouched() {
    auto card = m_card.lock();
    if (!m_copy || (card && card->skipMinimize)) return false;
    back();
    return true;
}

void CardEnlarger::back() {
    if (m_enlarged2)
        backFromSecond();
    else
        close(false);
}

// The hook runs even while the copy moves; the step after it then refuses because of m_onMove. The
// hook may also call closeNow(), so both steps test m_copy once more.
void CardEnlarger::copyBodyTapped() {
    if (!m_copy || m_invalid) return;
    if (m_onCopyTapped) m_onCopyTapped(*m_copy);
    if (m_enlarged2)
        backFromSecond();
    else
        secondStepIn();
}

void CardEnlarger::secondStepIn() {
    if (m_onMove || !m_copy || m_invalid) return;
    reportScale(*m_copy->clue, "2");
    m_onMove = true;
    Sounds::play(Sounds::enlarge2);
    // m_onMove was clear, so the first growth has ended and these are resting values;
    // backFromSecond() returns the copy to them.
    m_lrgX = m_copy->x;
    m_lrgY = m_copy->y;
    m_lrgScale = m_copy->xScale;
    const auto& d = Display::get();
    const Bounds body = m_copy->cardGroup->localBounds();
    const double target =
        secondStepScale(m_copy->cardWidth, body.empty() ? ClueCard::CardHeight() : body.height(),
                        d.contentWidth(), d.contentHeight());
    std::weak_ptr<bool> alive = m_alive;
    // This tween ends last, after 200 + 500 = 700 ms, while turn and shift take 200 ms, so it is
    // the one to clear m_onMove.
    tween(m_copy, {{"xScale", target}, {"yScale", target}}, 500, 200, "outBack", [this, alive] {
        if (alive.lock()) m_onMove = false;
    });
    tween(m_copy, {{"rotation", 90}}, 200, 0, "linear");
    Point centre{d.contentCenterX() - 100, d.contentCenterY() - 50};
    if (auto* parent = m_copy->parent()) centre = parent->contentToLocal(centre);
    tween(m_copy, {{"x", centre.x}, {"y", centre.y}}, 200, 0, "linear");
    if (m_backdrop) tween(m_backdrop, {{"alpha", 0.8}}, 300, 0, "linear");
    if (auto g = grid()) g->toBack();
    m_backId2 = Composer::get().pushPopupBack([this, alive] {
        if (alive.lock()) backFromSecond();
        return true;
    });
    m_enlarged2 = true;
}

void CardEnlarger::backFromSecond() {
    if (m_onMove || !m_copy || !m_enlarged2) return;
    Sounds::play(Sounds::minimize2);
    // The first handler stays registered on the way back, but its close(false) is refused while
    // m_onMove is set.
    if (m_backId2) Composer::get().removePopupBack(m_backId2);
    m_backId2 = 0;
    m_enlarged2 = false;
    // The copy moves until it has closed; nothing else may start meanwhile.
    m_onMove = true;
    tween(m_copy, {{"rotation", 0}, {"x", m_lrgX}, {"y", m_lrgY}}, 200, 100, "linear");
    std::weak_ptr<bool> alive = m_alive;
    // The turn ends after 100 + 200 = 300 ms and this tween after 400 ms, so close() finds the
    // copy upright and at its first-step place.
    tween(m_copy, {{"xScale", m_lrgScale}, {"yScale", m_lrgScale}}, 400, 0, "inBack",
          [this, alive] {
              if (alive.lock()) close(true);
          });
    if (m_backdrop) tween(m_backdrop, {{"alpha", 0.2}}, 400, 100, "linear");
}

// afterBack marks the call at the end of the way back from the second step: m_onMove is still set
// then and must not block it, and minimize2 has already been played.
void CardEnlarger::close(bool afterBack) {
    if (!m_copy) return;
    if (m_onMove && !afterBack) return;
    if (!afterBack) Sounds::play(Sounds::minimize1);
    if (m_invalid) return;
    m_invalid = true;
    m_onMove = false;
    if (m_backId1) Composer::get().removePopupBack(m_backId1);
    m_backId1 = 0;
    if (auto b = m_backdrop) {
        m_backdrop = nullptr;
        tween(b, {{"alpha", 0}}, 300, 0, "linear", [b] { b->removeSelf(); });
    }
    auto copy = m_copy;
    std::weak_ptr<bool> alive = m_alive;
    tween(copy,
          {{"xScale", copy->xScale - 0.3}, {"yScale", copy->yScale - 0.3}, {"y", copy->y - 65}},
          400, 0, "inOutSine", [this, alive, copy] {
              copy->removeSelf();
              // The copy is removed in any case, but the members are touched only while they still
              // belong to it; closeNow() may have cleared them.
              if (!alive.lock() || m_copy != copy) return;
              m_copy = nullptr;
              if (auto card = m_card.lock()) {
                  restoreCard(*card);
                  card->isVisible = true;
              }
          });
}

void CardEnlarger::dropHandlers() {
    auto& c = Composer::get();
    if (m_backId1) c.removePopupBack(m_backId1);
    if (m_backId2) c.removePopupBack(m_backId2);
    m_backId1 = m_backId2 = 0;
}

void CardEnlarger::closeNow() {
    dropHandlers();
    if (m_copy) {
        transition::cancel(m_copy);
        m_copy->removeSelf();
        m_copy = nullptr;
    }
    if (m_backdrop) {
        transition::cancel(m_backdrop);
        m_backdrop->removeSelf();
        m_backdrop = nullptr;
    }
    if (auto card = m_card.lock()) {
        if (m_prep.active) restoreCard(*card);
        card->isVisible = true;
    }
    m_card.reset();
    m_onMove = m_enlarged2 = m_invalid = false;
}

// ---- making room on a picture card ----

bool CardEnlarger::prepareCard(ClueCard& card, std::function<void()> onDone) {
    const auto& face = showingFace(card);
    auto picture = face.qBody;
    const Bounds b = picture ? picture->localBounds() : Bounds{};
    if (!picture || b.empty()) return false;
    // The old values must be stored before the tweens start, as restoreCard() has no other source
    // for them.
    m_prep = Prep{};
    m_prep.active = true;
    m_prep.picture = picture;
    m_prep.pictureX = picture->x;
    m_prep.pictureY = picture->y;
    m_prep.pictureXScale = picture->xScale;
    m_prep.pictureYScale = picture->yScale;
    double freedBelow = 0, freedAbove = 0;
    if (card.dots) {
        freedBelow += card.dotsAreaHeight;
        m_prep.dotsHidden = true;
        tween(card.dots, {{"alpha", 0}}, 100, 0, "linear");
    }
    if (card.progressBar) {
        freedBelow += card.barAreaHeight;
        m_prep.barHidden = true;
        tween(card.progressBar, {{"alpha", 0}}, 100, 0, "linear");
    }
    if (face.title) {
        freedAbove = card.titleAreaHeight;
        m_prep.titleHidden = true;
        tween(face.title, {{"alpha", 0}}, 100, 0, "linear");
    }
    // The largest scale at which the picture's own size fits the box with the freed height.
    const double w0 = b.width() / std::max(1e-9, std::abs(picture->xScale));
    const double h0 = b.height() / std::max(1e-9, std::abs(picture->yScale));
    const double boxW = card.imgWidth > 0 ? card.imgWidth : card.cardWidth - 24;
    const double boxH = (card.imgHeight > 0 ? card.imgHeight : h0) + freedBelow + freedAbove;
    // With a box of 300 by 400 and an own size of 200 by 200 the limits are 1.5 and 2, so the
    // picture takes 1.5.
    const double s = std::min(boxW / w0, boxH / h0);
    const double sx = picture->xScale < 0 ? -s : s, sy = picture->yScale < 0 ? -s : s;
    // The middle of the grown box moves by half the difference: 60 freed below and 20 above shift
    // the picture by 20.
    tween(picture,
          {{"xScale", sx}, {"yScale", sy}, {"y", picture->y + (freedBelow - freedAbove) / 2}}, 150,
          0, "inOutSine");
    // The first step starts when the fades end.
    performWithDelay(100, std::move(onDone), 1,
                     Owner(std::static_pointer_cast<ClueCard>(card.shared_from_this())));
    return true;
}

// Does nothing without an active preparation, so close() can call it for text cards too.
void CardEnlarger::restoreCard(ClueCard& card) {
    if (!m_prep.active) return;
    const auto& face = showingFace(card);
    if (auto p = m_prep.picture) {
        // The growing tween may still run and would pull at the same properties.
        transition::cancel(p);
        tween(p,
              {{"xScale", m_prep.pictureXScale},
               {"yScale", m_prep.pictureYScale},
               {"x", m_prep.pictureX},
               {"y", m_prep.pictureY}},
              400, 0, "inOutSine");
    }
    if (m_prep.dotsHidden && card.dots) tween(card.dots, {{"alpha", 1}}, 300, 100, "linear");
    if (m_prep.barHidden && card.progressBar)
        tween(card.progressBar, {{"alpha", 1}}, 300, 200, "linear");
    if (m_prep.titleHidden && face.title) tween(face.title, {{"alpha", 1}}, 300, 200, "linear");
    m_prep = Prep{};
}

} // namespace vendrix
