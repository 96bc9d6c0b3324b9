/*
 * Builds a level's cards, carries the saved found words over to their clue entries and lists which
 * cards are solved by number, counted from 1.
 */
#include "board/board_cards.h"

namespace vendrix {

namespace board_cards {

std::vector<std::shared_ptr<Clue>> cardList(FillPuzzle& puzzle) {
    auto cards = Clue::cardList(puzzle.clues, puzzle.type == Puzzle::Type::Proverb);
    // The answers the save holds are solved on their entries (and so on their cards).
    for (const auto& w : puzzle.foundWords) {
        auto ci = puzzle.wordCellsToClueIndex(w);
        // Words that match no clue are skipped; entry and answer numbers start at 1.
        if (!ci || ci->entry < 1 || ci->entry > static_cast<int>(puzzle.clues.size())) continue;
        const auto& clue = puzzle.clues[static_cast<size_t>(ci->entry - 1)];
        // With an answer list just the matched answer is marked; otherwise the whole entry is.
        if (clue->hasAnswersList && ci->answer >= 1 &&
            ci->answer <= static_cast<int>(clue->answers.size()))
            clue->answers[static_cast<size_t>(ci->answer - 1)]->solved = true;
        else
            clue->solved = true;
    }
    return cards;
}

std::vector<int> solvedCards(const std::vector<std::shared_ptr<Clue>>& cards) {
    std::vector<int> out;
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i]->isSolved()) out.push_back(static_cast<int>(i) + 1);
    return out;
}

} // namespace board_cards

} // namespace vendrix
