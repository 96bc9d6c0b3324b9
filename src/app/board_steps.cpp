#include "app/board_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/dump_sections.h"
#include "app/runner.h"
#include "board/FillPuzzle.h"
#include "board/board_harness.h"
#include "cards/hintsManager.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "rewards/dailyStat.h"
#include "screens/scene_board.h"
#include "screens/scene_board_win.h"
#include "social/NotificationManager.h"

namespace vendrix::app {

using engine::Point;
using nlohmann::json;

namespace {

constexpr double kDefaultMsPerCell = 80;
constexpr double kRetryMs = 250; // between drags that did not reach the board

// Where the last drag of the board's steps left the finger (a drag kept down ends there).
std::optional<Point>& fingerDown() {
    static std::optional<Point> p;
    return p;
}

// The board of the harness or of the level scene, whichever shows.
FillWord* showingBoard() {
    if (auto* h = board_harness::current(); h && h->board()) return h->board();
    if (auto* s = scene_board::current(); s && s->board && !s->board->cleared())
        return s->board.get();
    return nullptr;
}

FillWord* liveBoard(std::string& why) {
    auto* b = showingBoard();
    if (!b) why = "no board is showing (open the scene \"board_harness\" or \"scene_board\" first)";
    return b;
}

FillPuzzle* livePuzzle() {
    if (auto* h = board_harness::current(); h && h->puzzle()) return h->puzzle();
    if (auto* s = scene_board::current(); s && s->puzzle) return s->puzzle.get();
    return nullptr;
}

// A cell's point in content units where the grid holds it at this moment.
std::optional<Point> cellPoint(FillWord& board, Cell c) {
    if (!board.grid) return std::nullopt;
    auto p = board.grid->getCellPosition(c);
    if (!p) return std::nullopt;
    return board.grid->localToContent(p->x, p->y);
}

// Down on the first cell, then along the cells one frame at a time (every point taken again each
// frame, so a moving grid is followed), then the end phase ("ended", "cancelled" or "none" to
// keep the finger down). `reached`, when given, tells whether the board's selection followed the
// finger over every cell (false when something over the board took the touch).
StepResult dragOver(Runner& r, FillWord& board, const Word& cells, const json& s,
                    bool* reached = nullptr) {
    if (cells.empty()) return StepResult::fail("wants at least one cell");
    for (Cell c : cells)
        if (!cellPoint(board, c))
            return StepResult::fail("cell [" + std::to_string(c.row) + ", " +
                                    std::to_string(c.col) + "] is not on the grid");
    const double msPerCell = s.value("msPerCell", kDefaultMsPerCell);
    const std::string end = s.value("end", "ended");
    if (end != "ended" && end != "cancelled" && end != "none")
        return StepResult::fail("end is \"ended\", \"cancelled\" or \"none\"");
    const int frames =
        std::max(1, static_cast<int>(std::ceil(msPerCell / engine::Clock::kVirtualFrameMs - 1e-6)));
    auto& rt = engine::Runtime::get();
    auto at = [&](Cell c) { return cellPoint(board, c).value_or(Point{}); };
    // The board may go during the drag (a script leaving the level): the cells are then gone.
    auto alive = [&] { return showingBoard() == &board; };
    Point p = at(cells.front());
    rt.injectTouch("began", p.x, p.y);
    if (!r.frame()) return {};
    for (size_t i = 1; i < cells.size() && alive(); ++i)
        for (int k = 1; k <= frames && alive(); ++k) {
            Point a = at(cells[i - 1]), b = at(cells[i]);
            const double f = static_cast<double>(k) / frames;
            p = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            rt.injectTouch("moved", p.x, p.y);
            if (!r.frame()) return {};
        }
    if (alive()) p = at(cells.back());
    if (reached) *reached = alive() && board.lastinputupdateSize == static_cast<int>(cells.size());
    if (end == "none") {
        fingerDown() = p;
        return {};
    }
    fingerDown().reset();
    rt.injectTouch(end, p.x, p.y);
    r.frame();
    return {};
}

StepResult stepDragCells(Runner& r, const json& s) {
    std::string why;
    auto* board = liveBoard(why);
    if (!board) return StepResult::fail(why);
    const json& list = s["drag_cells"];
    if (!list.is_array()) return StepResult::fail("wants a list of [row, col]");
    Word cells;
    for (const auto& v : list) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() ||
            !v[1].is_number_integer())
            return StepResult::fail("a cell is [row, col] in whole numbers");
        cells.push_back({v[0].get<int>(), v[1].get<int>()});
    }
    return dragOver(r, *board, cells, s);
}

StepResult stepDragAnswer(Runner& r, const json& s) {
    std::string why;
    auto* board = liveBoard(why);
    if (!board) return StepResult::fail(why);
    if (!s["drag_answer"].is_number_integer()) return StepResult::fail("wants an answer number");
    const int k = s["drag_answer"].get<int>();
    const auto& answers = board->puzzle->answersCells;
    if (k < 1 || k > static_cast<int>(answers.size()))
        return StepResult::fail("the level has no answer " + std::to_string(k));
    Word cells = answers[static_cast<size_t>(k - 1)];
    // "cells": n drags only the answer's first n cells.
    if (s.contains("cells")) {
        if (!s["cells"].is_number_integer() || s["cells"].get<int>() < 1)
            return StepResult::fail("cells is a count of at least 1");
        cells.resize(std::min(cells.size(), static_cast<size_t>(s["cells"].get<int>())));
    }
    return dragOver(r, *board, cells, s);
}

// The answer a player takes next: the first one missing on the showing card (the earlier answers
// of a card come first); when that card is done and the level lets any card be answered, the first
// missing one of the cards after it in the deck, then of the cards before it.
struct NextAnswer {
    Word cells;
    std::string word; // normalised
    int card = 0;
    int number = 0; // of the answer in the level's list, from 1
};

std::optional<NextAnswer> nextAnswer(const FillWord& board) {
    const auto& puzzle = *board.puzzle;
    const auto& deck = *board.cardsManager;
    const int count = deck.getCardsCount();
    const int showing = deck.getCurCardIndex();
    for (int step = 0; step < std::max(count, 1); ++step) {
        if (step > 0 && board.blockOtherCardAnswer) break;
        const int pos = count > 0 ? (showing - 1 + step) % count + 1 : showing;
        auto card = deck.getCardIndex2ClueIndex(pos);
        if (!card) continue;
        auto list = puzzle.clueToAnswers.find(*card);
        if (list == puzzle.clueToAnswers.end()) continue;
        for (const auto& norm : list->second) {
            auto cells = puzzle.answersToCells.find(norm);
            if (cells == puzzle.answersToCells.end() || puzzle.isFoundWord(cells->second)) continue;
            NextAnswer a{cells->second, norm, *card, 0};
            const auto& all = puzzle.answersCells;
            auto at = std::find(all.begin(), all.end(), cells->second);
            a.number = at == all.end() ? 0 : static_cast<int>(at - all.begin()) + 1;
            return a;
        }
    }
    return std::nullopt;
}

std::string levelName(const FillWord& board) {
    return "level " + std::to_string(board.puzzleIndex) + " (" + board.puzzle->puzzleId + ")";
}

// {"play_level": {"answers": n, "msPerCell": ms, "timeout": ms}}: plays the showing level as a
// player does: waits until the deck takes input (no answer sequence running), drags the next
// answer over its cells, checks the board took it, and so on until the level's answers are all
// found (or n of them are), then waits for the last answer's sequence to end.
StepResult stepPlayLevel(Runner& r, const json& s) {
    const json& a = s["play_level"];
    if (!a.is_object()) return StepResult::fail("wants an object");
    for (const auto& [key, value] : a.items())
        if (key != "answers" && key != "msPerCell" && key != "timeout")
            return StepResult::fail("unknown key \"" + key + "\"");
    if (a.contains("answers") && (!a["answers"].is_number_integer() || a["answers"].get<int>() < 1))
        return StepResult::fail("answers is a count of at least 1");
    if (a.contains("timeout") && (!a["timeout"].is_number() || a["timeout"].get<double>() <= 0))
        return StepResult::fail("timeout is a number of ms");
    if (a.contains("msPerCell") &&
        (!a["msPerCell"].is_number() || a["msPerCell"].get<double>() <= 0))
        return StepResult::fail("msPerCell is a number of ms");
    std::string why;
    auto* board = liveBoard(why);
    if (!board) return StepResult::fail(why);
    const int wanted = a.value("answers", std::numeric_limits<int>::max());
    const double timeout = a.value("timeout", 10000.0);
    json drag = {{"msPerCell", a.value("msPerCell", kDefaultMsPerCell)}};
    auto& clock = engine::Clock::get();
    const std::string name = levelName(*board);
    auto gone = [&] { return showingBoard() != board; };
    // Runs frames until the board takes input again; false when it went or the time ran out.
    auto settle = [&](const char* what) -> StepResult {
        const double until = clock.nowMs() + timeout;
        while (board->onCorrectAnim || !board->cardsManager ||
               (board->blockOtherCardAnswer && !nextAnswer(*board) && !board->puzzle->finished())) {
            if (clock.nowMs() >= until - 1e-6)
                return StepResult::fail(name + ": " + what + " did not end within " +
                                        std::to_string(static_cast<int>(timeout)) + " ms");
            if (!r.frame()) return {};
            if (gone()) return StepResult::fail(name + ": the board went while playing");
        }
        return {};
    };
    for (int played = 0; played < wanted && !board->puzzle->finished(); ++played) {
        if (auto res = settle("the deck's answer sequence"); !res.ok) return res;
        if (engine::Runtime::get().hasUnhandledErrors()) return {};
        auto next = nextAnswer(*board);
        if (!next) {
            auto card =
                board->cardsManager->getCardIndex2ClueIndex(board->cardsManager->getCurCardIndex());
            return StepResult::fail(
                name + ": no answer left to drag on the showing card " +
                (card ? std::to_string(*card) : std::string("(none)")) + " though " +
                std::to_string(board->puzzle->FoundAnswersCount()) + " of " +
                std::to_string(board->puzzle->answers.size()) + " answers are found");
        }
        // A touch that something over the board took (a reminder's dimmer, a bubble) is tried
        // again a little later, as a player would; a drag the board saw and refused is a fault.
        const double until = clock.nowMs() + timeout;
        int tries = 0;
        for (bool reached = false; !reached;) {
            ++tries;
            if (auto res = dragOver(r, *board, next->cells, drag, &reached); !res.ok)
                return StepResult::fail(name + ": answer " + std::to_string(next->number) + " \"" +
                                        next->word + "\": " + res.message);
            if (engine::Runtime::get().hasUnhandledErrors()) return {};
            if (gone()) return StepResult::fail(name + ": the board went while playing");
            if (reached) break;
            if (clock.nowMs() >= until - 1e-6)
                return StepResult::fail(name + ": answer " + std::to_string(next->number) + " \"" +
                                        next->word + "\": the board took no touch in " +
                                        std::to_string(tries) + " drags over " +
                                        std::to_string(static_cast<int>(timeout)) + " ms");
            if (!r.waitMs(kRetryMs)) return {};
        }
        if (!board->puzzle->isFoundWord(next->cells))
            return StepResult::fail(name + ": answer " + std::to_string(next->number) + " \"" +
                                    next->word + "\" of card " + std::to_string(next->card) +
                                    " was dragged over its cells and not taken");
    }
    return settle("the last answer's sequence");
}

// {"board": {"deckAnswerMs": n, "holdDeck": bool, "releaseDeck": true, "recordAnswer": k,
//            "lift": "ended" or "cancelled"}}
StepResult stepBoard(Runner& r, const json& s) {
    const json& a = s["board"];
    if (!a.is_object()) return StepResult::fail("wants an object");
    for (const auto& [key, value] : a.items())
        if (key != "deckAnswerMs" && key != "holdDeck" && key != "releaseDeck" &&
            key != "recordAnswer" && key != "lift")
            return StepResult::fail("unknown key \"" + key + "\"");
    auto* h = board_harness::current();
    if (a.contains("deckAnswerMs")) {
        if (!a["deckAnswerMs"].is_number() || a["deckAnswerMs"].get<double>() < 0)
            return StepResult::fail("deckAnswerMs is a number of ms");
        board_harness::HarnessScene::deckAnswerMs() = a["deckAnswerMs"].get<double>();
        if (h && h->deck()) h->deck()->answerMs = a["deckAnswerMs"].get<double>();
    }
    if (a.contains("holdDeck")) {
        if (!a["holdDeck"].is_boolean()) return StepResult::fail("holdDeck is true or false");
        board_harness::HarnessScene::deckHold() = a["holdDeck"].get<bool>();
        if (h && h->deck()) h->deck()->hold = a["holdDeck"].get<bool>();
    }
    if (a.contains("releaseDeck")) {
        if (!h || !h->deck()) return StepResult::fail("no deck to release");
        h->deck()->release();
    }
    if (a.contains("recordAnswer")) {
        auto* puzzle = livePuzzle();
        if (!puzzle) return StepResult::fail("no level is open");
        if (!a["recordAnswer"].is_number_integer())
            return StepResult::fail("recordAnswer is an answer number");
        const int k = a["recordAnswer"].get<int>();
        const auto& answers = puzzle->answersCells;
        if (k < 1 || k > static_cast<int>(answers.size()))
            return StepResult::fail("the level has no answer " + std::to_string(k));
        puzzle->addFoundWord(answers[static_cast<size_t>(k - 1)]);
    }
    if (a.contains("lift")) {
        if (a["lift"] != "ended" && a["lift"] != "cancelled")
            return StepResult::fail("lift is \"ended\" or \"cancelled\"");
        if (!fingerDown()) return StepResult::fail("no drag is holding the finger down");
        engine::Runtime::get().injectTouch(a["lift"].get<std::string>(), fingerDown()->x,
                                           fingerDown()->y);
        fingerDown().reset();
    }
    r.frame();
    return {};
}

} // namespace

void startBoardSteps() {
    // A run reads the level saves of its own documents folder and starts with fresh memories.
    FillPuzzle::reloadSaver();
    dailyStat::reload();
    FillWord::resetLimitedToast();
    NotificationManager::resetForNewRun();
    scene_board::clearWinCalls();
    board_harness::registerScenes();
    registerStep("drag_cells", stepDragCells);
    registerStep("drag_answer", stepDragAnswer);
    registerStep("board", stepBoard);
    registerStep("play_level", stepPlayLevel);
    registerDumpSection(FillPuzzle::kStatsFile, [] { return FillPuzzle::saver().data(); });
    registerDumpSection(hintsManager::kFileName, [] {
        return DataSaver(hintsManager::kFileName, hintsManager::fileRules()).data();
    });
    registerDumpSection("win", [] { return scene_board::winCalls(); });
    registerDumpSection(dailyStat::kFileName, [] { return dailyStat::store().data(); });
    // The level scene's stars and coins: won on the board, shown in the strip, still flying.
    registerDumpSection("stars", []() -> json {
        auto* s = scene_board::current();
        if (!s) return nullptr;
        const auto& strip = s->levelsStars;
        return {{"starsCount", s->board ? s->board->starsCount : 0},
                {"strip", strip ? strip->stars.size() : 0},
                {"stripHidden", strip ? strip->hidden : true},
                {"coinsInFlight", s->coinFlights.size()}};
    });
    registerDumpSection("board_harness", []() -> json {
        auto* h = board_harness::current();
        return h ? h->record() : json();
    });
}

void stopBoardSteps() {
    for (auto s : {FillPuzzle::kStatsFile, hintsManager::kFileName, dailyStat::kFileName, "stars",
                   "board_harness", "win"})
        unregisterDumpSection(s);
}

} // namespace vendrix::app
