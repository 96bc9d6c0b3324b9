// What the board needs of the card deck, as one small interface: the cards by number and by
// position, the current position, typing, found words, the answer sequence with its completion,
// the show-up and the slider's few controls. CardsDeck puts the real CardsManager behind it; a
// double with its own timing can stand in its place (the board harness has one).
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "cards/CardsManager.h"
#include "cards/ClueCard.h"
#include "engine/liveness.h"

namespace vendrix {

class BoardDeck {
  public:
    using Options = CardsManager::Options;
    using CardChanged = CardsManager::CardChanged;
    // (all cards solved, this card now solved)
    using AnswerDone = std::function<void(bool allSolved, bool cardSolved)>;

    virtual ~BoardDeck() = default;

    // The deck's display group (a child of the board) and its height; the grid starts below it.
    virtual engine::Group& group() = 0;
    virtual double height() const = 0;

    virtual std::shared_ptr<ClueCard> getClueCard(int cardNumber) const = 0;
    virtual std::shared_ptr<ClueCard> getCurCard() const = 0;
    virtual int getCurCardIndex() const = 0;
    virtual std::shared_ptr<ClueCard> getCardAtIndex(int position) const = 0;
    virtual int getCardsCount() const = 0;
    virtual std::optional<int> getCardIndex2ClueIndex(int position) const = 0;

    virtual void setOnCardChanged(CardChanged fn) = 0;
    virtual void setOnCardTapped(std::function<bool(ClueCard&)> fn) = 0;

    // Cards pop in one after another from delayMs; with slide the deck then scrolls to card 1.
    virtual void showupCards(double delayMs, bool slide) = 0;
    virtual void startTyping() = 0;
    virtual void setFoundWord(int cardNumber, const std::string& word) = 0;
    // done comes once the deck has shown the answer (at once or later, never more than once).
    virtual void onCorrectAnswer(int cardNumber, const std::string& answer, AnswerDone done) = 0;
    virtual void toFront() = 0;
    virtual void destroy() = 0;

    // ---- the slider ----
    virtual void setCardScrollLimit(std::optional<int> n) = 0;
    virtual void setSwipeLocked(bool lock, std::optional<bool> tapLock = std::nullopt) = 0;
    virtual void scrollToCardIndex(int position, std::function<void()> onDone = nullptr,
                                   double delayMs = 0, double durationMs = 300) = 0;
    // The carousel itself (tap zones, scroll view, the just-moved flag) and the enlarged copies,
    // for the tutorials; none in a deck without them.
    virtual CardSlider* slider() { return nullptr; }
    virtual CardEnlarger* enlarger() { return nullptr; }
};

using BoardDeckPtr = std::shared_ptr<BoardDeck>;
using DeckFactory = std::function<BoardDeckPtr(const BoardDeck::Options&)>;

// The real deck behind the board's interface: its carousel and its animated answer sequence.
class CardsDeck : public BoardDeck {
  public:
    static BoardDeckPtr create(const Options& options);
    explicit CardsDeck(std::shared_ptr<CardsManager> deck) : m_deck(std::move(deck)) {}

    CardsManager& manager() { return *m_deck; }
    const CardsManager& manager() const { return *m_deck; }

    engine::Group& group() override { return *m_deck; }
    double height() const override;
    std::shared_ptr<ClueCard> getClueCard(int n) const override { return m_deck->getClueCard(n); }
    std::shared_ptr<ClueCard> getCurCard() const override { return m_deck->getCurCard(); }
    int getCurCardIndex() const override { return m_deck->getCurCardIndex(); }
    std::shared_ptr<ClueCard> getCardAtIndex(int p) const override {
        return m_deck->getCardAtIndex(p);
    }
    int getCardsCount() const override { return m_deck->getCardsCount(); }
    std::optional<int> getCardIndex2ClueIndex(int p) const override {
        return m_deck->getCardIndex2ClueIndex(p);
    }
    void setOnCardChanged(CardChanged fn) override { m_deck->setOnCardChanged(std::move(fn)); }
    void setOnCardTapped(std::function<bool(ClueCard&)> fn) override {
        m_deck->setOnCardTapped(std::move(fn));
    }
    void showupCards(double delayMs, bool slide) override;
    void startTyping() override { m_deck->startTyping(); }
    void setFoundWord(int n, const std::string& word) override { m_deck->setFoundWord(n, word); }
    void onCorrectAnswer(int n, const std::string& answer, AnswerDone done) override {
        m_deck->onCorrectAnswer(n, answer, done);
    }
    void toFront() override { m_deck->toFront(); }
    void destroy() override;
    void setCardScrollLimit(std::optional<int> n) override;
    void setSwipeLocked(bool lock, std::optional<bool> tapLock) override;
    void scrollToCardIndex(int position, std::function<void()> onDone, double delayMs,
                           double durationMs) override;
    CardSlider* slider() override { return m_deck->cardSlider.get(); }
    CardEnlarger* enlarger() override { return &m_deck->enlarger(); }

  protected:
    std::shared_ptr<CardsManager> m_deck;
};

} // namespace vendrix
