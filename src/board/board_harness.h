// A stage for the board alone: the scene "board_harness" opens level puzzleIndex (a parameter) on
// a plain background under a stand-in header and footer, records every call the board makes on
// its scene, forwards the application's suspend, resume and other system events to the board, and
// gives it a deck whose answer animation takes a set time (or waits until released), so scripts and
// tests can play whole levels and look at the deck's callbacks one by one.
// "board_harness_away" is an empty scene to leave to.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "board/BoardDeck.h"
#include "board/FillWord.h"
#include "engine/composer.h"

namespace vendrix::board_harness {

// The real deck with a say over its timing: an answer's done comes when the deck's own sequence
// has ended and at least answerMs after the answer, or, with hold, waits for release(); cards pop
// in one by one. It keeps a log of the board's calls.
class DeckDouble : public CardsDeck {
  public:
    static std::shared_ptr<DeckDouble> create(const Options& options);
    explicit DeckDouble(std::shared_ptr<CardsManager> deck) : CardsDeck(std::move(deck)) {}

    void showupCards(double delayMs, bool slide) override;
    void startTyping() override;
    void setFoundWord(int cardNumber, const std::string& word) override;
    void onCorrectAnswer(int cardNumber, const std::string& answer, AnswerDone done) override;
    void destroy() override;

    // Delivers the held completions, oldest first; returns how many.
    int release();
    size_t pending() const { return m_pending.size(); }

    double answerMs = 900;
    bool hold = false;
    // Off: done comes answerMs after the answer whatever the deck's own sequence does, with what
    // the deck holds then (tests that time the board's side on their own clock).
    bool followDeck = true;
    nlohmann::json calls = nlohmann::json::array();

  private:
    struct Pending {
        AnswerDone done;
        double dueAt = 0;   // the earliest moment it may be delivered
        bool held = false;  // waits for release()
        bool ready = false; // the deck's own sequence has ended
        bool allSolved = false, cardSolved = false;
        int cardNumber = 0;
    };
    // Delivers from the oldest on while the oldest may go.
    void flush();
    std::deque<std::shared_ptr<Pending>> m_pending;
    engine::Liveness m_live;
};

class HarnessScene : public engine::Scene, public BoardScene {
  public:
    void show(engine::SceneEvent& e) override;
    void hide(engine::SceneEvent& e) override;
    void destroy(engine::SceneEvent& e) override;

    // BoardScene: each call is recorded.
    void showStars(int count) override;
    void AddStar(engine::Point position) override;
    void puzzleFinished(double delayMs, int stars, bool firstTouch) override;
    void AddCoins(const std::vector<engine::Point>& positions, bool finished) override;
    void wordFound(const std::string& word) override;
    void animateHintButton() override;
    engine::Group* header() override { return m_header.get(); }
    engine::Group* view() override { return Scene::view().get(); }

    FillWord* board() const { return m_board.get(); }
    std::shared_ptr<FillWord> boardPtr() const { return m_board; }
    FillPuzzle* puzzle() const { return m_puzzle.get(); }
    DeckDouble* deck() const { return m_deck.get(); }
    int level() const { return m_level; }
    bool shown() const { return m_shown; }
    // What the dump shows: the level, the scene calls, the deck calls and the board's state.
    nlohmann::json record() const;

    // Settings of the next decks (kept across levels).
    static double& deckAnswerMs();
    static bool& deckHold();

  private:
    void open(int level);
    void leave();
    void record(nlohmann::json call);
    void buildFrame();

    int m_level = 0;
    std::string m_error;
    std::unique_ptr<FillPuzzle> m_puzzle;
    std::shared_ptr<FillWord> m_board;
    std::shared_ptr<DeckDouble> m_deck;
    engine::GroupPtr m_header, m_footer;
    nlohmann::json m_calls = nlohmann::json::array();
    nlohmann::json m_deckCalls = nlohmann::json::array();
    engine::ListenerId m_system = 0;
    bool m_shown = false;
};

// Registers "board_harness" and "board_harness_away" with the scene manager.
void registerScenes();
// The harness scene while it shows, else nullptr.
HarnessScene* current();

} // namespace vendrix::board_harness
