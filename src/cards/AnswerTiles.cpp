/*
 * Keeps a row of letter tiles in step with two lists, the letters revealed by hints and the
 * letters typed, and animates the changes. While onHint holds, the typed letters match the
 * revealed ones as far as both go, and typing runs over the hint tiles; the first mismatch in
 * addLetter ends that, and clear restores it. Clearing goes through blankOrRemove, which either
 * blanks a tile or takes it out, and arrange sets the positions, word gaps included.
 * FullAnswerTile builds a three-part bar fitted to the answer and later removes itself.
 */
#include "cards/AnswerTiles.h"

#include <algorithm>

#include "ui/qa_sheet.h"
#include "cards/tile_colors.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix {

using namespace engine;
using transition::tween;

namespace {
constexpr double kRise = 12;
constexpr double kGapShare = 0.66;
constexpr double kInkShare = 0.5, kInkBelow = 11;

std::string tileFrame(int color, bool revealed) {
    if (!revealed) return "aTWhite";
    auto name = tile_colors::colorName(color);
    return name.empty() ? "aTWhite" : "aT" + std::string(name);
}

double letterY() {
    return comm_device::isAndroid() && !comm_device::isSimulator() ? -3 : -5;
}

// A tile slides to x; a slide still running on it stops first (a rise or a hop goes on).
void slideTo(AnswerTiles::Tile& t, double x, double time, double delay) {
    transition::cancel(t.slide);
    t.targetX = x;
    t.slide = tween(t.group, {{"x", x}}, time, delay, "inOutQuad");
}
} // namespace

double AnswerTiles::tileWidth() {
    return comm_device::isTablet() ? 88 : 80;
}
double AnswerTiles::tileDrawHeight() {
    return comm_device::isTablet() ? 92.4 : 84;
}

std::shared_ptr<AnswerTiles> AnswerTiles::create(const Options& o) {
    std::shared_ptr<AnswerTiles> row(new AnswerTiles());
    if (o.parent) o.parent->insert(row);
    row->name = o.name;
    row->x = row->homeX = o.x;
    row->y = row->homeY = o.y;
    row->alpha = 0;
    row->color = o.color;
    row->spacePositions = o.spacePos;
    row->tilesGroup = Group::create(row.get());
    if (const auto* src = o.copyFrom) {
        // The hint is recorded before its tile is added, because addHintTile without an index uses
        // the number of recorded hints as the position. Letters typed in the source row are not
        // copied.
        for (const auto& l : src->hintsLetters) {
            row->exposeHint(l);
            row->addHintTile(l);
        }
        if (src->lenExposed) row->showEmptyTiles(src->answerLen);
    }
    return row;
}

std::shared_ptr<AnswerTiles::Tile> AnswerTiles::makeTile(int tileColor, bool revealed,
                                                         const std::string& letter) {
    auto t = std::make_shared<Tile>();
    t->color = tileColor;
    t->group = Group::create();
    // New tiles go behind the others, so a tile sliding in passes under its neighbours.
    tilesGroup->insert(1, t->group);
    TextOptions to;
    to.text = letter;
    to.font = kit_text::fontOf("tileFont");
    to.fontSize = comm_device::isTablet() ? 62 : 58;
    to.align = TextAlign::Center;
    t->letterText = Text::create(to, t->group.get());
    t->letterText->y = letterY();
    t->isHinted = !revealed; // so setLook draws the frame
    setLook(*t, revealed);
    return t;
}

void AnswerTiles::setLook(Tile& t, bool revealed) {
    if (t.frame && t.isHinted == revealed) return;
    auto old = t.frame;
    t.frame = qa_sheet::newImageRect(nullptr, tileFrame(t.color, revealed), tileWidth(),
                                     tileDrawHeight());
    if (t.frame) {
        // Index 1 puts the frame behind the letter. The first frame of a tile appears at full
        // size; only a replacement pops up from 0.2.
        t.group->insert(1, t.frame);
        if (old) {
            t.frame->xScale = t.frame->yScale = 0.2;
            tween(t.frame, {{"xScale", 1.0}, {"yScale", 1.0}}, 200, 0, "inOutBack");
        }
    }
    if (old)
        tween(old, {{"alpha", 0.0}}, 200, 0, "inOutBack", [w = std::weak_ptr(old)] {
            if (auto o = w.lock()) o->removeSelf();
        });
    t.isHinted = revealed;
    t.letterText->setFillColor(revealed ? Color{1, 1, 1, 1} : colors::toRGB(colors::textBlue));
}

void AnswerTiles::setLetter(Tile& t, const std::string& letter) {
    t.letterText->setText(letter);
}

void AnswerTiles::riseIn(const Tile& t, double delayMs) {
    t.group->y = kRise;
    t.group->alpha = 0;
    tween(t.group, {{"y", 0.0}, {"alpha", 1.0}}, 100, delayMs, "inSine");
}

// The return leg starts when the first leg finishes, and only if the tile's group still exists.
// Only y moves, so a slide along x can run at the same time.
void AnswerTiles::hop(const Tile& t, double dy) {
    std::weak_ptr<Group> w = t.group;
    tween(t.group, {{"y", dy}}, 100, 0, "inOutQuad", [w] {
        if (auto g = w.lock()) tween(g, {{"y", 0.0}}, 100, 0, "inOutQuad");
    });
}

// Only the length both lists share is compared, so a row with nothing typed agrees.
bool AnswerTiles::agrees() const {
    size_t n = std::min(curLetters.size(), hintsLetters.size());
    for (size_t k = 0; k < n; ++k)
        if (curLetters[k] != hintsLetters[k]) return false;
    return true;
}

// With spacePositions {2}, letters 1 and 2 have no space before them and letter 3 has one.
int AnswerTiles::spacesTillLetterIndex(int i) const {
    return static_cast<int>(
        std::count_if(spacePositions.begin(), spacePositions.end(), [i](int p) { return p < i; }));
}

void AnswerTiles::arrange(double delayMs) {
    const int n = static_cast<int>(letterTiles.size());
    if (n <= 1) return;
    const double w = tileWidth(), g = kGapShare * w;
    // Centres the row with its gaps. Five phone tiles with a space after letter 2 give base -160 +
    // 26.4 = -133.6; tile 1 goes to 186.4, tile 3 to -26.4 and tile 5 to -186.4, since a space
    // crossed moves a tile another 52.8 to the left.
    const double base = -(n - 1) * w / 2 + spacesTillLetterIndex(n) * g / 2;
    letterTiles.back()->group->x = base;
    for (int i = 1; i <= n; ++i) {
        slideTo(*letterTiles[i - 1], base + (n - i) * w - spacesTillLetterIndex(i) * g, 150,
                delayMs);
    }
}

void AnswerTiles::exposeHint(const std::string& letter) {
    hintsLetters.push_back(letter);
}

// Positions count from 1. An index inside the row relights that tile in place; one past the end
// appends a tile, so hints have to be added in order.
void AnswerTiles::addHintTile(const std::string& letter, int index) {
    if (index <= 0) index = static_cast<int>(hintsLetters.size());
    std::shared_ptr<Tile> t;
    if (index <= static_cast<int>(letterTiles.size())) {
        t = letterTiles[index - 1];
        setLook(*t, true);
        setLetter(*t, letter);
    } else {
        t = makeTile(color, true, letter);
        letterTiles.push_back(t);
        arrange();
    }
    riseIn(*t, 0);
}

void AnswerTiles::addEmptyTile(double delayMs, bool skipArrange) {
    auto t = makeTile(color, false, "");
    letterTiles.push_back(t);
    if (!skipArrange) arrange();
    riseIn(*t, delayMs);
}

void AnswerTiles::addLetter(const std::string& letter) {
    curLetters.push_back(letter);
    const int cur = curIndex();
    // The first letter to break from the hints: with C, A, T revealed and C, O typed, tiles 1 and
    // 2 turn white and tile 3 is blanked or taken out, after which O is written on tile 2. The
    // hints stay in hintsLetters for clear to bring back.
    if (onHint && !agrees()) {
        onHint = false;
        for (int i = 1; i <= cur && i <= static_cast<int>(letterTiles.size()); ++i)
            setLook(*letterTiles[i - 1], false);
        // Highest index first, because taking a tile out shifts the ones after it. These indexes
        // lie beyond the typed letters, so curLetters stays untouched.
        for (int i = static_cast<int>(hintsLetters.size()); i > cur; --i)
            if (i <= static_cast<int>(letterTiles.size())) blankOrRemove(true, i);
    }
    if (cur <= static_cast<int>(letterTiles.size())) {
        auto& t = *letterTiles[cur - 1];
        hop(t, -kRise);
        setLetter(t, letter);
        return;
    }
    auto t = makeTile(color, false, letter);
    letterTiles.push_back(t);
    arrange();
    riseIn(*t, 0);
}

void AnswerTiles::removeLastLetter() {
    if (curLetters.empty()) return;
    removeLetter(false, curIndex());
}

void AnswerTiles::removeLetter(bool big, int i) {
    // While typing runs over the hints, the tile belongs to the hint: the typed letter is dropped,
    // the tile hops down and stays, and both arguments are ignored.
    if (onHint && curIndex() <= static_cast<int>(hintsLetters.size())) {
        if (!curLetters.empty()) curLetters.pop_back();
        int at = curIndex() + 1;
        if (at >= 1 && at <= static_cast<int>(letterTiles.size())) hop(*letterTiles[at - 1], kRise);
        return;
    }
    blankOrRemove(big, i);
}

void AnswerTiles::blankOrRemove(bool big, int i) {
    if (i < 1 || i > static_cast<int>(letterTiles.size())) return;
    if (lenExposed && i <= answerLen) {
        auto& t = *letterTiles[i - 1];
        setLetter(t, "");
        setLook(t, false);
        if (i <= curIndex()) curLetters.erase(curLetters.begin() + (i - 1));
        return;
    }
    auto gone = letterTiles[i - 1];
    letterTiles.erase(letterTiles.begin() + (i - 1));
    if (i <= curIndex()) curLetters.erase(curLetters.begin() + (i - 1));
    // Movement still running on the group stops first, so it cannot compete with the fade.
    transition::cancel(gone->group);
    std::weak_ptr<Group> w = gone->group;
    auto removeIt = [w] {
        if (auto g = w.lock()) g->removeSelf();
    };
    if (big)
        tween(gone->group, {{"xScale", 1.15}, {"yScale", 1.15}, {"alpha", 0.0}}, 250, 0,
              "inOutQuad", removeIt);
    else
        tween(gone->group, {{"y", kRise}, {"alpha", 0.0}}, 100, 0, "inSine", removeIt);
    // The rest close up without word gaps; the next layout puts the gaps back.
    const int m = static_cast<int>(letterTiles.size());
    const double w0 = tileWidth();
    for (int k = 1; k <= m; ++k) {
        slideTo(*letterTiles[k - 1], -(m - 1) * w0 / 2 + (m - k) * w0, 500, 0);
    }
}

void AnswerTiles::clear(bool all) {
    if (all) hintsLetters.clear();
    // Hint tiles are kept only while the typed letters agree with them. Otherwise the whole row is
    // cleared and the loop below sets the hints up again from hintsLetters, which is already empty
    // when all is true.
    const int from = (onHint && !all) ? static_cast<int>(hintsLetters.size()) + 1 : 1;
    for (int i = static_cast<int>(letterTiles.size()); i >= from; --i)
        blankOrRemove(true, i);
    curLetters.clear();
    for (size_t i = 0; i < hintsLetters.size(); ++i)
        addHintTile(hintsLetters[i], static_cast<int>(i) + 1);
    onHint = true;
}

void AnswerTiles::showEmptyTiles(int length) {
    answerLen = length;
    clear(false);
    const int have = static_cast<int>(letterTiles.size());
    // Tiles follow each other 50 ms apart, and only the last one triggers a layout, so the row is
    // arranged once.
    for (int i = have + 1; i <= length; ++i)
        addEmptyTile(i * 50.0, i != length);
    lenExposed = true;
}

void AnswerTiles::collapseTiles() {
    lenExposed = false;
    // The tiles leave the row at once, while the letter lists stay until the last fade ends and
    // clear(true) empties them and turns onHint back on.
    auto tiles = std::move(letterTiles);
    letterTiles.clear();
    if (tiles.empty()) {
        clear(true);
        return;
    }
    std::weak_ptr<AnswerTiles> self = std::static_pointer_cast<AnswerTiles>(shared_from_this());
    const size_t last = tiles.size() - 1;
    for (size_t k = 0; k < tiles.size(); ++k) {
        std::weak_ptr<Group> w = tiles[k]->group;
        transition::cancel(tiles[k]->group);
        tween(tiles[k]->group, {{"x", 0.0}, {"alpha", 0.0}}, 230, 0, "inOutSine",
              [w, self, isLast = k == last] {
                  if (auto g = w.lock()) g->removeSelf();
                  if (auto row = self.lock(); row && isLast) row->clear(true);
              });
    }
}

void AnswerTiles::showUp(double delayMs) {
    auto self = shared_from_this();
    transition::cancel(self);
    // The end state is set first because the from transitions start at the given values and finish
    // at the current ones. This also undoes the scale, height and alpha left by hide.
    x = homeX;
    y = homeY;
    xScale = yScale = 1;
    alpha = 1;
    TransitionParams grow;
    grow.props = {{"xScale", 0.3}, {"yScale", 0.3}};
    grow.time = 400;
    grow.delay = delayMs;
    grow.easing = "inOutSine";
    transition::from(self, grow);
    TransitionParams drop;
    drop.props = {{"y", homeY - 65}, {"alpha", 0.0}};
    drop.time = 400;
    drop.delay = delayMs;
    drop.easing = "outSine";
    transition::from(self, drop);
    arrange(delayMs);
}

void AnswerTiles::hide(double delayMs) {
    auto self = shared_from_this();
    tween(self, {{"xScale", 0.3}, {"yScale", 0.3}}, 400, delayMs, "outSine");
    tween(self, {{"alpha", 0.0}, {"y", homeY - 65}}, 400, delayMs, "inOutSine");
}

// ---- the solved-answer bar ----

double FullAnswerTile::widthFor(const std::string& answer) {
    // Characters are counted after decoding, so a letter of several bytes adds 30 once: five
    // letters give 200.
    return 30.0 * static_cast<double>(utf8ToUtf32(answer).size()) + 50;
}

std::shared_ptr<FullAnswerTile> FullAnswerTile::create(const Options& o) {
    std::shared_ptr<FullAnswerTile> bar(new FullAnswerTile());
    if (o.parent) o.parent->insert(bar);
    bar->name = "fullAnswer";
    const std::string colour(tile_colors::colorName(o.color));
    const std::string side = "aSol" + colour + "Side", mid = "aSol" + colour + "Center";
    auto size = qa_sheet::frameSize(side).value_or(qa_sheet::FrameSize{22, 104});
    const double e = size.width, h = size.height, W = o.width;
    bar->barWidth = W;
    bar->barHeight = h;
    bar->left = qa_sheet::newImageRect(bar.get(), side, e, h);
    // With a width of 200 and sides of 22 the centre is 156 wide and the sides sit at -89 and 89.
    // A width below two sides gives a centre of zero instead of a negative one.
    bar->center = qa_sheet::newImageRect(bar.get(), mid, std::max(0.0, W - 2 * e), h);
    bar->right = qa_sheet::newImageRect(bar.get(), side, e, h);
    if (bar->left) bar->left->x = -W / 2 + e / 2;
    if (bar->right) {
        bar->right->x = W / 2 - e / 2;
        bar->right->xScale = -1;
    }
    TextOptions to;
    to.text = o.answer;
    to.font = kit_text::fontOf("answerText");
    to.fontSize = 60;
    to.align = TextAlign::Center;
    bar->answerText = Text::create(to, bar.get());
    // The card hides the bar's upper part; the letters keep to the part that shows. Their ink,
    // not the font's line box, is placed: at most kInkShare of the bar high, centred
    // kInkBelow below the bar's own text offset (5 on iOS, 10 elsewhere).
    const double offset = comm_device::isiOS() || comm_device::isSimulator() ? 5 : 10;
    Bounds ink = bar->answerText->inkBounds();
    // Ink height is taken to grow with the font size: on a bar 104 high, ink of 65 exceeds 52, so
    // the size becomes 60 * 52 / 65 = 48. The bounds are then measured again for the placement
    // below.
    if (!ink.empty() && ink.height() > kInkShare * h) {
        bar->answerText->setSize(60 * kInkShare * h / ink.height());
        ink = bar->answerText->inkBounds();
    }
    // Subtracting the ink's middle brings it to offset + kInkBelow, 16 or 21; text without ink
    // uses that height directly.
    bar->answerText->y = offset + kInkBelow - (ink.empty() ? 0 : (ink.yMin + ink.yMax) / 2);
    return bar;
}

void FullAnswerTile::hide(double delayMs, std::function<void()> onDone) {
    auto self = shared_from_this();
    tween(self, {{"xScale", 1.03}, {"yScale", 1.03}}, 700, delayMs, "inSine");
    std::weak_ptr<DisplayObject> w = self;
    // Both tweens last 700 ms, and only this one carries the ending. Its callback runs onDone
    // whether or not the bar still exists.
    tween(self, {{"y", y - 0.7 * barHeight}, {"alpha", 0.0}}, 700, delayMs, "inOutCubicOvershoot2",
          [w, onDone = std::move(onDone)] {
              if (auto o = w.lock()) o->removeSelf();
              if (onDone) onDone();
          });
}

} // namespace vendrix
