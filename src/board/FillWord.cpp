/*
 * Runs one level on the screen: it turns the puzzle's saved state into a deck of cards and a grid
 * of letters, then turns drags into found answers or misses. During a drag gridInputUpdate colours
 * the tiles and types their letters into the showing card; gridInputEnd asks the puzzle about the
 * whole path and goes on to wordFound or missed. A found answer is recorded first and animated
 * after, and the deck's completion leads through answerDone to showFinished. Delayed callbacks
 * hold the board weakly or through m_live, and once clearPuzzle has set m_cleared, input and late
 * callbacks do nothing.
 */
#include "board/FillWord.h"

#include <algorithm>

#include "board/BravoText.h"
#include "board/HintPaint.h"
#include "board/board_grid.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/numbers.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "social/NotificationManager.h"
#include "ui/GameMessage.h"
#include "ui/HowToPlay.h"
#include "core/Sounds.h"
#include "ui/Toast.h"

namespace vendrix {

namespace {

constexpr const char* kKasratan = "\xD9\x8D"; // U+064D
constexpr double kLimitedToastGapMs = 1500;

// The limited toast's clock, shared by every board of the run.
std::optional<double>& lastLimitedToast() {
    // Empty until the first toast. The reference lets limitedToast and resetLimitedToast write the
    // same value.
    static std::optional<double> t;
    return t;
}

bool settingTrue(std::string_view key) {
    return app_settings::get(key) == true;
}

} // namespace

// ---------------------------------------------------------------- building

std::shared_ptr<FillWord> FillWord::create(const BoardOptions& o) {
    // Building is kept out of the constructor because build calls shared_from_this, which needs a
    // shared_ptr that already owns the board.
    std::shared_ptr<FillWord> b(new FillWord());
    b->name = "board";
    if (o.parent) o.parent->insert(b);
    b->build(o);
    return b;
}

FillWord::~FillWord() {
    // The handler was given a plain pointer to this board, so it must let go before the board's
    // memory does. Ending m_live stops the guarded callbacks.
    m_live.end();
    handler.removeListener();
}

void FillWord::build(const BoardOptions& o) {
    // The order below matters: the deck needs the palette and the card list, the grid starts
    // beneath the deck, and the saved status is drawn on both.
    puzzle = o.puzzle;
    puzzleIndex = o.puzzleIndex;
    blockOtherCardAnswer = puzzle->blockOtherCardAnswer;
    // Level 1 teaches the game unless told otherwise; it goes on from the answers found.
    if (puzzleIndex == 1 && !settingTrue(app_settings::gameExplained)) {
        const int found = puzzle->FoundAnswersCount();
        // With no answer found the walkthrough starts at "1", with one at "6" and with two at "7".
        // From three on no phase is set, so wordFound shows no further step of it.
        if (found <= 2) trainInfo.phase = found == 0 ? "1" : found == 1 ? "6" : "7";
    }

    buildPalette();
    BravoText::newlevel(puzzleIndex, puzzle->answers);
    NotificationManager::levelStarted(*puzzle, puzzleIndex);

    cards = board_cards::cardList(*puzzle);
    solvedCards = board_cards::solvedCards(cards);
    const bool hasTimers = !puzzle->timers.is_null() && !puzzle->timers.empty();
    // Stays true only for a level above 10 without timers that opens with no solved card. The
    // first miss clears it, and showFinished hands it on, so it tells whether the level was
    // finished without a miss since it was opened.
    firstTouch = solvedCards.empty() && puzzleIndex > 10 && !hasTimers;

    buildDeck(o);
    buildGrid(o);

    // The function captures the puzzle and not the board, so it does not depend on the board's
    // lifetime.
    handler.setAvailableCellFunction([p = puzzle](Cell c) { return p->isAvailable(c); });
    handler.setListener(this, grid.get());

    sceneController = o.sceneController;
    showPuzzleStatus();
    lastinputupdateSize = 0;

    // A level opened with every answer found (its win not yet recorded) ends by itself.
    m_finishedAtBuild = puzzle->finished();
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    engine::performWithDelay(
        1000,
        [weak] {
            // The state at build is remembered because a level completed by play within this
            // second is ended by the deck's completion instead. finished() is asked again in case
            // the found answers changed meanwhile.
            auto b = weak.lock();
            if (b && !b->m_cleared && b->m_finishedAtBuild && b->puzzle->finished())
                b->showFinished();
        },
        1, m_live);

    // Hidden since buildGrid, while the found and painted tiles were given their colours.
    grid->isVisible = true;
    restoreHints();
    showUp(o.initialDelay);
    trainingAtBuild();
}

void FillWord::buildPalette() {
    auto start = puzzle->getStartColorIndex();
    palette = std::make_unique<TilesPalette>(
        TilesPalette::Options{static_cast<int>(puzzle->answers.size()), start});
    // Kept in the save, so the level has the same colours when it is opened again.
    if (!start) puzzle->setStartColorIndex(palette->getColorIndex());
}

void FillWord::buildDeck(const BoardOptions& o) {
    // solvedCards and the palette are handed over by pointer, so both must be filled before this
    // call and belong to the board.
    BoardDeck::Options d;
    d.parent = this;
    d.clues = cards;
    d.solvedClues = &solvedCards;
    d.tilesColors = palette.get();
    d.isProverb = puzzle->type == Puzzle::Type::Proverb;
    d.top = o.top;
    d.showAnswersTable = puzzle->listAnswers;
    d.solveByOrder = puzzle->solveByOrder;
    // The walkthrough of level 1 starts on the last card.
    if (puzzleIndex == 1 && puzzle->foundWords.empty())
        d.scrollToCard = static_cast<int>(cards.size());
    // A factory given in the options replaces the usual deck. It must return a deck, as buildGrid
    // asks for its height right away.
    cardsManager = o.deckFactory ? o.deckFactory(d) : CardsDeck::create(d);
}

void FillWord::buildGrid(const BoardOptions& o) {
    auto go = board_grid::fromPuzzle(*puzzle, puzzleIndex, o.width);
    go.bookName = o.bookName;
    if (!o.shadowColor.empty()) go.shadowColor = o.shadowColor;
    // With a top of 100 and a deck 300 high, the grid's area starts at 400.
    grid = board_grid::buildGrid(*this, go, o.top + cardsManager->height(), o.bottom);
    grid->name = "grid";
    if (hasTimerTable()) addTimers();
    grid->isVisible = false;
    // The scale a tile returns to when a found answer stops its movements (a beat, a dip).
    for (auto& [index, tile] : grid->cells())
        tile->setProperty("restScale", tile->xScale);
}

void FillWord::restoreHints() {
    const int n = static_cast<int>(cards.size());
    // Lengths are shown before the revealed letters are put in, the same order as in answerDone.
    // Solved cards are passed over in both steps, as they have no open answer left to help with.
    if (puzzle->isLenExposed())
        for (int c = 1; c <= n; ++c)
            if (auto card = cardsManager->getClueCard(c); card && !card->isSolved())
                card->exposeAnswerLen();
    for (int c = 1; c <= n; ++c) {
        auto card = cardsManager->getClueCard(c);
        if (!card || card->isSolved()) continue;
        for (Cell cell : puzzle->getExposed(c).second)
            addLettersToCardAnswer(cell, true, card.get());
    }
}

void FillWord::showPuzzleStatus() {
    for (const auto& written : puzzle->answers) {
        // Paint is looked up by the answer as written, while the clue index and the card's colours
        // take the normalised form, so both spellings are needed here.
        auto painted = puzzle->getPainted(written);
        if (!painted) continue;
        const std::string norm = FillPuzzle::normalize(written);
        auto ci = puzzle->wordToClueIndex(norm);
        if (!ci) continue;
        auto card = cardsManager->getClueCard(ci->card);
        const bool full = card && card->index == 1;
        for (Cell c : painted->second) {
            auto tile = tileAt(c);
            if (!tile) continue;
            HintPaint::paintTile(tile, painted->first, nullptr, full);
            // The key is the card's number and not its position in the deck, which is why
            // onCardChanged translates positions before it looks here.
            paintTiles[ci->card].push_back(tile);
        }
        if (card) card->setAnswerColor(norm, painted->first, false);
    }
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    cardsManager->setOnCardChanged([weak](int oldPos, int newPos, std::optional<bool> byCode) {
        if (auto b = weak.lock(); b && !b->m_cleared) b->onCardChanged(oldPos, newPos, byCode);
    });
    // Found answers come after the paint, so a cell that is both painted and found ends up in the
    // solid colour of its answer.
    markFoundwords();
    if (!puzzle->timers.is_null() && !puzzle->timers.empty()) showStars();
}

void FillWord::markFoundwords() {
    for (const auto& w : puzzle->foundWords) {
        // The save keeps found answers as cells. They are turned back into a card number and a
        // word here, and a word that leads to no card is skipped.
        auto ci = puzzle->wordCellsToClueIndex(w);
        if (!ci) continue;
        const std::string word = puzzle->cellsToWord(w);
        cardsManager->setFoundWord(ci->card, word);
        auto card = cardsManager->getClueCard(ci->card);
        makeCellsSolidWithColor(w, card ? card->getAnswerColor(word) : TileColors::BLUE);
    }
}

void FillWord::showUp(double delayMs) {
    // The walkthrough of level 1 brings the grid and the cards in itself.
    if (trainingShowUp(delayMs)) return;
    // The grid starts 60 ms after the given delay. If showUpGrid returns 800, the cards are given
    // 1100, so they follow the grid.
    const double end = board_grid::showUpGrid(*grid, delayMs + 60);
    cardsManager->showupCards(end + 300, false);
}

// ---------------------------------------------------------------- the deck

void FillWord::onCardChanged(int oldPos, int newPos, std::optional<bool> byCode) {
    if (trainingCardChanged(oldPos, newPos)) return;
    cancelTileBlinks();
    // A missing byCode counts as a swipe by the player. Only an explicit true, a scroll made by
    // the program, skips the swipe report.
    if (!byCode.value_or(false)) {
        auto old = cardsManager->getCardAtIndex(oldPos);
        if (old && old->clue && old->clue->answer) {
            BravoText::swipedQuestion(*old->clue->answer);
            if (puzzleIndex < 10)
                firebase_analytics::reportEvent("swipe_card", {{"ans", *old->clue->answer}});
        }
        if (auto n = cardsManager->getCardIndex2ClueIndex(oldPos))
            for (auto& t : paintTiles[*n])
                t->stopBlink(true);
    }
    if (puzzleIndex == 4) trainingLevel4Card(newPos);
    // A card without paint gets an empty list from this lookup, so the loop simply does nothing.
    if (auto n = cardsManager->getCardIndex2ClueIndex(newPos))
        for (auto& t : paintTiles[*n])
            t->blinkTiles(3, 100);
}

void FillWord::nextQuestion() {
    if (!cardsManager || cardsManager->getCardsCount() == 0) return;
    const int n = cardsManager->getCardsCount();
    // Positions are 1-based and wrap round: with 5 cards, 4 % 5 + 1 gives 5 and 5 % 5 + 1 gives 1.
    cardsManager->scrollToCardIndex(cardsManager->getCurCardIndex() % n + 1, nullptr, 0, 300);
}

void FillWord::prevQuestion() {
    if (!cardsManager || cardsManager->getCardsCount() == 0) return;
    const int n = cardsManager->getCardsCount();
    const int cur = cardsManager->getCurCardIndex();
    // The same wrap backwards: with 5 cards, 3 leads to 2 and 1 leads to 5.
    cardsManager->scrollToCardIndex(cur <= 1 ? n : cur - 1, nullptr, 0, 300);
}

int FillWord::getAnswerColor(const std::string& answer, int cardNumber) {
    auto card = cardsManager ? cardsManager->getClueCard(cardNumber) : nullptr;
    return card ? card->getAnswerColor(answer) : TileColors::BLUE;
}

void FillWord::exposeAnswerLen() {
    // This changes the cards alone. The puzzle's own flag, which restoreHints and answerDone read
    // to show the lengths again, is not set here.
    if (!cardsManager) return;
    for (int c = 1; c <= static_cast<int>(cards.size()); ++c)
        if (auto card = cardsManager->getClueCard(c); card && !card->isSolved())
            card->exposeAnswerLen();
}

// ---------------------------------------------------------------- tiles

LetterTilePtr FillWord::tileAt(Cell c) const {
    // Cells are 1-based. Outside the grid, or where the cell holds something other than a letter
    // tile, the result is null, and callers test for it.
    if (!grid || c.row < 1 || c.col < 1 || c.row > grid->rows() || c.col > grid->cols())
        return nullptr;
    return std::dynamic_pointer_cast<letterTile>(grid->getTileAt(c));
}

void FillWord::cancelTileBlinks() {
    // The text must equal kBlinkTag in FillTile.h, the tag that the exposure and shadow movements
    // run under.
    engine::transition::cancelTag("tileBlink");
    for (auto& [card, tiles] : paintTiles)
        for (auto& t : tiles)
            if (t->orgScale) t->stopBlink(true);
}

// Keeps the allowed cells in the order of the drag: a path A, X, B with A and B allowed gives A,
// B. In the first training a stray cell is therefore dropped and does not spoil the answer.
Word FillWord::cleanTiles(const Word& cells, const Word& allowed) {
    Word out;
    for (Cell c : cells)
        if (std::find(allowed.begin(), allowed.end(), c) != allowed.end()) out.push_back(c);
    return out;
}

void FillWord::highlightTile(Cell cell, int colour) {
    auto tile = tileAt(cell);
    if (!tile) return;
    tile->setBgColor(colour, true, 1);
    tile->MarkedMoveAnim(5, 100);
    selectTimerBadge(tile, true);
}

void FillWord::addLettersToCardAnswer(Cell cell, bool asHint, ClueCard* card) {
    // A null card means the showing one. cur lives outside the block so that the plain pointer
    // taken from it stays valid until the letter is added.
    std::shared_ptr<ClueCard> cur;
    if (!card) {
        if (!cardsManager) return;
        cur = cardsManager->getCurCard();
        card = cur.get();
    }
    if (!card) return;
    if (auto letter = puzzle->getLetter(cell)) card->addLetter(*letter, asHint);
}

void FillWord::makeCellsSolidWithColor(const Word& cells, int colour) {
    for (Cell c : cells)
        if (auto tile = tileAt(c)) {
            // The blink is stopped first so that it cannot go on moving a tile that now shows a
            // found answer.
            tile->stopBlink(true);
            winTimerStar(c, tile);
            tile->solidColor(colour);
        }
}

// Lets go of the given cells and takes their letters off the showing card. With 4 cells the delays
// are 75, 50, 25 and 0 ms, so the colour runs back towards the start of the drag.
void FillWord::removeCellsColor(const Word& cells, bool clearCard) {
    const size_t n = cells.size();
    for (size_t k = 1; k <= n; ++k) {
        // A cell whose answer was found while the finger was on it (a paint landing) keeps the
        // answer's colour.
        if (puzzle->isCellFound(cells[k - 1])) continue;
        auto tile = tileAt(cells[k - 1]);
        if (!tile) continue;
        // The last cell lets go first, the first cell last.
        tile->removeColor(true, 100, static_cast<double>(n - k) * 25);
        selectTimerBadge(tile, false);
        std::vector<engine::DisplayObjectPtr> shaken{tile};
        if (tile->myRoundedRect && tile->myRoundedRect->shadow)
            shaken.push_back(tile->myRoundedRect->shadow);
        for (auto& o : shaken) {
            // The resting x is stored at the first shake and then left alone. Read again during a
            // second shake, it could be a point half way through the swing.
            if (!o->getProperty("oscX")) o->setProperty("oscX", o->x);
            comm_utils::oscillate(o, 1, -3, 300);
        }
    }
    auto card = cardsManager ? cardsManager->getCurCard() : nullptr;
    if (!card) return;
    if (clearCard)
        card->clearAnswer(false);
    else
        card->removeLastLetter();
}

void FillWord::settleTile(const LetterTilePtr& tile, Cell c) {
    // Running movements stop where the tile rests, so no dip is left half way.
    engine::transition::cancel(tile);
    if (tile->myRoundedRect && tile->myRoundedRect->shadow)
        engine::transition::cancel(tile->myRoundedRect->shadow);
    tile->moving = false;
    // orgScale, when set, wins over the restScale that buildGrid stored. The movements were
    // cancelled above, as a running one would overwrite the scale and place set here.
    if (auto rest = tile->orgScale ? tile->orgScale : tile->getProperty("restScale"))
        tile->xScale = tile->yScale = *rest;
    if (auto p = grid->getCellPosition(c)) tile->setXY(p->x, p->y);
}

// ---------------------------------------------------------------- the drag

void FillWord::gridInputUpdate(const Word& path, const Word* removed) {
    if (blockInput || m_cleared || !cardsManager) return;
    Word cells = path;
    if (firstTraining) cells = cleanTiles(path, puzzle->getCurrentClueAnswer(1).value_or(Word{}));
    trainingDragUpdate();
    auto card = cardsManager->getCurCard();
    if (!card) return;
    const int colour = card->getAnswerColor(std::nullopt);
    if (removed && !removed->empty()) {
        removeCellsColor(*removed, false);
    } else {
        cardsManager->startTyping();
        // Only the new end of the path is worked on: with 2 cells handled and a path of 4, the
        // third and fourth are coloured and typed. The min keeps the start inside a path that has
        // become shorter.
        const size_t from = std::min(static_cast<size_t>(lastinputupdateSize), cells.size());
        // The answer colour can change while a finger is down, for instance with the showing card.
        // Tiles already selected then take the new colour, except those of a found answer.
        if (currColor && *currColor != colour)
            for (size_t i = 0; i < std::min(from + 1, cells.size()); ++i)
                if (auto tile = tileAt(cells[i]); tile && !puzzle->isCellFound(cells[i]))
                    tile->changeColor(colour, true);
        for (size_t i = from; i < cells.size(); ++i) {
            highlightTile(cells[i], colour);
            addLettersToCardAnswer(cells[i], false);
        }
    }
    currColor = colour;
    // A call that leaves the length unchanged makes no sound. Going from 3 cells back to 2 does,
    // with 2 as the key.
    if (static_cast<int>(cells.size()) != lastinputupdateSize) {
        lastinputupdateSize = static_cast<int>(cells.size());
        Sounds::playKey(lastinputupdateSize);
    }
}

void FillWord::gridInputCancel(Word cells) {
    // A touch taken away mid-drag: the selection goes, nothing is matched or counted.
    if (m_cleared) return;
    // blockInput is not asked here, unlike in the other two input methods, so a selection made
    // before input was blocked can still be cleared.
    currColor.reset();
    if (firstTraining) cells = cleanTiles(cells, puzzle->getCurrentClueAnswer(1).value_or(Word{}));
    clearSelection(cells);
}

void FillWord::clearSelection(const Word& cells) {
    removeCellsColor(cells, true);
    // Without this the next drag would take its first cells for ones already handled and leave
    // them uncoloured.
    lastinputupdateSize = 0;
}

// Judges the finished drag. There are four ways out: nothing selected, an answer already found, a
// new answer, or a miss, and each leaves lastinputupdateSize at 0, except a miss whose selection
// is held for a bubble.
void FillWord::gridInputEnd(Word cells) {
    if (blockInput || m_cleared || !cardsManager) return;
    currColor.reset();
    if (firstTraining) {
        cells = cleanTiles(cells, puzzle->getCurrentClueAnswer(1).value_or(Word{}));
        if (cells.size() == 1) limitedToast("إضغط واسحب على الحروف لتكوين الكلمة");
    }
    trainingDragEnd();
    if (cells.empty()) {
        if (firstTraining && !puzzle->answers.empty())
            limitedToast("رجاءً إتبع التمرين وأدخل كلمة: " + puzzle->answers.front());
        lastinputupdateSize = 0;
        return;
    }
    // match->cells follows the answer's own order, so it is used for asking and recording. The
    // path as dragged is used for clearing tiles.
    auto match = puzzle->isWord(cells);
    // An answer found while this drag was under way (a paint hint landing) is not found again.
    if (match && puzzle->isFoundWord(match->cells)) {
        clearSelection(cells);
        return;
    }
    // Here almost means that the path spells an answer that cannot be taken now, either out of
    // turn or for another card. It picks a different sound in missed.
    bool almost = match && !match->inTurn;
    bool blocked = false;
    if (match && match->inTurn && blockOtherCardAnswer) {
        auto showing = cardsManager->getCardIndex2ClueIndex(cardsManager->getCurCardIndex());
        // If the deck names no showing card, the empty value differs from any card number and the
        // answer counts as blocked.
        blocked = showing != match->clue.card;
        almost = almost || blocked;
    }
    if (match && match->inTurn && !blocked) {
        wordFound(match->cells, false, match->clue.card);
        // Just the count is reset. The tiles keep their colour, as they now belong to a found
        // answer.
        lastinputupdateSize = 0;
        return;
    }
    missed(cells, match, almost, blocked);
}

void FillWord::missed(const Word& cells, const std::optional<WordMatch>& match, bool almost,
                      bool blocked) {
    // cells must not be empty here, and gridInputEnd returns earlier when it is. A last letter
    // carrying this mark brings up a toast saying that it cannot end a word.
    if (auto last = puzzle->getLetter(cells.back());
        last && last->find(kKasratan) != std::string::npos)
        limitedToast("'-' تشير إلى أن هذا الحرف لا يمكن أن يكون أخير!\nوالكلمة لم تكتمل بعد!",
                     2000);
    firstTouch = false;
    Sounds::play(almost ? Sounds::almost : Sounds::wrongWord);
    // The first blocked answer stays selected while its bubble explains the rule, and closing the
    // bubble clears it. Later ones get a toast and are cleared at once.
    const bool holdSelection = blocked && blockedAnswerShown == 0;
    if (!holdSelection) clearSelection(cells);

    auto card = cardsManager->getCurCard();
    auto misses = BravoText::wrongAnswer(card && card->clue ? card->clue->answer
                                                            : std::optional<std::string>());
    if (misses && (misses->first == 3 || misses->first == 6) && sceneController)
        sceneController->animateHintButton();

    if (blocked) {
        // The count is read before it goes up, so the bubble appears once per board and toasts
        // follow.
        if (blockedAnswerShown++ == 0)
            showMissBubble("blockedBubble", 300,
                           "إجابة صحيحة ولكن...\n\nفي هذا اللغز المميز يجب أن تكون الإجابة "
                           "للبطاقة الحالية!",
                           cells);
        else
            limitedToast("إجابة صحيحة لكن ليست لهذه البطاقة");
        return;
    }
    if (match && !match->inTurn) {
        std::string place;
        // A number of 0 means that none was given, and place then stays empty.
        if (match->answerNumber)
            place = "الإجابة: " + puzzle->cellsToWord(cells) + "  في المركز " +
                    std::to_string(match->answerNumber);
        // The first answer out of order gets the bubble, the second a toast with the reason and
        // the place, and later ones a toast with the place alone.
        const int shown = solveByOrderShown++;
        if (shown == 0) {
            showMissBubble("orderBubble", 340,
                           "\nإجابة صحيحة ولكن...\n\nفي هذا اللغز يجب أن تكون الإجابة "
                           "بالترتيب الصحيح!\n" +
                               place + "\n",
                           cells);
        } else {
            const double h = engine::Display::get().contentHeight();
            Toast::show(shown == 1 ? "إجابة صحيحة ولكن ليست بالترتيب الصحيح\n" + place : place,
                        Toast::Options{.yOffset = 0.854 * h, .duration = 2000});
        }
    }
}

void FillWord::showMissBubble(const std::string& name, double height, const std::string& text,
                              const Word& cells) {
    const auto& d = engine::Display::get();
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    auto make = [&](double h) {
        return GameMessage::create(
            {.parent = this,
             .width = 600,
             .height = h,
             .text = text,
             .fSize = 52,
             .touchAnyWhereToContinue = true,
             // Closing it clears the selection, unless the board has gone meanwhile.
             .onComplete = engine::guarded(m_live.token(), [weak, cells] {
                 if (auto b = weak.lock()) b->clearSelection(cells);
             })});
    };
    auto bubble = make(height);
    // A text that wraps to more lines than the frame holds gets a taller frame, never spills out.
    if (bubble->text) {
        // The 60 is room around the text. In a frame of 300, a text 280 high needs 340, so the
        // bubble is made again at 340; one 240 high needs exactly 300 and stays.
        const double need = bubble->text->height() + 60;
        if (need > height) {
            bubble->removeSelf();
            bubble = make(need);
        }
    }
    bubble->name = name;
    bubble->x = d.contentCenterX();
    bubble->y = d.contentCenterY();
}

// A toast asked for too soon is dropped, not queued. After one at 10000 ms, another at 11000 is
// ignored and one at 11500 is shown.
void FillWord::limitedToast(const std::string& text, double durationMs, double yFactor) {
    const double now = engine::Clock::get().nowMs();
    auto& last = lastLimitedToast();
    // A clock that went back (a new run) starts the spacing afresh.
    if (last && now >= *last && now - *last < kLimitedToastGapMs) return;
    last = now;
    Toast::show(text, Toast::Options{.yOffset = yFactor * engine::Display::get().contentHeight(),
                                     .duration = durationMs});
}

void FillWord::resetLimitedToast() {
    lastLimitedToast().reset();
}

// ---------------------------------------------------------------- a found answer

bool FillWord::wordFound(const Word& cells, bool solid, int /*cardNumber*/) {
    if (m_cleared || !cardsManager) return false;
    // The answer is recorded before anything is played, so the counts and finished() asked further
    // down already include it. If the puzzle does not accept the cells, nothing on the screen
    // changes.
    auto found = puzzle->addFoundWord(cells);
    if (!found) return false;
    // The back key stays locked until releaseBackKey finds neither an answer animation nor a paint
    // pick running, or until clearPuzzle unlocks it.
    engine::Composer::get().backDisabled = true;
    // This walks paintTiles, so it has to run before the card's entry is erased.
    cancelTileBlinks();
    paintTiles.erase(found->card);
    // However the answer was found (a drag, paint, the flash), its running timers win their stars.
    winTimerStars(cells);

    auto card = cardsManager->getClueCard(found->card);
    const int colour = card ? card->getAnswerColor(found->answer) : TileColors::BLUE;
    auto current = cardsManager->getCurCard();
    const int currentColour = current ? current->getColor() : colour;
    if (solid) makeCellsSolidWithColor(cells, colour);
    for (Cell c : cells) {
        auto tile = tileAt(c);
        if (!tile) continue;
        // The drag used the showing card's colour. An answer that belongs to a card of another
        // colour has its tiles changed over here.
        if (colour != currentColour) tile->changeColor(colour, true);
        settleTile(tile, c);
        tile->setExposure(0.5, 270);
        tile->shadowBlink(0, 270);
    }

    if (auto mode = BravoText::correctAnswer(found->answer))
        BravoText::showRandomPraise(
            {.parent = grid.get(), .mode = *mode, .text = std::nullopt, .x = 0, .y = 0});

    // Set before the deck is called, so that a completion arriving at once is not overwritten and
    // the back key can be released.
    onCorrectAnim = true;
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    const int cardNumber = found->card;
    const std::string answer = found->answer;
    cardsManager->onCorrectAnswer(
        cardNumber, answer,
        engine::guarded(m_live.token(), [weak, cardNumber, answer](bool all, bool cardSolved) {
            if (auto b = weak.lock(); b && !b->m_cleared)
                b->answerDone(cardNumber, answer, all, cardSolved);
        }));

    std::vector<engine::Point> coins;
    for (Cell c : cells)
        if (auto tile = tileAt(c); tile && tile->hasCoin)
            coins.push_back({tile->x + grid->x, tile->y + grid->y});

    if (trainInfo.phase && puzzleIndex == 1) {
        if (puzzle->FoundAnswersCount() == 1) showTraining("5");
        if (puzzle->FoundAnswersCount() == 2) showTraining("7");
    }
    if (puzzleIndex == 4 && puzzle->FoundAnswersCount() == 3)
        app_settings::set(app_settings::paintShExp, true);
    if (puzzle->type == Puzzle::Type::Group || puzzle->type == Puzzle::Type::Fill) {
        trainingWordFound();
        if (auto msg = trainInfo.prevMessage) {
            // The board lets go of the message at once, and the message removes itself after its
            // fade. The weak pointer keeps the callback from holding it alive.
            std::weak_ptr<engine::Group> m = msg;
            engine::transition::to(
                msg, {.props = {{"alpha", 0}}, .time = 600, .delay = 400, .onComplete = [m] {
                          if (auto g = m.lock()) g->removeSelf();
                      }});
            trainInfo.prevMessage.reset();
        }
        if (current && current->qBody) engine::transition::cancel(current->qBody);
    }

    if (sceneController) sceneController->AddCoins(coins, puzzle->finished());
    Sounds::play(Sounds::correctWord);
    const std::string word = puzzle->cellsToWord(cells);
    if (sceneController) sceneController->wordFound(word);

    namespace cfg = app_configuration;
    const long long reportUpTo = cfg::getInt(cfg::analyLevelQsReport).value_or(6);
    // Only levels beyond the highest solved one are reported, up to the limit. With a limit of 6
    // and 3 solved, levels 4 to 6 count; a stored value that is no number is taken as 0.
    const long long maxSolved =
        engine::jsonNumberTo<long long>(app_settings::get(app_settings::maxSolvedLevelKey))
            .value_or(0);
    if (puzzleIndex <= reportUpTo && puzzleIndex > maxSolved)
        firebase_analytics::reportEvent("question_solved",
                                        {{"level", puzzleIndex}, {"answer", word}});
    return true;
}

void FillWord::releaseBackKey() const {
    // Two things can hold the lock, the deck's animation and the paint picks, so whichever ends
    // first leaves it on.
    if (!onCorrectAnim && paintsRunning == 0) engine::Composer::get().backDisabled = false;
}

void FillWord::answerDone(int cardNumber, const std::string& answer, bool allSolved,
                          bool cardSolved) {
    // The flag must drop before releaseBackKey, which would otherwise keep the key locked.
    onCorrectAnim = false;
    releaseBackKey();
    if (allSolved) {
        showFinished();
    } else if (!cardSolved) {
        // The card has another answer to show, so its hints are drawn anew: first the length, if
        // the level shows lengths, then the letters already revealed.
        if (auto card = cardsManager->getClueCard(cardNumber); card && !card->isSolved()) {
            if (puzzle->isLenExposed()) card->exposeAnswerLen();
            for (Cell c : puzzle->getExposed(cardNumber).second)
                addLettersToCardAnswer(c, true, card.get());
        }
    }
    NotificationManager::solvedQuestion(*puzzle, puzzleIndex, answer, allSolved);
}

void FillWord::showFinished() {
    // However many routes lead here (the build's check, a deck completion), the level ends once.
    if (m_finished || m_cleared) return;
    m_finished = true;
    board_grid::finishWave(*grid, 0);
    if (sceneController)
        sceneController->puzzleFinished(puzzle->type == Puzzle::Type::Proverb ? 1700 : 500,
                                        starsCount, firstTouch);
    // Null means no timers to the checks in build and showPuzzleStatus. The stars were handed over
    // just before.
    puzzle->timers = nullptr;
}

// ---------------------------------------------------------------- the end

void FillWord::clearPuzzle() {
    if (m_cleared) return;
    cancelTileBlinks();
    // Set before the rest is taken apart, so that a callback set off by one of the next steps
    // finds the board closed and returns.
    m_cleared = true;
    handler.removeListener();
    HowToPlay::stop();
    if (hintPaint) {
        hintPaint->clear();
        hintPaint.reset();
    }
    stop();
    clearTraining();
    // Every timer, bubble and deck completion of this board ends here.
    m_live.end();
    if (trainInfo.prevMessage) {
        trainInfo.prevMessage->removeSelf();
        trainInfo.prevMessage.reset();
    }
    // The deck's answer animation and the paint picks will not finish now: the back key must not
    // stay locked.
    if (onCorrectAnim || paintsRunning > 0) {
        onCorrectAnim = false;
        paintsRunning = 0;
        engine::Composer::get().backDisabled = false;
    }
    if (cardsManager) {
        // m_live has ended by now, so the guarded completion given to the deck can no longer reach
        // the board. The reset pointer makes later calls such as nextQuestion return at once.
        cardsManager->destroy();
        cardsManager.reset();
    }
}

} // namespace vendrix
