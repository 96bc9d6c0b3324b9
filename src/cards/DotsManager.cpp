/*
 * Builds a row of dot images and keeps it in step with the deck as cards are solved and moved. The
 * array order is the position order, and a dot's resting x follows from its position alone, so a
 * reorder changes the array first and then sends each image to its new x. State and order change
 * at once, while the animations only let the images catch up.
 */
#include "cards/DotsManager.h"

#include "ui/qa_sheet.h"
#include "cards/tile_colors.h"
#include "core/comm/utils.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/transition_color.h"

namespace vendrix {

using namespace engine;

namespace {
constexpr std::string_view kSolvedTint = "#587aa3";
constexpr std::string_view kGoldYellow = "#FDFF00";
} // namespace

std::shared_ptr<DotsManager> DotsManager::create(const Options& o) {
    std::shared_ptr<DotsManager> row(new DotsManager());
    if (o.parent) o.parent->insert(row);
    row->name = "dots";
    row->count = o.count;
    row->gold = o.gold;
    for (int i = 1; i <= o.count; ++i) {
        bool solved = i <= static_cast<int>(o.isSolvedArr.size()) && o.isSolvedArr[i - 1];
        // Solved wins over current, so a solved card's own dot shows the solved tint rather than
        // the card's colour.
        status s = solved ? SOLVED : (i == o.currIndex ? CURRENT : EMPTY);
        row->dotsArray.push_back(row->makeDot(s, o.currColor, row->dotX(i)));
    }
    return row;
}

DotsManager::Dot DotsManager::makeDot(status s, int colour, double atX) {
    Dot d;
    d.state = s;
    // Current and solved dots share one image and differ only by tint, which lets setSolved fade
    // one into the other. An empty dot has its own image and no tint.
    d.image = s == EMPTY ? qa_sheet::newImage(this, "qDotEmpty", gold)
                         : qa_sheet::newImage(this, "qDotCurrent");
    if (s == CURRENT) {
        std::string tint(gold && colour == tile_colors::YELLOW ? kGoldYellow
                                                               : tile_colors::dotTint(colour));
        if (!tint.empty()) d.color = tint;
    } else if (s == SOLVED) {
        d.color = std::string(kSolvedTint);
    }
    if (d.image) {
        d.image->x = atX;
        if (d.color) d.image->tint = colors::toRGB(*d.color);
    }
    return d;
}

void DotsManager::setSolved(int position, bool instant) {
    if (position < 1 || position > count) return;
    Dot& d = dotsArray[position - 1];
    if (d.state == SOLVED) return;
    if (!instant && d.color && d.image) {
        d.state = SOLVED;
        TransitionParams up;
        up.props = {{"xScale", 1.5}, {"yScale", 1.3}};
        up.time = 100;
        up.easing = "inOutSine";
        // The weak pointer keeps the callback from holding the image alive; if the dot is gone by
        // then, the shrink back is skipped.
        std::weak_ptr<Image> w = d.image;
        up.onComplete = [w] {
            auto img = w.lock();
            if (!img) return;
            TransitionParams back;
            back.props = {{"xScale", 1.0}, {"yScale", 1.0}};
            back.time = 100;
            back.easing = "inOutSine";
            transition::to(img, back);
        };
        transition::to(d.image, up);
        // Must run before d.color is overwritten below, as it fades from the old tint. Its 200 ms
        // span the two 100 ms scale steps.
        transition_color::fromtocolor(d.image, *d.color, std::string(kSolvedTint), 200, 0,
                                      "inOutSine");
        d.color = std::string(kSolvedTint);
        return;
    }
    // An instant change or an untinted dot gets a new image, placed at the old one's present x so
    // that it does not jump.
    double atX = d.image ? d.image->x : dotX(position);
    if (d.image) d.image->removeSelf();
    d = makeDot(SOLVED, 0, atX);
}

// onDone belongs to the animated move: it runs when the moved dot arrives, or at once if the dot
// is already last. With instant it is not called.
void DotsManager::moveDotLast(int position, bool instant, double delayMs,
                              std::function<void()> onDone) {
    if (position < 1 || position > count) return;
    if (position == count) {
        if (!instant && onDone) onDone();
        return;
    }
    const double lastX = dotX(count);
    Dot moved = dotsArray[position - 1];
    dotsArray.erase(dotsArray.begin() + (position - 1));
    dotsArray.push_back(moved);
    auto go = [&](const std::shared_ptr<Image>& img, double toX, std::function<void()> done) {
        if (!img) return;
        if (instant) {
            img->x = toX;
            return;
        }
        TransitionParams p;
        p.props = {{"x", toX}};
        p.time = 200;
        p.delay = delayMs;
        p.easing = "inOutSine";
        p.onComplete = std::move(done);
        transition::to(img, p);
    };
    // Only the dots that stood after the moved one shift, each one spacing to the right. With 4
    // dots and position 2, the former dots 3 and 4 go to x 20 and -20 and the moved one to -60.
    for (int i = position; i < count; ++i)
        go(dotsArray[i - 1].image, dotX(i), {});
    go(moved.image, lastX, std::move(onDone));
}

void DotsManager::highlightDot(int position, double delayMs) {
    if (position < 1 || position > count || !dotsArray[position - 1].image) return;
    comm_utils::smoothBeating(dotsArray[position - 1].image, delayMs, 0.5, 900, true);
}

} // namespace vendrix
