#include "cards/CardsManager.h"

#include "cards/FlipHintManager.h"
#include "cards/slider_layout.h"
#include "engine/display.h"
#include "ui/Sounds.h"

namespace vendrix {

using engine::Display;

std::shared_ptr<CardsManager> CardsManager::create(const Options& o) {
    std::shared_ptr<CardsManager> deck(new CardsManager());
    if (o.parent) o.parent->insert(deck);
    deck->name = "cardsManager";
    deck->y = o.top;
    deck->clues = o.clues;
    deck->isProverb = o.isProverb;
    deck->m_solvedClues = o.solvedClues ? o.solvedClues : &deck->m_ownSolved;
    deck->order = DeckOrder(static_cast<int>(o.clues.size()), *deck->m_solvedClues);
    deck->contentWidth = Display::get().contentWidth();
    deck->m_enlarger = std::make_unique<CardEnlarger>(deck.get(), deck.get());
    std::weak_ptr<CardsManager> weakDeck = deck;
    // Leaving the level with a copy open takes the copy and its back handlers along.
    deck->addEventListener("finalize", [weakDeck](engine::Event&) {
        if (auto d = weakDeck.lock(); d && d->m_enlarger) d->m_enlarger->closeNow();
        return false;
    });
    deck->m_enlarger->setOnCopyTapped([weakDeck](ClueCard& copy) {
        if (auto d = weakDeck.lock(); d && d->m_onCardTapped) d->m_onCardTapped(copy);
    });
    const int n = deck->order.count();

    std::vector<int> answersPerClue;
    for (const auto& c : o.clues)
        answersPerClue.push_back(c && c->hasAnswersList ? static_cast<int>(c->answers.size()) : 1);
    const std::vector<int> first = firstColorIndexes(answersPerClue, o.isProverb);
    auto colorOf = [&](int i) { return o.tilesColors ? o.tilesColors->getClueColor(i) : 6; };

    deck->content = engine::Group::create(deck.get());
    deck->content->name = "cards";
    for (int pos = 1; pos <= n; ++pos) {
        const int c = *deck->order.clueAt(pos);
        const auto& clue = o.clues[c - 1];
        int k = answersPerClue[c - 1];
        if (o.isProverb && c == 1) k = std::max(k - (n - 1), 1);
        std::vector<int> colors;
        for (int j = 0; j < k; ++j)
            colors.push_back(colorOf(first[c - 1] + j));

        ClueCard::Options co;
        co.controller = deck.get();
        co.clue = clue;
        co.colors = colors;
        if (n > 1) {
            DotsManager::Options d;
            d.count = n;
            d.isSolvedArr = deck->order.solvedStatus();
            d.currIndex = pos;
            d.gold = o.isProverb && pos == 1;
            d.currColor = colors.front();
            co.dots = DotsManager::create(d);
        }
        co.showAnswersTable = o.showAnswersTable;
        co.solveByOrder = o.solveByOrder;
        co.index = pos;
        co.solved = deck->order.solvedAt(pos);
        deck->cards.push_back(ClueCard::create(co));
    }
    // The last card goes in first, so a lower position lies above a higher one where they overlap.
    for (int pos = n; pos >= 1; --pos)
        deck->content->insert(deck->cards[pos - 1]);
    const double height = 1.05 * ClueCard::cardAreaHeight();
    for (auto& card : deck->cards) {
        card->y = height / 2;
        card->alpha = 0; // the show-up makes them visible
    }
    deck->m_current = std::clamp(o.scrollToCard.value_or(1), 1, std::max(n, 1));
    deck->layout();
    return deck;
}

void CardsManager::layout() {
    std::vector<double> widths;
    for (auto& card : cards)
        widths.push_back(card->cardWidth > 0 ? card->cardWidth : ClueCard::CardWidth());
    const auto xs = slider_layout::cardXs(widths, contentWidth);
    for (size_t i = 0; i < cards.size(); ++i) {
        cards[i]->x = xs[i];
        cards[i]->index = static_cast<int>(i) + 1;
    }
    if (!cards.empty()) content->x = slider_layout::offsetToCentre(xs[m_current - 1], contentWidth);
    rescale();
}

void CardsManager::rescale() {
    for (auto& card : cards) {
        const double f = slider_layout::scaleAt(
            slider_layout::distance(card->x, content->x, contentWidth), contentWidth);
        card->xScale = f * card->xScale2;
        card->yScale = f * card->xScale2;
    }
}

std::shared_ptr<ClueCard> CardsManager::getCardAtIndex(int position) const {
    if (position < 1 || position > getCardsCount()) return nullptr;
    return cards[position - 1];
}

std::shared_ptr<ClueCard> CardsManager::getClueCard(int clueIndex) const {
    auto pos = order.positionOf(clueIndex);
    return pos ? getCardAtIndex(*pos) : nullptr;
}

void CardsManager::cardChanged(int oldPos, int newPos, std::optional<bool> byCode) {
    if (auto c = getCardAtIndex(oldPos)) c->outOfCenter();
    if (auto c = getCardAtIndex(newPos)) c->onCenter();
    Sounds::play(Sounds::slideQuestion);
    if (m_onCardChanged) m_onCardChanged(oldPos, newPos, byCode);
    if (newPos == 1)
        if (auto c = getCardAtIndex(1); c && c->compClue) c->compClue->onVisible();
}

void CardsManager::scrollToCardIndex(int position, std::optional<bool> byCode) {
    if (position < 1 || position > getCardsCount()) return;
    const int old = m_current;
    m_current = position;
    layout();
    if (old != position) cardChanged(old, position, byCode);
}

void CardsManager::showupCards(std::function<void()> onDone) {
    for (auto& card : cards)
        card->alpha = 1;
    if (auto c = getCurCard()) c->onCenter();
    if (onDone) onDone();
}

void CardsManager::startTyping() {
    if (!order.solvedAt(m_current)) return;
    if (auto p = order.nearestUnsolved(m_current)) scrollToCardIndex(*p);
}

void CardsManager::setFoundWord(int clueIndex, const std::string& word) {
    auto card = getClueCard(clueIndex);
    if (!card) return;
    card->setFoundWord(word, clueIndex == 1);
    if (isProverb && clueIndex != 1)
        if (auto proverb = getClueCard(1)) proverb->setFoundWord(word, true, true);
}

void CardsManager::onCorrectAnswer(int clueIndex, const std::string& word,
                                   const std::function<void(bool, bool)>& done) {
    // Positions are read now, after any earlier answer's reorder.
    const auto found = order.positionOf(clueIndex);
    if (!found) {
        if (done) done(order.allSolved(), false);
        return;
    }
    const int p = *found;
    auto target = cards[p - 1];
    if (p != m_current) scrollToCardIndex(p);
    const bool cardSolved = target->setFoundWord(word, true);
    if (target->progressBar) target->progressBar->incFill();
    if (target->answersTable) target->answersTable->expose(word, true);
    if (cardSolved) {
        // The typed tiles give way to the solved-answer bar, behind the card.
        target->clearAnswer(true);
        if (!target->fullAnswer) {
            auto bar = target->createFullAnswer(word, ClueCard::CardHeight() / 2 + 4 -
                                                          ClueCard::answerHeight / 2);
            if (bar) bar->toBack();
        }
        order.markSolved(p);
        m_solvedClues->push_back(clueIndex);
    }
    bool allSolved = order.allSolved();
    const bool tailSolved = order.allSolvedFrom(p);
    if (cardSolved)
        for (auto& card : cards)
            if (card->dots) {
                const bool instant = card.get() != target.get();
                card->dots->setSolved(p, instant);
                if (!tailSolved) card->dots->moveDotLast(p, instant, 0);
            }
    if (cardSolved && !allSolved && !(isProverb && tailSolved)) {
        if (!tailSolved) {
            order.moveToEnd(p);
            auto moved = cards[p - 1];
            cards.erase(cards.begin() + (p - 1));
            cards.push_back(moved);
            moved->toBack();
            // The card that slid into the centre is announced.
            if (!isProverb && !target->showScaleTrain) {
                layout();
                cardChanged(p, p, true);
            } else if (!isProverb) {
                m_current = getCardsCount();
                layout();
            } else {
                layout();
            }
        } else if (!target->showScaleTrain && p > 1) {
            scrollToCardIndex(p - 1);
        }
    }
    if (isProverb) {
        scrollToCardIndex(1);
        if (clueIndex != 1)
            if (auto proverb = getCardAtIndex(1)) {
                const bool proverbSolved = proverb->setFoundWord(word, true, true);
                if (proverb->progressBar) proverb->progressBar->incFill();
                if (proverbSolved && !order.solvedAt(1)) {
                    order.markSolved(1);
                    m_solvedClues->push_back(1);
                }
            }
        allSolved = order.allSolved();
    }
    if (done) done(allSolved, cardSolved);
}

void CardsManager::cardTapped(ClueCard& card) {
    if (m_onCardTapped && m_onCardTapped(card)) return;
    if (m_enlarger) m_enlarger->cardTapped(card);
}

std::optional<int> CardsManager::clueIndexOf(const ClueCard& card) const {
    for (size_t i = 0; i < clues.size(); ++i)
        if (clues[i] == card.clue) return static_cast<int>(i) + 1;
    return std::nullopt;
}

int CardsManager::getFlipPrice(const ClueCard& card, const Clue& back) {
    auto c = clueIndexOf(card);
    if (!c) return 0;
    return static_cast<int>(FlipHintManager::getFlipPrice(card.isSolved(), back, *c));
}

void CardsManager::flipCard(ClueCard& card, const Clue& back, std::function<void()> onFlipped) {
    auto c = clueIndexOf(card);
    if (!c) {
        onFlipped();
        return;
    }
    FlipHintManager::flipCard(card.isSolved(), back, *c, std::move(onFlipped));
}

void CardsManager::destroy() {
    // An open copy and its back handlers must not outlive the level.
    if (m_enlarger) m_enlarger->closeNow();
    m_onCardChanged = nullptr;
    m_onCardTapped = nullptr;
    removeSelf();
}

} // namespace vendrix
