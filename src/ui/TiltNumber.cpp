/*
 * Draws a number as a row of digit pictures centred on the given x. A first pass makes one group
 * per digit and notes its width; a second places the groups, since the left edge is known only
 * once the widths are summed.
 */
#include "ui/TiltNumber.h"

#include "core/colors.h"

#include "ui/numbers_sheet.h"
#include "ui/DText.h"

namespace vendrix::TiltNumber {

engine::GroupPtr create(const Options& o) {
    auto g = engine::Group::create(o.parent);
    g->x = o.x;
    g->y = o.y;
    std::string digits = std::to_string(o.num);
    std::vector<engine::GroupPtr> groups;
    std::vector<double> widths;
    for (char c : digits) {
        if (c < '0' || c > '9') continue; // the sign of a negative number has no picture
        auto dg = engine::Group::create(g);
        std::string_view digit(&c, 1);
        // Made before the digit picture so that it lies under it.
        if (o.shadow) {
            if (auto s = numbers_sheet::newImage(*dg, digit)) {
                s->setFillColor(0, 0, 0, 0.6);
                s->effect.set("blurGaussian");
                s->effect.set("horizontalBlurSize", 8);
                s->effect.set("verticalBlurSize", 8);
                s->effect.set("horizontalSigma", 128);
                s->effect.set("verticalSigma", 128);
            }
        }
        auto img = numbers_sheet::newImage(*dg, digit);
        if (img && o.color) img->tint = colors::toRGB(*o.color);
        // A digit without a picture counts as width 0, which keeps widths and groups the same
        // length for the loop below.
        widths.push_back(img ? img->width() : 0);
        groups.push_back(dg);
    }
    double total = 0;
    for (double w : widths)
        total += w;
    // Widths 30, 20 and 30 total 80, so the row starts at -40 and the digit centres fall at -25, 0
    // and 25.
    double left = -total / 2;
    size_t n = groups.size();
    for (size_t i = 0; i < n; ++i) {
        groups[i]->x = left + widths[i] / 2;
        left += widths[i];
        // Three digits get y 3, -0.5 and -4; a lone digit stays at 0.
        if (n > 1) groups[i]->y = static_cast<double>(n) - 3.5 * static_cast<double>(i);
    }
    if (n > 1) g->y -= static_cast<double>(n) / 2;
    return g;
}

} // namespace vendrix::TiltNumber
