/*
 * Runs the board in a scene of its own that plays the part of its host and logs what the board
 * asks for. open looks up the level, builds the puzzle and creates the board with a factory that
 * gives it a DeckDouble. That deck passes calls on to the normal one but queues the callbacks of
 * correct answers, so they can be timed or held. record() gathers both logs and the board's state
 * as JSON, and leave takes the parts down in the order their pointers need.
 */
#include "board/board_harness.h"

#include "board/puzzles.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix::board_harness {

using engine::Display;
using nlohmann::json;

namespace {

// buildFrame draws bars of these heights and open keeps the board's area clear of them, so both
// follow a change here.
constexpr double kHeaderHeight = 170, kFooterHeight = 230;

json cellsJson(const Word& w) {
    json out = json::array();
    for (Cell c : w)
        out.push_back({c.row, c.col});
    return out;
}

double now() {
    return engine::Clock::get().nowMs();
}

// Has no content or behaviour; switching to it takes the harness through its hide.
class AwayScene : public engine::Scene {};

} // namespace

// ---------------------------------------------------------------- the deck double

std::shared_ptr<DeckDouble> DeckDouble::create(const Options& options) {
    auto d = std::make_shared<DeckDouble>(CardsManager::create(options));
    // Both settings are read once, when the deck is made; changing them later affects only decks
    // made after that.
    d->answerMs = HarnessScene::deckAnswerMs();
    d->hold = HarnessScene::deckHold();
    return d;
}

void DeckDouble::showupCards(double delayMs, bool slide) {
    calls.push_back(
        {{"call", "showupCards"}, {"delayMs", delayMs}, {"slide", slide}, {"t", now()}});
    CardsDeck::showupCards(delayMs, slide);
}

void DeckDouble::startTyping() {
    // Logged only when typing moved the deck to another card, so a call that changes nothing
    // leaves no entry.
    const int before = getCurCardIndex();
    CardsDeck::startTyping();
    if (getCurCardIndex() != before)
        calls.push_back({{"call", "startTyping"}, {"from", before}, {"to", getCurCardIndex()}});
}

void DeckDouble::setFoundWord(int cardNumber, const std::string& word) {
    calls.push_back({{"call", "setFoundWord"}, {"card", cardNumber}, {"word", word}});
    CardsDeck::setFoundWord(cardNumber, word);
}

// Queues done instead of passing it to the deck. With followDeck the entry is ready once the deck
// reports, and keeps the deck's results; without it the entry is ready at once and a timer of
// answerMs starts the delivery. Either way flush hands answers over in the order they came.
void DeckDouble::onCorrectAnswer(int cardNumber, const std::string& answer, AnswerDone done) {
    calls.push_back(
        {{"call", "onCorrectAnswer"}, {"card", cardNumber}, {"answer", answer}, {"t", now()}});
    auto p = std::make_shared<Pending>();
    p->done = std::move(done);
    p->dueAt = now() + answerMs;
    p->held = hold;
    p->cardNumber = cardNumber;
    m_pending.push_back(p);
    // The mode is fixed for this answer, so the deck's callback and the timer below agree on which
    // of them leads to flush even if followDeck changes meanwhile.
    const bool follow = followDeck;
    m_deck->onCorrectAnswer(cardNumber, answer,
                            engine::guarded(m_live.token(), [this, p, follow](bool all, bool c) {
                                if (!follow) return;
                                p->ready = true;
                                p->allSolved = all;
                                p->cardSolved = c;
                                flush();
                            }));
    if (!follow) {
        p->ready = true;
        engine::performWithDelay(
            answerMs, [this] { flush(); }, 1, m_live);
    }
}

void DeckDouble::flush() {
    // Only the front entry is looked at, so one that is held or not ready also holds back those
    // behind it, which keeps the answers in order.
    while (!m_pending.empty()) {
        auto p = m_pending.front();
        if (!p->ready || p->held) return;
        // Waits out what is left of the delay: with answerMs 900 and a deck that reports after 300
        // ms, a timer for the other 600 calls flush again.
        if (double wait = p->dueAt - now(); wait > 0) {
            engine::performWithDelay(
                wait, [this] { flush(); }, 1, m_live);
            return;
        }
        // Taken off the queue before done runs, since done may lead back into this deck and must
        // not meet the same entry again.
        m_pending.pop_front();
        // Without the deck's own report the results are read now, at delivery, so they include
        // answers solved since this one was given.
        if (!followDeck) {
            p->allSolved = m_deck->isAllCardsSolved();
            auto card = m_deck->getClueCard(p->cardNumber);
            p->cardSolved = card && card->isSolved();
        }
        calls.push_back({{"call", "done"},
                         {"allSolved", p->allSolved},
                         {"cardSolved", p->cardSolved},
                         {"t", now()}});
        if (p->done) p->done(p->allSolved, p->cardSolved);
    }
}

// Lets go of the held entries and makes them due at once. The count is of entries let go, not
// delivered: one still waiting for the deck's report stays queued. hold itself is unchanged, so
// later answers are held again.
int DeckDouble::release() {
    int n = 0;
    for (auto& p : m_pending)
        if (p->held) {
            p->held = false;
            p->dueAt = now();
            ++n;
        }
    flush();
    return n;
}

void DeckDouble::destroy() {
    calls.push_back({{"call", "destroy"}, {"t", now()}});
    // Timers and guarded callbacks are tied to m_live, so it ends before the queue goes. Answers
    // still queued are dropped without their done being called.
    m_live.end();
    m_pending.clear();
    CardsDeck::destroy();
}

// ---------------------------------------------------------------- the scene double

double& HarnessScene::deckAnswerMs() {
    // One value for the whole run, returned by reference so that callers can assign to it before a
    // deck is made.
    static double ms = 900;
    return ms;
}

bool& HarnessScene::deckHold() {
    static bool hold = false;
    return hold;
}

// Draws the background first so that everything added later lies over it; if the picture can't be
// created, the rest of the frame is still built.
void HarnessScene::buildFrame() {
    const auto& d = Display::get();
    auto& v = *Scene::view();
    auto bg = engine::ImageRect::create("res2/bgs/nature3.png", d.actualContentWidth(),
                                        d.actualContentHeight(), &v);
    if (bg) {
        bg->x = d.contentCenterX();
        bg->y = d.contentCenterY();
    }
    // Stand-ins for the header (with its side-menu button) and the hint footer.
    const double top = d.screenOriginY() + d.safeAreaTop;
    m_header = engine::Group::create(&v);
    m_header->name = "header";
    auto bar = engine::Rect::create(d.contentCenterX(), top + kHeaderHeight / 2,
                                    d.actualContentWidth(), kHeaderHeight, m_header.get());
    bar->setFillColor(engine::Color::rgb255(0x1e, 0x2c, 0x95, 200));
    auto burger = engine::Rect::create(d.contentWidth() - 90, top + kHeaderHeight / 2, 100, 100,
                                       m_header.get());
    burger->name = "burger";
    burger->setFillColor(engine::Color::rgb255(0xff, 0xff, 0xff, 90));
    engine::TextOptions t;
    t.text = "المستوى " + std::to_string(m_level);
    t.x = d.contentCenterX();
    t.y = top + kHeaderHeight / 2;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 64;
    t.align = engine::TextAlign::Center;
    engine::Text::create(t, m_header.get())->name = "levelTitle";

    m_footer = engine::Group::create(&v);
    m_footer->name = "footer";
    const double bottom = d.screenOriginY() + d.actualContentHeight();
    auto fbar = engine::Rect::create(d.contentCenterX(), bottom - kFooterHeight / 2,
                                     d.actualContentWidth(), kFooterHeight, m_footer.get());
    fbar->setFillColor(engine::Color::rgb255(0x1e, 0x2c, 0x95, 160));
}

// Resets the logs and the view, then builds frame, puzzle and board in turn. An unknown level or a
// failed puzzle leaves the frame on screen with m_error set and makes no new board.
void HarnessScene::open(int level) {
    m_level = level;
    m_error.clear();
    m_calls = json::array();
    m_deckCalls = json::array();
    // Loops over a copy, because removeSelf takes the child out of the list being walked.
    for (auto& c : std::vector<engine::DisplayObjectPtr>(Scene::view()->children()))
        c->removeSelf();
    buildFrame();
    const PuzzleRecord* rec = puzzles::get(level);
    if (level < 1 || !rec) {
        m_error = "no level " + std::to_string(level);
        engine::logLine("board_harness: " + m_error);
        return;
    }
    auto built = Puzzle::create(*rec);
    if (!built.puzzle) {
        m_error = built.error;
        return;
    }
    // The scene owns the puzzle and the board gets a bare pointer to it, so the puzzle has to
    // outlive the board.
    m_puzzle = std::move(built.puzzle);
    // The harness plays level 1 without its walkthrough.
    if (level == 1) app_settings::set(app_settings::gameExplained, true);

    const auto& d = Display::get();
    FillWord::BoardOptions o;
    o.parent = Scene::view().get();
    o.sceneController = this;
    o.puzzle = m_puzzle.get();
    o.puzzleIndex = level;
    // The area stays 20 below the header and 10 above the footer. On a screen 1920 high with no
    // origin shift or safe area it runs from 190 to 1680.
    o.top = d.screenOriginY() + d.safeAreaTop + kHeaderHeight + 20;
    o.bottom = d.screenOriginY() + d.actualContentHeight() - kFooterHeight - 10;
    o.width = 0.96 * d.contentWidth();
    o.initialDelay = 500;
    o.bookName = "nature";
    // Keeps the deck under its own type as well, so that record() and leave can read its calls.
    o.deckFactory = [this](const BoardDeck::Options& deckOptions) {
        m_deck = DeckDouble::create(deckOptions);
        return m_deck;
    };
    m_board = FillWord::create(o);
    // The board joined the view after the header and would otherwise lie over it.
    m_header->toFront();
}

// The board goes first, as it still points to the puzzle, and then the deck and the puzzle. A
// second call finds nothing left and keeps the saved log, so hide followed by destroy does no harm
// to it.
void HarnessScene::leave() {
    if (m_deck) {
        m_deckCalls = m_deck->calls;
    }
    if (m_board) {
        m_board->clearPuzzle();
        // Copied again to pick up calls logged while the puzzle was being cleared, such as the
        // deck's own destroy.
        if (m_deck) m_deckCalls = m_deck->calls;
        m_board->removeSelf();
        m_board.reset();
    }
    m_deck.reset();
    m_puzzle.reset();
}

// Acts in the "will" phase only, so a level opens once per showing. A puzzleIndex that is absent
// or not an integer means level 1.
void HarnessScene::show(engine::SceneEvent& e) {
    if (e.phase != "will") return;
    int level = 1;
    if (e.params.is_object() && e.params.contains("puzzleIndex") &&
        e.params["puzzleIndex"].is_number_integer())
        level = e.params["puzzleIndex"].get<int>();
    open(level);
    m_shown = true;
    // A non-zero m_system means the listener is already in place, so showing again adds no second
    // one.
    if (!m_system)
        m_system = engine::Runtime::get().addEventListener(
            "system",
            [this](engine::Event& ev) {
                // With no board, as after a failed level, system events are neither logged nor
                // acted on.
                if (!m_board) return false;
                record({{"call", "system"}, {"type", ev.type}});
                // Suspend and resume pause and continue the board; every other system event type
                // stops it.
                if (ev.type == "applicationSuspend")
                    m_board->pause();
                else if (ev.type == "applicationResume")
                    m_board->resume();
                else
                    m_board->stop();
                return false;
            },
            token());
}

void HarnessScene::hide(engine::SceneEvent& e) {
    if (e.phase != "will") return;
    leave();
    if (m_system) engine::Runtime::get().removeEventListener("system", m_system);
    m_system = 0;
    m_shown = false;
}

// Repeats the steps of hide for a scene destroyed without being hidden; after a hide there is
// nothing left to undo.
void HarnessScene::destroy(engine::SceneEvent&) {
    leave();
    if (m_system) engine::Runtime::get().removeEventListener("system", m_system);
    m_system = 0;
    m_shown = false;
}

// Stamps the call with the clock's current time, the same clock the deck's log uses, so the two
// logs can be compared.
void HarnessScene::record(json call) {
    call["t"] = now();
    m_calls.push_back(std::move(call));
}

// This and the host calls below only log the request; no stars, coins or closing screen follow
// from them here.
void HarnessScene::showStars(int count) {
    record({{"call", "showStars"}, {"count", count}});
}

void HarnessScene::AddStar(engine::Point p) {
    record({{"call", "AddStar"}, {"at", {p.x, p.y}}});
}

void HarnessScene::puzzleFinished(double delayMs, int stars, bool firstTouch) {
    record({{"call", "puzzleFinished"},
            {"delayMs", delayMs},
            {"stars", stars},
            {"firstTouch", firstTouch}});
}

void HarnessScene::AddCoins(const std::vector<engine::Point>& positions, bool finished) {
    json at = json::array();
    for (auto p : positions)
        at.push_back({p.x, p.y});
    record({{"call", "AddCoins"}, {"positions", at}, {"finished", finished}});
}

void HarnessScene::wordFound(const std::string& word) {
    record({{"call", "wordFound"}, {"word", word}});
}

void HarnessScene::animateHintButton() {
    record({{"call", "animateHintButton"}});
}

json HarnessScene::record() const {
    json out = {{"level", m_level}, {"calls", m_calls}};
    if (!m_error.empty()) out["error"] = m_error;
    // The live deck's log while there is one, otherwise the copy leave kept, so the calls can
    // still be read after the scene is hidden.
    out["deck"] = m_deck ? m_deck->calls : m_deckCalls;
    out["backDisabled"] = engine::Composer::get().backDisabled;
    // Without a board the report ends here and has no "board" entry, which a reader has to allow
    // for.
    if (!m_board || !m_puzzle) return out;
    const FillWord& b = *m_board;
    json found = json::array();
    for (const auto& w : m_puzzle->foundWords)
        found.push_back(m_puzzle->cellsToWord(w));
    json board = {{"puzzleId", m_puzzle->puzzleId},
                  {"found", found},
                  {"finished", m_puzzle->finished()},
                  {"finishShown", b.finishedShown()},
                  {"lastinputupdateSize", b.lastinputupdateSize},
                  {"onCorrectAnim", b.onCorrectAnim},
                  {"firstTouch", b.firstTouch},
                  {"selection", cellsJson(b.handler.current())},
                  {"solvedCards", b.solvedCards}};
    if (b.cardsManager) {
        // currentClue is 0 when the card has no clue index, and typed appears only for a card with
        // answer tiles.
        board["currentCard"] = b.cardsManager->getCurCardIndex();
        if (auto card = b.cardsManager->getCurCard()) {
            board["currentClue"] =
                b.cardsManager->getCardIndex2ClueIndex(b.cardsManager->getCurCardIndex())
                    .value_or(0);
            if (card->answerTiles) board["typed"] = card->answerTiles->curLetters;
        }
    }
    out["board"] = std::move(board);
    return out;
}

void registerScenes() {
    auto& c = engine::Composer::get();
    c.registerScene("board_harness", [] { return std::make_shared<HarnessScene>(); });
    c.registerScene("board_harness_away", [] { return std::make_shared<AwayScene>(); });
}

HarnessScene* current() {
    // Asked of the scene manager, so a harness of an earlier run is never reached.
    auto* h = dynamic_cast<HarnessScene*>(engine::Composer::get().currentScene().get());
    // Null too for a harness that is current but not yet shown or already hidden, since it may
    // have no board.
    return h && h->shown() ? h : nullptr;
}

} // namespace vendrix::board_harness
