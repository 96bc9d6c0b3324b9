// The deck of clue cards above the letter grid: the board builds one per level and reaches the
// cards only through it. It decides the order of the cards (DeckOrder), gives each card its tile
// colours and its row of dots, maps clue indexes to deck positions, keeps the centred card and
// marks found words. Cards stand right to left in one content row (card 1 at the right end) and
// scale with their distance from the centre.
//
// Moves between cards happen at once here; the swiping carousel with its timed scrolls and the
// animated correct-answer sequence build on these same calls.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "board/TilesPalette.h"
#include "cards/CardEnlarger.h"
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
    int getCurCardIndex() const { return m_current; }
    std::shared_ptr<ClueCard> getCardAtIndex(int position) const;
    std::shared_ptr<ClueCard> getCurCard() const { return getCardAtIndex(m_current); }
    std::shared_ptr<ClueCard> getClueCard(int clueIndex) const;
    std::optional<int> getCardIndex2ClueIndex(int position) const { return order.clueAt(position); }
    bool isAllCardsSolved() const { return order.allSolved(); }
    bool isAllCardsFromSolved(int position) const { return order.allSolvedFrom(position); }

    // Centres the card at position; the card-changed handling runs when the position changes.
    void scrollToCardIndex(int position, std::optional<bool> byCode = true);
    // Cards become visible at full size; card 1 (or the first centred card) shows its tile row.
    void showupCards(std::function<void()> onDone = nullptr);
    // A drag adds a letter: a solved centred card gives way to the nearest unsolved one.
    void startTyping();
    // A found word of a saved level, without animation.
    void setFoundWord(int clueIndex, const std::string& word);
    // A newly found word: marks it on its card (and on the proverb card), moves a solved card to
    // the end of the deck and updates every dot row; done(allSolved, cardSolved).
    void onCorrectAnswer(int clueIndex, const std::string& word,
                         const std::function<void(bool allSolved, bool cardSolved)>& done);
    void destroy();
    // Each card's scale by its distance from the centre, times its own xScale2 (once a frame
    // while the content moves).
    void rescale();

    // ClueCardController: a tap goes to the board first, then enlarges the card.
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
    engine::GroupPtr content; // the row the cards stand in; its x is the content offset
    double contentWidth = 0;

  private:
    CardsManager() = default;
    void layout();
    void cardChanged(int oldPos, int newPos, std::optional<bool> byCode);

    std::vector<int>* m_solvedClues = nullptr;
    std::vector<int> m_ownSolved;
    int m_current = 1;
    CardChanged m_onCardChanged;
    std::function<bool(ClueCard&)> m_onCardTapped;
    std::unique_ptr<CardEnlarger> m_enlarger;
};

} // namespace vendrix
