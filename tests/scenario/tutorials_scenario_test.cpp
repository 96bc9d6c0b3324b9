// The tutorials played headless through the real level scene on the virtual clock: level 1's
// walkthrough from a fresh install (the waits, the tap-to-continue layer, the card taps by name,
// both answers, the rest of the level), its resumption at steps 6 and 7, the hint tutorials of
// levels 2 to 4 and the reminder of level 5, level 4's painted-letter notes and picture step, and
// the notes of a Group, a Fill and a Proverb level. The settings are read back through the dump.
// Pictures of the walkthrough's steps and of the golden card land in the scenario's folder.
#include <gtest/gtest.h>

#include "board/FillPuzzle.h"
#include "board/Puzzle.h"
#include "cards/CardSlider.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "screens/scene_board.h"
#include "support/level_play.h"
#include "ui/ContinueScreen.h"
#include "ui/GameMessage.h"
#include "ui/HowToPlay.h"
#include "ui/IncrementalText.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;

namespace {

class Tutorials : public vendrix::testing::LevelPlay {
  protected:
    void start(int w = 540, int h = 960, const char* device = "android-phone") {
        LevelPlay::start("tutorials_" + testName(), device, w, h);
    }
    void waitFor(const std::string& name, double timeout = 8000) {
        run(json::array({{{"wait_until", {{"object", name}}}, {"timeout", timeout}}}));
    }
    void tap(const std::string& name) { run(json::array({{{"tap", name}}})); }
    void drag(int answer) { run(json::array({{{"drag_answer", answer}}})); }
    // Opens the level without an effect between the scenes.
    scene_board::SceneBoard* open(int level, double waitMs = 300) {
        return LevelPlay::open({{"puzzleIndex", level}}, waitMs, "");
    }
    // Leaves the level for the map page and waits until it shows.
    void leave() {
        run(json::array({{{"key", "back"}}}));
        run(json::array({{{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 3000}}}));
    }
    json settings() { return dump("dump")["settings"]; }
    bool showing(const std::string& name) {
        auto o = runner->findObject(name);
        return o && !o->isRemoved() && o->isVisible && o->alpha > 0.01;
    }
    static std::string bubbleText(const DisplayObjectPtr& o) {
        auto b = std::dynamic_pointer_cast<GameMessage::Bubble>(o);
        return b && b->text ? b->text->text() : "";
    }
    std::string textOf(const std::string& name) { return bubbleText(runner->findObject(name)); }
    // Nothing a tutorial put up is left on the screen.
    void expectNothingStuck() {
        for (const char* n : {"continueScreen", "trainSpotlight", "trainCardsBg", "trainGrid",
                              "trainCards", "trainMove", "trainAnswer1", "hintTutorialOverlay",
                              "trainScaleOverlay", "howToPlayOverlay"})
            EXPECT_FALSE(showing(n)) << n;
        EXPECT_FALSE(HowToPlay::finger()) << "the hand";
        EXPECT_FALSE(Composer::get().backDisabled);
    }
    static void wallet(long long flash, long long bulb, long long paint) {
        coinsManager::setValues({.coins = 500, .flash = flash, .bulb = bulb, .paint = paint});
    }
    // Scrolls the deck to the card whose answer is given, as a player's swipe would.
    static void toCard(scene_board::SceneBoard* s, const std::string& answer) {
        auto& deck = *s->board->cardsManager;
        for (int p = 1; p <= deck.getCardsCount(); ++p)
            if (auto c = deck.getCardAtIndex(p); c && c->clue && c->clue->answer == answer)
                deck.scrollToCardIndex(p, nullptr, 0, 300);
    }
};

// Level 1 from a fresh install, step by step, to the last answer.
TEST_F(Tutorials, LevelOneWalksThroughEveryStep) {
    start();
    auto* s = open(1);
    ASSERT_TRUE(s && s->board);
    auto& b = *s->board;
    ASSERT_EQ(s->puzzle->answers.size(), 4u);
    EXPECT_EQ(s->puzzle->answers[0], "شمس");
    EXPECT_EQ(b.trainInfo.phase, "1");
    EXPECT_FALSE(s->footer->isVisible) << "no footer on level 1";

    // Step 1: the grid; drags do nothing.
    waitFor("trainGrid");
    EXPECT_EQ(textOf("trainGrid"), "في كل مرحلة تظهر\nشبكة حروف");
    wait(2600);
    shot("step1");
    EXPECT_TRUE(b.blockInput);
    drag(1);
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 0) << "input waits for step 4";

    // Step 2: the cards, then the tap-to-continue layer.
    waitFor("trainCards");
    EXPECT_EQ(textOf("trainCards"), "ومجموعة بطاقات أسئلة وصورة");
    waitFor("continueScreen");
    tap("continueScreen");
    auto layer =
        std::dynamic_pointer_cast<ContinueScreen::Layer>(runner->findObject("continueScreen"));
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->tapped);
    wait(600);
    EXPECT_FALSE(showing("continueScreen"));

    // Step 3: the spotlight on the next-card tap, then back.
    waitFor("trainSpotlight", 3000);
    EXPECT_FALSE(showing("trainGrid")) << "the bubbles of steps 1 and 2 went";
    EXPECT_FALSE(showing("trainCards"));
    EXPECT_EQ(b.trainInfo.currPhase, 3);
    wait(2500);
    shot("step3");
    EXPECT_TRUE(HowToPlay::finger()) << "the hand taps the next-card area";
    EXPECT_EQ(b.cardsManager->getCurCardIndex(), 1);
    tap("leftTap");
    wait(600);
    EXPECT_EQ(b.cardsManager->getCurCardIndex(), 2);
    tap("leftTap");
    wait(600);
    EXPECT_EQ(b.cardsManager->getCurCardIndex(), 2) << "no further than the second card";
    wait(1500);
    EXPECT_EQ(textOf("trainMove"), "إضغط لتنتقل الى البطاقة السابقة");
    tap("rightTap");
    wait(600);
    EXPECT_EQ(b.cardsManager->getCurCardIndex(), 1);

    // Step 4: the first card forward, the hand on the first answer; only its cells count.
    waitFor("trainAnswer1", 3000);
    EXPECT_EQ(textOf("trainAnswer1"), "أدخل الإجابة:\nشمس");
    wait(3000);
    shot("step4");
    EXPECT_TRUE(b.firstTraining);
    EXPECT_FALSE(b.blockInput);
    ASSERT_TRUE(s->m_header);
    EXPECT_NEAR(s->m_header->alpha, 0.3, 1e-6);
    drag(2);
    wait(300);
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 0) << "another answer's cells are ignored";
    wait(1600);
    drag(1);
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 1);

    // Step 5 then 6: the praise, the dark layer gone, the second answer typed into its bubble;
    // a drag meanwhile does not put off the next step.
    wait(400);
    EXPECT_FALSE(b.firstTraining);
    run(json::array({{{"drag_answer", 3}, {"cells", 2}, {"end", "cancelled"}}}));
    waitFor("trainAnswer2", 4000);
    wait(1200);
    EXPECT_FALSE(showing("trainCardsBg"));
    EXPECT_NEAR(s->m_header->alpha, 1.0, 1e-6);
    EXPECT_EQ(textOf("trainAnswer2"), "أدخل الإجابة\n");
    wait(4000);
    shot("step6");
    auto typed = runner->findObject("trainTyped");
    ASSERT_TRUE(typed);

    // Step 7 after the second answer; the rest of the level is the player's.
    drag(2);
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 2);
    waitFor("trainDone", 4000);
    EXPECT_EQ(textOf("trainDone"), "أحسنت\nأكمل باقي الأسئلة");
    wait(1500);
    drag(3);
    wait(1500);
    drag(4);
    waitFor("levelDonePopup", 6000);
    wait(3000);
    EXPECT_FALSE(showing("trainDone")) << "the send-off hid by itself";
    const json set = settings();
    EXPECT_TRUE(set.value("gameExp", json()).is_null()) << "nothing writes gameExp";
    EXPECT_EQ(set.value("maxSolvedLevelKey", json()), 1);
    expectNothingStuck();
}

// The walkthrough's first steps on a tablet, to be looked at.
TEST_F(Tutorials, LevelOneOnATablet) {
    start(768, 1024, "ipad");
    auto* s = open(1);
    ASSERT_TRUE(s);
    waitFor("trainGrid");
    wait(3200);
    shot("tablet_step1");
    waitFor("continueScreen", 6000);
    tap("continueScreen");
    waitFor("trainSpotlight", 3000);
    wait(1500);
    tap("leftTap");
    wait(2600);
    tap("rightTap");
    waitFor("trainAnswer1", 3000);
    wait(2500);
    shot("tablet_step4");
    EXPECT_TRUE(s->board->firstTraining);
}

// Reopened with answers found, the walkthrough goes on where they leave it.
TEST_F(Tutorials, LevelOneResumesAtStepSixOrSeven) {
    start();
    auto* s = open(1);
    ASSERT_TRUE(s);
    s->puzzle->addFoundWord(s->puzzle->answersCells[0]);
    leave();
    s = open(1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->board->trainInfo.phase, "6");
    EXPECT_FALSE(s->board->blockInput);
    EXPECT_FALSE(showing("trainGrid"));
    wait(2000);
    EXPECT_FALSE(showing("trainAnswer2")) << "it shows after 2600 ms";
    waitFor("trainAnswer2", 1500);
    auto typed = runner->findObject("trainTyped");
    ASSERT_TRUE(typed);
    auto it = std::dynamic_pointer_cast<IncrementalText>(typed);
    ASSERT_TRUE(it && it->text);
    wait(1500);
    EXPECT_EQ(it->text->text, "") << "typing starts 4400 ms after the opening";
    wait(2500);
    EXPECT_NE(it->text->text, "");

    s->puzzle->addFoundWord(s->puzzle->answersCells[1]);
    leave();
    s = open(1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->board->trainInfo.phase, "7");
    waitFor("trainDone", 3000);
    EXPECT_FALSE(showing("trainAnswer2"));

    s->puzzle->addFoundWord(s->puzzle->answersCells[2]);
    leave();
    s = open(1);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->board->trainInfo.phase) << "three found: no step";
    wait(3000);
    EXPECT_FALSE(showing("trainDone"));
}

// A step name the board does not know only drops the step still waiting.
TEST_F(Tutorials, AnUnknownStepOnlyCancelsThePendingOne) {
    start();
    auto* s = open(1, 1000);
    ASSERT_TRUE(s && s->board);
    EXPECT_TRUE(showing("trainGrid"));
    s->board->showTraining("cardChanged");
    wait(4000);
    EXPECT_FALSE(runner->findObject("trainCards")) << "step 2 was the pending step";
    EXPECT_TRUE(runner->findObject("trainGrid"));
}

// The back key, a suspend and a sign-in in the middle of a step leave nothing on the screen.
TEST_F(Tutorials, InterruptionsLeaveNoStuckOverlay) {
    start();
    // Back during step 3's spotlight.
    open(1);
    waitFor("continueScreen", 9000);
    tap("continueScreen");
    waitFor("trainSpotlight", 3000);
    wait(200);
    leave();
    wait(500);
    expectNothingStuck();

    // A suspend while the tap-to-continue layer waits: after the resume the walkthrough goes on.
    auto* s = open(1);
    ASSERT_TRUE(s);
    waitFor("continueScreen", 9000);
    run(json::array({{{"event", "applicationSuspend"}}}));
    wait(3000);
    run(json::array({{{"event", "applicationResume"}}}));
    wait(500);
    tap("continueScreen");
    waitFor("trainSpotlight", 3000);
    EXPECT_FALSE(showing("continueScreen"));

    // A sign-in that moved the progress during step 4 takes the player away cleanly.
    tap("leftTap");
    wait(2600);
    tap("rightTap");
    waitFor("trainAnswer1", 3000);
    wait(1500);
    EXPECT_TRUE(showing("trainCardsBg"));
    app_settings::set(app_settings::maxSolvedLevelKey, 14);
    run(json::array({{{"event", "SignEvent"}, {"data", {{"phase", "signedIn"}}}}}));
    wait(1500);
    EXPECT_NE(Composer::get().currentSceneName(), "scene_board");
    expectNothingStuck();

    // A sign-in during a hint tutorial, which holds the back key: the key comes back.
    app_settings::set(app_settings::maxSolvedLevelKey, 1);
    s = open(2);
    ASSERT_TRUE(s);
    waitFor("hintTutorialMessage", 3000);
    wait(1000);
    EXPECT_TRUE(Composer::get().backDisabled);
    app_settings::set(app_settings::maxSolvedLevelKey, 30);
    run(json::array({{{"event", "SignEvent"}, {"data", {{"phase", "signedIn"}}}}}));
    wait(1500);
    EXPECT_NE(Composer::get().currentSceneName(), "scene_board");
    expectNothingStuck();
}

// Level 2 on a fresh install: the flash tutorial, its free use and the explanation; the flash
// counts as explained at the next found word.
TEST_F(Tutorials, LevelTwoTeachesTheFlash) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 1);
    auto* s = open(2);
    ASSERT_TRUE(s && s->footer);
    const long long flash = coinsManager::flash();
    EXPECT_FALSE(s->footer->flashButton->isVisible);
    EXPECT_FALSE(s->footer->videoButton->isVisible);
    waitFor("hintTutorialMessage", 3000);
    EXPECT_TRUE(s->footer->flashButton->isVisible);
    EXPECT_TRUE(Composer::get().backDisabled);
    EXPECT_TRUE(s->board->blockInput);
    ASSERT_TRUE(s->footer->onTraining);
    EXPECT_TRUE(s->footer->onTraining->prepare);
    EXPECT_EQ(textOf("hintTutorialMessage"), "مساعدة\nكشف حرف!");
    // Before the button has arrived a tap on the message does nothing.
    wait(1200);
    tap("hintTutorialMessage");
    wait(100);
    EXPECT_TRUE(s->footer->onTraining && !s->footer->onTraining->shown);
    const int card = 1;
    EXPECT_TRUE(s->puzzle->getExposed(card).second.empty());
    wait(3200);
    EXPECT_FALSE(s->footer->onTraining->prepare);
    EXPECT_EQ(textOf("hintTutorialMessage"), "إضغط هنا");
    tap("hintTutorialMessage");
    wait(1500);
    ASSERT_TRUE(s->footer->onTraining);
    EXPECT_TRUE(s->footer->onTraining->shown);
    EXPECT_EQ(coinsManager::flash(), flash) << "the tutorial's letter is free";
    EXPECT_EQ(s->puzzle->getExposed(card).second.size(), 1u);
    EXPECT_TRUE(showing("hintExplanation"));
    EXPECT_EQ(textOf("hintExplanation"), "الحرف الأول من الإجابة");
    EXPECT_TRUE(s->trainingInfo.showingHowToPlay);
    EXPECT_TRUE(s->footer->videoButton->isVisible);
    EXPECT_FALSE(Composer::get().backDisabled);
    EXPECT_FALSE(s->board->blockInput);
    EXPECT_TRUE(settings()["hintExp"].is_null()) << "not before a word is found";
    wait(500);
    EXPECT_TRUE(showing("howToPlayOverlay")) << "the board's spotlight on the first answer";
    shot("flash_explained");
    drag(1);
    wait(300);
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 1);
    EXPECT_FALSE(s->trainingInfo.showingHowToPlay);
    EXPECT_FALSE(s->footer->onTraining);
    EXPECT_EQ(settings()["hintExp"][0], 3);
}

// Leaving level 2 after the tutorial's use but before a found word runs it again next time.
TEST_F(Tutorials, TheFlashTutorialRunsAgainUntilAWordIsFound) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 1);
    auto* s = open(2);
    ASSERT_TRUE(s);
    waitFor("hintTutorialMessage", 3000);
    wait(4500);
    // Ended by the button instead of the message: the back key works afterwards.
    tap("hintButton1");
    wait(1500);
    EXPECT_TRUE(s->footer->onTraining && s->footer->onTraining->shown);
    EXPECT_FALSE(Composer::get().backDisabled);
    leave();
    EXPECT_TRUE(settings()["hintExp"].is_null());
    s = open(2);
    waitFor("hintTutorialMessage", 3000);
    EXPECT_TRUE(s->footer->onTraining);
}

// Level 3: the bulb tutorial's use is charged, but never below 0 (a replay with no bulbs left).
TEST_F(Tutorials, TheBulbTutorialChargesButNeverBelowZero) {
    struct Case {
        long long bulbs, after;
    };
    for (const Case c : {Case{2, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.bulbs);
        start();
        app_settings::set(app_settings::maxSolvedLevelKey, 6);
        wallet(3, c.bulbs, 3);
        auto* s = open(3);
        ASSERT_TRUE(s);
        waitFor("hintTutorialMessage", 3000);
        EXPECT_EQ(textOf("hintTutorialMessage"), "مساعدة\nكشف عدد الحروف لكل إجابة!");
        wait(4500);
        tap("hintTutorialMessage");
        wait(1500);
        EXPECT_TRUE(s->puzzle->isLenExposed());
        EXPECT_EQ(coinsManager::bulb(), c.after);
        EXPECT_TRUE(s->footer->isEnabled) << "no hint shop";
        EXPECT_EQ(textOf("hintExplanation"), "عدد حروف الإجابة (5)");
        EXPECT_EQ(s->puzzle->answers[0], "زرافة") << "the explanation speaks of 5 letters";
        EXPECT_TRUE(settings()["hintExp"].is_null());
        drag(1);
        wait(300);
        EXPECT_EQ(settings()["hintExp"][1], 3);
        TearDown();
    }
}

// Level 4: the paint tutorial (free), the painted-letter notes on the cards of "إشاعة" and "لتر",
// and the picture step on the card of "وداع".
TEST_F(Tutorials, LevelFourTeachesThePaintAndItsNotes) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 3);
    wallet(3, 3, 2);
    auto* s = open(4);
    ASSERT_TRUE(s && s->board);
    std::vector<std::string> order;
    for (int p = 1; p <= s->board->cardsManager->getCardsCount(); ++p)
        order.push_back(s->board->cardsManager->getCardAtIndex(p)->clue->answer.value_or(""));
    EXPECT_EQ(order, (std::vector<std::string>{"أزرق", "إشاعة", "لتر", "وداع"}));
    waitFor("hintTutorialMessage", 3000);
    EXPECT_EQ(textOf("hintTutorialMessage"), "مساعدة\nتلوين الحروف بحسب الوان البطاقات!");
    wait(4500);
    tap("hintTutorialMessage");
    wait(4000);
    EXPECT_EQ(coinsManager::paint(), 2) << "the tutorial's paint is free";
    // The free picks: the first letter of the first answer, the second of the next two, where
    // the notes point.
    std::vector<std::string> painted;
    for (const char* a : {"أزرق", "إشاعة", "لتر"})
        if (auto p = s->puzzle->getPainted(a))
            for (Cell c : p->second)
                painted.push_back(s->puzzle->getLetter(c).value_or("?"));
    EXPECT_EQ(painted, (std::vector<std::string>{"أ", "ش", "ت"}));
    EXPECT_EQ(textOf("hintExplanation"), "الحرف ملوّن بلون البطاقة الملائمة");
    wait(7000);
    EXPECT_FALSE(showing("hintExplanation")) << "it hides after 10 s";

    // The notes follow the cards.
    toCard(s, "إشاعة");
    waitFor("trainPaintLetter", 1000);
    EXPECT_EQ(textOf("trainPaintLetter"), "حرف ال 'ش' في الإجابة\nلكن ليس بالضرورة\nأول حرف");
    wait(900);
    shot("paint_note");
    toCard(s, "لتر");
    wait(800);
    EXPECT_EQ(textOf("trainPaintLetter"), "حرف ال 'ت' في الإجابة\nلكن ليس بالضرورة\nأول حرف");
    toCard(s, "أزرق");
    wait(800);
    EXPECT_FALSE(showing("trainPaintLetter"));

    // The picture step: the card, then its enlarged copy.
    toCard(s, "وداع");
    waitFor("trainScale", 1000);
    wait(1500);
    EXPECT_TRUE(showing("trainScaleOverlay"));
    shot("picture_step");
    auto card = s->board->cardsManager->getCurCard();
    ASSERT_TRUE(card && card->skipMinimize);
    auto* deck = dynamic_cast<CardsDeck*>(s->board->cardsManager.get());
    ASSERT_TRUE(deck);
    deck->manager().cardTapped(*card);
    wait(1500);
    EXPECT_EQ(textOf("trainScale"), "إضغط مرة أخرى على الصورة لتكبيرها أكثر");
    ASSERT_TRUE(deck->manager().enlarger().copy());
    EXPECT_TRUE(settings()["cardScaleExp"].is_null());
    deck->manager().cardTapped(*deck->manager().enlarger().copy());
    wait(1500);
    EXPECT_EQ(settings()["cardScaleExp"], true);
    EXPECT_FALSE(showing("trainScaleOverlay"));
    EXPECT_FALSE(card->skipMinimize);

    // The third answer ends the notes for good.
    EXPECT_TRUE(settings()["paintShExp"].is_null());
    deck->manager().enlarger().closeNow();
    wait(300);
    for (int k = 1; k <= 3; ++k) {
        drag(k);
        wait(2000);
    }
    EXPECT_EQ(s->puzzle->FoundAnswersCount(), 3);
    EXPECT_EQ(settings()["paintShExp"], true);
    EXPECT_EQ(settings()["hintExp"][2], 3);
}

// Level 5: the reminder slides in after 1200 ms and leaves after 4700 ms.
TEST_F(Tutorials, LevelFiveRemindsOfTheFreeHints) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 4);
    auto* s = open(5, 100);
    ASSERT_TRUE(s);
    wait(1000);
    auto msg = runner->findObject("hintReminder");
    ASSERT_TRUE(msg);
    EXPECT_FALSE(showing("hintReminderDim"));
    wait(1500);
    EXPECT_EQ(textOf("hintReminder"), "لا تنسى إستعمال المساعدات المجانية!");
    EXPECT_TRUE(showing("hintReminderDim"));
    wait(1000);
    shot("reminder");
    wait(1500);
    EXPECT_FALSE(showing("hintReminderDim"));
    wait(1500);
    EXPECT_FALSE(showing("hintReminder"));
}

// The notes of the first Group, Fill and Proverb levels, and the golden card's setting.
TEST_F(Tutorials, NotesOfTheSpecialLevels) {
    start();
    app_settings::set(app_settings::maxSolvedLevelKey, 30);
    auto* s = open(6, 1500);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->puzzle->type, Puzzle::Type::Group);
    EXPECT_EQ(textOf("trainGroup"), "في هذه البطاقة عليك\nايجاد (4) إجابات ");
    EXPECT_EQ(s->board->trainInfo.phase, "groupLevel");
    auto note = runner->findObject("trainGroup");
    const double y = note->y;
    run(json::array({{{"drag_answer", 2}, {"end", "none"}}}));
    wait(400);
    EXPECT_NEAR(note->y, y + 50, 1);
    run(json::array({{{"board", {{"lift", "ended"}}}}}));
    wait(1500);
    EXPECT_FALSE(showing("trainGroup")) << "a found answer hides it";
    leave();

    s = open(11, 1500);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->puzzle->type, Puzzle::Type::Fill);
    EXPECT_EQ(textOf("trainFill"), "عليك ايجاد\nكلمات تصف الصورة");
    wait(500);
    shot("fill_note");
    run(json::array({{{"drag_answer", 1}, {"cells", 2}, {"end", "cancelled"}}}));
    wait(500);
    EXPECT_FALSE(showing("trainFill")) << "above level 10 the first drag hides it";
    leave();

    s = open(18, 300);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->puzzle->type, Puzzle::Type::Proverb);
    EXPECT_EQ(settings()["proverbExp"], 18);
    waitFor("trainProverb", 3000);
    wait(2600);
    EXPECT_EQ(textOf("trainProverb"), "البطاقة الذهبية: تخفي مثل مشهور");
    shot("golden_card");
    wait(3600);
    EXPECT_EQ(textOf("trainProverb"), "إكتشف المثل");
    leave();
    s = open(39, 3000);
    ASSERT_TRUE(s);
    EXPECT_FALSE(showing("trainProverb")) << "another proverb level: no explanation";
    EXPECT_EQ(settings()["proverbExp"], 18);
    leave();
    s = open(18, 3000);
    EXPECT_TRUE(showing("trainProverb")) << "the same level explains again";
    leave();

    // The Group note stops at level 10; a Fill note above level 20 goes by itself.
    struct Case {
        int level;
        const char* note;
        bool at2s, at7s;
    };
    for (const Case c : {Case{8, "trainGroup", true, true}, Case{15, "trainGroup", false, false},
                         Case{22, "trainFill", true, false}}) {
        SCOPED_TRACE(c.level);
        s = open(c.level, 2000);
        ASSERT_TRUE(s);
        EXPECT_EQ(showing(c.note), c.at2s);
        wait(5000);
        EXPECT_EQ(showing(c.note), c.at7s);
        leave();
    }
}

} // namespace
