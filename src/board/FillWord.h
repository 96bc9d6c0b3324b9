// The board of one level: the card deck above, the hexagonal letter grid below and the drag input
// on it. It restores what the level's save holds, types the dragged letters on the current card,
// checks a finished drag against the answers, runs the found-answer sequence (colours, save,
// praise, the deck's answer animation, coin tiles, sounds, reminders, analytics) and hands the end
// of the level to its scene. The scene talks to it through its methods and hears back through
// BoardScene.
//
// Everything the board schedules belongs to the board: once clearPuzzle has run, no timer,
// bubble or deck completion of it touches anything.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardDeck.h"
#include "board/board_cards.h"
#include "board/FillPuzzle.h"
#include "board/TilesPalette.h"
#include "board/grid.h"
#include "board/letterTile.h"
#include "board/userInputHandler.h"
#include "engine/display_object.h"
#include "engine/geometry.h"
#include "engine/liveness.h"

namespace vendrix {

class HintPaint;

// What the board asks of the level scene that made it.
class BoardScene {
  public:
    virtual ~BoardScene() = default;
    virtual void showStars(int count) = 0;
    virtual void AddStar(engine::Point position) = 0;
    virtual void puzzleFinished(double delayMs, int stars, bool firstTouch) = 0;
    // Positions of the found word's coin tiles (board coordinates); whether the level is done.
    virtual void AddCoins(const std::vector<engine::Point>& positions, bool finished) = 0;
    virtual void wordFound(const std::string& word) = 0;
    virtual void animateHintButton() = 0;
    virtual engine::Group* header() = 0; // holds the side-menu button "burger"
    virtual engine::Group* view() = 0;
};

class FillWord : public engine::Group, public userInputHandler::Listener {
  public:
    struct BoardOptions {
        engine::Group* parent = nullptr;
        BoardScene* sceneController = nullptr;
        FillPuzzle* puzzle = nullptr; // kept by the scene for as long as the board lives
        int puzzleIndex = 1;          // the level number
        double top = 0, bottom = 1920, width = 1036;
        double initialDelay = 500;
        std::string bookName, shadowColor = "#1e2c95";
        // How the deck is made; default the real deck (CardsDeck).
        DeckFactory deckFactory;
    };
    static std::shared_ptr<FillWord> create(const BoardOptions& options);
    std::string_view typeName() const override { return "FillWord"; }
    ~FillWord() override;

    // ---- called by the scene ----
    void save();
    void stop();
    void pause();
    void resume();
    // Ends the board: listeners, timers, bubbles and the deck go; runs once.
    void clearPuzzle();
    void showStars();
    void nextQuestion();
    void prevQuestion();
    void setInputBlock(bool flag) { blockInput = flag; }
    void showTraining(const std::string& step);

    // ---- star timers ----
    // A timer on the tile for a map value: -1 marks its star won, n starts a badge counting n + 1
    // ticks. Values below -1 put no timer on the tile.
    void addTileTimer(const LetterTilePtr& tile, int value);
    // The level's stored timer map, or its record's when none is stored, onto the grid.
    void addTimers();
    // Each of these cells whose tile still shows a running badge wins its star.
    void winTimerStars(const Word& cells);
    bool hasTimerTable() const { return !puzzle->timers.is_null() && !puzzle->timers.empty(); }
    // Cell index -> -1 (star won) or remaining ticks; a tile whose countdown ran out is left out.
    // With cancel, every running countdown is cancelled once its ticks are taken.
    std::map<int, int> timerMap(bool cancel);

    // ---- the hints; each answers whether it revealed anything (only then is it charged) ----
    // The next letter of the showing card's current answer; free: the count is not saved.
    bool exposeNext(bool free = false);
    // The answer lengths of every unsolved card; false when they already show.
    bool exposeAnswerLenHint();
    // Up to three white letters of unsolved answers take their cards' colours; trails start at
    // the button, which stays disabled (with the back key) until every painted tile is handled.
    bool exposePaints(const engine::DisplayObjectPtr& button, bool free = false);
    struct PaintPick {
        std::string answer; // as written
        LetterTilePtr tile;
        Cell cell;
        int position = 0; // of the letter in the answer, from 1
        int card = 0;
    };
    struct PaintCandidate {
        std::string answer;
        int card = 0;
    };
    // (tile, cell, letter position) of the answer's cells whose tiles are still white.
    std::vector<PaintPick> getAnswerWhiteTiles(const std::string& answer, int card) const;
    std::vector<PaintPick> getTilesToPaint(const std::vector<PaintCandidate>& candidates, int count,
                                           bool free) const;

    // ---- the drag handler's events ----
    void gridInputUpdate(const Word& cells, const Word* removed) override;
    void gridInputEnd(Word cells) override;
    void gridInputCancel(Word cells) override;

    // ---- inner steps, reachable for the hints and tutorials ----
    void showPuzzleStatus();
    void showUp(double delayMs);
    void markFoundwords();
    void highlightTile(Cell cell, int colour);
    void addLettersToCardAnswer(Cell cell, bool asHint, ClueCard* card = nullptr);
    void makeCellsSolidWithColor(const Word& cells, int colour);
    void removeCellsColor(const Word& cells, bool clearCard);
    void showFinished();
    int getAnswerColor(const std::string& answer, int cardNumber);
    // The found-word sequence; false when the word was already found (nothing happens then).
    bool wordFound(const Word& cells, bool solid, int cardNumber);
    void exposeAnswerLen();
    static Word cleanTiles(const Word& cells, const Word& allowed);

    LetterTilePtr tileAt(Cell c) const;
    // Blink transitions of the tiles end where they are (card changes, found words).
    void cancelTileBlinks();

    // ---- fields ----
    FillPuzzle* puzzle = nullptr;
    int puzzleIndex = 1;
    BoardScene* sceneController = nullptr;
    bool blockOtherCardAnswer = false;
    std::unique_ptr<TilesPalette> palette;
    BoardDeckPtr cardsManager; // null after clearPuzzle
    std::shared_ptr<grid::Grid> grid;
    userInputHandler handler;
    struct TrainInfo {
        std::optional<std::string> phase;
        double nextTime = 0;
        engine::GroupPtr prevMessage;
    } trainInfo;
    int lastinputupdateSize = 0;
    std::optional<int> currColor;
    bool blockInput = false;
    bool firstTraining = false;
    bool onCorrectAnim = false;
    bool firstTouch = false;
    int starsCount = 0;
    int blockedAnswerShown = 0, solveByOrderShown = 0;
    std::shared_ptr<HintPaint> hintPaint;
    // Tiles painted for a card (by card number), which blink while their card shows.
    std::map<int, std::vector<LetterTilePtr>> paintTiles;
    std::vector<std::shared_ptr<Clue>> cards; // the card list, by card number
    std::vector<int> solvedCards;             // card numbers, as the deck keeps them

    bool finishedShown() const { return m_finished; }
    bool cleared() const { return m_cleared; }
    engine::LivenessToken token() const { return m_live.token(); }

    // The shared clock of the limited toast (ms of the frame clock; nothing: none shown yet).
    static void resetLimitedToast();

  private:
    FillWord() = default;
    void build(const BoardOptions& o);
    void buildPalette();
    void buildDeck(const BoardOptions& o);
    void buildGrid(const BoardOptions& o);
    void restoreHints();
    void onCardChanged(int oldPos, int newPos, std::optional<bool> byCode);
    void answerDone(int cardNumber, const std::string& answer, bool allSolved, bool cardSolved);
    void missed(const Word& cells, const std::optional<WordMatch>& match, bool almost,
                bool blocked);
    void clearSelection(const Word& cells);
    // The explanation of a right answer that does not count; closing it clears the selection.
    void showMissBubble(const std::string& name, double height, const std::string& text,
                        const Word& cells);
    void limitedToast(const std::string& text, double durationMs = 1400, double yFactor = 0.88);
    void settleTile(const LetterTilePtr& tile, Cell c);
    void timerRanOut(const LetterTilePtr& tile);
    void winTimerStar(Cell c, const LetterTilePtr& tile);
    // A drag over a timer tile shrinks its badge; letting go brings it back.
    void selectTimerBadge(const LetterTilePtr& tile, bool selected);

    engine::Liveness m_live;
    bool m_finished = false, m_cleared = false;
    bool m_finishedAtBuild = false;
    bool m_starsShown = false; // stars won before the build's count are shown by it, not flown
};

} // namespace vendrix
