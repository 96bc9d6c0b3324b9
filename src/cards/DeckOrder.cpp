/*
 * Holds a deck as two parallel lists, the clue index and the solved flag of each position, so
 * whatever is erased or appended in one must be in the other too. Positions are 1-based and are
 * range-checked before one is subtracted to index the lists. Marking a card solved leaves it where
 * it stands; moving it to the end is a separate call.
 */
#include "cards/DeckOrder.h"

#include <algorithm>
#include <cstdlib>

namespace vendrix {

// With count 4 and solvedClues {3, 1, 3, 9} the second 3 and the 9 are dropped, giving the order
// 2, 4, 3, 1 with the last two solved. A negative count gives an empty deck.
DeckOrder::DeckOrder(int count, const std::vector<int>& solvedClues) {
    std::vector<bool> isSolved(static_cast<size_t>(std::max(count, 0)), false);
    std::vector<int> tail;
    for (int c : solvedClues) {
        // Out-of-range or repeated entries of a damaged save are left out.
        if (c < 1 || c > count || isSolved[c - 1]) continue;
        isSolved[c - 1] = true;
        tail.push_back(c);
    }
    for (int c = 1; c <= count; ++c)
        if (!isSolved[c - 1]) {
            m_cluesOrder.push_back(c);
            m_solved.push_back(false);
        }
    for (int c : tail) {
        m_cluesOrder.push_back(c);
        m_solved.push_back(true);
    }
}

std::optional<int> DeckOrder::clueAt(int position) const {
    if (position < 1 || position > count()) return std::nullopt;
    return m_cluesOrder[position - 1];
}

std::optional<int> DeckOrder::positionOf(int clueIndex) const {
    auto it = std::find(m_cluesOrder.begin(), m_cluesOrder.end(), clueIndex);
    if (it == m_cluesOrder.end()) return std::nullopt;
    return static_cast<int>(it - m_cluesOrder.begin()) + 1;
}

bool DeckOrder::solvedAt(int position) const {
    return position >= 1 && position <= count() && m_solved[position - 1];
}

void DeckOrder::markSolved(int position) {
    if (position >= 1 && position <= count()) m_solved[position - 1] = true;
}

void DeckOrder::moveToEnd(int position) {
    if (position < 1 || position > count()) return;
    const int c = m_cluesOrder[position - 1];
    const bool s = m_solved[position - 1];
    m_cluesOrder.erase(m_cluesOrder.begin() + (position - 1));
    m_solved.erase(m_solved.begin() + (position - 1));
    m_cluesOrder.push_back(c);
    m_solved.push_back(s);
}

bool DeckOrder::allSolved() const {
    return allSolvedFrom(1);
}

bool DeckOrder::allSolvedFrom(int position) const {
    for (int p = std::max(position, 1); p <= count(); ++p)
        if (!m_solved[p - 1]) return false;
    return true;
}

// The card at position itself is not considered, as d starts at 1. The bound adds |position| so
// that a start outside the deck still reaches every card.
std::optional<int> DeckOrder::nearestUnsolved(int position) const {
    for (int d = 1; d < count() + std::abs(position) + 1; ++d) {
        for (int p : {position + d, position - d})
            if (p >= 1 && p <= count() && !m_solved[p - 1]) return p;
    }
    return std::nullopt;
}

std::vector<int> firstColorIndexes(const std::vector<int>& answersPerClue, bool proverb) {
    std::vector<int> first;
    const int n = static_cast<int>(answersPerClue.size());
    int index = 1;
    for (int i = 0; i < n; ++i) {
        first.push_back(index);
        int step = std::max(answersPerClue[i], 1);
        // Counts {5, 1, 1} on a proverb deck: clue 1 moves on by 5 - 2 = 3, so the result is 1, 4,
        // 5.
        if (proverb && i == 0) step = std::max(answersPerClue[i] - (n - 1), 0);
        index += step;
    }
    return first;
}

} // namespace vendrix
