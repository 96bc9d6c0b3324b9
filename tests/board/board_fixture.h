// A board of one level on a test stage: fresh documents and run-wide state per test, the level
// built from a record as the scene builds it, the board left as the scene leaves it, the virtual
// clock, a finger's drag over cells and the sounds played. Scene is the test's own BoardScene.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device_stage.h"
#include "test_docs.h"

#include "board/BravoText.h"
#include "board/FillWord.h"
#include "ui/cell.h"
#include "board/board_harness.h"
#include "engine/audio.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "social/NotificationManager.h"
#include "ui/Toast.h"

namespace vendrix::testing {

// A level of three rows of four cells (index = (row - 1) * 4 + col):
//   card 1 "باب" on 1 2 3; card 2 "نور" on 5 6 7 and its second answer "دار" on 9 10 11;
//   card 3 "سم" on 4 8; cell 12 holds no letter.
inline nlohmann::json smallLevel() {
    return nlohmann::json::parse(R"({
        "id": "t1", "rows": 3, "cols": 4,
        "clues": [
            {"q": "مدخل البيت", "a": "باب", "p": [1, 2, 3]},
            {"q": "ضوء", "a": "نور", "p": [5, 6, 7]},
            {"a": "دار", "p": [9, 10, 11]},
            {"q": "خطر", "a": "سم", "p": [4, 8]}
        ]})");
}

// The cells of these indexes on a grid four cells wide (index = (row - 1) * 4 + col).
inline Word cellsOf(std::initializer_list<int> indexes) {
    Word w;
    for (int i : indexes)
        w.push_back(indexToCell(i, 4));
    return w;
}

template <class Scene> class BoardTest : public DeviceStageTest {
  public:
    void SetUp() override {
        DeviceStageTest::SetUp();
        docs = std::make_unique<testing_support::TempDocs>();
        engine::audio::clearPlays();
        engine::Composer::get().backDisabled = false;
        BravoText::resetForNewRun();
        FillWord::resetLimitedToast();
        Toast::reset();
        NotificationManager::resetForNewRun();
        board_harness::HarnessScene::deckAnswerMs() = 900;
        board_harness::HarnessScene::deckHold() = false;
    }
    void TearDown() override {
        if (board) board->clearPuzzle();
        board.reset();
        puzzle.reset();
        docs.reset();
        DeviceStageTest::TearDown();
    }
    // The level left, as the scene leaves it (its saves are written by then).
    void leave() {
        if (!board) return;
        board->clearPuzzle();
        board->removeSelf();
        board.reset();
    }
    // The level of the record in puzzle, the level save read afresh first; false (and a failure)
    // when the record does not build.
    bool load(const nlohmann::json& record) {
        FillPuzzle::reloadSaver();
        auto built = Puzzle::create(record);
        if (!built.puzzle) ADD_FAILURE() << built.error;
        puzzle = std::move(built.puzzle);
        return puzzle != nullptr;
    }
    // The options of a board for the loaded level on the stage, under a header of 200 pixels.
    FillWord::BoardOptions boardOptions(int level) {
        FillWord::BoardOptions o;
        o.parent = stage.get();
        o.sceneController = &scene;
        o.puzzle = puzzle.get();
        o.puzzleIndex = level;
        o.top = 200;
        o.bottom = 1700;
        return o;
    }
    void wait(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // The drag handler's events for a finger going over the cells, one cell at a time.
    void drag(const Word& cells, bool lift = true) {
        Word path;
        for (Cell c : cells) {
            path.push_back(c);
            board->gridInputUpdate(path, nullptr);
        }
        if (lift) board->gridInputEnd(path);
    }
    int sounds(const std::string& label) {
        int n = 0;
        for (const auto& p : engine::audio::plays())
            n += p.label == label;
        return n;
    }

    std::unique_ptr<testing_support::TempDocs> docs;
    Scene scene;
    std::unique_ptr<FillPuzzle> puzzle;
    std::shared_ptr<FillWord> board;
};

} // namespace vendrix::testing
