/*
 * Builds the picture of a letter tile with its shadow and plays short effects on both. create puts
 * the picture in the tile's own group and looks one group further up for the shadow's place, so
 * the parent must already sit in a group of its own for a shadow to be made. The two blinks are
 * chains of two movements, up and back, with onDone after the second. They share kBlinkTag, so one
 * cancel by tag reaches both, and stopBlink puts the normal look back.
 */
#include "board/FillTile.h"

#include "cards/TileColors.h"
#include "board/tiles_sheet.h"

namespace vendrix {

using engine::transition::to;

namespace {

// Cross-fades an image's tint between two hex colours (alpha kept).
void fadeTint(const std::shared_ptr<engine::Image>& img, std::string_view fromHex,
              std::string_view toHex, double time, double delay, std::function<void()> onDone) {
    engine::Color a = TileColors::hexColor(fromHex), b = TileColors::hexColor(toHex);
    // The movement holds the image weakly, so a step that finds it gone does nothing. Alpha is
    // read afresh at each step and kept. For red going from 1e (30) to 9D (157), k = 0.5 gives
    // 93.5 out of 255.
    std::weak_ptr<engine::Image> weak = img;
    auto proxy = engine::TweenProxy::create({{"k", 0}}, [weak, a, b](const engine::TweenProxy& p) {
        auto i = weak.lock();
        if (!i) return;
        auto k = static_cast<float>(p.get("k"));
        i->tint = {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, i->tint.a};
    });
    to(proxy, {.props = {{"k", 1}},
               .time = time,
               .delay = delay,
               .easing = "inOutQuad",
               .tag = kBlinkTag,
               .onComplete = std::move(onDone),
               .owner = engine::Owner(img)});
}

} // namespace

std::shared_ptr<FillTile> FillTile::create(const Options& o) {
    std::shared_ptr<FillTile> t(new FillTile());
    t->color = o.color;
    t->w = o.width;
    t->h = o.height + 1;
    if (o.parent) o.parent->insert(t);
    t->tile = tiles_sheet::newTileRect(t.get(), o.color, t->w, t->h);
    engine::Group* holder = o.parent ? o.parent->parent() : nullptr;
    if (!o.noShadow && holder) {
        // A tile 151 wide gets a shadow 201 wide, and the height grows by the same ratio, so the
        // shadow reaches past the tile by the same share at any size.
        t->shadow = tiles_sheet::newShadowRect(holder, t->w * 201 / 151, t->h * 201 / 151);
        if (t->shadow) {
            t->shadow->toBack();
            t->shadow->tint = TileColors::hexColor(o.shadowColor);
            t->shadow->alpha = 0.6;
        }
    }
    return t;
}

void FillTile::setExposure(double exposure, double time, double delay,
                           std::function<void()> onDone) {
    if (!tile) return;
    auto pic = tile;
    pic->effect.set("exposure");
    // The pulse starts from 0, whatever value an interrupted pulse left behind.
    pic->effect.set("exposure", 0);
    std::weak_ptr<engine::Image> weak = pic;
    to(pic, {.props = {{"effect.exposure", exposure}},
             .time = time,
             .delay = delay,
             .easing = "inOutQuad",
             .tag = kBlinkTag,
             .onComplete = [weak, time, onDone] {
                 auto p = weak.lock();
                 if (!p || p->isRemoved()) return;
                 to(p, {.props = {{"effect.exposure", 0}},
                        .time = time,
                        .easing = "inOutQuad",
                        .tag = kBlinkTag,
                        .onComplete = [weak, onDone] {
                            if (auto q = weak.lock()) q->effect.clear();
                            if (onDone) onDone();
                        }});
             }});
}

void FillTile::shadowBlink(double, double time, double delay, std::function<void()> onDone) {
    if (!shadow) return;
    std::weak_ptr<engine::Image> weak = shadow;
    fadeTint(shadow, kShadowColor, kShadowPeak, time, delay, [weak, time, onDone] {
        if (auto s = weak.lock()) fadeTint(s, kShadowPeak, kShadowColor, time, 0, onDone);
    });
}

void FillTile::stopBlink() {
    // This resets the look but cancels no movement, so a running blink has to be cancelled by its
    // tag first or it would write its own values again.
    if (shadow) {
        engine::Color c = TileColors::hexColor(kShadowColor);
        shadow->tint = {c.r, c.g, c.b, shadow->tint.a};
    }
    if (tile) tile->effect.clear();
}

void FillTile::changeColor(int colour, bool animated) {
    auto old = tile;
    auto pic = tiles_sheet::newTileRect(this, colour, w, h);
    if (!pic) return;
    // The new picture becomes the tile at once, so effects started during the fade play on it. The
    // old one stays until the 230 ms are over, so the tile is not see-through meanwhile.
    tile = pic;
    if (!animated || !old) {
        if (old) old->removeSelf();
        return;
    }
    pic->alpha = 0;
    std::weak_ptr<engine::Image> weakOld = old;
    to(pic, {.props = {{"alpha", 1}}, .time = 230, .easing = "inOutQuad", .onComplete = [weakOld] {
                 if (auto o = weakOld.lock()) o->removeSelf();
             }});
}

void FillTile::setXY(double x, double y) {
    if (shadow) {
        shadow->x = x;
        // The shadow's lift grows with the tile: 1 unit at a width of 151, 2 units at 302.
        shadow->y = y - getTileWidth() / 151;
    }
}

void FillTile::moveShadow(engine::TransitionParams params, bool from) {
    if (!shadow) return;
    if (from)
        engine::transition::from(shadow, std::move(params));
    else
        to(shadow, std::move(params));
}

double FillTile::getTileWidth() const {
    return tile ? tile->width() : w;
}

} // namespace vendrix
