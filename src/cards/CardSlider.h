// The carousel the clue cards stand in, one card centred at a time: right to left (position 1 at
// the right end), each card scaled by its distance from the screen centre, paged by a quick swipe
// and by two invisible tap zones at the screen edges, springing back at the ends, snapping to the
// nearest card after a slow drag, and moving a solved card to the end of the row.
//
// The cards are the deck's own list, which the carousel reorders in place. Every scroll to a
// position makes that position current at once; its onDone runs once when the scroll ends, or
// when a touch or a newer scroll supersedes it, so whoever waits on it always goes on.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cards/ClueCard.h"
#include "engine/display_object.h"
#include "engine/scroll_view.h"
#include "engine/shapes.h"

namespace vendrix {

class CardSlider : public engine::Group {
  public:
    using CardChanged = std::function<void(int oldPos, int newPos, std::optional<bool> byCode)>;
    using Cards = std::vector<std::shared_ptr<ClueCard>>;

    struct Options {
        engine::Group* parent = nullptr;
        Cards* items = nullptr; // the deck's card list, by position - 1
        int scrollToCard = 1;
        double height = 0, top = 0;
        CardChanged onCardChanged;
    };
    static std::shared_ptr<CardSlider> create(const Options& options);
    std::string_view typeName() const override { return "CardSlider"; }

    static constexpr double kScrollMs = 300, kSpringPx = 35, kSpringMs = 150;
    static constexpr double kSlideToFirstMs = 1200, kArrangeMs = 670, kRightRoom = 150;

    // Makes the position current; a change calls onCardChanged(old, new, byCode).
    void setCurCardIndex(int position, std::optional<bool> byCode);
    // Scrolls the card at position to the centre (after delay, over time), the position becoming
    // current at once (byCode true); onDone when the scroll ends or is superseded.
    void scrollToCardIndex(int position, std::function<void()> onDone = {}, double delayMs = 0,
                           double timeMs = kScrollMs);
    // Centres position at once, without a scroll.
    void jumpToCardIndex(int position, std::optional<bool> byCode = true);
    int getCurrentCardIndex() const { return currCardIndex; }
    std::shared_ptr<ClueCard> getCurrentCard() const { return getCardAtIndex(currCardIndex); }
    std::shared_ptr<ClueCard> getCardAtIndex(int position) const;
    // The previous-card zone (right edge) and the next-card zone (left edge).
    std::pair<std::shared_ptr<engine::Rect>, std::shared_ptr<engine::Rect>> getTapAreas() const {
        return {rightTap, leftTap};
    }
    // Slides to card 1 over 1200 ms after delay; position 1 becomes current without a callback.
    void animateCards(double delayMs);
    void setCardScrollLimit(std::optional<int> position) { cardScrollLimit = position; }
    // Locks the finger's scrolling; the tap zones and swipe paging follow tapsLocked when given.
    void setSwipeLocked(bool locked, std::optional<bool> tapsLocked = std::nullopt);
    // The card at p was solved. When every card from p on is solved nothing moves and the view
    // goes to p - 1 (stays with followCard). Otherwise the card moves to the end while the others
    // close up (670 ms) and the view stays on the same place (one less when p was before it),
    // follows the card with followCard, or with keepView stays as it is and onDone comes at once;
    // a card that slid into the centre is announced when the view has arrived.
    void arrangCards(int p, bool tailSolved, bool keepView, std::function<void()> onDone,
                     bool followCard);
    void setForceUpdate(bool on) { forceUpdate = on; }
    void setSkipUpdate(bool on) { skipUpdate = on; }
    // Each card's scale by its distance from the centre, times its own xScale2.
    void rescale();
    // Content x of each position, by the layout rule for the present order.
    std::vector<double> cardXs() const;
    double offsetFor(int position) const;
    void destroy();
    bool isDestroyed() const { return m_destroyed; }

    Cards* items = nullptr;
    int cardsCount = 0;
    int currCardIndex = 1;
    CardChanged onCardChanged;
    engine::ScrollViewPtr scrollView;
    double scrollViewX = 0;
    bool forceUpdate = false, skipUpdate = true, locked = false, justMoved = false;
    std::optional<int> cardScrollLimit;
    std::shared_ptr<engine::Rect> rightTap, leftTap;

  private:
    CardSlider() = default;
    void scrollTo(int position, std::optional<bool> byCode, std::function<void()> onDone,
                  double delayMs, double timeMs);
    void spring(int position, double by);
    bool onTouch(const engine::Event& e);
    bool onRightTap(const engine::Event& e);
    bool onLeftTap(const engine::Event& e);
    void onFrame();
    double contentWidth() const;

    std::optional<double> m_touchStart;
    bool m_destroyed = false;
    int m_frameListener = 0;
};

} // namespace vendrix
