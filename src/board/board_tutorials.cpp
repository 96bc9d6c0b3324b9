// The board's tutorials: the seven-step walkthrough of level 1 (the grid, the cards, moving
// between cards, the first answer with the guiding hand, the praise, the second answer typed into
// its bubble, the send-off), the notes of Group and Fill levels, the golden card of a proverb
// level, the painted-letter notes and the picture step of level 4, and the spotlight on the first
// answer that the scene's flash tutorial asks for.
//
// Every timer and transition here belongs to the board (its liveness) or to the object it moves,
// so clearPuzzle ends them all; clearTraining takes away what the steps put on the screen.
#include <algorithm>

#include "board/BravoText.h"
#include "board/FillWord.h"
#include "cards/TileColors.h"
#include "board/board_grid.h"
#include "cards/CardSlider.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/ContinueScreen.h"
#include "ui/DarkExcept.h"
#include "ui/GameMessage.h"
#include "ui/HowToPlay.h"
#include "ui/IncrementalText.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {

constexpr const char* kArrow = "res2/gameplay/training/arrow.png";

const char* const kStep1 = "في كل مرحلة تظهر\nشبكة حروف";
const char* const kStep2 = "ومجموعة بطاقات أسئلة وصورة";
const char* const kStep3Next = "إضغط لتنتقل الى البطاقة التالية";
const char* const kStep3Prev = "إضغط لتنتقل الى البطاقة السابقة";
const char* const kStep4 = "أدخل الإجابة:\n";
const char* const kPraise = "أحسنت";
const char* const kStep6 = "أدخل الإجابة\n";
const char* const kStep7 = "أحسنت\nأكمل باقي الأسئلة";
// Shown one after another in the same bubble by trainProverb.
const char* const kProverb[3] = {"البطاقة الذهبية: تخفي مثل مشهور",
                                 "وهذه البطاقات تكشف بعض كلمات المثل", "إكتشف المثل"};
const char* const kFillNote = "عليك ايجاد\nكلمات تصف الصورة";
const char* const kScale1 = "إضغط على الصورة لتكبيرها";
const char* const kScale2 = "إضغط مرة أخرى على الصورة لتكبيرها أكثر";
const char* const kShLetter = "ش";
const char* const kTaLetter = "ت";
// These are compared with the answers of the level's cards, so they must match the level data
// letter for letter.
const char* const kShAnswer = "إشاعة";
const char* const kTaAnswer = "لتر";
const char* const kPictureAnswer = "وداع";

std::string paintLetterText(const char* letter) {
    return std::string("حرف ال '") + letter + "' في الإجابة\nلكن ليس بالضرورة\nأول حرف";
}

bool tablet() {
    return comm_device::isTablet() || comm_device::is_iPad() || comm_device::isAndroidTablet();
}

// Only a null value counts as unset; a stored false already counts as set.
bool settingUnset(std::string_view key) {
    return app_settings::get(key).is_null();
}

// A bubble whose text fits its frame: a text that wraps to more lines than the frame holds is
// set a little smaller, and when that is not enough the frame grows taller.
BubblePtr bubble(Group* parent, double w, double h, const std::string& text, double size,
                 double delay = 0, bool closeOnTap = false, bool noAnim = false) {
    // The text can be measured only once the bubble exists, so each attempt builds a whole bubble
    // and the one before it is removed.
    auto make = [&](double height, double fontSize) {
        return GameMessage::create({.parent = parent,
                                    .width = w,
                                    .height = height,
                                    .text = text,
                                    .fSize = fontSize,
                                    .noAnim = noAnim,
                                    .delay = delay,
                                    .clickToContinue = closeOnTap});
    };
    // The text needs 30 units of margin: a height of 160 in a frame of 180 is too tall, since 190
    // > 180.
    auto tooTall = [](const BubblePtr& b, double height) {
        return b->text && b->text->height() + 30 > height;
    };
    double used = size;
    auto b = make(h, used);
    // Tries 90, 80 and 70 percent: a size of 50 goes to 45, 40 and 35. The limit lies between two
    // steps, so rounding in f cannot add or drop a try.
    for (double f = 0.9; tooTall(b, h) && f > 0.65; f -= 0.1) {
        b->removeSelf();
        used = size * f;
        b = make(h, used);
    }
    if (tooTall(b, h)) {
        const double need = b->text->height() + 30;
        b->removeSelf();
        b = make(need, used);
        // Remembers the grown height. Callers place the bubble and its arrow by heightOf, which
        // would otherwise return the height they asked for.
        b->setProperty("frameHeight", need);
    }
    return b;
}

// The frame's height as made.
double heightOf(const BubblePtr& b, double asked) {
    return b ? b->getProperty("frameHeight").value_or(asked) : asked;
}

// The arrow of a bubble, fixed at its bottom edge (hanging) or at its top edge (standing), turned
// by rotation and grown in from a thin line.
DisplayObjectPtr arrow(const BubblePtr& b, double h, bool hanging, double rotation, double delay,
                       double time, double dx = 0) {
    // Without a bubble or a picture the result is null; fadeAway accepts that, and the steps that
    // keep the arrow check it before moving it.
    if (!b) return nullptr;
    auto a = Image::create(kArrow, 0, 0, b.get());
    if (!a) return nullptr;
    a->name = "trainingArrow";
    // The picture points down from its base, which stays on the bubble's edge.
    a->setAnchor(0.5, 0);
    a->x = dx;
    // Overlaps the edge by 4 so that no gap shows: for a height of 200 the base lies at 96 when
    // hanging and at -96 when standing.
    a->y = hanging ? h / 2 - 4 : -h / 2 + 4;
    a->rotation = rotation;
    a->alpha = 0.9;
    // Runs from the given values to those set above, so the arrow ends at full length with an
    // alpha of 0.9.
    transition::from(a, {.props = {{"yScale", 0.1}, {"alpha", 0.0}},
                         .time = time,
                         .delay = delay,
                         .easing = "outSine"});
    return a;
}

// Fades an object out and removes it.
void fadeAway(const DisplayObjectPtr& o, double delay, double time) {
    if (!o) return;
    // The transition may outlast the object's other owners, so the callback looks it up again
    // before removing it.
    std::weak_ptr<DisplayObject> weak = o;
    transition::to(o,
                   {.props = {{"alpha", 0.0}}, .time = time, .delay = delay, .onComplete = [weak] {
                        if (auto x = weak.lock()) x->removeSelf();
                    }});
}

Bounds boundsOf(const std::shared_ptr<Rect>& r) {
    // Without a tap zone the steps get an empty box at the origin and still have numbers to lay
    // out with.
    return r ? r->contentBounds() : Bounds::of(0, 0, 0, 0);
}

// The height a bubble between the showing card and the grid may take: the asked one, less what
// would cover the card on a short screen (never below 130).
double roomAboveGrid(FillWord& b, double gap, double asked) {
    // With the grid's top at 600, a gap of 30 and the card's bottom at 400, 164 is left of the 180
    // asked for; with the card's bottom at 450 the result is 130 instead of 114. The asked height
    // must be at least 130, as std::clamp needs its bounds in order.
    auto card = b.cardsManager ? b.cardsManager->getCurCard() : nullptr;
    if (!card || !b.grid) return asked;
    const double cardBottom = card->localToContent(0, 0).y + ClueCard::CardHeight() / 2;
    const double gridTop = b.grid->localToContent(0, b.grid->top()).y;
    return std::clamp(gridTop - gap - cardBottom - 6, 130.0, asked);
}

void removeObject(DisplayObjectPtr o) {
    // A bubble may have hidden and removed itself while trainInfo still points to it.
    if (o && !o->isRemoved()) o->removeSelf();
}

} // namespace

// ---------------------------------------------------------------- entry points

void FillWord::showTraining(const std::string& step) {
    // For calls from outside: passing false for firstTime gives steps 6 and the painted-letter
    // notes their short delays.
    runTraining(step, false);
}

void FillWord::runTraining(const std::string& step, bool firstTime) {
    if (m_cleared || !cardsManager) return;
    // Starting any step drops the level-1 step still waiting.
    if (trainInfo.nextTime) engine::cancel(trainInfo.nextTime);
    // Emptied so that a later call does not cancel a timer that is already gone.
    trainInfo.nextTime = {};
    // Each name runs one step; a name that is not in the list does nothing beyond dropping the
    // waiting step.
    if (step == "1") return trainStep1(firstTime);
    if (step == "2") return trainStep2();
    if (step == "3") return trainStep3();
    if (step == "4") return trainStep4();
    if (step == "5") return trainStep5();
    if (step == "6") return trainStep6(firstTime);
    if (step == "7") return trainStep7();
    if (step == "proverb") return trainProverb();
    if (step == "groupLevel") return trainGroupNote();
    if (step == "fillLevel") return trainFillNote();
    if (step == "hintLetter") return trainHintLetter();
    if (step == "paintLetterExp") return trainPaintLetter(true, firstTime);
    if (step == "paintLetterExp2") return trainPaintLetter(false, firstTime);
    if (step == "scaleImage1") return trainScaleImage();
}

void FillWord::nextStepAfter(double ms, std::string step, bool firstTime) {
    // There is a single slot for the next step, so scheduling one replaces the one still waiting.
    // The callback empties the slot before running the step, because its own timer has already
    // fired.
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    if (trainInfo.nextTime) engine::cancel(trainInfo.nextTime);
    trainInfo.nextTime = performWithDelay(
        ms,
        [weak, step, firstTime] {
            auto b = weak.lock();
            if (!b || b->m_cleared) return;
            b->trainInfo.nextTime = {};
            b->runTraining(step, firstTime);
        },
        1, m_live);
}

bool FillWord::trainingShowUp(double delayMs) {
    // Resumes level 1 at the stored phase and brings in the grid and the cards itself. It returns
    // true in that case, which tells the caller that the opening has been taken care of.
    if (puzzleIndex == 1 && trainInfo.phase) {
        const std::string step = *trainInfo.phase;
        if (comm_utils::withReviewGuy(2) && sceneController && sceneController->header())
            if (auto burger = sceneController->header()->findByName("burgerButton"))
                burger->toFront();
        const bool first = step == "1";
        // The value returned by showUpGrid is the base for the cards: if it is 1800, they come at
        // 3800 for step 1 and at 2100 for a later step.
        const double end = board_grid::showUpGrid(*grid, delayMs + (first ? 1000 : 60));
        cardsManager->showupCards(end + (first ? 2000 : 300), true);
        runTraining(step, true);
        return true;
    }
    if (puzzle->type == Puzzle::Type::Proverb) {
        // The setting holds the number of the first proverb level that was opened. Replaying that
        // level shows the note again, while other proverb levels stay without it.
        const auto seen = app_settings::get(app_settings::proverbExp);
        if (seen.is_null() || (seen.is_number() && seen.get<double>() == puzzleIndex)) {
            app_settings::set(app_settings::proverbExp, puzzleIndex);
            runTraining("proverb", true);
        }
    }
    // The proverb note runs on top of the ordinary opening, so the answer is false even when it
    // has started.
    return false;
}

void FillWord::trainingAtBuild() {
    // Group notes stop at level 10, while Fill levels get theirs at any number.
    if (puzzle->type == Puzzle::Type::Group && puzzleIndex < 10) runTraining("groupLevel", true);
    if (puzzle->type == Puzzle::Type::Fill) runTraining("fillLevel", true);
    // The painted-letter note starts here only if the card it speaks about is already showing;
    // otherwise trainingLevel4Card starts it when the player reaches such a card.
    if (puzzleIndex == 4 && settingUnset(app_settings::paintShExp) && !trainInfo.paintLetterMsg) {
        auto card = cardsManager->getCurCard();
        if (card && card->clue && card->clue->answer == kShAnswer)
            runTraining("paintLetterExp", true);
    }
}

bool FillWord::trainingCardChanged(int oldPos, int newPos) {
    // While step 3 runs, each change of card drives the step. True means that the board should
    // leave the change alone, and that stays so after the step has ended.
    if (trainInfo.cardsStep) {
        trainStep3CardChanged(oldPos, newPos);
        return true;
    }
    return trainInfo.cardChangesMuted;
}

void FillWord::clearTraining() {
    // The waiting timers go first, so that none of them can put up a new bubble after the objects
    // have been removed.
    if (trainInfo.nextTime) engine::cancel(trainInfo.nextTime);
    trainInfo.nextTime = {};
    if (trainInfo.paintLetterEnd) engine::cancel(trainInfo.paintLetterEnd);
    trainInfo.cardsStep = false;
    for (DisplayObjectPtr o : std::initializer_list<DisplayObjectPtr>{
             trainInfo.gameMessage1, trainInfo.gameMessage2, trainInfo.cardsMessage,
             trainInfo.paintLetterMsg, trainInfo.cardsBg, trainInfo.spotlight,
             trainInfo.continueLayer, trainInfo.scaleOverlay, trainInfo.scaleMessage})
        removeObject(o);
    // The list above holds copies of the pointers; the members must be emptied too, since other
    // steps take a non-null one for an object on the screen.
    trainInfo.gameMessage1.reset();
    trainInfo.gameMessage2.reset();
    trainInfo.cardsMessage.reset();
    trainInfo.paintLetterMsg.reset();
    trainInfo.cardsBg.reset();
    trainInfo.spotlight.reset();
    trainInfo.continueLayer.reset();
    trainInfo.scaleOverlay.reset();
    trainInfo.scaleMessage.reset();
    // The dimmed header belongs to the scene, which may stay a moment longer.
    if (sceneController && sceneController->header()) {
        // A fade still running on the header would overwrite the alpha set on the next line.
        transition::cancel(sceneController->header());
        sceneController->header()->alpha = 1;
    }
    if (auto card = trainInfo.scaleCard.lock()) card->skipMinimize = false;
}

// ---------------------------------------------------------------- level 1

void FillWord::trainStep1(bool) {
    const auto& d = Display::get();
    const double H = d.actualContentHeight();
    // The deck is held on the first card and input stays blocked until step 4 opens it for the
    // first answer.
    cardsManager->setCardScrollLimit(1);
    cardsManager->setSwipeLocked(true, true);
    blockInput = true;
    const double gridTop = grid->localToContent(0, grid->top()).y;
    auto b = bubble(this, 450, 200, kStep1, 56);
    b->name = "trainGrid";
    b->x = d.contentCenterX();
    b->y = gridTop;
    trainInfo.gameMessage1 = b;
    trainInfo.arrowDown1 = arrow(b, heightOf(b, 200), true, 40, 3000, 100);
    // The bubble rises and shrinks from 1450 to 1750 ms, then slides sideways from 2150 to 2350
    // ms. Step 2 starts at 3500 ms, once the arrow has grown in.
    transition::to(b, {.props = {{"y", b->y - 0.05 * H}, {"xScale", 0.9}, {"yScale", 0.9}},
                       .time = 300,
                       .delay = 1450});
    transition::to(b, {.props = {{"x", d.screenOriginX() + 0.76 * d.actualContentWidth()}},
                       .time = 200,
                       .delay = 2150});
    // On tablets it comes down a little from 2850 ms. No transition has moved it yet when this
    // line reads y, so the target counts from the starting height: for H = 1000 it goes to y - 50
    // and then to y - 35.
    if (tablet())
        transition::to(b,
                       {.props = {{"y", b->y - 0.05 * H + 0.015 * H}}, .time = 300, .delay = 2850});
    nextStepAfter(3500, "2");
}

void FillWord::trainStep2() {
    const auto& d = Display::get();
    cardsManager->setCardScrollLimit(1);
    cardsManager->setSwipeLocked(true);
    auto* slider = cardsManager->slider();
    // The left tap zone of the slider serves as the landmark for the height of the deck.
    const Bounds next = boundsOf(slider ? slider->leftTap : nullptr);
    auto b = bubble(this, 410, 180, kStep2, 50);
    b->name = "trainCards";
    b->x = d.screenOriginX() + 0.25 * d.actualContentWidth();
    // Leaves 20 between the zone and the bubble: with yMax at 400 and a height of 180 the centre
    // is at 510 and the top edge at 420.
    b->y = next.yMax + 20 + heightOf(b, 180) / 2;
    trainInfo.gameMessage2 = b;
    trainInfo.arrowDown2 = arrow(b, heightOf(b, 180), false, -140, 700, 200);

    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    // Takes the slot of the next step directly, because what follows after 3500 ms is the layer
    // that waits for the player, not a step. Both bubbles stay up until that layer completes.
    trainInfo.nextTime = performWithDelay(
        3500,
        [weak] {
            auto self = weak.lock();
            if (!self || self->m_cleared) return;
            self->trainInfo.nextTime = {};
            self->trainInfo.continueLayer = ContinueScreen::show(
                {.parent = self.get(), .onComplete = [weak] {
                     auto s = weak.lock();
                     if (!s || s->m_cleared) return;
                     auto& t = s->trainInfo;
                     t.continueLayer.reset();
                     // The two notes leave in turn: the first arrow from 100 ms, its bubble from
                     // 250, the second arrow from 400 and its bubble from 550 to 800 ms.
                     fadeAway(t.arrowDown1, 100, 200);
                     if (t.gameMessage1)
                         t.gameMessage1->hide(
                             {.onPlace = true, .delay = 250, .time = 250, .transition = "inCubic"});
                     fadeAway(t.arrowDown2, 400, 200);
                     if (t.gameMessage2)
                         t.gameMessage2->hide({.onPlace = true,
                                               .delay = 550,
                                               .time = 250,
                                               .transition = "inCubic",
                                               .onComplete = [weak] {
                                                   auto s2 = weak.lock();
                                                   if (!s2 || s2->m_cleared) return;
                                                   // The pointers are dropped only when the last bubble
                                                   // has gone, and step 3 follows 300 ms later.
                                                   s2->trainInfo.gameMessage1.reset();
                                                   s2->trainInfo.gameMessage2.reset();
                                                   s2->trainInfo.arrowDown1.reset();
                                                   s2->trainInfo.arrowDown2.reset();
                                                   if (s2->trainInfo.currPhase != 3)
                                                       s2->nextStepAfter(300, "3");
                                               }});
                 }});
            // The layer has to lie above both bubbles to be the topmost thing on the board.
            self->trainInfo.continueLayer->toFront();
        },
        1, m_live);
}

void FillWord::trainStep3() {
    // Both the end of step 2 and a direct call can lead here; a second run would put another
    // spotlight over the first.
    if (trainInfo.currPhase == 3) return;
    trainInfo.currPhase = 3;
    const auto& d = Display::get();
    // The limit rises from 1 to 2, because this step asks the player to go to the second card and
    // back.
    cardsManager->setCardScrollLimit(2);
    cardsManager->setSwipeLocked(true, false);
    auto* slider = cardsManager->slider();
    const Bounds next = boundsOf(slider ? slider->leftTap : nullptr);
    auto first = cardsManager->getCardAtIndex(1);
    const double cardH = ClueCard::CardHeight();
    const double cardW = first ? first->cardWidth : ClueCard::CardWidth();
    const double cx = (next.xMin + next.xMax) / 2, cy = (next.yMin + next.yMax) / 2;
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    // The lit window opens as wide as the tap zone and then grows to the card's width: a card of
    // 500 and a zone of 80 give 420 more on the left. Nothing is added when the zone is at least
    // as wide as the card.
    const double widen = cardW - next.width();
    trainInfo.spotlight = DarkExcept::create({.parent = this,
                                              .x = cx,
                                              .y = cy,
                                              .width = next.width(),
                                              .height = cardH,
                                              .alpha = 0.45,
                                              .onComplete = [weak, widen] {
                                                  auto s = weak.lock();
                                                  if (s && s->trainInfo.spotlight && widen > 0)
                                                      s->trainInfo.spotlight->extendLeft(widen);
                                              }});
    trainInfo.spotlight->name = "trainSpotlight";

    HowToPlay::tapPlace(this, cx, cy + 0.2 * next.height(), 10, 1500, 2000, 1000);

    auto b = bubble(this, 410, 180, kStep3Next, 52);
    b->name = "trainMove";
    // 205 is half the width of 410, which puts the bubble's left edge on the edge of the screen.
    b->x = d.screenOriginX() + 205;
    b->y = next.yMax + 20 + heightOf(b, 180) / 2;
    b->beat(-1, 5000, 3000);
    trainInfo.cardsMessage = b;
    // The arrow stands left of the middle, at -102.5; trainStep3CardChanged later mirrors it to
    // the same distance on the right.
    trainInfo.cardsArrow = arrow(b, heightOf(b, 180), false, 140, 700, 200, -0.25 * 410);
    // From here on trainingCardChanged hands the card changes to trainStep3CardChanged.
    trainInfo.cardsStep = true;
    // The bubble was added after the finger and would cover it.
    if (auto f = HowToPlay::finger()) f->toFront();
}

void FillWord::trainStep3CardChanged(int oldPos, int newPos) {
    // The slide of the opening from the last card to the first is no move of the player's.
    if (oldPos == cardsManager->getCardsCount() && oldPos != 1) return;
    const auto& d = Display::get();
    auto* slider = cardsManager->slider();
    auto first = cardsManager->getCardAtIndex(1);
    const double cardW = first ? first->cardWidth : ClueCard::CardWidth();
    const Bounds next = boundsOf(slider ? slider->leftTap : nullptr);
    const Bounds prev = boundsOf(slider ? slider->rightTap : nullptr);
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    // The player has reached the second card, so spotlight, bubble and arrow turn to the way back.
    if (newPos == 2) {
        HowToPlay::stop();
        // The left edge of a zone as wide as the next one at the card's right end: with the centre
        // at 400, a card of 500 and a zone of 80 it is 570.
        const double dx = d.contentCenterX() + cardW / 2 - next.width();
        if (auto spot = trainInfo.spotlight) {
            spot->moveToX(dx);
            const double cy = (spot->windowTop + spot->windowBottom) / 2;
            // Scaling works from the top, so y makes up for it and the middle of the window keeps
            // its place: for cy = 300, 0.92 * 300 + 24 = 300.
            transition::to(spot, {.props = {{"yScale", 0.92}, {"y", cy * 0.08}}, .time = 350});
            spot->moveToX(dx + 20, 1000);
        }
        if (auto b = trainInfo.cardsMessage) {
            b->changeText({.text = kStep3Prev, .animMessage = true, .delay = 1000});
            // Ends with the bubble's right edge on the right edge of the screen, the mirror image
            // of its first place.
            transition::to(b, {.props = {{"x", d.screenOriginX() + d.actualContentWidth() - 205}},
                               .time = 400,
                               .delay = 1000});
        }
        if (auto a = trainInfo.cardsArrow) {
            transition::to(a, {.props = {{"alpha", 0.0}}, .time = 200, .delay = 1500});
            // Turns the arrow in a single jump at 1700 ms, when the fade before it has just ended,
            // so the flip is not seen. It comes back at 2500 ms.
            transition::to(
                a, {.props = {{"rotation", -150.0}, {"x", 0.25 * 410}}, .time = 0, .delay = 1700});
            transition::to(a, {.props = {{"alpha", 0.9}}, .time = 200, .delay = 2500});
        }
        const double px = (prev.xMin + prev.xMax) / 2 + 40;
        const double py = (prev.yMin + prev.yMax) / 2 + 0.2 * prev.height();
        performWithDelay(
            1000,
            [weak, px, py] {
                auto s = weak.lock();
                // The player may have gone back to the first card within this second; the step is
                // over then and no finger must appear.
                if (!s || s->m_cleared || !s->trainInfo.cardsStep) return;
                HowToPlay::tapPlace(s.get(), px, py, 10, 1000, 2000, 1000);
                if (auto f = HowToPlay::finger()) f->toFront();
            },
            1, m_live);
        return;
    }
    // Only the return to the first card ends the step.
    if (newPos != 1) return;
    HowToPlay::stop();
    if (auto b = trainInfo.cardsMessage) b->hide({.toRight = true});
    trainInfo.cardsMessage.reset();
    trainInfo.cardsArrow.reset();
    if (auto spot = trainInfo.spotlight) spot->hide();
    trainInfo.spotlight.reset();
    // For the rest of this visit the board leaves card changes alone.
    trainInfo.cardsStep = false;
    trainInfo.cardChangesMuted = true;
    // Leaves the bubble and the spotlight a second to go before step 4 darkens the board.
    nextStepAfter(1000, "4");
}

void FillWord::trainStep4() {
    const auto& d = Display::get();
    // Stays set until step 5, so it covers just the first answer.
    firstTraining = true;
    cardsManager->setCardScrollLimit(1);
    // Looked up by clue number, while the loop below goes by position; comparing the pointers
    // finds the card wherever it stands in the deck.
    auto card = cardsManager->getClueCard(1);
    for (int p = 1; p <= cardsManager->getCardsCount(); ++p)
        if (auto c = cardsManager->getCardAtIndex(p); c && c != card) c->alpha = 0;
    // The scroll view grows by the same factor that step 5 divides by, so each run of step 4 needs
    // one run of step 5 to restore the height.
    if (auto* slider = cardsManager->slider(); slider && slider->scrollView)
        slider->scrollView->setHeight(1.2 * slider->scrollView->height());
    if (card) {
        // The card grows by 0.07 and moves down by 30, and step 5 takes off the same amounts. The
        // tag lets step 5 stop this movement if the answer comes while it is still running.
        transition::to(card, {.props = {{"xScale2", card->xScale2 + 0.07},
                                        {"yScale2", card->yScale2 + 0.07},
                                        {"y", card->y + 30}},
                              .time = 400,
                              .easing = comm_utils::inOutCubicOvershoot2,
                              .tag = "trainCard"});
    }
    auto bg = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                           d.actualContentHeight(), this);
    bg->name = "trainCardsBg";
    bg->setFillColor(0.2, 0.2, 0.2);
    // The darkening covers the whole screen but takes no touches, so the player can drag over the
    // grid.
    bg->isHitTestable = false;
    bg->alpha = 0;
    bg->toBack();
    transition::to(bg, {.props = {{"alpha", 0.5}}, .time = 300});
    trainInfo.cardsBg = bg;
    // The header is outside the board, where the dark background cannot reach it, so it is dimmed
    // separately.
    if (sceneController && sceneController->header())
        transition::to(sceneController->header()->shared_from_this(),
                       {.props = {{"alpha", 0.3}}, .time = 300});

    const std::string answer = puzzle->answers.empty() ? "" : puzzle->answers.front();
    // Made without its entrance animation, because show below runs one with its own delay and an
    // onStart.
    auto b = bubble(this, 300, 160, kStep4 + answer, 52, 0, false, true);
    b->name = "trainAnswer1";
    // Half the width is 150, so the right edge stays 50 away from the edge of the screen.
    b->x = d.screenOriginX() + d.actualContentWidth() - 50 - 150;
    b->y = d.contentCenterY();
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    std::weak_ptr<GameMessage::Bubble> weakBubble = b;
    // The hand appears when the bubble starts to show. The order of the toFront calls matters: the
    // cards rise above the help on the grid, and the bubble above the cards.
    b->show({.delay = 800, .time = 800, .onStart = [weak, weakBubble] {
                 auto s = weak.lock();
                 if (!s || s->m_cleared || !s->cardsManager) return;
                 if (auto cells = s->puzzle->getCurrentClueAnswer(1))
                     HowToPlay::showHelpForLevel(*cells, *s->grid, 2000);
                 s->cardsManager->toFront();
                 if (auto m = weakBubble.lock()) m->toFront();
             }});
    trainInfo.prevMessage = b;
    // Lifts the block set in step 1; the player now has to enter the answer.
    blockInput = false;
}

void FillWord::trainStep5() {
    // Undoes what step 4 set up, piece by piece, before the praise appears, and must therefore
    // follow a step 4.
    firstTraining = false;
    HowToPlay::stop();
    // No limit and no lock: from now on the player may move through the whole deck.
    cardsManager->setCardScrollLimit(std::nullopt);
    cardsManager->setSwipeLocked(false);
    auto card = cardsManager->getClueCard(1);
    for (int p = 1; p <= cardsManager->getCardsCount(); ++p)
        if (auto c = cardsManager->getCardAtIndex(p))
            transition::to(c, {.props = {{"alpha", 1.0}}, .time = 100});
    if (auto* slider = cardsManager->slider(); slider && slider->scrollView)
        slider->scrollView->setHeight(slider->scrollView->height() / 1.2);
    if (card) {
        // The growing of step 4 must end first, or two transitions would pull at the same values.
        transition::cancelTag("trainCard");
        // The floor of 0.1 keeps the scale from reaching zero or turning negative.
        transition::to(card, {.props = {{"xScale2", std::max(0.1, card->xScale2 - 0.07)},
                                        {"yScale2", std::max(0.1, card->yScale2 - 0.07)},
                                        {"y", card->y - 30}},
                              .time = 400,
                              .easing = comm_utils::inOutCubicOvershoot2});
    }
    if (auto bg = trainInfo.cardsBg) fadeAway(bg, 0, 300);
    // The member is emptied at once, while fadeAway looks after the object itself until it has
    // gone.
    trainInfo.cardsBg.reset();
    if (sceneController && sceneController->header())
        transition::to(sceneController->header()->shared_from_this(),
                       {.props = {{"alpha", 1.0}}, .time = 300});
    if (auto b = trainInfo.prevMessage) b->hide({.time = 1000});
    trainInfo.prevMessage.reset();
    BravoText::showGreatText1({.parent = grid.get(), .text = std::string(kPraise), .x = 0, .y = 0});
    // Gives the praise time to play before the next bubble comes.
    nextStepAfter(2150, "6");
}

void FillWord::trainStep6(bool firstTime) {
    const auto& d = Display::get();
    // When the level opens on this step, the grid and the cards are still coming in, hence the
    // longer wait.
    const double s = firstTime ? 2600 : 500;
    const double gridTop = grid->localToContent(0, grid->top()).y;
    const double h = roomAboveGrid(*this, tablet() ? 10 : 30, 180);
    auto b = bubble(this, 400, h, kStep6, 49, s);
    b->name = "trainAnswer2";
    b->x = d.contentCenterX();
    // The bubble's lower edge keeps the gap above the grid: with the grid's top at 600, a gap of
    // 30 and a height of 180 the centre is at 480. heightOf is needed because the frame may have
    // grown.
    b->y = gridTop - (tablet() ? 10 : 30) - heightOf(b, h) / 2;
    const std::string answer = puzzle->answers.size() > 1 ? puzzle->answers[1] : "";
    DTextOptions t;
    // The line break moves the typed answer to the second line, which the bubble's own text leaves
    // empty.
    t.text = "\n" + answer;
    t.font = kit_text::fontOf(app_consts::tileFont);
    t.fontSize = 55;
    t.t1Color = std::string(colors::darkBlue);
    t.t2Color = std::string(colors::white);
    t.dx = 2;
    t.dy = 3;
    t.parent = b.get();
    // Typing starts 1800 ms after the bubble's delay, so at 2300 ms for the short wait and at 4400
    // ms for the long one.
    auto typed = IncrementalText::create({.text = t, .startDelay = s + 1800, .intraDelay = 400});
    typed->name = "trainTyped";
    typed->y = -8;
    std::weak_ptr<IncrementalText> weakTyped = typed;
    // The typed text is a child of the bubble, so the handler holds it weakly; a strong pointer
    // would make the two keep each other alive.
    b->onHide([weakTyped] {
        if (auto x = weakTyped.lock()) x->clear();
    });
    if (auto old = trainInfo.prevMessage) old->hide({.time = 1000});
    trainInfo.prevMessage = b;
}

void FillWord::trainStep7() {
    const auto& d = Display::get();
    if (auto old = trainInfo.prevMessage) {
        // The typing is stopped here and not left to the bubble's hiding, so no further letter
        // appears while it goes.
        if (auto typed = old->findByName("trainTyped"))
            if (auto it = std::dynamic_pointer_cast<IncrementalText>(typed)) it->clear();
        old->hide({.time = 500});
    }
    trainInfo.prevMessage.reset();
    const double gridTop = grid->localToContent(0, grid->top()).y;
    const double h = roomAboveGrid(*this, tablet() ? 10 : 30, 180);
    auto b = bubble(this, 400, h, kStep7, 50, 2000);
    b->name = "trainDone";
    b->x = d.contentCenterX();
    b->y = gridTop - (tablet() ? 10 : 30) - heightOf(b, h) / 2;
    // Scheduled together with the showing at 2000 ms, which leaves the send-off on the screen for
    // about four seconds.
    b->hide({.onPlace = true, .delay = 6000});
    trainInfo.prevMessage = b;
}

// ---------------------------------------------------------------- notes of other levels

void FillWord::trainProverb() {
    const auto& d = Display::get();
    auto* slider = cardsManager->slider();
    const Bounds next = boundsOf(slider ? slider->leftTap : nullptr);
    // One bubble tells three things: the first text from 2000 ms, the second at 4000, the third at
    // 6000, and it hides 2600 ms after the last change has ended.
    auto b = bubble(this, 410, 180, kProverb[0], 50, 2000);
    b->name = "trainProverb";
    b->x = d.screenOriginX() + 0.25 * d.actualContentWidth();
    b->y = next.yMax + 20 + heightOf(b, 180) / 2;
    arrow(b, heightOf(b, 180), false, -140, 2700, 200);
    std::weak_ptr<GameMessage::Bubble> weakBubble = b;
    // The text changes belong to the bubble and end with it, while the slide of the cards further
    // down belongs to the board and goes on without the bubble.
    performWithDelay(
        4000,
        [weakBubble] {
            if (auto m = weakBubble.lock())
                m->changeText({.text = kProverb[1], .animMessage = true});
        },
        1, Owner(b));
    performWithDelay(
        6000,
        [weakBubble] {
            auto m = weakBubble.lock();
            if (!m) return;
            m->changeText({.text = kProverb[2], .animMessage = true, .onComplete = [weakBubble] {
                               if (auto x = weakBubble.lock())
                                   x->hide({.onPlace = true, .delay = 2600, .time = 500});
                           }});
        },
        1, Owner(b));
    // The player may not swipe until the cards have been to the last one and back, since the slide
    // and a swipe would work against each other.
    cardsManager->setSwipeLocked(true);
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    performWithDelay(
        4000,
        [weak] {
            auto s = weak.lock();
            if (!s || s->m_cleared || !s->cardsManager) return;
            // Locked again, in case the lock was lifted during the four seconds of waiting.
            s->cardsManager->setSwipeLocked(true);
            s->cardsManager->scrollToCardIndex(
                s->cardsManager->getCardsCount(),
                [weak] {
                    auto s2 = weak.lock();
                    if (!s2 || s2->m_cleared || !s2->cardsManager) return;
                    s2->cardsManager->scrollToCardIndex(
                        1,
                        [weak] {
                            // The single place in this step that lifts the lock, reached only
                            // after both slides have ended.
                            if (auto s3 = weak.lock(); s3 && !s3->m_cleared && s3->cardsManager)
                                s3->cardsManager->setSwipeLocked(false);
                        },
                        1000, 300);
                },
                0, 1000);
        },
        1, m_live);
}

void FillWord::trainGroupNote() {
    const auto& d = Display::get();
    // The word for "all" stands in when the first card has no list; with five answers the text
    // shows "(5)".
    std::string count = "جميع";
    if (!cards.empty() && cards.front()->hasAnswersList)
        count = "(" + std::to_string(cards.front()->answers.size()) + ")";
    auto* slider = cardsManager->slider();
    const Bounds next = boundsOf(slider ? slider->leftTap : nullptr);
    auto b = bubble(this, comm_device::isTall() ? 430 : 480, 200,
                    "في هذه البطاقة عليك\nايجاد " + count + " إجابات ", 48, 0, true);
    b->name = "trainGroup";
    b->x = d.contentCenterX();
    // Deliberately overlaps the deck a little: for a height of 200 the centre is 80 below the tap
    // zone's bottom, so the top edge lies 20 above it.
    b->y = next.yMax + 0.4 * heightOf(b, 200);
    b->beat(2, 3000, 3000);
    // The drag handlers tell by the phase which note is up and how it should give way.
    trainInfo.phase = "groupLevel";
    trainInfo.prevMessage = b;
    trainInfo.noteMoved = false;
}

void FillWord::trainFillNote() {
    const auto& d = Display::get();
    auto card = cardsManager->getCurCard();
    // Without a showing card the bottom is estimated from the position of the deck's group.
    double cardBottom = cardsManager->group().localToContent(0, 0).y + ClueCard::CardHeight();
    if (card) cardBottom = card->localToContent(0, 0).y + ClueCard::CardHeight() / 2;
    auto b = bubble(this, comm_device::isTall() ? 390 : 450, 170, kFillNote, 49, 800, true);
    b->name = "trainFill";
    b->x = d.contentCenterX();
    b->y = cardBottom + 20 + heightOf(b, 170) / 2;
    b->beat(4, 2500, 3000);
    // After level 20 the note leaves by itself; up to there it waits for a tap, or from level 11
    // for the first drag.
    if (puzzleIndex > 20) b->hide({.onPlace = true, .delay = 5000, .time = 450});
    trainInfo.phase = "fillLevel";
    trainInfo.prevMessage = b;
    trainInfo.noteDragged = false;
    if (card && card->qBody) comm_utils::smoothBeating(card->qBody, 2000, 0.05, 900, true);
}

void FillWord::trainingDragUpdate() {
    // Moves the note out of the way when the player starts to drag. The flags let this happen
    // once, although a drag sends many updates; otherwise each update would push the bubble
    // further down.
    auto b = trainInfo.prevMessage;
    if (!b || b->hiding || !trainInfo.phase) return;
    if (*trainInfo.phase == "groupLevel") {
        if (trainInfo.noteMoved) return;
        trainInfo.noteMoved = true;
        transition::to(b, {.props = {{"y", b->y + 50}}, .time = 320, .easing = "outSine"});
    } else if (*trainInfo.phase == "fillLevel") {
        if (trainInfo.noteDragged) return;
        trainInfo.noteDragged = true;
        // A Fill note leaves for good from level 11 on; in earlier levels it drops by 90 and stays
        // there, since trainingDragEnd handles Group notes only.
        if (puzzleIndex > 10)
            b->hide({.onPlace = true, .time = 300});
        else
            transition::to(b, {.props = {{"y", b->y + 90}}, .time = 250, .easing = "outSine"});
    }
}

void FillWord::trainingDragEnd() {
    auto b = trainInfo.prevMessage;
    // An empty phase compares as different from "groupLevel", so this also covers a board without
    // any note.
    if (!b || b->hiding || trainInfo.phase != "groupLevel" || !trainInfo.noteMoved) return;
    trainInfo.noteMoved = false;
    transition::to(b,
                   {.props = {{"y", b->y - 50}}, .time = 350, .delay = 200, .easing = "inOutSine"});
}

void FillWord::trainingWordFound() {
    // Forgets the move without undoing it: a drag end that follows finds nothing to take back, and
    // the note stays where it is, 50 lower.
    trainInfo.noteMoved = false;
}

void FillWord::trainHintLetter() {
    auto cells = puzzle->getCurrentClueAnswer(1);
    if (!cells) return;
    HowToPlay::showHelpForLevel(*cells, *grid, 2000);
    // Only the darkening and the raised tiles show: the hand stays invisible.
    if (auto f = HowToPlay::finger()) f->alpha = 0;
    // Lifts the deck above the darkening that the help has just put over the board.
    cardsManager->toFront();
}

// ---------------------------------------------------------------- level 4

void FillWord::trainPaintLetter(bool sh, bool firstTime) {
    // The notes keep coming back until this setting is stored; nothing in this step stores it.
    if (!settingUnset(app_settings::paintShExp)) return;
    const auto& d = Display::get();
    const double H = d.actualContentHeight();
    // Removed at once and not hidden, so that two notes never stand on top of each other.
    if (auto old = trainInfo.paintLetterMsg) old->removeSelf();
    auto b = bubble(this, 470, 220, paintLetterText(sh ? kShLetter : kTaLetter), 56,
                    firstTime ? 2000 : 200, true);
    b->name = "trainPaintLetter";
    // The grid may be scaled, so distances on the screen need the scaled width.
    const double cw = grid->getCellWidth() * grid->xScale;
    // One cell to the right for the first letter, half a cell to the left for the other;
    // trainingLevel4Card relies on this distance of 1.5 cells when it moves the note between them.
    b->x = d.contentCenterX() + (sh ? cw : -0.5 * cw);
    b->y = d.screenOriginY() + (sh ? 0.53 : 0.60) * H;
    // On a short screen the grid stands higher: the note keeps above the letter it points at
    // (the answer's second letter), so that its arrow, not the bubble, reaches the tile.
    if (auto cells = puzzle->getAnswersCells(sh ? kShAnswer : kTaAnswer);
        cells && cells->size() > 1)
        if (auto tile = tileAt((*cells)[1])) {
            const double tileTop = tile->contentBounds().yMin;
            // y grows downwards, so the smaller value is the higher place: with a tile top at 500
            // and a height of 220 the limit is 500 - 100 - 110 = 290.
            b->y = std::min(b->y, tileTop - 100 - heightOf(b, 220) / 2);
        }
    if (auto a = arrow(b, heightOf(b, 220), true, 10, firstTime ? 2300 : 500, 100)) {
        if (auto img = std::dynamic_pointer_cast<Image>(a))
            img->tint = colors::toRGB(colors::bronze);
    }
    trainInfo.paintLetterMsg = b;
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    std::weak_ptr<GameMessage::Bubble> weakBubble = b;
    b->onHide([weak, weakBubble] {
        auto s = weak.lock();
        // An old note may finish hiding after a new one has taken its place; the comparison keeps
        // it from clearing the new one.
        if (s && s->trainInfo.paintLetterMsg == weakBubble.lock())
            s->trainInfo.paintLetterMsg.reset();
    });
    // The timer of an earlier note must not survive into this one. The 8000 ms include the
    // bubble's own delay, so a first note is up for about six seconds.
    if (trainInfo.paintLetterEnd) engine::cancel(trainInfo.paintLetterEnd);
    trainInfo.paintLetterEnd = performWithDelay(
        8000,
        [weakBubble] {
            if (auto m = weakBubble.lock()) m->hide({.onPlace = true});
        },
        1, Owner(b));
}

void FillWord::trainingLevel4Card(int newPos) {
    auto card = cardsManager->getCardAtIndex(newPos);
    // A missing card or answer becomes an empty text, which matches none of the answers below.
    const std::string answer = card && card->clue ? card->clue->answer.value_or("") : "";
    if (settingUnset(app_settings::paintShExp)) {
        auto note = trainInfo.paintLetterMsg;
        const bool sh = answer == kShAnswer, ta = answer == kTaAnswer;
        // The card has nothing to do with either letter, so a note still showing is sent away.
        if (!sh && !ta) {
            if (note) note->hide({.onPlace = true});
            trainInfo.paintLetterMsg.reset();
        } else if (!note || note->hiding) {
            // No usable note is up, so a new one is made; one that is already hiding cannot be
            // kept.
            runTraining(sh ? "paintLetterExp" : "paintLetterExp2", false);
        } else {
            // The note stays and is turned to the other letter. Whatever was moving or fading it
            // is stopped first, and its scale and alpha are put back in case it was caught
            // halfway.
            transition::cancel(note.get());
            if (note->text) transition::cancel(note->text);
            note->xScale = note->yScale = note->alpha = 1;
            if (trainInfo.paintLetterEnd) engine::cancel(trainInfo.paintLetterEnd);
            std::weak_ptr<GameMessage::Bubble> weakBubble = note;
            // The 8000 ms start again, so the new text gets its full time.
            trainInfo.paintLetterEnd = performWithDelay(
                8000,
                [weakBubble] {
                    if (auto m = weakBubble.lock()) m->hide({.onPlace = true});
                },
                1, Owner(note));
            const double cw = grid->getCellWidth() * grid->xScale;
            const double ch = grid->getCellHight() * grid->yScale;
            // Bridges the two places used in trainPaintLetter, from -0.5 to +1 cell width or back:
            // with a width of 80 the note moves by 120, and one row up or down.
            transition::to(note, {.props = {{"x", note->x + (sh ? 1.5 : -1.5) * cw},
                                            {"y", note->y + (sh ? -ch : ch)}},
                                  .time = 300});
            note->changeText(
                {.text = paintLetterText(sh ? kShLetter : kTaLetter), .animMessage = true});
        }
    }
    // The picture step has its own setting and does not depend on the painted-letter notes.
    if (card && answer == kPictureAnswer && settingUnset(app_settings::cardScaleExp) &&
        !card->showScaleTrain)
        runTraining("scaleImage1", false);
}

void FillWord::trainScaleImage() {
    auto card = cardsManager->getCurCard();
    if (!card || card->showScaleTrain || !settingUnset(app_settings::cardScaleExp)) return;
    const auto& d = Display::get();
    // Marks the card so that coming back to it does not start the step again.
    card->showScaleTrain = true;
    // Holds until endScaleImage or clearTraining takes it back.
    card->skipMinimize = true;
    trainInfo.scaleCard = card;
    auto ov = comm_utils::createBgOverlay(this, 0.57, 100, 300, [] { return true; });
    ov->name = "trainScaleOverlay";
    trainInfo.scaleOverlay = ov;
    // The deck is raised after the overlay has been made, so the cards stay bright above the
    // darkening.
    cardsManager->toFront();
    const Point c = card->localToContent(0, 0);
    const double cardH = ClueCard::CardHeight() * card->yScale;
    HowToPlay::tapPlace(this, d.contentCenterX() + 40, c.y + cardH / 4, 10, 1500, 2000, 1000);
    // With a scene the bubble hangs on the scene's view and does not go away with the board's
    // children, which is why clearTraining has to remove it.
    Group* parent = sceneController && sceneController->view() ? sceneController->view() : this;
    auto b = bubble(parent, 400, 180, kScale1, 50, 0, false, true);
    b->name = "trainScale";
    // 200 is half the width, which leaves 5 between the bubble and the left edge, or 20 on a
    // tablet.
    b->x = d.screenOriginX() + (tablet() ? 20 : 5) + 200;
    b->y = c.y + 0.75 * heightOf(b, 180);
    b->show({.delay = 200, .fromLeft = true});
    b->beat(-1, 5000, 3000);
    trainInfo.scaleMessage = b;
    cardsManager->setSwipeLocked(true);
    if (auto* slider = cardsManager->slider()) slider->justMoved = false;
    std::weak_ptr<FillWord> weak = std::static_pointer_cast<FillWord>(shared_from_this());
    // The handler lives in the deck, so it holds the board weakly and answers false once the board
    // has been cleared.
    cardsManager->setOnCardTapped([weak](ClueCard& tapped) {
        auto s = weak.lock();
        return s && !s->m_cleared && s->trainScaleTapped(tapped);
    });
}

bool FillWord::trainScaleTapped(ClueCard& tapped) {
    // Sorts the taps of the picture step: one on the card itself leads to the second text, one on
    // a copy completes the step, and one on a different card sends the slider to its last position
    // while the step goes on.
    auto card = trainInfo.scaleCard.lock();
    if (!card) return false;
    const auto& d = Display::get();
    if (tapped.isCopy) {
        // Stored before the step is taken down; trainScaleImage tests it and will not start again.
        app_settings::set(app_settings::cardScaleExp, true);
        endScaleImage();
        return false;
    }
    if (&tapped != card.get()) {
        cardsManager->scrollToCardIndex(cardsManager->getCardsCount(), nullptr, 0, 0);
        return true;
    }
    HowToPlay::stop();
    const Point c = card->localToContent(0, 0);
    // This finger goes on the display's top layer and not on the board, unlike the one of the
    // first text.
    HowToPlay::tapPlace(d.top().get(), d.contentCenterX(), c.y + 250, 10, 1500, 2000, 1000);
    if (auto b = trainInfo.scaleMessage) {
        b->changeText({.text = kScale2, .animMessage = true});
        b->toFront();
        // Clears the space above by a sixth of the height: 200 on a screen of 1200.
        transition::to(b, {.props = {{"y", b->y + d.actualContentHeight() / 6}}, .time = 300});
    }
    return false;
}

void FillWord::endScaleImage() {
    // Takes back what trainScaleImage changed on the card, the deck and the screen, except the
    // showScaleTrain mark, which stays on the card.
    if (auto card = trainInfo.scaleCard.lock()) card->skipMinimize = false;
    HowToPlay::stop();
    if (auto ov = trainInfo.scaleOverlay) ov->removeSelf();
    trainInfo.scaleOverlay.reset();
    if (auto b = trainInfo.scaleMessage) b->hide({});
    trainInfo.scaleMessage.reset();
    if (cardsManager) {
        cardsManager->setSwipeLocked(false);
        // Without this, later taps on the cards would still go through trainScaleTapped.
        cardsManager->setOnCardTapped(nullptr);
    }
}

} // namespace vendrix
