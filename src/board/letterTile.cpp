/*
 * Builds one cell's tile and runs its colour changes and animations. A letter tile is a stack: the
 * base plate myRoundedRect at the back, an optional coloured markRect over it, then the letter's
 * shadow and the letter. tileColor follows the colour on show, so that the next fade knows where
 * to start. The base plate's shadow is animated separately, so movements here are applied to the
 * tile and to that shadow alike. Delayed callbacks hold weak pointers and stop quietly once the
 * tile is gone.
 */
#include "board/letterTile.h"

#include <algorithm>

#include "board/tiles_sheet.h"
#include "core/comm/comm_device.h"

namespace vendrix {

using engine::transition::to;
using TileColors::textColor;

namespace {

// Colours without a text colour of their own fall back to this one.
std::string textHex(int colour) {
    return textColor(colour).value_or("#587aa3");
}

// State shared by the steps of one pulsing run. The weak pointer keeps a long or endless run from
// holding the tile alive.
struct Beat {
    std::weak_ptr<letterTile> tile;
    double delta, half;
    int times;
    std::function<void()> done;
};

// One beat grows the tile by delta and shrinks it by the same amount. Both transitions are
// relative, so the scale returns to where it began whatever it was. The next beat is started from
// the completion callback with no delay.
void beatStep(const std::shared_ptr<Beat>& b, int n, double delay) {
    auto t = b->tile.lock();
    // A tile that is gone or removed ends the run here, and done is not called.
    if (!t || t->isRemoved()) return;
    to(t, {.props = {{"xScale", b->delta}, {"yScale", b->delta}},
           .time = b->half,
           .delay = delay,
           .easing = "outSine",
           .delta = true,
           .onComplete = [b, n] {
               auto t2 = b->tile.lock();
               if (!t2) return;
               to(t2, {.props = {{"xScale", -b->delta}, {"yScale", -b->delta}},
                       .time = b->half,
                       .easing = "inSine",
                       .delta = true,
                       .onComplete = [b, n] {
                           // n counts from 0: with times = 3 the beats are n = 0, 1 and 2, then 2
                           // + 1 < 3 fails and done runs. A count of 0 or less repeats without
                           // end.
                           if (b->times <= 0 || n + 1 < b->times)
                               beatStep(b, n + 1, 0);
                           else if (b->done)
                               b->done();
                       }});
           }});
}

} // namespace

std::shared_ptr<letterTile> letterTile::create(const Options& o) {
    std::shared_ptr<letterTile> t(new letterTile());
    t->cellWidth = o.width;
    t->cellHeight = o.height;
    t->tileColor = o.tileColor;
    t->textOffset = o.textOffset;
    t->fsize = o.fsize;
    if (o.parent) o.parent->insert(t);
    // This kind of tile has no base plate, letter or text shadow, which is why the other methods
    // test those pointers before use.
    if (!o.letter) {
        // A cell without a letter: the book's picture, covering the cell.
        std::string book = o.bookName.empty() ? "nature" : o.bookName;
        t->tile = engine::Image::create("res2/gameplay/specTile/" + book + ".png", 0, 0, t.get());
        if (t->tile) {
            // The larger factor makes the picture cover the cell, overflowing on one side if the
            // ratios differ. A 50 x 60 picture in a 100 x 90 cell is scaled by max(2, 1.5) = 2 to
            // 100 x 120.
            double k = std::max(o.width / t->tile->width(), o.height / t->tile->height());
            t->tile->xScale = t->tile->yScale = k;
        }
        return t;
    }
    t->myRoundedRect = FillTile::create({.parent = t.get(),
                                         .color = o.tileColor,
                                         .width = o.width,
                                         .height = o.height,
                                         .shadowColor = o.shadowColor});
    // Stored in the member rather than applied once, so that setTextPos keeps the shift on Android
    // devices.
    if (comm_device::isAndroid() && !comm_device::isSimulator()) t->textOffset += 2;
    // The added tatweel makes a lone heh take its joining form. getText reads the text object and
    // not the original option, so code comparing letters has to expect the longer string.
    std::string shown = *o.letter == "ه" ? "هـ" : *o.letter;
    engine::TextOptions to;
    to.text = shown;
    to.font = o.font;
    to.fontSize = o.fsize;
    to.align = engine::TextAlign::Center;
    to.y = t->textOffset + 2;
    // The shadow is created first so that the letter draws over it; it sits 2 units lower, a
    // distance setTextPos also keeps.
    t->shadow = engine::Text::create(to, t.get());
    t->shadow->alpha = 0.6;
    to.y = t->textOffset;
    t->letterText = engine::Text::create(to, t.get());
    t->letterText->setFillColor(TileColors::hexColor(textHex(o.tileColor)));
    return t;
}

std::optional<std::string> letterTile::getText() const {
    if (!letterText) return std::nullopt;
    return letterText->text();
}

// Fades the letter by running k from 0 to 1 on a proxy and mixing each channel: a red of 0.2 going
// to 0.6 is 0.4 at k = 0.5. It starts from fromHex, not from the text's present colour, so callers
// must pass the colour on show. Alpha is read afresh at each step and left as it is.
void letterTile::fadeLetter(const std::string& fromHex, const std::string& toHex, double time,
                            double delay) {
    if (!letterText) return;
    engine::Color a = TileColors::hexColor(fromHex), b = TileColors::hexColor(toHex);
    std::weak_ptr<engine::Text> weak = letterText;
    auto proxy = engine::TweenProxy::create({{"k", 0}}, [weak, a, b](const engine::TweenProxy& p) {
        auto t = weak.lock();
        if (!t) return;
        auto k = static_cast<float>(p.get("k"));
        t->setFillColor(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
                        t->fillColor.a);
    });
    to(proxy, {.props = {{"k", 1}},
               .time = time,
               .delay = delay,
               .easing = "inOutQuad",
               .owner = engine::Owner(letterText)});
}

// Covers the base plate with a new coloured one and leaves the base's own colour alone, which is
// what removeColor returns to. An earlier coloured plate is removed at once.
void letterTile::setBgColor(int colour, bool animated, double alpha) {
    if (!myRoundedRect) return;
    engine::transition::cancel(myRoundedRect);
    if (animated)
        fadeLetter(textHex(TileColors::WHITE), textHex(colour), 190, 0);
    else
        setTextColor(textHex(colour));
    tileColor = colour;
    if (markRect) markRect->removeSelf();
    markRect = FillTile::create({.parent = this,
                                 .color = colour,
                                 .width = cellWidth,
                                 .height = cellHeight,
                                 .noShadow = true});
    markRect->alpha = animated ? 0 : alpha;
    // The order matters: the second toBack puts the base behind the mark, and both end up behind
    // the letter.
    markRect->toBack();
    myRoundedRect->toBack();
    if (animated) to(markRect, {.props = {{"alpha", alpha}}, .time = 200, .easing = "inOutQuad"});
}

void letterTile::removeColor(bool animated, double time, double delay) {
    int baseColour = myRoundedRect ? myRoundedRect->color : TileColors::WHITE;
    if (animated) {
        fadeLetter(textHex(tileColor), textHex(baseColour), time, 60);
        if (markRect) {
            std::weak_ptr<FillTile> weak = markRect;
            to(markRect, {.props = {{"alpha", 0}},
                          .time = time,
                          .delay = delay,
                          .easing = "inOutQuad",
                          .onComplete = [weak] {
                              if (auto m = weak.lock()) m->removeSelf();
                          }});
            // Let go of at once, though the plate is still fading. A setBgColor during the fade
            // then makes its own plate, and the callback removes the old one through its weak
            // pointer.
            markRect.reset();
        }
    } else {
        setTextColor(textHex(baseColour));
        if (markRect) markRect->removeSelf();
        markRect.reset();
    }
    tileColor = baseColour;
}

void letterTile::changeColor(int colour, bool animated) {
    // Recolours an existing mark; a tile without one is left unchanged.
    if (!markRect) return;
    markRect->changeColor(colour, animated);
    if (animated)
        fadeLetter(textHex(tileColor), textHex(colour), 190, 0);
    else
        setTextColor(textHex(colour));
    // Updated last, because the fade above still needs the old colour as its start.
    tileColor = colour;
}

// Replaces the base plate itself, unlike setBgColor, so the new colour is also the one a later
// removeColor goes back to.
void letterTile::solidColor(int colour) {
    if (!myRoundedRect) return;
    auto base = FillTile::create({.parent = this,
                                  .color = colour,
                                  .width = cellWidth,
                                  .height = cellHeight,
                                  .noShadow = true});
    setTextColor(textHex(colour));
    base->shadow = myRoundedRect->shadow; // later bounces and setXY move it still
    // Cleared before the old plate is removed, so that the shadow belongs to the new base alone.
    myRoundedRect->shadow.reset();
    base->toBack();
    myRoundedRect->removeSelf();
    myRoundedRect = base;
    tileColor = colour;
}

// Moves the tile by dy and back again, both relative: from y = 50 with dy = -10 it goes to 40 and
// returns to 50. The delay applies to the way out only.
void letterTile::MarkedMoveAnim(double dy, double time, double delay) {
    if (moving) return;
    // Set at once, so a call made during the delay is ignored too. It is cleared when the tile's
    // way back completes.
    moving = true;
    std::weak_ptr<letterTile> weak = std::static_pointer_cast<letterTile>(shared_from_this());
    auto there = [dy, time, delay](auto onComplete) {
        return engine::TransitionParams{.props = {{"y", dy}},
                                        .time = time,
                                        .delay = delay,
                                        .easing = "inOutQuad",
                                        .delta = true,
                                        .onComplete = std::move(onComplete)};
    };
    auto back = [dy, time](auto onComplete) {
        return engine::TransitionParams{.props = {{"y", -dy}},
                                        .time = time,
                                        .easing = "inOutQuad",
                                        .delta = true,
                                        .onComplete = std::move(onComplete)};
    };
    to(shared_from_this(), there([weak, back] {
           if (auto t = weak.lock())
               to(t, back([weak] {
                      if (auto t2 = weak.lock()) t2->moving = false;
                  }));
       }));
    // The shadow makes the same two moves with the same timing, or it would stay behind while the
    // tile bounces.
    if (myRoundedRect && myRoundedRect->shadow) {
        std::weak_ptr<FillTile> base = myRoundedRect;
        myRoundedRect->moveShadow(there([base, back] {
                                      if (auto b = base.lock()) b->moveShadow(back(nullptr), false);
                                  }),
                                  false);
    }
}

// Animates from an offset to the present position, so the tile must already stand at its final
// place. The fade is shorter than the move: with time = 408 the tile is opaque after 200.
void letterTile::showUp(double dy, double time, double delay) {
    auto self = shared_from_this();
    engine::transition::from(
        self, {.props = {{"y", y + dy}}, .time = time, .delay = delay, .easing = "inOutQuad"});
    engine::transition::from(self, {.props = {{"alpha", 0}}, .time = time / 2.04, .delay = delay});
    if (myRoundedRect && myRoundedRect->shadow) {
        // The shadow has its own y, so its start is offset from that and not from the tile's.
        double sy = myRoundedRect->shadow->y;
        myRoundedRect->moveShadow(
            {.props = {{"y", sy + dy}}, .time = time, .delay = delay, .easing = "inOutQuad"}, true);
        myRoundedRect->moveShadow({.props = {{"alpha", 0}}, .time = time, .delay = delay}, true);
    }
}

// Pulses the tile after delay, each beat lasting two times halfMs. onDone follows the last beat of
// a finite run.
void letterTile::beat(double delta, double delay, double halfMs, int times,
                      std::function<void()> onDone) {
    auto b = std::make_shared<Beat>(Beat{std::static_pointer_cast<letterTile>(shared_from_this()),
                                         delta, halfMs, times, std::move(onDone)});
    beatStep(b, 0, delay);
}

// Runs two chains side by side: the scale pulse through beat and the brightness passes through
// blinkPass. A count of 0 or less pulses without end but makes no brightness pass, until stopBlink
// cancels it.
void letterTile::blinkTiles(int times, double delay) {
    // Set once and kept; it is the scale that the end of the passes and stopBlink restore.
    if (!orgScale) orgScale = 1.025;
    engine::transition::cancel(this);
    double startScale = xScale;
    std::weak_ptr<letterTile> weak = std::static_pointer_cast<letterTile>(shared_from_this());
    beat(0.05, delay, 500, times, [weak, startScale] {
        if (auto t = weak.lock())
            to(t, {.props = {{"xScale", startScale}, {"yScale", startScale}}, .time = 100});
    });
    blinkPass(times, delay + 20);
}

// Each pass hands the next one to setExposure as its callback. With left = 2 the calls go 2, 1, 0,
// and the call with 0 restores the scale and full opacity. Only the first pass uses the caller's
// delay.
void letterTile::blinkPass(int left, double d) {
    if (left <= 0) {
        xScale = yScale = orgScale.value_or(1);
        setFaded(false, true);
        return;
    }
    if (!myRoundedRect) return;
    to(myRoundedRect, {.props = {{"alpha", 1}}, .time = 200, .delay = d});
    myRoundedRect->shadowBlink(0, 600, d);
    std::weak_ptr<letterTile> weak = std::static_pointer_cast<letterTile>(shared_from_this());
    myRoundedRect->setExposure(0.43, 500, d + 70, [weak, left] {
        if (auto t = weak.lock()) t->blinkPass(left - 1, 100);
    });
}

void letterTile::stopBlink(bool keepBright) {
    if (orgScale) {
        // Cancelled before the scale is set, since a pulse still running would overwrite it.
        engine::transition::cancel(this);
        xScale = yScale = *orgScale;
    }
    if (myRoundedRect) myRoundedRect->stopBlink();
    if (!keepBright)
        setFaded(true);
    else if (myRoundedRect && myRoundedRect->tile)
        myRoundedRect->tile->tint = {1, 1, 1, 1};
}

// full affects the opacity alone, 1 instead of 0.85; the picture's tint is set to 0.9 either way.
void letterTile::setFaded(bool instant, bool full) {
    if (!myRoundedRect) return;
    double a = full ? 1 : 0.85;
    if (instant)
        myRoundedRect->alpha = a;
    else
        to(myRoundedRect, {.props = {{"alpha", a}}, .time = 200});
    if (myRoundedRect->tile) myRoundedRect->tile->tint = {0.9f, 0.9f, 0.9f, 1};
}

void letterTile::setExposure(double exposure, double time, double delay) {
    // Acts on the coloured mark; the blink passes work on the base plate directly.
    if (markRect) markRect->setExposure(exposure, time, delay);
}

void letterTile::shadowBlink(double first, double time, double delay) {
    if (myRoundedRect) myRoundedRect->shadowBlink(first, time, delay);
}

void letterTile::setTextColor(const std::string& hex) {
    if (letterText) letterText->setFillColor(TileColors::hexColor(hex, letterText->fillColor.a));
}

// Counts from the stored fsize and textOffset, so repeating a call changes nothing further: a size
// of 40 with dsize = -4 stays at 36.
void letterTile::setTextPos(double dy, double dsize) {
    for (auto& t : {letterText, shadow})
        if (t) t->setSize(fsize + dsize);
    if (letterText) letterText->y = textOffset + dy;
    if (shadow) shadow->y = textOffset + dy + 2;
}

// Counts from the present values, so calls add up: a size of 40 with dsize = -4 becomes 36, then
// 32.
void letterTile::adJustTextBy(double dy, double dsize) {
    for (auto& t : {letterText, shadow})
        if (t) {
            t->y += dy;
            t->setSize(t->size() + dsize);
        }
}

void letterTile::setXY(double px, double py) {
    x = px;
    y = py;
    // The base plate is told as well so that its shadow follows; setting x and y alone would leave
    // the shadow behind.
    if (myRoundedRect) myRoundedRect->setXY(px, py);
}

} // namespace vendrix
