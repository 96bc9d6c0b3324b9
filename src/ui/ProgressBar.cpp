/*
 * Builds a bar from sheet images laid out around x = 0 and animates its fill and its count. create
 * derives the fill's start, length and cap width, and centerX and rightCapX turn these into
 * positions for a given fraction. setFill and incFill both go through fillTo, which changes
 * currentFill at once and leaves the transitions to catch up with it.
 */
#include "ui/ProgressBar.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/qa_sheet.h"
#include "core/app_consts.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/transition.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
// A zero scale would lose the piece's geometry; this is as good as empty.
constexpr double kEmptyScale = 0.0001;
const std::string kLeftToRight = "\u200e";
} // namespace

std::shared_ptr<ProgressBar> ProgressBar::create(const Options& o) {
    std::shared_ptr<ProgressBar> pb(new ProgressBar());
    pb->x = o.x;
    pb->y = o.y;
    pb->steps = std::max(1, o.steps);
    const double W = o.width;
    const auto& d = Display::get();
    // Thinner on screens taller than 16:9.
    const double k = std::min(1.0, (16.0 / 9.0) * d.contentWidth() / d.contentHeight());

    pb->bar = Group::create(pb.get());
    Group* bar = pb->bar.get();
    // k scales the heights and the end pieces, while the whole track stays W wide: the centre gets
    // what two ends of 29 * k leave. On a 320 by 640 screen k is 16/9 * 0.5, about 0.889.
    pb->trackLeft = qa_sheet::newImageRect(bar, "bar_bg_side", 29 * k, 64 * k, o.gold);
    pb->trackRight = qa_sheet::newImageRect(bar, "bar_bg_side", 29 * k, 64 * k, o.gold);
    pb->trackCenter = qa_sheet::newImageRect(bar, "bar_bg_center", W - 58 * k, 64 * k, o.gold);
    if (pb->trackLeft) pb->trackLeft->x = -W / 2 + 29 * k / 2;
    if (pb->trackRight) {
        pb->trackRight->x = W / 2 - 29 * k / 2;
        // The right end is the left end's frame, mirrored.
        pb->trackRight->xScale = -1;
    }

    pb->fillGroup = Group::create(bar);
    Group* fill = pb->fillGroup.get();
    pb->m_capWidth = 31 * k;
    // The inner edge of the left cap, where the centre piece begins. With W = 300 and k = 1 it is
    // -121 and the length is 242, so centerX gives -60.5 for half a fill and 0 for a full one.
    pb->m_fillStart = -W / 2 - 2 + pb->m_capWidth;
    pb->m_fillLength = W - 58 * k;
    pb->fillLeft = qa_sheet::newImageRect(fill, "bar_side", 31 * k, 62 * k);
    pb->fillCenter = qa_sheet::newImageRect(fill, "bar_center", pb->m_fillLength, 64 * k);
    pb->fillRight = qa_sheet::newImageRect(fill, "bar_side", 31 * k, 62 * k);
    if (pb->fillLeft) {
        pb->fillLeft->x = -W / 2 - 2 + pb->m_capWidth / 2;
        pb->fillLeft->alpha = 0;
    }
    if (pb->fillCenter) {
        // Hidden with the caps until the first fill, so an empty bar shows no sliver of fill.
        pb->fillCenter->alpha = 0;
        pb->fillCenter->y = 1;
        pb->fillCenter->xScale = kEmptyScale;
        // centerX reads m_fillStart and m_fillLength, so both must be set before this.
        pb->fillCenter->x = pb->centerX(0);
    }
    if (pb->fillRight) {
        pb->fillRight->xScale = -1;
        pb->fillRight->x = pb->rightCapX(0);
        pb->fillRight->alpha = 0;
    }

    TextOptions t;
    // The left-to-right mark keeps the slash before the number on the right-to-left line.
    t.text = kLeftToRight + "/" + std::to_string(pb->steps);
    t.y = 2;
    t.font = kit_text::fontOf(app_consts::numFont);
    t.fontSize = 56;
    t.align = TextAlign::Center;
    pb->totalText = Text::create(t, bar);
    pb->totalText->name = "totalText";
    comm_utils::fixTextSize(*pb->totalText, 56, 1000, 0.95 * 64 * k);
    LabelOptions count;
    count.text.text = "0";
    count.text.font = t.font;
    // Read after fixTextSize, so the count takes the size the total ended up with.
    count.text.fontSize = pb->totalText->size();
    count.text.y = 2;
    count.text.parent = bar;
    pb->solvedText = MorphingLabel::newLabel(count);
    pb->solvedText->name = "solvedText";
    // Each text moves aside by half the other's width, which centres the pair; the extra 4 draws
    // the count closer to the slash. With a count 20 wide and a total 40 wide, they stand at -16
    // and 10.
    pb->totalText->x = pb->solvedText->contentWidth() / 2;
    pb->solvedText->x = 4 - pb->totalText->width() / 2;

    if (o.parent) o.parent->insert(pb);
    return pb;
}

void ProgressBar::setFill(int n) {
    fillTo(n, 1500);
}

void ProgressBar::incFill() {
    fillTo(currentFill + 1, 500);
}

void ProgressBar::fillTo(int n, double startDelay) {
    // On a full bar incFill lands on the same count, so the text stays and the tweens below get a
    // duration of 0.
    n = std::clamp(n, 0, steps);
    const int previous = currentFill;
    // fraction() divides currentFill by steps, so the new count must be stored first; create keeps
    // steps at 1 or more.
    currentFill = n;
    const double frac = fraction();

    solvedText->morphText(std::to_string(n), 320, 350);

    // Only the step away from zero reveals the fill. The fade starts 120 ms before the fill moves:
    // at 1380 ms for setFill and 380 ms for incFill.
    if (previous == 0 && n > 0)
        for (auto& cap : {fillLeft, fillCenter, fillRight}) {
            if (!cap) continue;
            TransitionParams p;
            p.props = {{"alpha", 1.0}};
            p.time = 150;
            p.delay = std::max(0.0, startDelay - 120);
            transition::to(cap, std::move(p));
        }

    // 200 ms a step, so going from 2 to 5 takes 600 ms.
    const double time = 200.0 * std::abs(n - previous);
    if (fillCenter) {
        TransitionParams p;
        // The piece scales about its middle, so x has to move along with xScale to hold the left
        // edge in place. The right cap below uses the same time and delay to stay joined to it.
        p.props = {{"xScale", std::max(frac, kEmptyScale)}, {"x", centerX(frac)}};
        p.time = time;
        p.delay = startDelay;
        transition::to(fillCenter, std::move(p));
    }
    if (fillRight) {
        TransitionParams p;
        p.props = {{"x", rightCapX(frac)}};
        p.time = time;
        p.delay = startDelay;
        transition::to(fillRight, std::move(p));
    }
}

} // namespace vendrix
