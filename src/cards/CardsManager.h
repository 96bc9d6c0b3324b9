// The deck of clue cards above the letter grid: the board builds one per level and reaches the
// cards only through it. It decides the order of the cards (DeckOrder), gives each card its tile
// colours and its row of dots, maps clue indexes to deck positions, stands the cards in the
// swiping carousel (CardSlider, the board's cardSlider), shows them up, restores found words and
// plays the correct-answer sequence when a word is found: to the answer's card, the solved-answer
// bar, dots and glow, a solved card moved last and, in a proverb level, back to the proverb card
// and its finale.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cards/TilesPalette.h"
#include "cards/CallSeq.h"
#include "cards/CardEnlarger.h"
#include "cards/CardSlider.h"
#include "cards/ClueCard.h"
#include "cards/DeckOrder.h"
#include "engine/display_object.h"

namespace vendrix {

class CardsManager : public engine::Group, public ClueCardController {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        std::vector<std::shared_ptr<Clue>> clues; // by clue index
        // The board's list of solved clue indexes; appended to as cards are solved. May be null.
        std::vector<int>* solvedClues = nullptr;
        const TilesPalette* tilesColors = nullptr; // none: every answer takes colour 6
        bool isProverb = false;
        double top = 0;
        bool showAnswersTable = false, solveByOrder = false;
        std::optional<int> scrollToCard; // deck position centred first; default 1
    };
    static std::shared_ptr<CardsManager> create(const Options& options);
    std::string_view typeName() const override { return "CardsManager"; }

    using CardChanged = std::function<void(int oldPos, int newPos, std::optional<bool> byCode)>;
    void setOnCardChanged(CardChanged fn) { m_onCardChanged = std::move(fn); }
    void setOnCardTapped(std::function<bool(ClueCard&)> fn) { m_onCardTapped = std::move(fn); }

    int getCardsCount() const { return static_cast<int>(cards.size()); }
    int getCurCardIndex() const { return cardSlider ? cardSlider->currCardIndex : 1; }
    std::shared_ptr<ClueCard> getCardAtIndex(int position) const;
    std::shared_ptr<ClueCard> getCurCard() const { return getCardAtIndex(getCurCardIndex()); }
    std::shared_ptr<ClueCard> getClueCard(int clueIndex) const;
    std::optional<int> getCardIndex2ClueIndex(int position) const { return order.clueAt(position); }
    bool isAllCardsSolved() const { return order.allSolved(); }
    bool isAllCardsFromSolved(int position) const { return order.allSolvedFrom(position); }

    // Centres the card at position at once, without a scroll; the card-changed handling runs
    // when the position changes.
    void scrollToCardIndex(int position, std::optional<bool> byCode = true);
    // Every card grows in from a thin line (card 1 after delay, the others 67 ms later, 370 ms);
    // card 1 then shows its tile row, the carousel starts rescaling and onDone runs; with animate
    // the carousel then slides to card 1.
    void showupCards(double delayMs = 0, bool animate = false,
                     std::function<void()> onDone = nullptr);
    // A drag adds a letter: a sequence still moving a solved card finishes at once, and a solved
    // centred card gives way to the nearest unsolved one.
    void startTyping();
    // A found word of a saved level, without animation.
    void setFoundWord(int clueIndex, const std::string& word);
    // A newly found word, animated: to its card, the solved-answer bar, progress, dots and glow,
    // a solved card moved last, in a proverb deck back to card 1 and the finale. done(allSolved,
    // cardSolved) runs exactly once at the end, unless the deck is destroyed first.
    using AnswerDone = std::function<void(bool allSolved, bool cardSolved)>;
    void onCorrectAnswer(int clueIndex, const std::string& word, AnswerDone done);
    // Stops every sequence (their done never comes), the cards' tweens and the carousel.
    void destroy();
    void rescale() {
        if (cardSlider) cardSlider->rescale();
    }
    // The carousel's height; the board places the grid below it.
    double height() const override { return 1.05 * ClueCard::cardAreaHeight(); }
    // A solved card of the latest sequence has not finished moving to the end yet.
    bool arrangingCards() const;

    // ClueCardController: a tap that ends a paging swipe only clears the carousel's justMoved;
    // any other goes to the board first, then enlarges the card.
    void cardTapped(ClueCard& card) override;
    // The price and the paid turn of a card's back face, by its place in the level's card list.
    int getFlipPrice(const ClueCard& card, const Clue& back) override;
    void flipCard(ClueCard& card, const Clue& back, std::function<void()> onFlipped) override;
    // The clue index of a card of this deck (its record's place in clues), or none.
    std::optional<int> clueIndexOf(const ClueCard& card) const;
    CardEnlarger& enlarger() { return *m_enlarger; }

    std::vector<std::shared_ptr<ClueCard>> cards; // by deck position - 1
    std::vector<std::shared_ptr<Clue>> clues;
    DeckOrder order{0, {}};
    bool isProverb = false;
    std::shared_ptr<CardSlider> cardSlider;
    engine::GroupPtr content; // the carousel's scrolled content; its x is the content offset
    double contentWidth = 0;
    // The correct-answer sequence started last, while it runs.
    std::shared_ptr<CallSeq> callSeq;

  private:
    struct Answer; // one running correct-answer sequence
    CardsManager() = default;
    void cardChanged(int oldPos, int newPos, std::optional<bool> byCode);
    // The steps of a correct-answer sequence, in order.
    void toAnswersCard(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    void showFoundAnswer(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    void dotsAndGlow(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    void moveSolvedLast(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    void endArranging(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    void backToProverb(const std::shared_ptr<Answer>& a, CallSeq::Next next);
    // Where the answer's card stands now (an earlier answer may have moved it).
    int positionOf(const Answer& a) const;
    void markSolvedDots(int position);
    void moveSolvedDotsLast(int position);
    void proverbFinale();
    void ended(const std::shared_ptr<Answer>& answer);

    std::vector<int>* m_solvedClues = nullptr;
    std::vector<int> m_ownSolved;
    CardChanged m_onCardChanged;
    std::function<bool(ClueCard&)> m_onCardTapped;
    std::unique_ptr<CardEnlarger> m_enlarger;
    std::shared_ptr<Answer> m_current;              // names the sequence in callSeq
    std::vector<std::shared_ptr<Answer>> m_answers; // every sequence still running
    bool m_destroyed = false;
};

} // namespace vendrix
