// The order of a deck of clue cards and the numbers behind it, apart from any view. Two numberings
// run through a deck: the clue index (place in the level's card list) and the deck position (place
// in the carousel, 1 at the right end). Unsolved cards stand first in clue order, then the solved
// ones in the order they were solved; a card solved during play moves to the end.
#pragma once
#include <optional>
#include <vector>

namespace vendrix {

class DeckOrder {
  public:
    // count cards; solvedClues are clue indexes (1-based) in the order they were solved.
    DeckOrder(int count, const std::vector<int>& solvedClues);

    int count() const { return static_cast<int>(m_cluesOrder.size()); }
    // Clue index at a deck position, none outside 1..count.
    std::optional<int> clueAt(int position) const;
    // Deck position of a clue index, none outside 1..count.
    std::optional<int> positionOf(int clueIndex) const;
    bool solvedAt(int position) const;
    // Solved flags per position, position 1 first.
    const std::vector<bool>& solvedStatus() const { return m_solved; }
    const std::vector<int>& cluesOrder() const { return m_cluesOrder; }

    void markSolved(int position);
    // The card at position goes to the end; the cards after it move up one place.
    void moveToEnd(int position);
    bool allSolved() const;
    // Every card from position on is solved (true past the end).
    bool allSolvedFrom(int position) const;
    // The unsolved card nearest to position, the next one (to the left) first at equal distance:
    // position + 1, position - 1, position + 2, ...; none when every card is solved.
    std::optional<int> nearestUnsolved(int position) const;

  private:
    std::vector<int> m_cluesOrder; // per position - 1, the clue index
    std::vector<bool> m_solved;    // per position - 1
};

// The first running answer index of each clue, for the palette's getClueColor: clue 1 starts at 1
// and each clue moves it on by its number of answers; on a proverb deck clue 1 moves it on by its
// answers less the other cards' ones (they are their own cards' answers too).
std::vector<int> firstColorIndexes(const std::vector<int>& answersPerClue, bool proverb);

} // namespace vendrix
