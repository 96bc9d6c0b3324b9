/*
 * Assembles a horizontal strip from two ends and a stretched centre, and can animate its width
 * later. create() loads the ends first, because their sizes decide those of the centre, then
 * spreads the three pieces about the strip's origin. changeWidth() moves the same pieces by
 * transitions, and its width means the centre alone.
 */
#include "ui/Bg3Parts.h"

#include "core/colors.h"

namespace vendrix {

using engine::Image;
using engine::ImageRect;

std::shared_ptr<Bg3Parts> Bg3Parts::create(const Options& o) {
    std::shared_ptr<Bg3Parts> strip(new Bg3Parts());
    strip->x = o.x;
    strip->y = o.y;
    const double k = o.scale;

    auto end = [&](const std::string& name, bool mirror) {
        auto img = Image::create(o.base + name, 0, 0, strip.get());
        if (!img) return img;
        img->setWidth(img->width() * k);
        img->setHeight(img->height() * k);
        if (mirror) img->xScale = -1;
        return img;
    };
    strip->left = end(o.left, o.mirrorLeft);
    strip->right = end(o.right, o.mirrorRight);
    // Natural sizes (at scale 1) of the ends.
    const double lw = strip->left ? strip->left->width() / k : 0;
    const double rw = strip->right ? strip->right->width() / k : 0;
    const double lh = strip->left ? strip->left->height() / k : 0;

    // With width 200, ends of 30 and scale 1 the centre is 140 and the ends stand at -85 and 85.
    // With pureWidth the centre is 200 and the whole strip 260.
    const double cw = o.pureWidth ? o.width : o.width - lw - rw;
    strip->center = ImageRect::create(o.base + o.center, cw * k, lh * k);
    if (strip->center) strip->insert(1, strip->center);

    const double T = (cw + lw + rw) * k;
    if (strip->left) strip->left->x = -T / 2 + lw * k / 2;
    if (strip->right) strip->right->x = T / 2 - rw * k / 2;
    if (strip->center) strip->center->x = (-T / 2 + lw * k + T / 2 - rw * k) / 2;

    if (o.color) {
        auto c = colors::toRGB(*o.color);
        for (auto& piece : {strip->left, strip->center, strip->right})
            if (piece) piece->tint = c;
    }
    if (o.parent) o.parent->insert(strip);
    return strip;
}

// w is the width as drawn: unlike in create(), no scale is applied to it. For w = 100 and a left
// end 20 wide, the left end goes to -(50 + 10) = -60.
void Bg3Parts::changeWidth(double w, const ChangeWidthOptions& o) {
    auto tween = [&](const std::shared_ptr<Image>& piece, const char* key, double value) {
        if (!piece) return;
        engine::TransitionParams p;
        p.props = {{key, value}};
        p.time = o.time;
        p.delay = o.delay;
        p.easing = o.transition;
        engine::transition::to(piece, std::move(p));
    };
    tween(center, "width", w);
    if (left) tween(left, "x", -(w / 2 + left->width() / 2));
    if (right) tween(right, "x", w / 2 + right->width() / 2);
}

namespace BlueTag {
std::shared_ptr<Bg3Parts> create(const Options& options) {
    Bg3Parts::Options o;
    o.parent = options.parent;
    o.left = o.right = "res2/gameplay/header/hintCountBadge_side.png";
    o.mirrorRight = true;
    o.center = "res2/gameplay/header/hintCountBadge_center.png";
    // A width of 100 gives a centre of 80, with the two ends added outside it.
    o.width = options.width - 20;
    o.pureWidth = true;
    return Bg3Parts::create(o);
}
} // namespace BlueTag

} // namespace vendrix
