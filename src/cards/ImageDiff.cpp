/*
 * Builds two kinds of picture card, each in one pass inside its create, with the group's origin at
 * the centre line or centre of the box. ImageDiff fits the source picture once and reuses that
 * scale for the copy with the overlay, so both halves match. TwoImagesCard works out two frame
 * widths from the ratio, then places frames, separator and pictures from them.
 */
#include "cards/ImageDiff.h"

#include "core/Bg9Parts.h"
#include "ui/imageUtil.h"

namespace vendrix {

using namespace engine;

std::shared_ptr<ImageDiff> ImageDiff::create(const Options& o) {
    std::shared_ptr<ImageDiff> g(new ImageDiff());
    if (o.parent) o.parent->insert(g);
    g->name = "imageDiff";
    auto fit = imageUtil::fitIn(o.srcImage, o.width / 2, o.height, 0, 0);
    if (!fit.image) return g;
    g->scale = fit.scale;
    g->plain = fit.image;
    g->insert(g->plain);
    const double p = g->plain->width() * fit.scale;
    // With the left copy at -p / 2, the two pictures meet at x 0 whatever their fitted width.
    g->plain->x = p / 2;

    g->changed = Group::create(g.get());
    Image::create(o.srcImage, 0, 0, g->changed.get());
    if (auto overlay = Image::create(o.diffImage, 0, 0, g->changed.get())) overlay->name = "diff";
    // The group is scaled, not its pictures, so source and overlay keep their natural sizes
    // relative to each other and the differences stay in place.
    g->changed->xScale = g->changed->yScale = fit.scale;
    g->changed->x = -p / 2;
    return g;
}

std::shared_ptr<TwoImagesCard> TwoImagesCard::create(const Options& o) {
    std::shared_ptr<TwoImagesCard> g(new TwoImagesCard());
    if (o.parent) o.parent->insert(g);
    g->name = "twoImages";
    g->x = o.x;
    g->y = o.y;
    const double wi = o.width - 2 * kMargin - kGap, hi = o.height - 2 * kMargin;
    const double l = wi * o.leftRatio, r = wi - l;
    auto frame = [&](double w, double atX) {
        SimpleBg9Parts::Options f;
        f.parent = g.get();
        f.x = atX;
        f.base = "res2/gameplay/twoImages/";
        f.corner = "img_corner";
        f.side = "img_side";
        f.center = "img_center";
        f.width = w;
        f.height = hi;
        return SimpleBg9Parts::create(f);
    };
    // The 10 is half of kGap and must change with it. For width 660 and ratio 0.6, l is 360 and r
    // 240: the left frame spans -310 to 50, the right one 70 to 310, and the separator stands
    // between them at 60.
    const double leftX = -r / 2 - 10, rightX = l / 2 + 10;
    g->leftImageBorder = frame(l, leftX);
    g->rightImageBorder = frame(r, rightX);
    g->separator =
        ImageRect::create("res2/gameplay/twoImages/sep.png", kSeparator, 0.92 * hi, g.get());
    if (g->separator) g->separator->x = (l - r) / 2;
    // Gives null for an empty path, and also when the picture does not load; the frame then stays
    // empty.
    auto picture = [&](const std::string& file, double w, double atX) {
        std::shared_ptr<Image> img;
        if (file.empty()) return img;
        auto fit = imageUtil::fitIn(file, w - 2 * kInset, hi - 2 * kInset, atX, 0);
        if (fit.image) g->insert(fit.image);
        return fit.image;
    };
    g->leftContent = picture(o.leftImage, l, leftX);
    g->rightContent = picture(o.rightImage, r, rightX);
    return g;
}

} // namespace vendrix
