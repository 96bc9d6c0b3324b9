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
#include "cards/TilesPalette.h"
#include "board/grid.h"
#include "board/letterTile.h"
#include "board/userInputHandler.h"
#include "engine/display_object.h"
#include "engine/geometry.h"
#include "engine/liveness.h"
#include "engine/shapes.h"
#include "engine/timer.h"

namespace vendrix {

class HintPaint;
namespace GameMessage {
class Bubble;
}
namespace DarkExcept {
class Overlay;
}
using BubblePtr = std::shared_ptr<GameMessage::Bubble>;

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
    // Runs a tutorial step: "1" to "7", "proverb", "groupLevel", "fillLevel", "hintLetter",
    // "paintLetterExp", "paintLetterExp2", "scaleImage1"; any other name only cancels the pending
    // level-1 step.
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
    // The tutorials' state (board_tutorials.cpp).
    struct TrainInfo {
        // "1", "6" or "7" (the level-1 step the level opened with), "groupLevel", "fillLevel".
        std::optional<std::string> phase;
        engine::TimerHandle nextTime; // starts the next level-1 step
        std::optional<int> currPhase;
        BubblePtr gameMessage1, gameMessage2, prevMessage, paintLetterMsg;
        engine::DisplayObjectPtr arrowDown1, arrowDown2;
        std::shared_ptr<engine::Rect> cardsBg;
        // step 3: its spotlight, bubble and arrow; while it runs the board's card handler waits
        BubblePtr cardsMessage;
        engine::DisplayObjectPtr cardsArrow;
        std::shared_ptr<DarkExcept::Overlay> spotlight;
        bool cardsStep = false, cardChangesMuted = false;
        engine::GroupPtr continueLayer;
        // the note of Group and Fill levels: moved aside during a drag
        bool noteMoved = false, noteDragged = false;
        engine::TimerHandle paintLetterEnd;
        // the picture step of level 4
        std::shared_ptr<engine::Rect> scaleOverlay;
        BubblePtr scaleMessage;
        std::weak_ptr<ClueCard> scaleCard;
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
    // Paint uses whose picks have not all been handled yet.
    int paintsRunning = 0;
    // Tiles painted for a card (by card number), which blink while their card shows.
    std::map<int, std::vector<LetterTilePtr>> paintTiles;
    std::vector<std::shared_ptr<Clue>> cards; // the card list, by card number
    std::vector<int> solvedCards;             // card numbers, as the deck keeps them

    bool finishedShown() const { return m_finished; }
    // The back key stays disabled while a found answer animates or a paint use is in flight;
    // whichever of the two ends last gives it back.
    void releaseBackKey() const;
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

    // ---- tutorials (board_tutorials.cpp) ----
    // firstTime (the level's opening) lengthens some delays.
    void runTraining(const std::string& step, bool firstTime);
    // The level-1 opening, with its own timing of the grid and the cards; false elsewhere.
    bool trainingShowUp(double delayMs);
    void trainingAtBuild();
    // True when a tutorial took the card change (the board's own handling is skipped).
    bool trainingCardChanged(int oldPos, int newPos);
    void trainingDragUpdate();
    void trainingDragEnd();
    void trainingWordFound();
    void clearTraining();
    void trainStep1(bool firstTime);
    void trainStep2();
    void trainStep3();
    void trainStep3CardChanged(int oldPos, int newPos);
    void trainStep4();
    void trainStep5();
    void trainStep6(bool firstTime);
    void trainStep7();
    void trainProverb();
    void trainGroupNote();
    void trainFillNote();
    void trainHintLetter();
    void trainPaintLetter(bool sh, bool firstTime);
    void trainingLevel4Card(int newPos);
    void trainScaleImage();
    bool trainScaleTapped(ClueCard& card);
    void endScaleImage();
    void nextStepAfter(double ms, std::string step, bool firstTime = false);

    engine::Liveness m_live;
    bool m_finished = false, m_cleared = false;
    bool m_finishedAtBuild = false;
    bool m_starsShown = false; // stars won before the build's count are shown by it, not flown
};

} // namespace vendrix
