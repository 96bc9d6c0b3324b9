// The cards of a level as the deck, the puzzle model and the hints number them: one per clue
// entry with a question or a picture, the entries after it with neither as its further answers,
// on a proverb level the first card holding every answer; and which answers and cards the level's
// save has solved.
#pragma once
#include <memory>
#include <vector>

#include "board/FillPuzzle.h"
#include "cards/Clue.h"

namespace vendrix::board_cards {

// The card list, by card number, with the answers the save holds marked solved on their entries.
std::vector<std::shared_ptr<Clue>> cardList(FillPuzzle& puzzle);
// The card numbers whose every answer is solved.
std::vector<int> solvedCards(const std::vector<std::shared_ptr<Clue>>& cards);

} // namespace vendrix::board_cards
