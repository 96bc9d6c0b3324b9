/*
 * Puts a CardsManager behind the board's deck interface: most calls pass straight through, and the
 * slider's calls are guarded because a deck may have no slider.
 */
#include "board/BoardDeck.h"

#include <algorithm>

#include "engine/timer.h"

namespace vendrix {

BoardDeckPtr CardsDeck::create(const Options& options) {
    return std::make_shared<CardsDeck>(CardsManager::create(options));
}

// Dividing a card's bounds by its own yScale undoes that scale, so a card still growing counts
// near full size; the 0.01 floor prevents division by zero.
double CardsDeck::height() const {
    // The card row and the answer tiles under it; a card taller than the row (dots, a bar) counts.
    double h = 1.05 * ClueCard::cardAreaHeight();
    for (const auto& card : m_deck->cards) {
        const auto b = card->contentBounds();
        if (b.height() > 0) h = std::max(h, b.height() / std::max(card->yScale, 0.01));
    }
    return h;
}

void CardsDeck::showupCards(double delayMs, bool slide) {
    m_deck->showupCards(delayMs, slide);
}

void CardsDeck::destroy() {
    m_deck->destroy();
}

void CardsDeck::setCardScrollLimit(std::optional<int> n) {
    if (m_deck->cardSlider) m_deck->cardSlider->setCardScrollLimit(n);
}

void CardsDeck::setSwipeLocked(bool lock, std::optional<bool> tapLock) {
    if (m_deck->cardSlider) m_deck->cardSlider->setSwipeLocked(lock, tapLock);
}

// Without a slider onDone runs at once, so a caller waiting for the scroll still goes on.
void CardsDeck::scrollToCardIndex(int position, std::function<void()> onDone, double delayMs,
                                  double durationMs) {
    if (m_deck->cardSlider)
        m_deck->cardSlider->scrollToCardIndex(position, std::move(onDone), delayMs, durationMs);
    else if (onDone)
        onDone();
}

} // namespace vendrix
