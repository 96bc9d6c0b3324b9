// The board of one level on a small fixture level: building and restoring, drags typed on the
// current card, found answers (save, colours, the deck's completion, the scene's calls), misses
// with their sounds, toasts and bubbles, a cancelled touch, the finish, and the board left while
// work is pending. The deck is the harness's timed double, so completions come later as on a
// phone; one case uses the real deck, whose completion comes at once.
#include <gtest/gtest.h>

#include "board_fixture.h"

#include "board/BravoText.h"
#include "board/FillWord.h"
#include "board/board_harness.h"
#include "core/app_settings.h"
#include "core/comm/firebase_analytics.h"
#include "engine/audio.h"
#include "engine/composer.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "platform/analytics.h"
#include "social/NotificationManager.h"
#include "ui/GameMessage.h"
#include "ui/Toast.h"

using namespace vendrix;
using nlohmann::json;
using vendrix::testing::cellsOf;

namespace {

// The small level: "باب" on 1 2 3, "نور" on 5 6 7 with "دار" on 9 10 11, "سم" on 4 8.
json fixture() {
    return vendrix::testing::smallLevel();
}

// The cells stand in letter order, so the same constants serve as drags and, by index, as the
// tiles of single letters.
const Word kBab = cellsOf({1, 2, 3}), kNoor = cellsOf({5, 6, 7}), kDar = cellsOf({9, 10, 11}),
           kSam = cellsOf({4, 8});

// Keeps each scene call that matters as a JSON object in one list, so that tests can compare the
// order and the arguments of calls and print the whole list when a check fails.
class RecordingScene : public BoardScene {
  public:
    void showStars(int n) override { calls.push_back({{"call", "showStars"}, {"count", n}}); }
    void AddStar(engine::Point) override { calls.push_back({{"call", "AddStar"}}); }
    void puzzleFinished(double delayMs, int stars, bool firstTouch) override {
        calls.push_back({{"call", "puzzleFinished"},
                         {"delayMs", delayMs},
                         {"stars", stars},
                         {"firstTouch", firstTouch}});
    }
    void AddCoins(const std::vector<engine::Point>& at, bool finished) override {
        calls.push_back({{"call", "AddCoins"}, {"count", at.size()}, {"finished", finished}});
    }
    void wordFound(const std::string& word) override {
        calls.push_back({{"call", "wordFound"}, {"word", word}});
    }
    void animateHintButton() override { calls.push_back({{"call", "animateHintButton"}}); }
    // The board has to work with no header and no view, since this scene offers neither.
    engine::Group* header() override { return nullptr; }
    engine::Group* view() override { return nullptr; }

    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls)
            n += c["call"] == name;
        return n;
    }
    json calls = json::array();
};

class FillWordTest : public vendrix::testing::BoardTest<RecordingScene> {
  public:
    // Opens a level as a visit from the start: the old board is left, the record is loaded and a
    // new board is made. Saved progress is not cleared, so a second call shows what a returning
    // player sees, and a test that wants the level fresh must call resetStatus first.
    void open(const json& record = fixture(), int level = 12, bool realDeck = false) {
        leave();
        if (!load(record)) return;
        auto o = boardOptions(level);
        o.width = 1036;
        // The old double belonged to the board that was just left, so the pointer is cleared; with
        // the real deck it stays null.
        deck = nullptr;
        if (!realDeck)
            o.deckFactory = [this](const BoardDeck::Options& d) {
                auto dd = board_harness::DeckDouble::create(d);
                dd->followDeck = followDeck;
                // The double is handed over to the board and only watched from here, so this
                // pointer must not be used after the board has let its deck go.
                deck = dd.get();
                return dd;
            };
        board = FillWord::create(o);
    }
    // The level's entry under one key of the stats file, or null when there is none. The id is
    // fixed, so records used with it have to be called t1.
    json saved(const char* key) {
        auto v = FillPuzzle::saver().get(key);
        return v.is_object() && v.contains("t1") ? v["t1"] : json();
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // A lambda can call itself only through a name it captures, hence the std::function taken
        // by reference.
        std::function<void(const engine::DisplayObject&)> walk =
            [&](const engine::DisplayObject& o) {
                if (auto t = dynamic_cast<const engine::Text*>(&o)) out.push_back(t->text());
                if (auto g = dynamic_cast<const engine::Group*>(&o))
                    for (auto& c : g->children())
                        walk(*c);
            };
        // Only toasts on the top layer are searched, so the text of a bubble on the board is not
        // counted.
        for (auto& c : display->top()->children())
            if (c->typeName() == "Toast") walk(*c);
        return out;
    }
    std::string typed() {
        auto card = board->cardsManager->getCurCard();
        std::string s;
        for (auto& l : card->answerTiles->curLetters)
            s += l;
        return s;
    }
    // The number of the clue on the card that shows, which need not equal the card's place in the
    // deck; 0 stands for none, as clues count from 1.
    int shownClue() {
        auto& d = *board->cardsManager;
        return d.getCardIndex2ClueIndex(d.getCurCardIndex()).value_or(0);
    }

    board_harness::DeckDouble* deck = nullptr;
    bool followDeck = false; // the board's side on the test's own clock
};

} // namespace

TEST_F(FillWordTest, BuildKeepsTheColoursAndStartsOnARestingDeck) {
    open();
    ASSERT_TRUE(board->grid);
    EXPECT_EQ(board->cards.size(), 3u) << "the answer-only entry joins card 2";
    ASSERT_TRUE(board->cards[1]->hasAnswersList);
    EXPECT_EQ(board->cards[1]->answers.size(), 2u);
    auto start = saved("startColor");
    ASSERT_TRUE(start.is_number_integer()) << "the start colour is saved at the first build";
    // The grid's y is its centre, so half its height is taken off to reach the top edge. The
    // comparison leaves one unit of slack.
    EXPECT_GT(board->grid->y - board->grid->getHeight() / 2,
              200 + board->cardsManager->height() - 1)
        << "the grid starts below the deck";
    // This runs past the 1000 ms check that follows a build, so a count of 0 below means that the
    // check ran and found the level unsolved.
    wait(3000);
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->calls[0]["call"], "showupCards");
    EXPECT_FALSE(deck->calls[0]["slide"]);
    EXPECT_EQ(scene.count("puzzleFinished"), 0);
    EXPECT_TRUE(board->firstTouch) << "level 12, nothing solved, no timers";

    // Opened again, the level keeps its start colour.
    open();
    // The colour is stored by the first build and only read by the second; a new choice here would
    // recolour answers the player already knows.
    EXPECT_EQ(saved("startColor"), start);
    EXPECT_EQ(board->palette->getColorIndex(), start.get<int>());
}

TEST_F(FillWordTest, ADragTypesOnTheCardAndBackingOffTakesTheLetterBack) {
    open();
    wait(2000);
    ASSERT_EQ(shownClue(), 1);
    // With false the finger stays down: the path is sent but not its end, so the selection can be
    // looked at half-way.
    drag(cellsOf({1, 2, 3}), false);
    EXPECT_EQ(typed(), "باب");
    EXPECT_EQ(board->lastinputupdateSize, 3);
    EXPECT_EQ(sounds("keySounds"), 3) << "one key sound per new length";
    const int colour = *board->currColor;
    EXPECT_EQ(board->tileAt(kBab[2])->tileColor, colour);

    // Back onto the cell before the last: the last cell, its colour and its letter go.
    Word path = cellsOf({1, 2});
    Word removed = cellsOf({3});
    // The path is what remains and the removed cells come separately, because the board needs them
    // to find the tile that has to lose its colour.
    board->gridInputUpdate(path, &removed);
    EXPECT_EQ(typed(), "با");
    EXPECT_EQ(board->lastinputupdateSize, 2);
    // Going from three cells to two is a new length as well, so it adds a fourth key sound.
    EXPECT_EQ(sounds("keySounds"), 4);
    EXPECT_NE(board->tileAt(kBab[2])->tileColor, colour);
    EXPECT_EQ(board->tileAt(kBab[1])->tileColor, colour);
}

TEST_F(FillWordTest, AFoundAnswerIsSavedColouredAndHandedToTheDeckAndTheScene) {
    open();
    wait(2000);
    ASSERT_EQ(shownClue(), 1);
    // Card 2's answer while card 1 shows: it counts (the level does not block other cards).
    drag(kNoor);
    // Answers are saved by running number: نور is the second entry of the record.
    EXPECT_EQ(saved("foundwords"), json::array({2}));
    EXPECT_TRUE(engine::Composer::get().backDisabled) << "while the deck animates";
    EXPECT_TRUE(board->onCorrectAnim);
    EXPECT_EQ(board->lastinputupdateSize, 0);
    EXPECT_EQ(sounds("correctWord"), 1);
    // The scene is called at once, before the deck has finished, and in this order: coins first,
    // then the word.
    ASSERT_EQ(scene.calls.size(), 2u) << scene.calls.dump();
    EXPECT_EQ(scene.calls[0], json({{"call", "AddCoins"}, {"count", 0}, {"finished", false}}));
    EXPECT_EQ(scene.calls[1], json({{"call", "wordFound"}, {"word", "نور"}}));
    auto card2 = board->cardsManager->getClueCard(2);
    // Card 1 is the one that shows, so a colour taken from the current card would be wrong here.
    EXPECT_EQ(board->tileAt(kNoor[0])->tileColor, card2->getAnswerColor("نور"))
        << "the answer takes its own card's colour";
    EXPECT_FALSE(puzzle->isAvailable(kNoor[1]));

    // The deck double reports its completion within this second; that, and not the find itself,
    // gives the back key free again.
    wait(1000);
    EXPECT_FALSE(engine::Composer::get().backDisabled);
    EXPECT_FALSE(board->onCorrectAnim);
    EXPECT_EQ(NotificationManager::state().answersFound, 1);
    EXPECT_EQ(NotificationManager::state().levelPlaying, 12);

    // A tile caught mid-dip by the find rests in its cell afterwards.
    drag(kDar, false);
    // 50 ms is short enough to catch the last tile still moving, so the find has to take over a
    // running animation.
    wait(50);
    board->gridInputEnd(kDar);
    wait(500);
    auto last = board->tileAt(kDar[2]);
    EXPECT_NEAR(last->y, board->grid->getCellPosition(kDar[2])->y, 1e-6);
    EXPECT_FALSE(last->moving);
    // A drag while the deck still animates that answer is accepted.
    EXPECT_TRUE(board->onCorrectAnim);
    drag(kBab);
    // Three finds in quick succession are all kept, in the order they were made and not in that of
    // the record.
    EXPECT_EQ(saved("foundwords"), json::array({2, 3, 1}));
    EXPECT_EQ(scene.count("wordFound"), 3);
}

TEST_F(FillWordTest, MissesSoundClearAndCallForTheHintButtonAtTheThirdAndSixth) {
    open();
    wait(2000);
    // Two neighbouring cells that spell no answer and are not part of a longer one in order.
    const Word wrong = cellsOf({2, 6});
    for (int miss = 1; miss <= 6; ++miss) {
        drag(wrong);
        EXPECT_EQ(typed(), "") << "miss " << miss << " clears the typed letters";
        EXPECT_EQ(board->lastinputupdateSize, 0);
    }
    EXPECT_EQ(sounds("wrongWord"), 6);
    // Six misses in a row without a find call for the button twice.
    EXPECT_EQ(scene.count("animateHintButton"), 2);
    EXPECT_FALSE(board->firstTouch);
    EXPECT_EQ(saved("foundwords"), json());
    // The tiles fade back over some time, so their colour is read only after a pause.
    wait(500);
    EXPECT_EQ(board->tileAt(wrong[0])->tileColor, TileColors::WHITE);
}

TEST_F(FillWordTest, ACancelledTouchClearsTheSelectionAndCountsNoMiss) {
    open();
    wait(2000);
    drag(cellsOf({1, 2}), false);
    EXPECT_EQ(typed(), "با");
    board->gridInputCancel(cellsOf({1, 2}));
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(board->lastinputupdateSize, 0);
    // A cancel comes from the system and not from the player, so it must not feed the counts
    // behind praise and hints.
    EXPECT_EQ(BravoText::state().totalMisses, 0);
    EXPECT_EQ(sounds("wrongWord") + sounds("almost"), 0);
    EXPECT_TRUE(board->firstTouch) << "a cancel is no miss";
    // The next drag starts afresh.
    drag(kBab);
    EXPECT_EQ(saved("foundwords"), json::array({1}));
}

TEST_F(FillWordTest, AnAnswerFoundWhileADragOverItIsUnderWayIsNotFoundAgain) {
    open();
    wait(2000);
    drag(kNoor, false);
    // A hint records the answer through the model while the finger is still down.
    ASSERT_TRUE(puzzle->addFoundWord(kNoor));
    // The cells still spell the answer, so the match alone cannot decide; the board has to learn
    // from the model that it is already found, and then treat the end as neither a find nor a
    // miss.
    board->gridInputEnd(kNoor);
    EXPECT_EQ(saved("foundwords"), json::array({2}));
    for (const auto& c : deck->calls)
        EXPECT_NE(c["call"], "onCorrectAnswer") << "the deck animates nothing";
    EXPECT_EQ(scene.count("AddCoins") + scene.count("wordFound"), 0);
    EXPECT_EQ(sounds("wrongWord") + sounds("almost") + sounds("correctWord"), 0);
    EXPECT_EQ(BravoText::state().totalMisses, 0);
    EXPECT_FALSE(engine::Composer::get().backDisabled);
    EXPECT_EQ(typed(), "");
    // Calling the sequence itself for a found word does nothing either.
    EXPECT_FALSE(board->wordFound(kNoor, false, 2));
}

TEST_F(FillWordTest, AnAnswerForAHiddenCardOnABlockingLevel) {
    auto rec = fixture();
    rec["bo"] = true;
    open(rec);
    wait(2000);
    ASSERT_EQ(shownClue(), 1);
    drag(kNoor);
    EXPECT_EQ(saved("foundwords"), json()) << "blocked: not found";
    // A right answer on the wrong card has a sound of its own, and it must not be saved.
    EXPECT_EQ(sounds("almost"), 1);
    auto bubble = std::dynamic_pointer_cast<engine::Group>(board->findByName("blockedBubble"));
    ASSERT_TRUE(bubble) << "the first time a bubble explains";
    EXPECT_EQ(typed(), "نور") << "the selection stays until the bubble closes";
    auto layer = bubble->findByName("touchAnyWhere");
    ASSERT_TRUE(layer);
    // The bubble gets time to settle before its size is measured and before the touch that should
    // close it.
    wait(1000);
    auto message = std::dynamic_pointer_cast<GameMessage::Bubble>(bubble);
    ASSERT_TRUE(message && message->darkFrame && message->text);
    EXPECT_GE(message->darkFrame->contentHeight(), message->text->contentHeight())
        << "the frame holds its text";
    // The point lies away from any particular button: a touch anywhere closes the bubble.
    engine::Runtime::get().injectTouch("began", 540, 300);
    engine::Runtime::get().injectTouch("ended", 540, 300);
    wait(1000);
    EXPECT_EQ(typed(), "") << "closing the bubble clears the selection";

    drag(kNoor);
    EXPECT_EQ(typed(), "") << "later times clear at once";
    auto t = toasts();
    // From the second time on a toast says that the answer is right but not for this card, and
    // nothing waits for a touch.
    EXPECT_NE(std::find(t.begin(), t.end(), "إجابة صحيحة لكن ليست لهذه البطاقة"), t.end());
    // Both refusals are counted, the one with the bubble and the one with the toast.
    EXPECT_EQ(board->blockedAnswerShown, 2);
    // On its own card the answer counts.
    drag(kBab);
    EXPECT_EQ(saved("foundwords"), json::array({1}));
}

TEST_F(FillWordTest, AnAnswerOutOfTurnOnAnOrderedLevel) {
    auto rec = fixture();
    rec["byOrder"] = true;
    open(rec);
    wait(2000);
    // The explanation shrinks with each repeat: a bubble the first time, then a toast of two
    // lines, then a toast with the position only.
    drag(kDar); // card 2's second answer before its first
    EXPECT_EQ(saved("foundwords"), json());
    EXPECT_EQ(sounds("almost"), 1);
    auto bubble = std::dynamic_pointer_cast<engine::Group>(board->findByName("orderBubble"));
    ASSERT_TRUE(bubble);
    auto text = std::dynamic_pointer_cast<engine::Text>(bubble->findByName("messageText"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->text().find("الإجابة: دار  في المركز 2"), std::string::npos) << text->text();
    // The bubble is taken away directly, without a touch, so that the next drag starts on a free
    // board.
    bubble->removeSelf();

    wait(2000);
    drag(kDar);
    wait(100);
    auto second = toasts();
    EXPECT_NE(std::find(second.begin(), second.end(),
                        "إجابة صحيحة ولكن ليست بالترتيب الصحيح\nالإجابة: دار  في المركز 2"),
              second.end());
    wait(3000);
    drag(kDar);
    wait(100);
    auto third = toasts();
    // Whole texts are compared, so the longer toast of the second time, which ends with the same
    // line, cannot satisfy this check.
    EXPECT_NE(std::find(third.begin(), third.end(), "الإجابة: دار  في المركز 2"), third.end());
    // In turn it counts.
    drag(kNoor);
    // Once نور is found, دار is next in turn, and the same drag that was refused three times is
    // accepted.
    drag(kDar);
    EXPECT_EQ(saved("foundwords"), json::array({2, 3}));
}

TEST_F(FillWordTest, TheFinishRunsOnceWhicheverRouteReachesIt) {
    struct Case {
        const char* name;
        std::function<void(FillWordTest&)> play;
    };
    // The finish can be reached from the check 1000 ms after a build and from each completion of
    // the deck. The cases make these meet, and the scene must still hear of it once.
    const Case cases[] = {
        {"opened with every answer found",
         [](FillWordTest& t) {
             for (auto& w : {kBab, kNoor, kDar, kSam})
                 t.puzzle->addFoundWord(w);
             t.open();
             // 900 ms stops just short of the check; the wait after the case then passes it.
             t.wait(900);
             EXPECT_EQ(t.scene.count("puzzleFinished"), 0) << "not before 1000 ms";
         }},
        {"the last answer found inside the build's 1000 ms",
         [](FillWordTest& t) {
             for (auto& w : {kBab, kNoor, kDar})
                 t.puzzle->addFoundWord(w);
             t.open();
             board_harness::HarnessScene::deckAnswerMs() = 100;
             // At 100 ms the deck completes before the build's check is due, so both of them find
             // a solved level.
             t.deck->answerMs = 100;
             t.drag(kSam);
         }},
        {"two completions that both report every card solved",
         [](FillWordTest& t) {
             // Held completions let all four answers be recorded first. When they are released,
             // more than one of them sees every card solved.
             t.deck->hold = true;
             for (auto& w : {kBab, kNoor, kDar, kSam})
                 t.drag(w);
             EXPECT_EQ(t.deck->pending(), 4u);
             t.deck->release();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.calls = json::array();
        // This first visit gives the case a puzzle and a deck to work on. The first two cases
        // record answers and then open the level again to restore them.
        open();
        c.play(*this);
        wait(3000);
        EXPECT_EQ(scene.count("puzzleFinished"), 1) << scene.calls.dump();
        EXPECT_TRUE(board->finishedShown());
        EXPECT_FALSE(engine::Composer::get().backDisabled);
        // All cases share one level id, so without the reset the next one would open already
        // solved.
        puzzle->resetStatus();
    }
}

TEST_F(FillWordTest, FinishDelayAndFirstTouchByLevel) {
    struct Case {
        const char* name;
        json record;
        int level;
        bool miss;
        double delayMs;
        bool firstTouch;
    };
    // The first clue is the proverb itself and has no answer, so two finds complete this level.
    auto proverb = json::parse(R"({
        "id": "t1", "rows": 3, "cols": 4, "type": 6, "title": "مثل",
        "clues": [
            {"q": "باب نور"},
            {"q": "مدخل", "a": "باب", "p": [1, 2, 3]},
            {"q": "ضوء", "a": "نور", "p": [5, 6, 7]}
        ]})");
    auto timed = fixture();
    timed["timers"] = {{"1", 30}};
    // The delay follows the kind of level: 500 ms for a regular one and 1700 ms for a proverb. A
    // clean solve is lost through any one of three things: a miss, timer tiles or a low level
    // number.
    const Case cases[] = {
        {"regular, clean", fixture(), 12, false, 500, true},
        {"regular, one miss", fixture(), 12, true, 500, false},
        {"level 10 never counts a clean solve", fixture(), 10, false, 500, false},
        {"a level with timer tiles", timed, 12, false, 500, false},
        {"proverb", proverb, 12, false, 1700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.calls = json::array();
        open(c.record, c.level);
        board_harness::HarnessScene::deckAnswerMs() = 50;
        deck->answerMs = 50;
        wait(2000);
        if (c.miss) drag(cellsOf({2, 6}));
        // The answers are taken from the puzzle, so the same loop solves the records with four
        // answers and the one with two.
        for (const auto& w : puzzle->answersCells) {
            drag(w);
            // 200 ms is longer than the 50 ms the deck takes, so each completion arrives before
            // the next drag.
            wait(200);
        }
        wait(1000);
        ASSERT_EQ(scene.count("puzzleFinished"), 1) << scene.calls.dump();
        json last;
        for (const auto& call : scene.calls)
            if (call["call"] == "puzzleFinished") last = call;
        EXPECT_EQ(last["delayMs"], c.delayMs);
        EXPECT_EQ(last["firstTouch"], c.firstTouch);
        EXPECT_TRUE(puzzle->timers.is_null()) << "later saves store no timers";
        puzzle->resetStatus();
    }
}

TEST_F(FillWordTest, ReopenedLevelShowsItsFoundAnswersSolid) {
    open();
    wait(2000);
    drag(kNoor);
    drag(kDar);
    wait(2000);
    const int colourNoor = board->tileAt(kNoor[0])->tileColor;
    const int colourDar = board->tileAt(kDar[0])->tileColor;
    EXPECT_NE(colourNoor, colourDar) << "two answers of one card take two colours";

    open();
    // Card 2 counts as solved because both its answers, نور and دار, were found; one of them would
    // not be enough.
    EXPECT_EQ(board->solvedCards, std::vector<int>({2}));
    // Progress from an earlier visit rules out a clean solve, even though no miss was made.
    EXPECT_FALSE(board->firstTouch);
    EXPECT_EQ(board->tileAt(kNoor[0])->tileColor, colourNoor);
    EXPECT_EQ(board->tileAt(kDar[2])->tileColor, colourDar);
    EXPECT_TRUE(board->cardsManager->getClueCard(2)->isSolved());
    int restored = 0;
    // The deck is new after the second open, so these calls come from restoring alone, one for
    // each found answer.
    for (const auto& c : deck->calls)
        restored += c["call"] == "setFoundWord";
    EXPECT_EQ(restored, 2);
    EXPECT_FALSE(puzzle->isAvailable(kDar[1]));
    // This passes the check after the build: two of the four answers are still open, so no finish
    // may follow.
    wait(2000);
    EXPECT_EQ(scene.count("puzzleFinished"), 0);
}

TEST_F(FillWordTest, TheRealDeckCompletesEveryAnswerOnceItsSequenceEnds) {
    open(fixture(), 12, true);
    wait(2000);
    // The answers come faster than the real deck can show them, so it has to work through them one
    // after the other without losing any.
    for (const auto& w : {kBab, kNoor, kDar, kSam})
        drag(w);
    EXPECT_TRUE(engine::Composer::get().backDisabled) << "the deck is still showing the answers";
    wait(8000);
    EXPECT_FALSE(engine::Composer::get().backDisabled);
    EXPECT_EQ(scene.count("wordFound"), 4);
    EXPECT_EQ(scene.count("puzzleFinished"), 1);
}

TEST_F(FillWordTest, NothingTheBoardScheduledRunsAfterItIsCleared) {
    open();
    wait(2000);
    // The deck keeps both completions back, which leaves the board with open work and a locked
    // back key when it is cleared.
    deck->hold = true;
    drag(kBab);
    drag(kNoor);
    EXPECT_TRUE(engine::Composer::get().backDisabled);
    EXPECT_EQ(deck->pending(), 2u);
    // A copy of the calls so far; it has to be equal after the wait, which shows that no late
    // timer reached the scene.
    const auto callsBefore = scene.calls;
    board->clearPuzzle();
    board->clearPuzzle(); // runs once
    EXPECT_FALSE(board->cardsManager);
    EXPECT_FALSE(engine::Composer::get().backDisabled) << "the back key is not left locked";
    wait(3000);
    EXPECT_EQ(scene.calls, callsBefore);
    // Touches reach no board.
    board->gridInputUpdate(kSam, nullptr);
    // These cells hold a real answer that is not found yet, so a board that still listened would
    // add 4 to the saved list.
    board->gridInputEnd(kSam);
    EXPECT_EQ(saved("foundwords"), json::array({1, 2}));
    board->removeSelf();
    board.reset();
    // The board object is gone now, so a timer that still pointed to it would run during this
    // second.
    wait(1000);

    // A complete level left before its 1000 ms check, and a bubble left open.
    for (auto& w : {kDar, kSam})
        puzzle->addFoundWord(w);
    open();
    board->clearPuzzle();
    wait(2000);
    EXPECT_EQ(scene.count("puzzleFinished"), 0);

    puzzle->resetStatus();
    auto rec = fixture();
    rec["bo"] = true;
    open(rec);
    wait(2000);
    drag(kNoor);
    ASSERT_TRUE(board->findByName("blockedBubble"));
    board->clearPuzzle();
    // The touch that would have closed the bubble now comes after the board was cleared and must
    // have no effect.
    engine::Runtime::get().injectTouch("began", 540, 300);
    engine::Runtime::get().injectTouch("ended", 540, 300);
    wait(2000);
    EXPECT_EQ(saved("foundwords"), json());
}

TEST_F(FillWordTest, QuestionSolvedIsReportedOnlyForNewEarlyLevels) {
    struct Case {
        int level, maxSolved;
        bool reported;
    };
    // Two conditions have to hold: the level is above the highest solved one, and it is an early
    // one. Level 6 still reports and 7 does not; level 3 is silent once 3 is solved.
    for (auto c : {Case{3, 0, true}, Case{6, 5, true}, Case{7, 0, false}, Case{3, 3, false}}) {
        SCOPED_TRACE(std::to_string(c.level) + " over " + std::to_string(c.maxSolved));
        // The setting and the empty report record have to be in place before the level opens and
        // the answer is found.
        app_settings::set(app_settings::maxSolvedLevelKey, c.maxSolved);
        platform::resetReportRecord();
        firebase_analytics::resetForNewRun();
        open(fixture(), c.level);
        wait(2000);
        drag(kBab);
        int n = 0;
        for (const auto& e : platform::reportRecord().events)
            n += e.value("name", "") == "question_solved";
        EXPECT_EQ(n, c.reported ? 1 : 0);
        // The find is saved, so without the reset the next case could not find باب again.
        puzzle->resetStatus();
    }
}

TEST_F(FillWordTest, DuringTheFirstTutorialAnswerOnlyItsCellsCount) {
    open();
    wait(2000);
    board->firstTraining = true;
    // Cells outside card 1's answer are left out of the selection and of the typed letters.
    drag(cellsOf({6, 2, 3}), false);
    // Cell 6 is dropped and 2 and 3 stay, which spell the last two letters of باب.
    EXPECT_EQ(typed(), "اب");
    board->gridInputEnd(cellsOf({6, 2, 3}));
    EXPECT_EQ(saved("foundwords"), json());
    // One cell left: the toast about dragging; none left: the reminder of the word to enter.
    auto shown = [this](const std::string& text) {
        auto t = toasts();
        return std::find(t.begin(), t.end(), text) != t.end();
    };
    wait(2000);
    // Cell 5 is left out, so only cell 1 remains, too little for a word.
    drag(cellsOf({5, 1}));
    wait(100);
    EXPECT_TRUE(shown("إضغط واسحب على الحروف لتكوين الكلمة"));
    wait(2000);
    // Neither cell belongs to باب, so nothing is left of the selection and the toast names the
    // word.
    drag(cellsOf({5, 6}));
    wait(100);
    EXPECT_TRUE(shown("رجاءً إتبع التمرين وأدخل كلمة: باب"));
    // Limited toasts keep 1500 ms apart.
    const size_t before = toasts().size();
    // Both drags come well within 1500 ms of the last toast, so neither of them may add another.
    drag(cellsOf({5}));
    drag(cellsOf({6}));
    wait(100);
    EXPECT_EQ(toasts().size(), before);
    drag(kBab);
    EXPECT_EQ(saved("foundwords"), json::array({1}));
}

TEST_F(FillWordTest, AMissEndingOnALetterThatCannotEndAWord) {
    auto rec = fixture();
    // The kasratan rides on the letter of cell 8.
    rec["clues"][3] = {{"q", "خطر"}, {"a", "سمٍر"}, {"p", {4, 8, 12}}};
    open(rec);
    wait(2000);
    // Backwards over two cells, so the path ends on cell 8, whose letter carries the mark. The
    // toast tells the player that such a letter cannot be the last one.
    drag(cellsOf({12, 8}));
    wait(100);
    auto t = toasts();
    EXPECT_NE(std::find(t.begin(), t.end(),
                        "'-' تشير إلى أن هذا الحرف لا يمكن أن يكون أخير!\nوالكلمة لم تكتمل بعد!"),
              t.end());
    wait(2000);
    const size_t before = toasts().size();
    // The same two cells the other way round are a miss too, but this one ends on ر and brings no
    // such toast.
    drag(cellsOf({8, 12})); // ends on a plain letter
    wait(100);
    EXPECT_EQ(toasts().size(), before);
}

TEST_F(FillWordTest, MovingBetweenCards) {
    struct Case {
        int level;
        bool byPlayer;
        int swipeEvents;
    };
    // The event needs both an early level and a move by the player; each of the last two cases
    // lacks one of these.
    for (auto c : {Case{3, true, 1}, Case{12, true, 0}, Case{3, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.level) + (c.byPlayer ? " swiped" : " moved by the game"));
        platform::resetReportRecord();
        firebase_analytics::resetForNewRun();
        open(fixture(), c.level);
        wait(2000);
        ASSERT_EQ(shownClue(), 1);
        // Scrolling through the deck's own manager stands for a swipe, while nextQuestion is the
        // way the game itself moves on.
        if (c.byPlayer)
            deck->manager().scrollToCardIndex(2, std::nullopt);
        else
            board->nextQuestion();
        EXPECT_EQ(board->cardsManager->getCurCardIndex(), 2);
        int n = 0;
        for (const auto& e : platform::reportRecord().events)
            if (e.value("name", "") == "swipe_card") {
                ++n;
                // The event carries the answer of the card that was left, not of the one that came
                // into view.
                EXPECT_EQ(e["fields"]["ans"], "باب");
            }
        EXPECT_EQ(n, c.swipeEvents);
    }
    // The game's moves wrap around both ends.
    board->nextQuestion();
    // The loop left the board on card 2 of three, so the moves go to 3, round to 1 and back to 3.
    EXPECT_EQ(board->cardsManager->getCurCardIndex(), 3);
    board->nextQuestion();
    EXPECT_EQ(board->cardsManager->getCurCardIndex(), 1);
    board->prevQuestion();
    EXPECT_EQ(board->cardsManager->getCurCardIndex(), 3);
}

TEST_F(FillWordTest, ReopenedLevelShowsItsHints) {
    open();
    const int paint = TileColors::GREEN;
    // Hints are given through the model alone, so the first board never shows them; the second has
    // to build them from the saved state. Position 2 of نور is cell 6, the tile checked below.
    puzzle->paintLetter("نور", 2, paint);
    puzzle->exposeNext(1);
    puzzle->exposeNext(1);
    puzzle->setLenExposed(true);

    open();
    wait(2000);
    auto painted = board->tileAt(kNoor[1]);
    EXPECT_EQ(painted->paintColor, paint);
    EXPECT_EQ(painted->tileColor, paint);
    // Painted tiles are grouped by card, and card 2 has the single painted letter.
    ASSERT_EQ(board->paintTiles[2].size(), 1u);
    EXPECT_EQ(board->cardsManager->getClueCard(2)->getAnswerColor("نور"), paint)
        << "the card takes the painted colour for that answer";
    auto card1 = board->cardsManager->getClueCard(1);
    EXPECT_EQ(card1->answerTiles->hintsLetters, std::vector<std::string>({"ب", "ا"}))
        << "the flash letters come back as hint letters";
    // The painted tile blinks while its card shows.
    board->nextQuestion();
    wait(150);
    // orgScale has a value while the tile blinks, so it tells that the animation has started.
    EXPECT_TRUE(painted->orgScale.has_value());
    // Found, the answer drops its painted tiles.
    drag(kNoor);
    // The card's whole group goes, not only its tiles, and the saved entry goes with it, so a
    // later visit does not paint them again.
    EXPECT_FALSE(board->paintTiles.count(2));
    EXPECT_EQ(saved("puzzlePaintState"), json());
}
