/*
 * Loads the pictures, fits them into one row and plays their entrance. layOut scales and places
 * everything once and stores each x in homeX, because the entrances move the pictures away and
 * need the way back. Unless skipShowAnime is set, the row stays invisible after create until
 * showUp is called. showUp then picks the entrance by type and can be called again at any time.
 */
#include "cards/ImageSequenceGroup.h"

#include "engine/effects.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/transition.h"
#include "ui/imageUtil.h"

namespace vendrix {

using namespace engine;
using transition::tween;

namespace {
constexpr double kMargin = 0.085, kGap = 0.1;

} // namespace

std::pair<std::shared_ptr<ImageSequenceGroup>, double>
ImageSequenceGroup::create(const Options& o) {
    std::shared_ptr<ImageSequenceGroup> g(new ImageSequenceGroup());
    if (o.parent) o.parent->insert(g);
    g->name = "imageRow";
    g->options = o;
    g->layOut();
    if (o.type == MagicLink) {
        // Clips the row to its box, since the pictures slide in from positions centred on its
        // edges. Without the mask file the row is just not clipped.
        if (auto m = Mask::load("mask_rect_248.png")) {
            m->scaleX = o.width / 248;
            m->scaleY = o.height / 248;
            g->setMask(m);
        }
    }
    return {g, g->fitScale};
}

void ImageSequenceGroup::layOut() {
    const double w = options.width, h = options.height;
    for (const auto& f : options.images) {
        auto img = Image::create(f, 0, 0, this);
        if (!img) {
            logLine("ImageSequenceGroup: no picture " + f);
            continue;
        }
        img->name = f;
        images.push_back(img);
    }
    // The sign joins exactly two pictures, and only two that are there.
    if (images.size() == 2 && (options.type == MagicLink || options.type == WordAndWord)) {
        const char* file =
            options.type == MagicLink ? "x2/operator_common.png" : "x2/operator_plus.png";
        if (auto sign = Image::create(file, 0, 0, this)) {
            sign->name = file;
            // Index 1 puts the sign between the pictures, where showUpMagicLink expects it; from
            // here on it is measured and spaced like a picture.
            images.insert(images.begin() + 1, sign);
            hasSign = true;
        }
    }
    const size_t n = images.size();
    // With nothing loaded, homeX stays empty and fitScale 1, and the entrances have nothing to
    // move.
    if (n == 0) return;
    // One space before each element and one after the last; the two outer ones are margins.
    std::vector<double> spacing(n + 1, kGap * w);
    spacing.front() = spacing.back() = kMargin * w;
    double sumW = 0, sumS = 0, tallest = 0;
    for (const auto& im : images) {
        sumW += im->width();
        tallest = std::max(tallest, im->height());
    }
    for (double s : spacing)
        sumS += s;
    fitScale = imageUtil::calcFitScale(sumW + sumS, tallest, w, h);
    const double scaledW = sumW * fitScale;
    // Stretch the spacing so that pictures and spacing fill the whole width.
    const double stretch = scaledW < w ? (w - scaledW) / (sumS * fitScale) : 1;
    // With w 1000, two pictures of 500 and fitScale 0.5, the pictures take 500 and the spacing
    // 135, so stretch is about 3.7 and the spaces become about 157, 185 and 157, which fill the
    // other 500.
    for (double& s : spacing)
        s *= fitScale * stretch;
    // Walks leftwards from the right edge, so the first picture stands at the right.
    double right = w / 2 - spacing.front();
    for (size_t i = 0; i < n; ++i) {
        auto& im = images[i];
        const double iw = im->width() * fitScale;
        im->x = right - iw / 2;
        im->y = 0;
        im->xScale = im->yScale = fitScale;
        im->alpha = options.skipShowAnime ? 1 : 0;
        homeX.push_back(im->x);
        right -= iw + spacing[i + 1];
    }
}

void ImageSequenceGroup::showUp(double delayMs) {
    if (options.skipShowAnime) return;
    if (options.type == MagicLink)
        showUpMagicLink(delayMs);
    else
        showUpWordAndWord(delayMs);
}

void ImageSequenceGroup::showUpMagicLink(double d) {
    const double w = options.width;
    for (size_t i = 0; i < images.size(); ++i) {
        auto& im = images[i];
        // Stops tweens of an earlier showUp, which would otherwise pull against the new start
        // values.
        transition::cancel(im);
        im->alpha = 0;
        im->rotation = 0;
        // With only two elements the sign is missing, and the second one slides in from the left
        // like a picture.
        if (i == 1 && images.size() > 2) {
            // The sign (or the middle picture of three) spins in where it stands.
            im->x = homeX[i];
            im->xScale = im->yScale = 0.005;
            im->rotation = 120;
            tween(im, {{"alpha", 1.0}, {"xScale", 0.5}, {"yScale", 0.5}}, 300, d + 500, "outSine");
            tween(im, {{"rotation", 0.0}}, 300, d + 600, "outQuad");
            continue;
        }
        const bool first = i == 0;
        im->x = first ? w / 2 : -w / 2;
        im->xScale = im->yScale = 0.4;
        // With the default delay the first picture moves from 500 to 850 ms, the other from 700 to
        // 1050, and the sign appears from 1000.
        const double at = first ? d : d + 200;
        tween(im, {{"x", homeX[i]}}, 350, at, "outQuad");
        tween(im, {{"alpha", 1.0}, {"xScale", 0.5}, {"yScale", 0.5}}, 350, at, "outSine");
    }
}

void ImageSequenceGroup::showUpWordAndWord(double d) {
    for (size_t i = 0; i < images.size(); ++i) {
        auto& im = images[i];
        transition::cancel(im);
        im->x = homeX[i];
        im->y = -50;
        im->xScale = im->yScale = 0.2 * fitScale;
        im->alpha = 0;
        // Each element starts 350 ms after the one before, 50 ms before that one has landed.
        const double at = d + 350.0 * static_cast<double>(i);
        tween(im, {{"y", 0.0}, {"alpha", 1.0}}, 400, at, "outQuad");
        tween(im, {{"xScale", fitScale}, {"yScale", fitScale}}, 450, at, "outQuad");
    }
}

} // namespace vendrix
