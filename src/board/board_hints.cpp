// The three hints the board performs on its grid: the next letter of the showing card (flash),
// the answer lengths of the unsolved cards (bulb) and three painted letters (paint). Each answers
// whether it revealed something; the scene charges the hint only then.
#include <algorithm>

#include "board/FillWord.h"
#include "board/HintPaint.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/SpineButton.h"
#include "core/Sounds.h"

namespace vendrix {

namespace {

// One paint use has handled all its picks: the button comes back when no other use is in flight,
// the back key also waits for an answer still animating on the deck.
void paintUseEnded(FillWord& board, const std::shared_ptr<SpineButton>& button) {
    // Each exposePaints call adds one to the count and takes it back here once, either when it
    // found nothing to paint or when its last pick is done.
    if (board.paintsRunning > 0) --board.paintsRunning;
    if (board.paintsRunning == 0 && button) button->setEnabled(true);
    // Runs after the decrement, so a check of paintsRunning made in there no longer counts this
    // use.
    board.releaseBackKey();
}

} // namespace

// The puzzle decides which letter comes next and records it; the board then copies the newest
// exposed letter onto the card. When that letter completes the answer, the tiles hop and the word
// is reported as found. Refused while an earlier correct answer is still animating on the deck.
bool FillWord::exposeNext(bool free) {
    if (m_cleared || !cardsManager || onCorrectAnim) return false;
    const int count = cardsManager->getCardsCount();
    if (count == 0) return false;
    auto showing = cardsManager->getCurCard();
    if (!showing || showing->isSolved()) return false;
    auto number = cardsManager->getCardIndex2ClueIndex(cardsManager->getCurCardIndex());
    // A card without an answer of its own (a proverb card) hands the hint to the next card that
    // has one; once every card has been tried the hint is refused.
    int tried = 0;
    // With three cards and no answer on any of them, tried reaches 1 and 2 with a scroll each,
    // then 3, and the hint is refused.
    while (!number || !puzzle->getCurrentClueAnswer(*number)) {
        if (++tried >= count) return false;
        // Positions start at 1, so the last card wraps to the first: 3 % 3 + 1 = 1, while 1 % 3 +
        // 1 = 2.
        const int next = cardsManager->getCurCardIndex() % count + 1;
        cardsManager->scrollToCardIndex(next, nullptr, 0, 0);
        // If the deck did not move, going on would spend the hint on a card the player is not
        // looking at.
        if (cardsManager->getCurCardIndex() != next) return false;
        number = cardsManager->getCardIndex2ClueIndex(next);
    }
    const int card = *number;
    // A copy, because the puzzle is changed on the next line and the cells are needed again for
    // the hop and for wordFound.
    const Word answer = *puzzle->getCurrentClueAnswer(card);
    if (!puzzle->exposeNext(card, free)) return false;
    auto [all, exposed] = puzzle->getExposed(card);
    if (exposed.empty()) return false;
    addLettersToCardAnswer(exposed.back(), true, cardsManager->getClueCard(card).get());
    if (all) {
        for (Cell c : answer) {
            auto tile = tileAt(c);
            if (!tile) continue;
            // The resting height is read before either transition starts; the second one begins
            // when the first ends, at 100 ms, and returns to this value.
            const double y = tile->y;
            engine::transition::to(tile, {.props = {{"y", y + 5}}, .time = 100});
            engine::transition::to(tile, {.props = {{"y", y}}, .time = 100, .delay = 100});
        }
        wordFound(answer, true, card);
    }
    return true;
}

// Works once per puzzle: a second use finds the flag set and returns false.
bool FillWord::exposeAnswerLenHint() {
    if (m_cleared || !cardsManager || puzzle->isLenExposed()) return false;
    puzzle->setLenExposed(true);
    exposeAnswerLen();
    return true;
}

// Lists the letters of one answer whose tiles are still white. The position counts every cell from
// 1, painted ones too: if only the second of three cells is painted, the result holds positions 1
// and 3. An answer without cells gives an empty list.
std::vector<FillWord::PaintPick> FillWord::getAnswerWhiteTiles(const std::string& answer,
                                                               int card) const {
    std::vector<PaintPick> out;
    auto cells = puzzle->getAnswersCells(answer);
    if (!cells) return out;
    int position = 0;
    for (Cell c : *cells) {
        ++position;
        auto tile = tileAt(c);
        if (tile && tile->tileColor == TileColors::WHITE)
            out.push_back({answer, tile, c, position, card});
    }
    return out;
}

std::vector<FillWord::PaintPick>
FillWord::getTilesToPaint(const std::vector<PaintCandidate>& candidates, int count,
                          bool free) const {
    if (count <= 0) return {};
    if (free && static_cast<int>(candidates.size()) >= count) {
        // The tutorial's picks: the first letter of the first answer, the second of the others.
        std::vector<PaintPick> picks;
        for (int k = 0; k < count; ++k) {
            auto white = getAnswerWhiteTiles(candidates[k].answer, candidates[k].card);
            // The index is into the white tiles, not the answer's cells, so letters already
            // painted shift the choice.
            const size_t at = k == 0 ? 0 : 1;
            if (white.size() <= at) break;
            picks.push_back(white[at]);
        }
        // If one of the answers had too few white tiles, the partial set is dropped and the random
        // choice below starts afresh.
        if (static_cast<int>(picks.size()) == count) return picks;
    }
    // Every white tile has an equal chance, so long answers are hit more often and several picks
    // may share one answer.
    std::vector<PaintPick> pool;
    for (const auto& c : candidates)
        for (auto& p : getAnswerWhiteTiles(c.answer, c.card))
            pool.push_back(std::move(p));
    std::vector<PaintPick> picks;
    auto& clock = engine::Clock::get();
    while (static_cast<int>(picks.size()) < count && !pool.empty()) {
        const auto i =
            static_cast<size_t>(clock.randomInt(0, static_cast<long long>(pool.size()) - 1));
        picks.push_back(std::move(pool[i]));
        // Taking the pick out of the pool keeps it from being drawn twice; a pool of two yields
        // two picks even when three are asked for.
        pool.erase(pool.begin() + static_cast<long>(i));
    }
    return picks;
}

bool FillWord::exposePaints(const engine::DisplayObjectPtr& button, bool free) {
    if (m_cleared || !cardsManager) return false;
    auto spine = std::dynamic_pointer_cast<SpineButton>(button);
    if (spine) spine->setEnabled(false);
    engine::Composer::get().backDisabled = true;
    ++paintsRunning;

    std::vector<PaintCandidate> candidates;
    // Collects the answers that are still open: each unsolved entry of a card with a list, or the
    // single answer of a plain card. Words already found on the grid are left out even if their
    // clue is not marked solved yet.
    for (int pos = 1; pos <= cardsManager->getCardsCount(); ++pos) {
        auto card = cardsManager->getCardAtIndex(pos);
        auto number = cardsManager->getCardIndex2ClueIndex(pos);
        if (!card || !number || !card->clue || card->clue->isSolved()) continue;
        const auto& clue = *card->clue;
        if (!clue.answers.empty()) {
            for (const auto& a : clue.answers)
                if (a && a->answer && !a->isSolved()) {
                    auto cells = puzzle->getAnswersCells(*a->answer);
                    if (cells && !puzzle->isFoundWord(*cells))
                        candidates.push_back({*a->answer, *number});
                }
        } else if (clue.answer) {
            auto cells = puzzle->getAnswersCells(*clue.answer);
            if (cells && !puzzle->isFoundWord(*cells))
                candidates.push_back({*clue.answer, *number});
        }
    }

    hintPaint = HintPaint::create({.hintButton = button.get(), .layer = nullptr});
    auto picks = getTilesToPaint(candidates, 3, free);
    // Nothing left to paint: the button and the use count are put back before refusing.
    if (picks.empty()) {
        paintUseEnded(*this, spine);
        return false;
    }
    Sounds::play(Sounds::hintPaint, 150.0);

    struct Run {
        size_t left = 0;
        int completed = 0; // answers left without a white tile by this use
    };
    auto run = std::make_shared<Run>();
    // Set to the full number before the first tile starts, so an early completion cannot end the
    // use while others are still to come.
    run->left = picks.size();
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    auto finishOne = [weak, run, spine] {
        auto b = weak.lock();
        // The zero check also keeps the unsigned counter from wrapping.
        if (!b || b->m_cleared || run->left == 0) return;
        if (--run->left == 0) paintUseEnded(*b, spine);
    };
    int k = 0;
    for (auto& pick : picks) {
        paintTiles[pick.card].push_back(pick.tile);
        const int colour = getAnswerColor(pick.answer, pick.card);
        // The puzzle learns of the letter at once, while the colour reaches the tile later; the
        // tiles start at 0, 300 and 600 ms.
        puzzle->paintLetter(pick.answer, pick.position, colour, free);
        pick.tile->paintColor = colour;
        hintPaint->colorTile(pick.tile, colour, k * 300.0, false, [weak, pick, run, finishOne] {
            auto b = weak.lock();
            if (!b || b->m_cleared || !b->cardsManager) return;
            auto cur = b->cardsManager->getCardIndex2ClueIndex(b->cardsManager->getCurCardIndex());
            if (cur && *cur == pick.card) pick.tile->blinkTiles(3, 100);
            // The answer still has a white letter, so this pick is finished without finding a
            // word.
            if (!b->getAnswerWhiteTiles(pick.answer, pick.card).empty()) return finishOne();
            // Spaces out the words one use completes: the first is reported without delay, a
            // second after 2000 ms, a third after 3000 ms.
            const int c = ++run->completed;
            auto cells = b->puzzle->getAnswersCells(pick.answer);
            auto match = cells ? b->puzzle->isWord(*cells) : std::nullopt;
            if (!match || !match->inTurn) return finishOne();
            const Word word = match->cells;
            engine::performWithDelay(
                c == 1 ? 0 : c * 1000.0,
                [weak, word, pick, finishOne] {
                    auto b2 = weak.lock();
                    if (!b2 || b2->m_cleared) return;
                    finishOne();
                    // The player may have found the word during the delay, so it is checked again
                    // before being reported.
                    if (!b2->puzzle->isFoundWord(word)) b2->wordFound(word, false, pick.card);
                },
                1, b->token());
        });
        ++k;
    }
    return true;
}

} // namespace vendrix
