#include "board/BoardDeck.h"

#include <algorithm>

#include "engine/timer.h"

namespace vendrix {

BoardDeckPtr CardsDeck::create(const Options& options) {
    return std::make_shared<CardsDeck>(CardsManager::create(options));
}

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
    std::weak_ptr<CardsManager> weak = m_deck;
    auto show = [weak, slide] {
        auto d = weak.lock();
        if (!d || d->isRemoved()) return;
        d->showupCards();
        if (slide) d->scrollToCardIndex(1);
    };
    if (delayMs <= 0)
        show();
    else
        engine::performWithDelay(delayMs, show, 1, m_live);
}

void CardsDeck::destroy() {
    m_live.end();
    m_deck->destroy();
}

void CardsDeck::setSwipeLocked(bool lock, std::optional<bool> tapLock) {
    m_swipeLocked = lock;
    m_tapLocked = tapLock.value_or(lock);
}

void CardsDeck::scrollToCardIndex(int position, std::function<void()> onDone, double delayMs,
                                  double /*durationMs*/) {
    std::weak_ptr<CardsManager> weak = m_deck;
    auto go = [weak, position, onDone = std::move(onDone)] {
        auto d = weak.lock();
        if (!d || d->isRemoved()) return;
        d->scrollToCardIndex(position, true);
        if (onDone) onDone();
    };
    if (delayMs <= 0)
        go();
    else
        engine::performWithDelay(delayMs, go, 1, m_live);
}

} // namespace vendrix
