/*
 * Builds a card frame from nine sheet pieces around an inner area centred on the origin. The inner
 * size is what remains of the asked size after the fixed borders; pieces are created first, then
 * placed against that area, and the resulting outer size is stored.
 */
#include "cards/qCard.h"

#include <algorithm>

#include "ui/qa_sheet.h"

namespace vendrix {

namespace {
constexpr double kCornerW = 20, kTopH = 31, kBottomH = 24, kMinInner = 10;

// Left pieces reuse the right-hand pictures, flipped by a negative xScale. A null piece is
// skipped.
void place(const std::shared_ptr<engine::Image>& img, double x, double y, bool mirrored = false) {
    if (!img) return;
    img->x = x;
    img->y = y;
    if (mirrored) img->xScale = -1;
}
} // namespace

std::shared_ptr<qCard> qCard::create(const Options& o) {
    std::shared_ptr<qCard> f(new qCard());
    if (o.parent) o.parent->insert(f);
    Group* g = f.get();
    const bool gold = o.golden;
    // The inner area never goes below 10 x 10, which gives the 50 x 65 minimum: 10 + 2 * 20 and 10
    // + 31 + 24.
    const double w = std::max(kMinInner, o.width - 2 * kCornerW);
    const double h = std::max(kMinInner, o.height - kTopH - kBottomH);

    f->br = qa_sheet::newImage(g, "qCornerBottom", gold);
    f->bl = qa_sheet::newImage(g, "qCornerBottom", gold);
    f->b = qa_sheet::newImageRect(g, "qBottom", w, kBottomH, gold);
    f->tr = qa_sheet::newImage(g, "qCornerTop", gold);
    f->tl = qa_sheet::newImage(g, "qCornerTop", gold);
    f->t = qa_sheet::newImageRect(g, "qTop", w, kTopH, gold);
    f->r = qa_sheet::newImageRect(g, "qSide", kCornerW, h, gold);
    f->l = qa_sheet::newImageRect(g, "qSide", kCornerW, h, gold);
    f->c = qa_sheet::newImageRect(g, "qCenter", w, h, gold);

    // For 100 x 150 the inner area is 60 x 95, so top is -63, bottom 59.5 and right 40. As the top
    // border is taller than the bottom one, the outer frame runs from -78.5 to 71.5 and its middle
    // lies a little above the origin.
    const double top = -h / 2 - kTopH / 2, bottom = h / 2 + kBottomH / 2;
    const double right = w / 2 + kCornerW / 2, left = -right;
    place(f->tl, left, top, true);
    place(f->t, 0, top);
    place(f->tr, right, top);
    place(f->l, left, 0, true);
    place(f->c, 0, 0);
    place(f->r, right, 0);
    place(f->bl, left, bottom, true);
    place(f->b, 0, bottom);
    place(f->br, right, bottom);
    f->frameWidth = w + 2 * kCornerW;
    f->frameHeight = h + kTopH + kBottomH;
    return f;
}

} // namespace vendrix
