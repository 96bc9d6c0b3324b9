/*
 * Flies a coloured particle trail from a hint button to a letter tile and then turns the tile
 * solid in that colour. colorTile launches the trail and chains flight and arrival in a CallSeq,
 * whose second step hands the tile to paintTile; that method also works alone, without a trail.
 * The list of running trails is shared state: each launch adds to it, a finished fade removes its
 * own entry, and clear empties it.
 */
#include "board/HintPaint.h"

#include <algorithm>

#include "cards/CallSeq.h"
#include "engine/display.h"
#include "engine/transition.h"

namespace vendrix {

using engine::transition::to;

// The start point is read once here, so a button that moves later does not shift it. The layer is
// held as a raw pointer and must outlive this object.
std::shared_ptr<HintPaint> HintPaint::create(const Options& o) {
    std::shared_ptr<HintPaint> p(new HintPaint());
    if (o.hintButton) {
        engine::Point c = o.hintButton->localToContent(0, 0);
        p->srcX = c.x;
        p->srcY = c.y;
    }
    p->m_layer = o.layer ? o.layer : engine::Display::get().top().get();
    return p;
}

// The colour is recorded on the tile at once but shows only after the 100 ms delay and 100 ms
// swell. A null tile, or one destroyed meanwhile, ends the call without running done.
void HintPaint::paintTile(const LetterTilePtr& tile, int colour, std::function<void()> done,
                          bool full) {
    if (!tile) return;
    tile->paintColor = colour;
    std::weak_ptr<letterTile> weak = tile;
    to(tile, {.props = {{"xScale", 1.06}, {"yScale", 1.06}},
              .time = 100,
              .delay = 100,
              .onComplete = [weak, colour, done, full] {
                  auto t = weak.lock();
                  if (!t) return;
                  t->solidColor(colour);
                  t->beat(-0.06, 400, 1000, 0);
                  t->setFaded(true, full);
                  if (done) done();
              }});
}

void HintPaint::colorTile(const LetterTilePtr& tile, int colour, double delay, bool,
                          std::function<void()> onDone) {
    if (!tile || !m_layer) return;
    engine::Color c = TileColors::hexColor(TileColors::textColor(colour).value_or("#ffffff"));
    // Start and finish colours are equal, so the trail keeps one hue throughout.
    nlohmann::json overrides = {{"startColorRed", c.r},    {"startColorGreen", c.g},
                                {"startColorBlue", c.b},   {"finishColorRed", c.r},
                                {"finishColorGreen", c.g}, {"finishColorBlue", c.b}};
    auto trail =
        engine::Emitter::fromFile("colorTrail.json", engine::BaseDir::Resource, overrides, m_layer);
    // Without an emitter the tile is painted straight away and delay is not applied.
    if (!trail) {
        paintTile(tile, colour, std::move(onDone), true);
        return;
    }
    trail->x = srcX;
    trail->y = srcY;
    trail->alpha = 1;
    trail->yScale = -1;
    paints.push_back(trail);
    // Counts launches since the last clear; a trail that finishes does not lower it.
    paintCount += 1;
    engine::Point target = tile->localToContent(0, 0);
    std::weak_ptr<engine::Emitter> weakTrail = trail;
    std::weak_ptr<HintPaint> self = std::static_pointer_cast<HintPaint>(shared_from_this());
    std::weak_ptr<letterTile> weakTile = tile;
    auto seq = CallSeq::create();
    // With delay 0, y runs from 100 to 1400 ms and the visible x from 200 to 1300, while the next
    // step already starts at 1000.
    seq->addFunc([weakTrail, target, delay](CallSeq::Next next) {
        auto t = weakTrail.lock();
        if (!t) return;
        to(t,
           {.props = {{"y", target.y}}, .time = 1300, .delay = 100 + delay, .easing = "outSine"});
        // Two moves drive x together, a linear one of 800 ms and an eased one of 1100 ms; the
        // eased one is written last each frame, so it is the one that shows. The step ends with
        // the linear one.
        auto clockOnly = engine::TweenProxy::create({{"x", t->x}});
        to(clockOnly, {.props = {{"x", target.x}},
                       .time = 800,
                       .delay = 200 + delay,
                       .onComplete = [next] { next(); },
                       .owner = engine::Owner(t)});
        to(t,
           {.props = {{"x", target.x}}, .time = 1100, .delay = 200 + delay, .easing = "inOutSine"});
    });
    // Fade and painting run side by side: from 1000 ms, the tile turns solid at 1200 and the trail
    // is gone at 1400. Only the painting calls next, so onDone does not wait for the fade.
    seq->addFunc([weakTrail, self, weakTile, colour](CallSeq::Next next) {
        auto t = weakTrail.lock();
        if (t)
            to(t, {.props = {{"yScale", 0.1}, {"alpha", 0}},
                   .time = 400,
                   .onComplete = [weakTrail, self] {
                       auto tr = weakTrail.lock();
                       if (!tr) return;
                       tr->removeSelf();
                       if (auto p = self.lock()) std::erase(p->paints, tr);
                   }});
        paintTile(
            weakTile.lock(), colour, [next] { next(); }, true);
    });
    seq->runAll([onDone](std::optional<bool>) {
        if (onDone) onDone();
    });
}

void HintPaint::clear() {
    for (auto& p : paints)
        if (p) p->removeSelf();
    paints.clear();
    paintCount = 0;
}

} // namespace vendrix
