/*
 * Builds the numbered answer table and the animated entry that fills a row once its answer is
 * found. orderedAnswers::create lays out the rows and the footer; expose looks up a row by its
 * text and passes its place to exposeRow, which removes the empty line, turns the record into
 * entry options and works out which hidden row comes next. ResultEntryLayout::create then measures
 * and places its parts from right to left and starts their timed animation, whose closing callback
 * returns to the table to show that next row.
 */
#include "cards/orderedAnswers.h"

#include <cmath>

#include "core/comm/counter_animation.h"
#include "core/comm/utils.h"
#include "engine/effects.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;

namespace {
TextPtr makeText(const std::string& s, const std::string& font, double size, const Color& c,
                 Group* parent, double anchorX = 1) {
    TextOptions to;
    to.text = s;
    to.font = font;
    to.fontSize = size;
    auto t = Text::create(to, parent);
    t->setFillColor(c);
    t->setAnchor(anchorX, 0.5);
    return t;
}

std::string textOf(const nlohmann::json& r, const char* key) {
    auto it = r.find(key);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The digits after the point of a value as it is written (12.5 has one).
int decimalsOf(double v) {
    // std::to_string writes six decimals, so 12.5 becomes 12.500000 and is cut back to 12.5. The
    // zeros of 100 stay, because trimming stops at the point: "100." gives 4 - 3 - 1 = 0.
    std::string s = std::to_string(v);
    auto dot = s.find('.');
    if (dot == std::string::npos) return 0;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return static_cast<int>(s.size() - dot - 1);
}

} // namespace

// ---- one entry ----

std::shared_ptr<ResultEntryLayout> ResultEntryLayout::create(const Options& o) {
    std::shared_ptr<ResultEntryLayout> e(new ResultEntryLayout());
    if (o.parent) o.parent->insert(e);
    e->name = "entry";
    const Color c = colors::toRGB(o.textColor);
    const std::string unitFont = o.unitFont.empty() ? o.font : o.unitFont;
    const std::string numberFont = o.numberFont.empty() ? o.font : o.numberFont;
    const double f = o.fontSize;

    e->labelGroup = Group::create(e.get());
    e->label = makeText(o.text, o.font, f, c, e->labelGroup.get());
    e->label->x = -o.labelSpacing;
    const double labelRight = -o.labelSpacing, labelW = e->label->width();
    const double labelLeft = labelRight - labelW;

    if (!o.imagePath.empty()) {
        if ((e->picture = Image::create(o.imagePath, 0, 0, e.get()))) {
            const double s = (f + 6) / e->picture->width();
            e->picture->xScale = e->picture->yScale = s;
            const double pw = f + 6;
            e->picture->x = o.imgSpaceing ? labelRight - *o.imgSpaceing : labelLeft - 5 - pw / 2;
        }
    }

    e->valueGroup = Group::create(e.get());
    e->valueGroup->x = labelRight - o.spacing;
    // The left edge of what has been placed so far, 0 or below. The English unit ends at 0, the
    // number ends where that unit starts, and the Arabic unit ends 6 beyond the number.
    double right = 0;
    if (!o.englishUnit.empty()) {
        e->englishUnit = makeText(o.englishUnit, unitFont, f, c, e->valueGroup.get());
        right -= e->englishUnit->width();
    }
    e->numberDisplay = makeText("", numberFont, f, c, e->valueGroup.get());
    e->numberDisplay->x = right;
    if (o.value) {
        // The final text sizes the row; the count starts from 0.
        e->numberDisplay->setText(
            counter_animation::formatNumber(*o.value, decimalsOf(*o.value), ","));
        right -= e->numberDisplay->width();
        e->numberDisplay->setText("");
    }
    if (!o.arabicUnit.empty()) {
        e->arabicUnit = makeText(o.arabicUnit, unitFont, f, c, e->valueGroup.get());
        e->arabicUnit->x = right - 6;
    }

    // This dot has no parent and serves for measuring. The gap from the label's left edge to the
    // value is spacing - labelW: with 145, a label 85 wide and dots 6 wide, 60 / 6 gives ten dots.
    // A label wider than spacing makes k negative and leaves the leader out.
    auto dot = makeText(".", o.font, f, c, nullptr);
    const double dotW = std::max(1.0, dot->width());
    const int k = static_cast<int>(std::floor((o.spacing - labelW) / dotW));
    if (k > 1) {
        e->leader = makeText(std::string(static_cast<size_t>(k), '.'), o.font, f, c, e.get());
        e->leader->x = labelLeft - 5;
    }
    e->animate(o);
    return e;
}

// Staggers the parts after the delay d: picture at once, label at 250, leader at 650, value group
// at 800, count from 1000 to 2000 ms. Without a value the callback still comes, at d + 2000,
// because the table relies on it to bring up the next row.
void ResultEntryLayout::animate(const Options& o) {
    const double d = o.delay;
    if (picture) {
        TransitionParams p;
        p.props = {
            {"alpha", 0.0}, {"xScale", 0.2 * picture->xScale}, {"yScale", 0.2 * picture->yScale}};
        p.time = 250;
        p.delay = d;
        p.easing = "outBack";
        transition::from(picture, p);
    }
    // The label comes into view from its right end, clipped to its own place.
    const double lw = label->width(), lh = label->height();
    // The mask sits on the group, so it stays put while the label moves. label->x is a right edge,
    // so half a width back is the centre; the slide starts one full label width to the right,
    // outside the mask.
    if (auto m = Mask::load("mask_rect_248.png")) {
        m->scaleX = lw / 248;
        m->scaleY = lh / 248;
        m->x = label->x - lw / 2;
        labelGroup->setMask(m);
    }
    TransitionParams slide;
    slide.props = {{"x", label->x + lw}};
    slide.time = 300;
    slide.delay = d + 250;
    slide.easing = "outSine";
    transition::from(label, slide);
    if (leader) {
        TransitionParams lead;
        lead.props = {{"xScale", 0.01}, {"alpha", 0.0}};
        lead.time = 350;
        lead.delay = d + 650;
        lead.easing = "outSine";
        transition::from(leader, lead);
    }
    valueGroup->alpha = 0;
    std::weak_ptr<Group> vg = valueGroup;
    performWithDelay(
        d + 800,
        [vg] {
            auto g = vg.lock();
            if (!g) return;
            g->alpha = 1;
            comm_utils::addShowupTransition(g, {.time = 500});
        },
        1, Owner(valueGroup));
    if (o.value) {
        counter_animation::ShowNumberOptions n;
        n.target = numberDisplay;
        n.endValue = *o.value;
        n.separator = ",";
        n.duration = 1000;
        n.delay = d + 1000;
        n.onComplete = o.onComplete;
        counter_animation::showNumber(n);
    } else if (o.onComplete) {
        performWithDelay(d + 2000, o.onComplete, 1, Owner(numberDisplay));
    }
}

// ---- the table ----

std::shared_ptr<orderedAnswers> orderedAnswers::create(const Options& o) {
    std::shared_ptr<orderedAnswers> t(new orderedAnswers());
    t->name = "answersTable";
    t->m_options = o;
    if (o.parent) {
        o.parent->insert(t);
        t->x = o.width / 2;
        t->y = -o.height / 2;
    }
    const int n = static_cast<int>(o.answers.size());
    // Leaving here keeps h / n and answers.front() below from meeting an empty list.
    if (n == 0) return t;
    const double f = o.fontSize, h = o.height;
    t->columns = n <= 5 ? 1 : 2;
    t->rowHeight = n <= 5 ? h / n : h / (std::ceil(n / 2.0) + 1);
    t->topMargin = o.marginY;
    // Rows are capped at 1.8 font sizes, and the height cut from one row goes to the top margin.
    // With the default sizes, five answers give 400 / 5 = 80, cut to 54, and the margin grows from
    // 30 to 56; fourteen give 400 / 8 = 50, which stays.
    if (t->rowHeight > 1.8 * f) {
        t->topMargin += t->rowHeight - 1.8 * f;
        t->rowHeight = 1.8 * f;
    }
    t->rowsPerColumn = static_cast<int>(std::ceil(static_cast<double>(n) / t->columns));
    const Color c = colors::toRGB(o.textColor);
    const std::string numberFont = kit_text::fontOf("daily");
    for (int i = 1; i <= n; ++i) {
        Row r;
        r.answer = textOf(o.answers[i - 1], "answer");
        // Whole division fills the right column first. Seven answers make four rows to a column,
        // so answer 5 gets column 4 / 4 + 1 = 2 and row 4 % 4 + 1 = 1.
        const int col = t->columns == 1 ? 1 : (i - 1) / t->rowsPerColumn + 1;
        const int j = (i - 1) % t->rowsPerColumn + 1;
        r.x = -o.marginX - (col - 1) * o.width / 2;
        r.y = t->topMargin + (j - 1) * t->rowHeight;
        r.group = Group::create(t.get());
        r.group->name = "row" + std::to_string(i);
        r.group->x = r.x;
        r.group->y = r.y;
        r.number = makeText(". " + std::to_string(i) + " ", numberFont, 32, c, r.group.get());
        r.number->setText("." + std::to_string(i) + " ");
        r.number->y = 3;
        r.emptyLine = makeText("_________", "", 24, c, r.group.get());
        r.emptyLine->x = -(r.number->width() / 2 + 22);
        if (o.byOrder && i > 1) r.group->alpha = 0;
        t->rows.push_back(std::move(r));
    }
    const std::string footerText = textOf(o.answers.front(), "footer");
    if (!footerText.empty()) {
        const int rr = t->rowsPerColumn;
        const double a = rr > 4 ? -6 : (rr < 4 ? 30 : 0);
        t->footer = makeText(footerText, o.font, 25, c, t.get());
        t->footer->setAnchor(1, 1);
        t->footer->x = -o.marginX - 10;
        t->footer->y = std::min(h + 10, t->topMargin + rr * t->rowHeight + a);
    }
    return t;
}

void orderedAnswers::expose(const std::string& text, bool animated, std::optional<double> delay) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].exposed && rows[i].answer == text) {
            exposeRow(static_cast<int>(i) + 1, animated, delay);
            return;
        }
}

void orderedAnswers::showRow(int row, bool popIn, double timeMs, double delayMs) {
    auto& r = rows[row - 1];
    r.group->alpha = 1;
    if (popIn) {
        r.number->alpha = 1;
        r.number->xScale = r.number->yScale = 1;
        comm_utils::addShowupTransition(r.number, {.time = timeMs, .delay = delayMs});
    }
}

void orderedAnswers::exposeRow(int row, bool animated, std::optional<double> delayMs) {
    if (row < 1 || row > static_cast<int>(rows.size()) || rows[row - 1].exposed) return;
    auto& r = rows[row - 1];
    if (r.emptyLine) {
        r.emptyLine->removeSelf();
        r.emptyLine = nullptr;
    }
    r.group->alpha = 1;
    int next = 0;
    // next stays 0 unless the rows before this one are all exposed. If row 3 was exposed early,
    // exposing row 2 after row 1 passes over it and picks row 4.
    if (m_options.byOrder) {
        bool before = true;
        for (int i = 1; i < row; ++i)
            before = before && rows[i - 1].exposed;
        if (before)
            for (int i = row + 1; i <= static_cast<int>(rows.size()); ++i)
                if (!rows[i - 1].exposed) {
                    next = i;
                    break;
                }
    }
    // Without animation the next row pops in 100 ms ahead of the entry's delay, or at once if the
    // delay is shorter. With animation it waits for the callback below.
    if (next && !animated) {
        rows[next - 1].group->alpha = 1;
        showRow(next, true, 200, delayMs ? std::max(0.0, *delayMs - 100) : 0);
    }
    const nlohmann::json& rec = m_options.answers[row - 1];
    ResultEntryLayout::Options e;
    e.parent = r.group.get();
    e.text = r.answer;
    e.imagePath = textOf(rec, "img");
    e.arabicUnit = textOf(rec, "aUnit");
    e.englishUnit = textOf(rec, "eUnit");
    if (auto v = rec.find("val"); v != rec.end() && v->is_number()) e.value = v->get<double>();
    e.fontSize = m_options.fontSize;
    e.textColor = m_options.textColor;
    e.font = m_options.font;
    // The wider spacing makes room for the picture at the label's right: with font size 30 it is
    // 36 wide and centred at -50 + 27 = -23, reaching from -41 to -5.
    e.labelSpacing = e.imagePath.empty() ? 5 : 50;
    e.imgSpaceing = -27;
    e.spacing = 145;
    e.delay = delayMs.value_or(0);
    std::weak_ptr<orderedAnswers> self =
        std::static_pointer_cast<orderedAnswers>(shared_from_this());
    // Holds the table weakly, so a pending callback does not keep it alive. The alpha test leaves
    // out the pop-in when the next row was exposed, and so made visible, in the meantime.
    e.onComplete = [self, next, animated] {
        auto t = self.lock();
        if (!t || !next) return;
        auto& n = t->rows[next - 1];
        if (animated && n.group->alpha < 1) t->showRow(next, true, 500, 0);
        n.group->alpha = 1;
    };
    r.entry = ResultEntryLayout::create(e);
    r.entry->x = -r.number->width();
    r.exposed = true;
}

} // namespace vendrix
