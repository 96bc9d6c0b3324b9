#include "cards/CardsManager.h"

#include "cards/FlipHintManager.h"
#include "cards/slider_layout.h"
#include "core/comm/utils.h"
#include "engine/transition.h"
#include "engine/display.h"
#include "core/Sounds.h"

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
    CardSlider::Options so;
    so.parent = deck.get();
    so.items = &deck->cards;
    so.scrollToCard = o.scrollToCard.value_or(1);
    so.height = deck->height();
    so.top = 0;
    std::weak_ptr<CardsManager> weak = deck;
    so.onCardChanged = [weak](int oldPos, int newPos, std::optional<bool> byCode) {
        if (auto d = weak.lock(); d && !d->m_destroyed) d->cardChanged(oldPos, newPos, byCode);
    };
    deck->cardSlider = CardSlider::create(so);
    deck->content = deck->cardSlider->scrollView->contentGroup();
    return deck;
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
    if (cardSlider) cardSlider->jumpToCardIndex(position, byCode);
}

void CardsManager::showupCards(double delayMs, bool animate, std::function<void()> onDone) {
    const int n = getCardsCount();
    if (n == 0) {
        if (cardSlider) cardSlider->setSkipUpdate(false);
        if (onDone) onDone();
        return;
    }
    std::weak_ptr<CardsManager> weak = std::static_pointer_cast<CardsManager>(shared_from_this());
    auto grown = [weak, onDone, animate, n](int position) {
        auto d = weak.lock();
        if (!d || d->m_destroyed) return;
        if (position == 1)
            if (auto c = d->getCardAtIndex(1)) c->onCenter();
        // The others grow together; the last of them (card 1 alone in a deck of one) ends it.
        if (position == n) {
            d->cardSlider->setSkipUpdate(false);
            if (onDone) onDone();
            if (animate && n > 1) d->cardSlider->animateCards(300);
        }
    };
    for (int pos = 1; pos <= n; ++pos) {
        auto card = cards[pos - 1];
        std::weak_ptr<ClueCard> wc = card;
        engine::TransitionParams t;
        t.props = {{"yScale", 0.02}};
        t.time = 370;
        t.delay = delayMs + (pos == 1 ? 0 : 67);
        t.easing = "inOutQuad";
        t.onStart = [wc] {
            if (auto c = wc.lock()) c->alpha = 1;
        };
        t.onComplete = [grown, pos] { grown(pos); };
        engine::transition::from(card, std::move(t));
    }
}

void CardsManager::startTyping() {
    if (m_destroyed || !cardSlider) return;
    if (callSeq && arrangingCards()) {
        std::weak_ptr<CardSlider> slider = cardSlider;
        callSeq->flush([slider] {
            if (auto s = slider.lock()) s->setForceUpdate(false);
        });
        // The flushed moves run on their own; the cards follow them until a later answer's
        // solved-answer step switches this off.
        cardSlider->setForceUpdate(true);
    }
    const int c = getCurCardIndex();
    if (!order.solvedAt(c)) return;
    if (auto p = order.nearestUnsolved(c)) cardSlider->scrollToCardIndex(*p);
}

void CardsManager::setFoundWord(int clueIndex, const std::string& word) {
    auto card = getClueCard(clueIndex);
    if (!card) return;
    card->setFoundWord(word, clueIndex == 1);
    if (isProverb && clueIndex != 1)
        if (auto proverb = getClueCard(1)) proverb->setFoundWord(word, true, true);
}

// One correct-answer sequence. Positions are looked up again at each step, since an earlier
// answer's sequence may move cards while this one runs.
struct CardsManager::Answer {
    std::shared_ptr<CallSeq> seq;
    int clueIndex = 0;
    std::string word;
    AnswerDone done;
    bool cardSolved = false, allSolved = false, arranging = false;
    bool chainEnded = false, awaitingProverb = false, ended = false;
    std::shared_ptr<AnswerTiles> detached; // the typed row carried over to the target
    std::weak_ptr<ClueCard> target;

    void attach() {
        if (!detached) return;
        if (auto t = target.lock())
            t->attachAnswerTiles(detached);
        else
            detached->removeSelf();
        detached = nullptr;
    }
};

bool CardsManager::arrangingCards() const {
    return m_current && m_current->arranging;
}

void CardsManager::markSolvedDots(int position) {
    for (auto& card : cards)
        card->updateSolvedDot(position, 0, false);
}

void CardsManager::moveSolvedDotsLast(int position) {
    for (auto& card : cards)
        if (card->dots) card->dots->moveDotLast(position, card->index != position, 0);
}

void CardsManager::onCorrectAnswer(int clueIndex, const std::string& word, AnswerDone done) {
    const auto found = order.positionOf(clueIndex);
    // After the proverb finale the carousel is gone: nothing is left to animate.
    if (m_destroyed || !found || !cardSlider || cardSlider->isDestroyed()) {
        if (done) done(order.allSolved(), false);
        return;
    }
    auto a = std::make_shared<Answer>();
    a->seq = CallSeq::create();
    a->clueIndex = clueIndex;
    a->word = word;
    a->done = std::move(done);

    // Preparation, at once.
    const int p = *found, c = getCurCardIndex();
    auto target = cards[p - 1];
    a->target = target;
    a->cardSolved = target->setFoundWord(word, p == c);
    if (a->cardSolved) {
        order.markSolved(p);
        m_solvedClues->push_back(clueIndex);
        a->arranging = true;
    }
    a->allSolved = order.allSolved();
    if (p != c) {
        target->removeAnswerTiles();
        if (auto centred = getCardAtIndex(c)) a->detached = centred->detachAnswerTiles();
    }

    // Each step runs only while the deck and the sequence live.
    std::weak_ptr<CardsManager> weak = std::static_pointer_cast<CardsManager>(shared_from_this());
    std::weak_ptr<Answer> wa = a;
    using StepFn = void (CardsManager::*)(const std::shared_ptr<Answer>&, CallSeq::Next);
    auto step = [weak, wa](StepFn fn) {
        return [weak, wa, fn](CallSeq::Next next) {
            auto d = weak.lock();
            auto s = wa.lock();
            if (d && !d->m_destroyed && s) (d.get()->*fn)(s, std::move(next));
        };
    };
    if (p != c) a->seq->addFunc(step(&CardsManager::toAnswersCard));
    a->seq->addFunc(step(&CardsManager::showFoundAnswer));
    a->seq->addFunc(step(&CardsManager::dotsAndGlow));
    a->seq->addFunc(step(&CardsManager::moveSolvedLast));
    a->seq->addFunc(step(&CardsManager::endArranging));
    if (isProverb) a->seq->addFunc(step(&CardsManager::backToProverb));

    m_answers.push_back(a);
    m_current = a;
    callSeq = a->seq;
    a->seq->runAll([weak, wa](std::optional<bool>) {
        auto d = weak.lock();
        auto s = wa.lock();
        if (d && !d->m_destroyed && s) d->ended(s);
    });
}

int CardsManager::positionOf(const Answer& a) const {
    return order.positionOf(a.clueIndex).value_or(1);
}

// 1. To the answer's card; the typed row goes over to it once it is centred (or the scroll is
// cut short).
void CardsManager::toAnswersCard(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    cardSlider->scrollToCardIndex(positionOf(*a), [a, next] {
        a->attach();
        next();
    });
}

// 2. The solved-answer bar with the card's pulse, the progress bar and the answers table.
void CardsManager::showFoundAnswer(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    a->attach(); // a flush may come before the scroll to the card has ended
    auto t = a->target.lock();
    if (!t) return next();
    cardSlider->setForceUpdate(true);
    std::weak_ptr<CardSlider> slider = cardSlider;
    t->showAnswer(a->word, !a->cardSolved, [slider, next] {
        if (auto s = slider.lock()) s->setForceUpdate(false);
        next();
    });
    t->updateProgress();
    if (t->answersTable) t->answersTable->expose(a->word, true, 0);
}

// 3. Every dot row marks a solved card (its dot moves last with the card, in step 4); the glow
// is waited for unless the level is won.
void CardsManager::dotsAndGlow(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    auto t = a->target.lock();
    if (!t) return next();
    const int pos = positionOf(*a);
    if (a->cardSolved) markSolvedDots(pos);
    if (a->allSolved) {
        t->makeGlowEffect(10);
        return next();
    }
    t->makeGlowEffect(10, [next] { next(); });
}

// 4. A solved card goes to the end, unless it ends the level or, in a proverb deck, every card
// after it is solved (the deck returns to card 1 next).
void CardsManager::moveSolvedLast(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    const int pos = positionOf(*a);
    const bool tail = order.allSolvedFrom(pos);
    if (a->allSolved || !a->cardSolved || (isProverb && tail)) {
        a->arranging = false;
        return next();
    }
    auto t = a->target.lock();
    cardSlider->setForceUpdate(true);
    if (!tail) {
        // Dots and deck order move together, so every dot row always tells the deck's order
        // (a later answer looks its position up while this card may still be on its way).
        moveSolvedDotsLast(pos);
        order.moveToEnd(pos);
    }
    cardSlider->arrangCards(
        pos, tail, isProverb, [next] { next(); }, t && t->showScaleTrain);
}

void CardsManager::endArranging(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    if (a->arranging) {
        cardSlider->setForceUpdate(false);
        a->arranging = false;
    }
    next();
}

// 5. A proverb deck returns to its card, which takes the word too; the word that solves it
// ends the level with the finale, and the board's level-won flow starts while it plays. A drag
// may have finished the sequence before the deck is back: its end then waits for the word.
void CardsManager::backToProverb(const std::shared_ptr<Answer>& a, CallSeq::Next next) {
    std::weak_ptr<CardsManager> weak = std::static_pointer_cast<CardsManager>(shared_from_this());
    a->awaitingProverb = true;
    cardSlider->scrollToCardIndex(1, [weak, a, next] {
        auto d = weak.lock();
        if (!d || d->m_destroyed) return;
        a->awaitingProverb = false;
        if (a->clueIndex != 1)
            if (auto proverb = d->getClueCard(1)) {
                proverb->setFoundWord(a->word, true, true);
                proverb->updateProgress();
                const int at = d->order.positionOf(1).value_or(1);
                if (proverb->isSolved() && !d->order.solvedAt(at)) {
                    d->order.markSolved(at);
                    d->m_solvedClues->push_back(1);
                }
            }
        a->allSolved = d->order.allSolved();
        if (a->allSolved) d->proverbFinale();
        next();
        if (a->chainEnded) d->ended(a);
    });
}

void CardsManager::ended(const std::shared_ptr<Answer>& a) {
    a->chainEnded = true;
    if (a->ended || a->awaitingProverb) return;
    a->ended = true;
    a->attach();
    std::erase(m_answers, a);
    if (m_current == a) {
        m_current = nullptr;
        callSeq = nullptr;
    }
    if (auto done = std::move(a->done)) done(a->allSolved, a->cardSolved);
}

void CardsManager::proverbFinale() {
    auto card = getClueCard(1);
    if (!card) return;
    card->makeGlowEffect(600);
    cardSlider->destroy();
    if (auto* board = parent()) comm_utils::changeObjGroup(card, *board, true);
    Sounds::play(Sounds::rock10);
    engine::TransitionParams t;
    t.props = {{"xScale", 1.16}, {"yScale", 1.16}, {"y", card->y + 30}};
    t.time = 500;
    t.delay = 850;
    t.easing = "outSine";
    engine::transition::to(card, std::move(t));
}

void CardsManager::cardTapped(ClueCard& card) {
    // The tap that ends a paging swipe is no tap on the card.
    if (cardSlider && cardSlider->justMoved) {
        cardSlider->justMoved = false;
        return;
    }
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
    if (m_destroyed) return;
    m_destroyed = true;
    // An open copy and its back handlers must not outlive the level.
    if (m_enlarger) m_enlarger->closeNow();
    for (auto& a : m_answers) {
        a->seq->destroy();
        if (a->detached) a->detached->removeSelf();
        a->detached = nullptr;
    }
    m_answers.clear();
    m_current = nullptr;
    callSeq = nullptr;
    for (auto& card : cards) {
        engine::transition::cancel(card);
        if (card->answerTiles) engine::transition::cancel(card->answerTiles);
    }
    if (cardSlider) cardSlider->destroy();
    m_onCardChanged = nullptr;
    m_onCardTapped = nullptr;
    removeSelf();
}

} // namespace vendrix
