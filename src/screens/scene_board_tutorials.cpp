// The level scene's hint tutorials and its reminder. Levels 2, 3 and 4 teach the flash, the bulb
// and the paint: the hint's button stands large in the middle of the screen with a message, flies
// to its place in the footer and waits for a tap; that use explains what the hint did, and the
// hint counts as explained at the next found word (or the next use of it). Level 5 reminds the
// player of the free hints with a spotlight on the footer.
#include "cards/TileColors.h"
#include "core/Hint.h"
#include "core/app_settings.h"
#include "core/comm/utils.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "screens/scene_board.h"
#include "ui/HowToPlay.h"
#include "core/colors.h"

namespace vendrix::scene_board {

using namespace engine;

namespace {

constexpr double kTutorialStartMs = 650;
constexpr const char* kArrow = "res2/gameplay/training/arrow.png";
constexpr const char* kTapHere = "إضغط هنا";
constexpr const char* kReminder = "لا تنسى إستعمال المساعدات المجانية!";

const char* tutorialText(int kind) {
    switch (kind) {
    case 1:
        return "مساعدة\nكشف حرف!";
    case 2:
        return "مساعدة\nكشف عدد الحروف لكل إجابة!";
    default:
        return "مساعدة\nتلوين الحروف بحسب الوان البطاقات!";
    }
}

// Accepts true or any number but 0; any other type counts as not explained. wordFound stores the
// number 3.
bool explained(int kind) {
    auto v = app_settings::getAtIndex(app_settings::hintExplained, kind);
    return (v.is_boolean() && v.get<bool>()) || (v.is_number() && v.get<double>() != 0);
}

// A small arrow on a bubble's edge that pops in from a thin line.
DisplayObjectPtr edgeArrow(Group* bubble, double x, double y, double rotation, double delay) {
    auto a = Image::create(kArrow, 0, 0, bubble);
    // Callers must expect null here when the picture can't be loaded.
    if (!a) return nullptr;
    a->name = "hintArrow";
    // Anchored at the middle of its top edge, so the arrow grows out from that point as yScale
    // rises.
    a->setAnchor(0.5, 0);
    a->x = x;
    a->y = y;
    a->rotation = rotation;
    a->alpha = 0.9;
    transition::from(a, {.props = {{"alpha", 0.0}, {"yScale", 0.1}},
                         .time = 200,
                         .delay = delay,
                         .easing = "outSine"});
    return a;
}

// A bubble whose text fits its frame: a text that wraps to more lines than the frame holds is
// set a little smaller, and when that is not enough the frame grows taller.
std::shared_ptr<GameMessage::Bubble> fittedBubble(GameMessage::Options o) {
    // Leaves 30 units of room around the text. A bubble without text never counts as too tall.
    auto tooTall = [](const std::shared_ptr<GameMessage::Bubble>& b, double height) {
        return b->text && b->text->height() + 30 > height;
    };
    const double size = o.fSize;
    auto b = GameMessage::create(o);
    // Tries 0.9, 0.8 and 0.7 of the asked size, for 48 that is 43.2, 38.4 and 33.6. The options
    // are fixed when a bubble is created, so each try replaces it with a new one.
    for (double f = 0.9; tooTall(b, o.height) && f > 0.65; f -= 0.1) {
        b->removeSelf();
        o.fSize = size * f;
        b = GameMessage::create(o);
    }
    // The text stays at the last size tried and the frame is made to fit it.
    if (tooTall(b, o.height)) {
        o.height = b->text->height() + 30;
        b->removeSelf();
        b = GameMessage::create(o);
    }
    // Kept on the bubble because the frame may now be taller than the caller asked for;
    // showHintExplanation reads it to place the bubble and its arrows.
    b->setProperty("frameHeight", o.height);
    return b;
}

} // namespace

// Decides who unlocks swiping on the deck: level 1's walkthrough, a hint tutorial, or this method
// when neither applies.
void SceneBoard::footerArrived() {
    if (!board || board->cleared() || leaving) return;
    // Level 1's walkthrough unlocks the deck itself once its first answer is found.
    if (level == 1 && board->trainInfo.phase == "1") return;
    // The hint kind is the level less one: level 2 teaches kind 1, level 3 kind 2 and level 4 kind
    // 3. explainHint then unlocks the deck itself near its end.
    if ((level == 2 || level == 3 || level == 4) && !explained(level - 1)) {
        explainHint(level - 1);
        return;
    }
    if (board->cardsManager) board->cardsManager->setSwipeLocked(false);
}

bool SceneBoard::tutorialUse(int kind) const {
    if (!footer || !footer->onTraining || footer->onTraining->shown) return false;
    // Only the paint tutorial can run while the paint button can be tapped.
    return kind == 3 || footer->onTraining->hintType == kind;
}

void SceneBoard::hintButtonTapped(int kind) {
    if (!footer || !footer->isEnabled) return;
    auto& t = footer->onTraining;
    // While the tutorial button is still on its way, taps on every hint button are dropped.
    if (t && t->prepare) return;
    // The first use of the hint being taught closes the tutorial and then goes on to the hint from
    // the callback. Other hints, and later uses, go straight on.
    if (t && t->hintType == kind && !t->shown && t->hide) {
        auto tok = token();
        t->hide([this, tok, kind] {
            if (tok.alive()) hintClicked(kind);
        });
        return;
    }
    hintClicked(kind);
}

// Times from the call: the dark layer and the button appear at 650 ms, the message at 1450, and
// the button flies home from 3650 to 4150. The tutorial then waits for a tap, which runs the hide
// stored in onTraining.
void SceneBoard::explainHint(int kind) {
    auto button = footer ? footer->buttonOf(kind) : nullptr;
    if (!button || !board) return;
    const auto& d = Display::get();
    const double delay = kTutorialStartMs;
    auto& composer = Composer::get();
    // The back key stays off until the tutorial's hide has finished or endHintTutorial gives it
    // back; a new way out of the tutorial has to do the same.
    composer.backDisabled = true;

    button->isVisible = true;
    // The resting scale and place are read before the button is enlarged and moved, as the flight
    // home needs them.
    const double s = button->xScale;
    const double homeX = button->x, homeY = button->y;
    // The message is a child of the button, so it is measured in the button's unscaled units: a
    // width of 120 at scale 0.8 gives 150, and a flash message of 270. The lower bound prevents a
    // division by zero.
    const double bw = button->contentWidth() / std::max(s, 0.01);
    const double bh = button->contentHeight() / std::max(s, 0.01);
    button->xScale = button->yScale = 1.5 * s;
    board->setInputBlock(true);
    auto tag = footer->tagOf(kind);
    if (tag) tag->isVisible = false;

    // The dark layer over the whole screen, in the footer, under the button.
    auto overlay = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                                d.actualContentHeight(), footer.get());
    overlay->name = "hintTutorialOverlay";
    overlay->setFillColor(0, 0, 0);
    overlay->alpha = 0;
    // Returning true marks the touch as handled, so it doesn't go on to what lies under the dark
    // layer.
    overlay->addEventListener("touch", [](Event&) { return true; });
    overlay->addEventListener("tap", [](Event&) { return true; });
    transition::to(overlay, {.props = {{"alpha", 0.5}}, .time = 300, .delay = delay});
    button->toFront();

    button->x = d.contentCenterX();
    // Half a screen above its resting place: from 1200 on a screen 1280 high the button goes to
    // 560.
    button->y = homeY - 0.5 * d.actualContentHeight();
    transition::from(button, {.props = {{"alpha", 0.0}, {"xScale", 0.1}, {"yScale", 0.1}},
                              .time = 300,
                              .delay = delay,
                              .easing = "inOutSine",
                              .onComplete = [weak = std::weak_ptr<SpineButton>(button)] {
                                  if (auto b = weak.lock(); b && !b->disposed())
                                      b->addAnimation("idle", true);
                              }});

    // The message stands above the button and flies with it; it keeps its own size.
    auto onTapped = std::make_shared<std::function<void()>>();
    // The bubble wants its click handler now, but the handler needs the bubble and the tutorial
    // state made below. It therefore calls through onTapped, which stays empty until the end of
    // this method.
    auto msg = fittedBubble({.parent = button.get(),
                             .width = (kind == 3 ? 2.0 : 1.8) * bw,
                             .height = kind == 3 ? 220.0 : 200.0,
                             .text = tutorialText(kind),
                             .fSize = 48,
                             .delay = delay + 800,
                             .onClicked = [onTapped] {
                                 if (*onTapped) (*onTapped)();
                             }});
    msg->name = "hintTutorialMessage";
    msg->x = 0;
    msg->y = -1.1 * bh;

    // prepare holds back taps until the button has landed. hide is filled in just below, once the
    // pointers it captures exist.
    footer->onTraining =
        BoardFooter::Training{.hintType = kind, .prepare = true, .shown = false, .hide = {}};
    auto tok = token();
    // These closures are kept by the footer and by the bubble itself; a strong pointer to the
    // bubble in its own click handler would keep it alive for good.
    std::weak_ptr<GameMessage::Bubble> weakMsg = msg;
    std::weak_ptr<Rect> weakOverlay = overlay;
    std::weak_ptr<SpineButton> weakButton = button;

    // Fades the dark layer and hides the message side by side; finish follows the message and
    // gives the controls back.
    footer->onTraining->hide = [this, tok, kind, weakMsg, weakOverlay,
                                weakButton](std::function<void()> callback) {
        if (!tok.alive()) return;
        if (auto o = weakOverlay.lock())
            transition::to(o, {.props = {{"alpha", 0.0}}, .time = 300, .onComplete = [weakOverlay] {
                                   if (auto x = weakOverlay.lock()) x->removeSelf();
                               }});
        auto finish = [this, tok, kind, callback, weakButton] {
            if (!tok.alive()) return;
            Composer::get().backDisabled = false;
            // The callback runs while shown is still false, so tutorialUse answers true for this
            // hint during it. Setting shown earlier would make this look like an ordinary use.
            if (callback) callback();
            // The callback may have changed the scene, so the footer, the training and the board
            // are checked again from here on.
            if (!footer) return;
            if (auto tag = footer->tagOf(kind)) {
                tag->isVisible = true;
                transition::from(tag, {.props = {{"xScale", 0.1}, {"yScale", 0.1}},
                                       .time = 300,
                                       .delay = 600,
                                       .easing = comm_utils::inOutCubicOvershoot2});
            }
            // After the flash tutorial the video button appears too if it was hidden, at 900 ms,
            // just as the tag's pop-in from 600 to 900 ends.
            if (kind == 1)
                if (auto v = footer->videoButton; v && !v->isVisible) {
                    v->isVisible = true;
                    const double vs = v->xScale;
                    transition::from(v, {.props = {{"xScale", 0.1 * vs}, {"yScale", 0.1 * vs}},
                                         .time = 300,
                                         .delay = 900,
                                         .easing = comm_utils::inOutCubicOvershoot2});
                }
            // From now on the next found word records the hint as explained.
            if (footer->onTraining) footer->onTraining->shown = true;
            // A board that has been cleared by now stays blocked.
            if (board && !board->cleared()) board->setInputBlock(false);
        };
        auto m = weakMsg.lock();
        // If the message is gone or already on its way out, finish runs directly; otherwise the
        // back key and the board would stay blocked.
        if (m && !m->hiding) {
            transition::cancel(m.get());
            m->hide({.onPlace = true, .onComplete = finish});
        } else {
            finish();
        }
    };

    // A tap before the button has arrived is not taken: the bubble stays tappable.
    auto tapped = [this, tok, kind, weakMsg] {
        auto m = weakMsg.lock();
        if (!tok.alive() || !footer || !footer->onTraining || !m) return;
        auto& t = *footer->onTraining;
        if (t.prepare || t.shown || t.hintType != kind || !t.hide) {
            // Takes the click back so that the bubble accepts another tap later.
            m->clicked = false;
            return;
        }
        // A copy, because what runs inside may reset onTraining and with it destroy the function
        // being executed.
        auto hide = t.hide;
        hide([this, tok, kind] {
            if (tok.alive()) hintClicked(kind);
        });
    };
    *onTapped = tapped;

    // To its place in the footer, where taps are taken.
    transition::to(button, {.props = {{"x", homeX}, {"y", homeY}, {"xScale", s}, {"yScale", s}},
                            .time = 500,
                            .delay = delay + 3000,
                            .onComplete = [this, tok] {
                                // Reached at 4150 ms; from here taps on the button and on the
                                // message count.
                                if (tok.alive() && footer && footer->onTraining)
                                    footer->onTraining->prepare = false;
                            }});
    // Comes at 4050 ms, 100 ms before the landing, so a tap on the new text in that gap is still
    // turned down by prepare. The owner token ties the timer to the scene.
    performWithDelay(
        delay + 3400,
        [this, tok, weakMsg] {
            if (!tok.alive()) return;
            if (auto m = weakMsg.lock(); m && !m->hiding) {
                m->changeText({.text = kTapHere,
                               .animMessage = true,
                               .newScaleX = 0.8,
                               .newScaleY = 0.9,
                               .textSize = 60,
                               .onComplete = [weakMsg] {
                                   if (auto x = weakMsg.lock(); x && !x->hiding) x->beat(-1);
                               }});
            }
            // footerArrived left the deck locked for the length of the tutorial; it is released
            // here.
            if (board && !board->cleared() && board->cardsManager)
                board->cardsManager->setSwipeLocked(false);
        },
        1, Owner(tok));
}

void SceneBoard::showHintExplanation(int kind) {
    if (!board || board->cleared() || !board->cardsManager) return;
    const auto& d = Display::get();
    const double w = kind == 2 ? 300 : 340;
    auto msg = fittedBubble({.parent = view(),
                             .width = w,
                             .height = 150,
                             .text = Hint::helpText(kind).value_or(""),
                             .fSize = 48,
                             .noAnim = true,
                             .clickToContinue = true});
    msg->name = "hintExplanation";
    // The real frame height, which may be more than the 150 asked for.
    const double h = msg->getProperty("frameHeight").value_or(150);
    if (kind == 1) {
        // Remembers that this scene started the how-to-play, so that wordFound and endHintTutorial
        // know to stop it.
        trainingInfo.showingHowToPlay = true;
        board->showTraining("hintLetter");
    }
    trainingInfo.gameMessage = msg;
    std::weak_ptr<GameMessage::Bubble> weakMsg = msg;
    auto tok = token();
    msg->onHide([this, tok, weakMsg] {
        // Lets go of the message only if it is still the current one; a newer message must keep
        // its place.
        if (tok.alive() && trainingInfo.gameMessage == weakMsg.lock())
            trainingInfo.gameMessage.reset();
    });
    // The message leaves by itself after ten seconds unless a tap or a found word removes it
    // earlier.
    msg->hide({.onPlace = true, .delay = 10000});

    // Sits 4 units inside the top edge, left of the middle: at x -34 and y -71 for a frame of 340
    // by 150.
    auto first = edgeArrow(msg.get(), -0.1 * w, -h / 2 + 4, 140, 700);

    // Under the answer tiles of the deck's first card.
    Point T{d.contentCenterX(), d.contentCenterY()};
    // Without a card or its answer tiles, the screen centre and a size of zero stand in, so the
    // message still gets a place.
    double tilesW = 0, tilesH = 0;
    auto card = board->cardsManager->getCardAtIndex(1);
    if (card && card->answerTiles) {
        T = card->answerTiles->localToContent(0, 0);
        const auto b = card->answerTiles->contentBounds();
        tilesW = b.width();
        tilesH = b.height();
    }
    const double cx = d.contentCenterX();
    // For a frame of 340 by 150 the flash message has its left edge on the screen's centre line
    // and its top edge 25 under the tiles' origin. The bulb message moves with the tiles' size:
    // tiles 200 by 60 shift it 120 right and 48 further down.
    if (kind == 1) {
        msg->x = cx + w / 2;
        msg->y = T.y + h / 2 + 25;
    } else if (kind == 2) {
        msg->x = cx + 0.6 * tilesW;
        msg->y = T.y + h / 2 + 25 + 0.8 * tilesH;
    } else {
        msg->x = cx + 0.7 * w;
        msg->y = T.y + h / 2 - 40;
    }
    msg->show({});

    if (kind == 3) {
        auto current = board->cardsManager->getCurCard();
        // The arrows take the text colour of the current card, or of a blue card when there is
        // none.
        const int colour = current ? current->getColor() : TileColors::BLUE;
        const Color c = colors::toRGB(TileColors::textColor(colour).value_or("#ffffff"));
        // Casting a null pointer gives null, so a missing arrow is simply left untinted.
        if (auto img = std::dynamic_pointer_cast<Image>(first)) img->tint = c;
        // Comes 800 ms after the first arrow, on the bottom edge and 50 further left.
        if (auto second = edgeArrow(msg.get(), -0.1 * w - 50, h / 2 - 4, 60, 1500))
            if (auto img = std::dynamic_pointer_cast<Image>(second)) img->tint = c;
        if (current && current->dots) current->dots->highlightDot(1);
    }
}

// Drops the tutorial's state without writing to hintExplained, so ending it this way doesn't by
// itself count as explained.
void SceneBoard::endHintTutorial() {
    if (footer && footer->onTraining) {
        // Its hide has not finished (or not started): the key it took is given back.
        if (!footer->onTraining->shown) Composer::get().backDisabled = false;
        footer->onTraining.reset();
    }
    if (trainingInfo.showingHowToPlay) HowToPlay::stop();
    trainingInfo.showingHowToPlay = false;
    trainingInfo.gameMessage.reset();
}

void SceneBoard::wordFound(const std::string&) {
    if (trainingInfo.showingHowToPlay) {
        HowToPlay::stop();
        trainingInfo.showingHowToPlay = false;
    }
    if (auto m = trainingInfo.gameMessage) {
        // The member is emptied before the hide, while the local copy keeps the bubble alive, so
        // the message's onHide finds nothing left to clear.
        trainingInfo.gameMessage.reset();
        m->hide({.onPlace = true});
    }
    // A word found before the hint has been used leaves the tutorial as it is, still waiting for
    // its tap.
    if (footer && footer->onTraining && footer->onTraining->shown) {
        app_settings::setAtIndex(app_settings::hintExplained, footer->onTraining->hintType, 3);
        footer->onTraining.reset();
    }
}

void SceneBoard::NotifyHints(double delayMs, double hideDelayMs) {
    const auto& d = Display::get();
    const double W = d.actualContentWidth(), H = d.actualContentHeight();
    auto msg = fittedBubble({.parent = view(),
                             .width = 0.45 * W,
                             .height = 200,
                             .text = kReminder,
                             .fSize = 48,
                             .noAnim = true,
                             .clickToContinue = true});
    msg->name = "hintReminder";
    msg->x = d.contentCenterX();
    msg->y = d.contentCenterY() + 100;
    // Stays invisible until the delayed show starts; onStart then turns it on, or leaves it hidden
    // if the player is already leaving.
    msg->isVisible = false;
    auto tok = token();
    std::weak_ptr<GameMessage::Bubble> weakMsg = msg;
    msg->show(
        {.delay = delayMs, .onStart = [this, tok, weakMsg, W, H] {
             if (!tok.alive() || leaving) return;
             auto m = weakMsg.lock();
             if (!m) return;
             m->isVisible = true;
             const auto& dd = Display::get();
             auto dim = Rect::create(dd.contentCenterX(), dd.contentCenterY(), W, H, view());
             dim->name = "hintReminderDim";
             dim->setFillColor(0, 0, 0);
             dim->alpha = 0;
             // Touches are swallowed for as long as the layer exists, 3850 ms from its start.
             dim->addEventListener("touch", [](Event&) { return true; });
             dim->addEventListener("tap", [](Event&) { return true; });
             dim->effect.set("iris");
             // Where the buttons rest (they may still be on their way in).
             const double footerY = footer ? footer->top + footer->height / 2 : dd.contentHeight();
             dim->effect.set("centerX", 0.5);
             // The spotlight's centre is a fraction of the screen height: a footer centred at 1200
             // on a screen 1280 high, with origin 0, gives 0.9375.
             dim->effect.set("centerY", (footerY - (dd.screenOriginY())) / std::max(H, 1.0));
             dim->effect.set("aperture", 0);
             dim->effect.set("aspectRatio", 0.1);
             dim->effect.set("smoothness", 0.05);
             // A height of 1200 gives a scale of 2.5. The stretch pushes the spotlight's centre
             // below the screen, and easing back to 1 brings it up onto the footer.
             dim->yScale = 2 * (H + 300) / H;
             transition::to(dim, {.props = {{"alpha", 0.45}}, .time = 300, .delay = 300});
             transition::to(
                 dim,
                 {.props = {{"yScale", 1.0}}, .time = 1000, .delay = 700, .easing = "inOutSine"});
             // The spotlight opens while the layer is still sliding, which ends at 1700 ms.
             transition::to(dim, {.props = {{"effect.aperture", 0.09}},
                                  .time = 200,
                                  .delay = 1000,
                                  .easing = "inOutSine"});
             std::weak_ptr<Rect> weakDim = dim;
             // Opens the hole over the whole layer, so the dimming clears away before the layer is
             // removed.
             transition::to(dim, {.props = {{"effect.aperture", 1.0}, {"effect.aspectRatio", 0.5}},
                                  .time = 350,
                                  .delay = 3500,
                                  .easing = "inOutQuad",
                                  .onComplete = [weakDim] {
                                      if (auto x = weakDim.lock()) x->removeSelf();
                                  }});
             if (footer) {
                 footer->isVisible = true;
                 if (footer->flashButton) footer->flashButton->alpha = 1;
             }
             // The dark layer was added to the view after the message and would otherwise cover
             // it.
             m->toFront();
         }});
    // Queued right away beside the delayed show; hideDelayMs is a delay of its own and is not
    // added to delayMs.
    msg->hide({.delay = hideDelayMs});
}

} // namespace vendrix::scene_board
