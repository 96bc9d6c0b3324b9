/*
 * Settles the result before anything moves: spin picks the winner, works out an end angle that
 * brings its segment under the pointer, and starts two matching tweens, one turning the disc and
 * one feeding track, which recolours the pointer and plays ticks. spinEnded then flashes the disc
 * and hands over the prize. The file-wide g_spinning also tells the frame listener from create
 * whether to redraw the disc, so the normal end, destroy, finalize and the destructor lower it
 * through endTurn.
 */
#include "rewards/FortuneWheel.h"

#include <cmath>
#include <numbers>

#include "core/app_settings.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "core/Sounds.h"

namespace vendrix {

using namespace engine;

namespace {

constexpr double kSpinMs = 8000;
constexpr double kTickEvery = 60; // degrees of turning per tick
constexpr double kSector = 360.0 / FortuneWheel::kSectors;
constexpr double kLabelGap = 14; // between the counts of neighbouring segments
bool g_spinning = false;

double radians(double deg) {
    return deg * std::numbers::pi / 180;
}

// A rotation brought into [0, 360).
double wrap(double v) {
    double a = std::fmod(v, 360.0);
    return a < 0 ? a + 360 : a;
}

long long settingNumber(std::string_view key) {
    return jsonInteger<long long>(app_settings::get(key)).value_or(0);
}

} // namespace

int FortuneWheel::pointerSector(double rotation) {
    const double a = wrap(rotation);
    // Sector 1 straddles 0 and needs its own test: at 340 degrees the formula below would give
    // floor(6.61 + 1.5) = 8, past the last sector. At 30 degrees it gives floor(0.58 + 1.5) = 2.
    if (a >= 360 - kSector / 2 || a < kSector / 2) return 1;
    return static_cast<int>(std::floor(a / kSector + 1.5));
}

WheelPointer::Colour FortuneWheel::sectorColour(int sector) {
    // YELLOW, BLUE, GREEN, RED, BLACK, PURP, CYAN from sector 1.
    static constexpr double kHue[kSectors] = {127, 340, 91, 161, -1, 276, 0};
    if (sector < 1 || sector > kSectors || sector == 5) return std::nullopt;
    return kHue[sector - 1];
}

size_t FortuneWheel::pickIndex(const std::vector<PrizePtr>& list, long long r) {
    double sum = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        sum += list[i]->prob.value_or(0);
        // With probs 20, 30 and 50 the running sums are 20, 50 and 100, so r = 20 picks index 0
        // and r = 21 picks index 1. A prize without a prob adds nothing.
        if (sum >= static_cast<double>(r)) return i;
    }
    return list.empty() ? 0 : list.size() - 1;
}

std::pair<int, int> FortuneWheel::offsetRange(int position, int n) {
    const double s = 360.0 / n;
    // For the first of six segments s = 60 and the range is -58 to -8: the end stays 2 degrees off
    // one edge and 8 off the other.
    int lo = static_cast<int>(std::ceil(-position * s + 2));
    int hi = static_cast<int>(std::floor(-(position - 1) * s - 8));
    // Under about 10 degrees both margins no longer fit and the bounds cross. With n = 40 and
    // position 1 they are -7 and -8, and both become the rounded middle, -5.
    if (lo > hi) lo = hi = static_cast<int>(std::lround(-(position - 0.5) * s)); // tiny segments
    return {lo, hi};
}

FortuneWheel::Place FortuneWheel::segmentPlace(int i, int n, double R, bool box) {
    // Segment 1 of 6 is centred at 120 degrees. A turn ending at 180 - 30 brings it to 270, under
    // the pointer, and its rotation of 210 to 360, so the won figure stands upright. The 90 here
    // and the 180 in spin depend on each other.
    double a = 90 + (i - 0.5) * 360.0 / n;
    double d = 0.6 * 1.05 * R;
    if (box) {
        d = 0.72 * 1.05 * R;
        a += 1.5;
    }
    return {d * std::cos(radians(a)), d * std::sin(radians(a)), a + 90};
}

double FortuneWheel::segmentScale(int n, double k) {
    switch (n) {
    case 6:
        return k;
    case 7:
        return 0.95 * k;
    case 8:
        return 0.9 * k;
    default:
        return 1;
    }
}

bool FortuneWheel::isSpinning() {
    return g_spinning;
}

FortuneWheel::~FortuneWheel() {
    endTurn();
}

void FortuneWheel::endTurn() {
    // The shared flag comes down only if this wheel raised it, so destroying an idle wheel cannot
    // end another's turn.
    if (m_turning) g_spinning = false;
    m_turning = false;
}

std::shared_ptr<FortuneWheel> FortuneWheel::create(std::vector<PrizePtr> prizes, double,
                                                   Options o) {
    auto w = std::shared_ptr<FortuneWheel>(new FortuneWheel());
    w->name = "fortuneWheel";
    if (o.parent) o.parent->insert(w);
    w->prizes = std::move(prizes);
    w->closeIcon = std::move(o.closeIcon);
    w->onSpinComplete = std::move(o.onSpinComplete);
    // The disc's flash: brightness first, then saturation, each with its own intensity.
    registerFilterChain("brightSat", {"brightness", "saturate"});
    const double k = w->k = Display::get().contentHeight() / 1920;

    w->outside = ImageRect::create("res2/wheel/wheel_outside.png", 898 * k, 899 * k, w.get());
    if (w->outside) w->outside->y = 30;
    // The disc and its prizes turn as one picture: drawn afresh every frame while the wheel
    // stands (the figures move), and only once for a whole turn.
    w->wheel = Snapshot::create(762 * k, 762 * k, w.get());
    w->wheel->name = "wheelDisc";
    w->disc = &w->wheel->group();
    w->wheelImage = ImageRect::create("res2/wheel/wheel_inside.png", 762 * k, 762 * k, w->disc);
    // Measured while the painted image is the disc's sole child; figures inserted first could
    // stretch the bounds and push the segments outwards.
    const double R = w->disc->localBounds().height() / 2 - 4;
    const int n = static_cast<int>(w->prizes.size());
    for (int i = 1; i <= n; ++i) {
        auto& prize = w->prizes[static_cast<size_t>(i) - 1];
        auto seg = Group::create(w->disc);
        seg->name = "wheelSegment" + std::to_string(i);
        // The segments stand too close for the figures' glows.
        prize->draw(seg.get(), {.mix = 1.0, .noGlow = true});
        const double segScale = seg->xScale = seg->yScale = segmentScale(n, k);
        auto at = segmentPlace(i, n, R, prize->type == Prize::Box);
        if (auto& label = prize->countText) {
            // The count stands on the hub's side of the figure, where the segments narrow: it
            // keeps to its segment's width there (our number font runs wide).
            const double r = std::hypot(at.x, at.y) - label->y * segScale;
            // The segment's chord at distance r from the hub, less the gap, in the label's
            // unscaled units. For six segments the chord equals r, so r = 200 and a scale of 0.5
            // give (200 - 14) / 0.5 = 372.
            const double room = (2 * r * std::sin(std::numbers::pi / n) - kLabelGap) / segScale;
            const double w = label->localBounds().width();
            if (r > 0 && w > room && room > 0) label->xScale = label->yScale = room / w;
        }
        seg->x = at.x;
        seg->y = at.y;
        seg->rotation = at.rotation;
        w->segments.push_back(seg);
    }
    w->pointer = WheelPointer::create({.size = k, .place = 1, .parent = w.get()});
    w->setPointerFor(0);
    // Removed with its screen mid-turn, the turn never ends by itself.
    w->addEventListener("finalize", [raw = w.get()](Event& e) {
        if (e.target == raw) raw->endTurn();
        return false;
    });
    std::weak_ptr<Snapshot> disc = w->wheel;
    Runtime::get().addEventListener(
        "enterFrame",
        [disc](Event&) {
            if (auto d = disc.lock(); d && !g_spinning) d->invalidate();
            return false;
        },
        Owner(w->wheel));
    return w;
}

void FortuneWheel::setPointerFor(double rotation) {
    const int sector = pointerSector(rotation);
    pointer->showSector(sector, sectorColour(sector));
}

size_t FortuneWheel::pickWinner() {
    if (prizes.empty()) return 0;
    const auto first = app_settings::get(app_settings::firstSpin);
    // The flag must be a stored true and is cleared below, so the fixed win happens once. With
    // fewer than three prizes it stays set and the weights decide.
    if (settingNumber(app_settings::maxSolvedLevelKey) <= 15 && first.is_boolean() &&
        first.get<bool>() && prizes.size() >= 3) {
        app_settings::set(app_settings::firstSpin, false);
        return 2; // a new player's first spin wins the third prize
    }
    return pickIndex(prizes, Clock::get().randomInt(0, 100));
}

void FortuneWheel::spin() {
    if (prizes.empty() || !wheel) return;
    const size_t winner = pickWinner();
    const int n = static_cast<int>(prizes.size());
    const auto turns = Clock::get().randomInt(7, 9);
    const auto [lo, hi] = offsetRange(static_cast<int>(winner) + 1, n);
    const auto offset = Clock::get().randomInt(lo, hi);
    const double from = wheel->rotation;
    // Subtracting from makes the end angle independent of where the last turn stopped. With from =
    // 40, 8 turns and an offset of -30, delta is 2880 + 180 - 40 - 30 = 2990 and the disc ends at
    // 3030, which is 150 after whole turns.
    const double delta =
        360.0 * static_cast<double>(turns) + 180 - from + static_cast<double>(offset);

    g_spinning = m_turning = true;
    wheel->invalidate(); // the turn shows the disc as it stands now
    lastWinner = winner;
    if (closeIcon) transition::to(closeIcon, {.props = {{"alpha", 0}}, .time = 300});

    // The tracker runs exactly like the disc, so the pointer and the ticks follow what shows.
    m_lastTick = from;
    // The tweens' callbacks hold the wheel weakly, so a running turn does not keep a removed wheel
    // alive.
    std::weak_ptr<FortuneWheel> weak = std::static_pointer_cast<FortuneWheel>(shared_from_this());
    m_tracker = TweenProxy::create({{"v", from}}, [weak](const TweenProxy& p) {
        if (auto w = weak.lock()) w->track(p.get("v"));
    });
    // Heads for the absolute end from + delta, while the disc's tween below adds delta to its own
    // rotation. Time and easing must match in both, or colour and ticks drift away from the
    // picture.
    transition::to(m_tracker, {.props = {{"v", from + delta}},
                               .time = kSpinMs,
                               .easing = "inOutCirc",
                               .owner = Owner(wheel)});
    transition::to(wheel, {.props = {{"rotation", delta}},
                           .time = kSpinMs,
                           .easing = "inOutCirc",
                           .delta = true,
                           .onComplete = [weak, winner] {
                               if (auto w = weak.lock()) w->spinEnded(winner);
                           }});
}

void FortuneWheel::track(double v) {
    setPointerFor(v);
    // A fast frame that covers more than 60 degrees still plays one tick, since the mark moves to
    // v and not by 60. After a start at 0, the values 50, 70 and 120 tick at 70 alone.
    if (v - m_lastTick >= kTickEvery) {
        Sounds::playTick();
        m_lastTick = v;
    }
}

void FortuneWheel::spinEnded(size_t winner) {
    wheel->rotation = wrap(wheel->rotation);
    m_tracker.reset();
    // Must precede the flash and the callback: the frame listener then redraws the disc, so the
    // brightening shows, and isSpinning is already false when the owner gets the prize.
    endTurn();
    if (closeIcon) transition::to(closeIcon, {.props = {{"alpha", 1}}, .time = 300, .delay = 1500});
    if (!onSpinComplete || winner >= prizes.size()) return;
    brightPiece();
    glowDiamond(570);
    // Runs last because the owner may drop the wheel here; the tween's callback holds a shared_ptr
    // until this returns.
    onSpinComplete(prizes[winner]);
}

void FortuneWheel::brightPiece() {
    if (!wheelImage) return;
    auto disc = wheelImage;
    disc->effect.set("brightSat");
    std::weak_ptr<ImageRect> weak = disc;
    transition::to(
        disc, {.props = {{"effect.saturate.intensity", 1.2}, {"effect.brightness.intensity", 0.25}},
               .time = 500,
               .onComplete = [weak] {
                   auto d = weak.lock();
                   if (!d) return;
                   transition::to(d, {.props = {{"effect.saturate.intensity", 1},
                                                {"effect.brightness.intensity", 0}},
                                      .time = 500,
                                      .onComplete = [weak] {
                                          if (auto e = weak.lock()) e->effect.clear();
                                      }});
               }});
}

void FortuneWheel::glowDiamond(double delay) {
    if (pointer) pointer->glowDiamond(delay, {});
}

void FortuneWheel::destroy(std::function<void()> onDone) {
    for (auto& p : prizes)
        p->destroy();
    if (m_tracker) {
        // A wheel that goes mid-turn takes its turn with it.
        transition::cancel(m_tracker);
        m_tracker.reset();
    }
    endTurn();
    double centreX = 0;
    // x is relative to the parent, so the screen's centre is converted to its coordinates; without
    // a parent the target is 0.
    if (auto* p = parent()) centreX = p->contentToLocal({Display::get().contentCenterX(), 0}).x;
    transition::to(shared_from_this(),
                   {.props = {{"x", centreX}}, .time = 300, .easing = "inOutSine"});
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    transition::to(shared_from_this(), {.props = {{"xScale", 0.3}, {"yScale", 0.3}, {"alpha", 0.8}},
                                        .time = 300,
                                        .easing = "outBack",
                                        .onComplete = [weak, onDone = std::move(onDone)] {
                                            if (auto w = weak.lock()) w->removeSelf();
                                            if (onDone) onDone();
                                        }});
}

} // namespace vendrix
