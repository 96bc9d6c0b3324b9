/*
 * Builds a frame by picking a picture set for the usage and placing up to nine images around the
 * origin. lookOf says which picture serves each place and how it is turned or mirrored, natural
 * makes the corners and stretched the rest, and create works out the sizes and inserts the pieces
 * that could be made.
 */
#include "ui/DarkFrame.h"

#include <algorithm>
#include <string>

namespace vendrix::DarkFrame {

using engine::Image;
using engine::ImageRect;

namespace {

std::string prefixOf(Usage usage) {
    switch (usage) {
    case Usage::fillBg:
        return "fill_board_";
    case Usage::HintBg:
        return "hint_";
    default:
        return "cross_panel_";
    }
}

struct Piece {
    std::string picture;
    double rotation = 0;
    bool mirror = false;
};

// The nine pieces of a look: tl, tr, bl, br, left, right, top, bottom, centre.
struct Look {
    Piece tl, tr, bl, br, left, right, top, bottom, center;
};

Look lookOf(Usage usage) {
    if (usage == Usage::HintBg)
        return {
            {"corner_top"}, {"corner_top", 0, true}, {"corner_bottom"}, {"corner_bottom", 0, true},
            {"side"},       {"side_right"},          {"top"},           {"bottom"},
            {"center"}};
    // One corner and one side picture serve all round: the side as drawn is the top edge, and
    // turns of 90, 180 and 270 make the right, bottom and left edges.
    return {{"corner"},   {"corner", 90}, {"corner", 270}, {"corner", 180}, {"side", 270},
            {"side", 90}, {"side"},       {"side", 180},   {"center"}};
}

bool turnedOnEnd(double rotation) {
    return rotation == 90 || rotation == 270;
}

std::shared_ptr<Image> natural(const std::string& base, const Piece& p, double x, double y) {
    auto img = Image::create(base + p.picture + ".png", x, y);
    if (!img) return nullptr;
    // Corners are laid out as 32 x 32 whatever their picture's size.
    img->setWidth(kCorner);
    img->setHeight(kCorner);
    img->rotation = p.rotation;
    if (p.mirror) img->xScale = -1;
    return img;
}

// A piece that covers a w x h box once turned.
std::shared_ptr<Image> stretched(const std::string& base, const Piece& p, double w, double h,
                                 double x, double y) {
    bool swap = turnedOnEnd(p.rotation);
    // The size applies before the turn, so a quarter turn needs the sides swapped: a left edge of
    // 32 x 136 at 270 is made 136 x 32.
    auto img = ImageRect::create(base + p.picture + ".png", swap ? h : w, swap ? w : h);
    if (!img) return nullptr;
    img->x = x;
    img->y = y;
    img->rotation = p.rotation;
    if (p.mirror) img->xScale = -1;
    return img;
}

} // namespace

std::shared_ptr<Frame> create(engine::Group* parent, double width, double height, Usage usage) {
    auto f = Frame::make();
    f->name = "darkFrame";
    const std::string base = "res/ui2/DarkFrame/" + prefixOf(usage);
    const Look look = lookOf(usage);
    // For 300 x 200 the inner part is 236 x 136 and the corner centres lie at 134 and 84, so a
    // corner's outer edge is at 134 + 16 = 150, half the width. At 64 or less the inner size is 0
    // and the centres stay at 16.
    const double iw = std::max(0.0, width - 2 * kCorner), ih = std::max(0.0, height - 2 * kCorner);
    const double cx = (iw + kCorner) / 2, cy = (ih + kCorner) / 2;

    if (iw > 0 && ih > 0) f->center = stretched(base, look.center, iw, ih, 0, 0);
    if (iw > 0) {
        f->top = stretched(base, look.top, iw, kCorner, 0, -cy);
        f->bottom = stretched(base, look.bottom, iw, kCorner, 0, cy);
    }
    if (ih > 0) {
        f->left = stretched(base, look.left, kCorner, ih, -cx, 0);
        f->right = stretched(base, look.right, kCorner, ih, cx, 0);
    }
    f->tl = natural(base, look.tl, -cx, -cy);
    f->tr = natural(base, look.tr, cx, -cy);
    f->bl = natural(base, look.bl, -cx, cy);
    f->br = natural(base, look.br, cx, cy);
    for (const auto& p :
         {f->center, f->top, f->bottom, f->left, f->right, f->tl, f->tr, f->bl, f->br})
        if (p) f->insert(p);
    if (parent) parent->insert(f);
    return f;
}

} // namespace vendrix::DarkFrame
