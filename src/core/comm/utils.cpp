/*
 * Gives display objects press feedback, touch areas, fitting, regrouping and attention animations,
 * and adds file copying and easing curves. Touch listeners turn event phases into short scale
 * transitions and hold the touch focus from press to release. Smooth beats, paused double beats
 * and the jiggle are chains: the end of one transition starts the next, and the object is held
 * weakly, so a chain stops once it is gone. Shakes and single beats queue their steps at once with
 * staggered delays.
 */
#include "core/comm/utils.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/display.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::comm_utils {

using engine::TransitionParams;
namespace transition = engine::transition;

namespace {

constexpr double kPressScale = 0.95;
constexpr double kPressMs = 50;
constexpr double kReleaseMs = 65;

void scaleTo(const DisplayObjectPtr& object, double sx, double sy, double ms) {
    if (!object) return;
    transition::to(object, {.props = {{"xScale", sx}, {"yScale", sy}}, .time = ms});
}

DisplayObjectPtr self(const engine::Event& e) {
    return e.target ? e.target->shared_from_this() : nullptr;
}

void pressSound(const std::optional<Sounds::Entry>& sound) {
    Sounds::play(sound ? *sound : Sounds::tap);
}

// The cubic back curve (s + 1) q^3 - s q^2: 0 at 0, 1 at 1, dipping below 0 on the way for s > 0.
double backCurve(double s, double q) {
    return (s + 1) * q * q * q - s * q * q;
}

double inOutBackCurve(double s1, double s2, double p, bool firstHalfInclusive) {
    bool first = firstHalfInclusive ? p <= 0.5 : p < 0.5;
    if (first) return backCurve(s1, 2 * p) / 2;
    return 0.5 + (1 - backCurve(s2, 2 - 2 * p)) / 2;
}

double overshootForm(double s, double t, double d, double b, double c) {
    // A zero duration counts as finished, which gives the end value b + c and avoids dividing by
    // zero.
    double p = d > 0 ? t / d : 1;
    return b + c * inOutBackCurve(s, s, p, false);
}

} // namespace

void init() {
    engine::registerEasing("inOutCubicOvershoot2", inOutCubicOvershoot2);
}

// ---- touch ----

void addTouchEffects(const DisplayObjectPtr& object, bool keepScale, PressFeel feel) {
    if (!object) return;
    struct Stored {
        bool noted = false;
        double sx = 1, sy = 1;
    };
    auto stored = std::make_shared<Stored>();
    object->addEventListener("touch", [keepScale, feel, stored](engine::Event& e) {
        auto obj = self(e);
        if (!obj) return true;
        if (keepScale && !stored->noted) {
            // The scales before the first touch are the ones it always returns to.
            stored->noted = true;
            stored->sx = obj->xScale;
            stored->sy = obj->yScale;
            obj->setProperty("originalScaleX", stored->sx);
            obj->setProperty("originalScaleY", stored->sy);
        }
        // Without keepScale the base is 1, so an object scaled to 2 ends a press at 1; with it the
        // press goes to 1.9 and the release back to 2.
        double bx = keepScale ? stored->sx : 1, by = keepScale ? stored->sy : 1;
        if (e.phase == "began") {
            if (!feel.noSound) pressSound(feel.touchSound);
            // Focus keeps the later phases of this touch coming here when the finger slides off,
            // so the release is seen.
            engine::Runtime::get().setFocus(obj, e.id);
            scaleTo(obj, kPressScale * bx, kPressScale * by, kPressMs);
        } else if (e.phase == "ended" || e.phase == "cancelled") {
            // A cancelled touch (a scroll view taking over, a system interruption) must not
            // leave the object pressed and holding the focus.
            scaleTo(obj, bx, by, kReleaseMs);
            engine::Runtime::get().setFocus(nullptr, e.id);
        }
        return true;
    });
}

void addEasyTap(const EasyTapOptions& options) {
    if (!options.target) return;
    struct State {
        bool isFocus = false;
        std::weak_ptr<engine::DisplayObject> anim;
        std::optional<Sounds::Entry> sound;
        TapFn onTap;
    };
    auto st = std::make_shared<State>();
    // Held weakly: the listener must not keep the animated object alive, above all when that
    // object is also the target that owns the listener.
    st->anim = options.animTarget;
    st->sound = options.sound;
    st->onTap = options.onTap;

    options.target->addEventListener("tap", [](engine::Event&) { return true; });
    options.target->addEventListener("touch", [st](engine::Event& e) {
        auto target = self(e);
        if (!target) return false;
        if (e.phase == "began") {
            engine::Runtime::get().setFocus(target, e.id);
            st->isFocus = true;
            if (auto a = st->anim.lock()) scaleTo(a, kPressScale, kPressScale, kPressMs);
            return true;
        }
        if (!st->isFocus) return false;
        bool fire = false;
        if (e.phase == "moved") {
            // Inside the bounds the press goes on. Outside, it falls through to the release below
            // without firing, and sliding back in does not revive it.
            if (isPointInBounds({e.x, e.y}, target->contentBounds())) return false;
        } else if (e.phase == "ended") {
            fire = true;
        } else if (e.phase != "cancelled") {
            return false;
        }
        if (fire && st->isFocus) {
            // Runs while the focus is still held, and its result is not used. It may destroy the
            // animated object, so the weak pointer is locked again afterwards.
            if (st->onTap) st->onTap(target);
            if (st->sound) Sounds::play(*st->sound);
        }
        // Returns to scale 1, not to an earlier scale, so the animated object should rest at 1.
        if (auto a = st->anim.lock()) scaleTo(a, 1, 1, kReleaseMs);
        engine::Runtime::get().setFocus(nullptr, e.id);
        st->isFocus = false;
        return true;
    });
}

bool isPointInBounds(engine::Point point, const engine::Bounds& bounds) {
    return point.x >= bounds.xMin && point.x <= bounds.xMax && point.y >= bounds.yMin &&
           point.y <= bounds.yMax;
}

std::shared_ptr<engine::Rect> addTouchArea(const TouchAreaOptions& o) {
    if (!o.object) return nullptr;
    engine::Group* parent = o.parent ? o.parent : o.object->parent();
    // The object's own size, before its scale.
    auto area = engine::Rect::create(0, 0, o.object->width() * o.widthMult,
                                     o.object->height() * o.heightMult, parent);
    area->setFillColor(0, 0, 0, 0.5);
    area->isVisible = o.visible;
    area->isHitTestable = true;
    if (!o.noSound) {
        auto sound = o.sound;
        area->addEventListener("touch", [sound](engine::Event& e) {
            if (e.phase == "began") pressSound(sound);
            return false; // the press goes on to what lies beneath
        });
    }
    // The effect sits on the object itself, without sound because the area's listener above
    // handles that. With easyTap the area animates the object instead.
    if (o.touchEffect && !o.easyTap) addTouchEffects(o.object, false, {.noSound = true});
    if (o.easyTap) {
        addEasyTap({.target = area,
                    .animTarget = o.touchEffect ? o.object : nullptr,
                    .sound = o.sound,
                    .onTap = o.onTap});
    } else if (o.onTap) {
        auto onTap = o.onTap;
        area->addEventListener("tap", [onTap](engine::Event& e) { return onTap(self(e)); });
    }
    // These are coordinates in the object's own group, so another parent fits only if it has the
    // same origin and scale.
    area->x = o.object->x + o.dx;
    area->y = o.object->y + o.dy;
    return area;
}

// ---- layout ----

void fixTextSize(const std::function<void(double)>& setSize,
                 const std::function<std::pair<double, double>()>& measure, double maxSize,
                 double width, double height) {
    // Bisects between 20 and maxSize until the gap is at most 1: with maxSize 60 it tries 40, then
    // 50 if that fitted or 30 if not. setSize must take effect at once, since measure reads the
    // result.
    double lo = 20, hi = maxSize;
    while (hi - lo > 1) {
        double size = (lo + hi) / 2;
        setSize(size);
        auto [w, h] = measure();
        if (w > width || h > height)
            hi = size;
        else
            lo = size;
    }
}

void fixTextSize(engine::Text& text, double maxSize, double width, double height) {
    fixTextSize([&](double s) { text.setSize(s); },
                [&] {
                    return std::pair{text.width(), text.height()};
                },
                maxSize, width, height);
}

// Starting from 1 means nothing is enlarged. With a content width of 320, a width of 400 and a
// share of 0.9, the width gives 0.9 / 1.25 = 0.72. A size of 0 sets no limit.
double fitInScreen(double width, double height, double maxWidthShare, double maxHeightShare) {
    const auto& d = engine::Display::get();
    double s = 1;
    if (width > 0) s = std::min(s, maxWidthShare / (width / d.contentWidth()));
    if (height > 0) s = std::min(s, maxHeightShare / (height / d.contentHeight()));
    return s;
}

namespace {
std::pair<double, double> scaleProduct(const engine::Group* g) {
    double sx = 1, sy = 1;
    for (; g; g = g->parent()) {
        sx *= g->xScale;
        sy *= g->yScale;
    }
    return {sx, sy};
}
} // namespace

void changeObjGroup(const DisplayObjectPtr& object, engine::Group& newParent, bool keepLocalScale) {
    if (!object) return;
    engine::Group* old = object->parent();
    // Taken before the move, because x and y only have meaning in the old group.
    engine::Point onScreen =
        old ? old->localToContent(object->x, object->y) : engine::Point{object->x, object->y};
    if (!keepLocalScale) {
        auto [ox, oy] = scaleProduct(old);
        auto [nx, ny] = scaleProduct(&newParent);
        // Makes up for the change of group scale: from a product of 2 to one of 0.5 the object's
        // scale grows fourfold. A new product of 0 would divide by zero and is skipped; rotation
        // is not adjusted.
        if (nx != 0) object->xScale *= ox / nx;
        if (ny != 0) object->yScale *= oy / ny;
    }
    newParent.insert(object);
    engine::Point local = newParent.contentToLocal(onScreen);
    object->x = local.x;
    object->y = local.y;
}

// ---- files ----

bool fileExists(const std::string& name, engine::BaseDir folder) {
    std::ifstream in(engine::pathForFile(name, folder));
    bool found = in.is_open();
    engine::logLine((found ? "File found: " : "File does not exist: ") + name);
    return found;
}

CopyResult copyFile(const std::string& source, engine::BaseDir sourceFolder,
                    const std::string& destination, engine::BaseDir destinationFolder,
                    bool overwrite) {
    auto destPath = engine::pathForFile(destination, destinationFolder);
    // Checked before the source, so an existing destination gives this result even when the source
    // is missing.
    if (!overwrite && std::ifstream(destPath, std::ios::binary).is_open())
        return CopyResult::DESTINATION_EXISTS;
    if (source.empty()) return CopyResult::SOURCE_NOT_FOUND;
    std::ifstream in(engine::pathForFile(source, sourceFolder), std::ios::binary);
    if (!in.is_open()) return CopyResult::SOURCE_NOT_FOUND;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return CopyResult::READ_ERROR;
    in.close();
    // Written beside the destination and renamed over it, so a failed copy leaves no torn file.
    if (!engine::writeFileAtomic(destPath, bytes)) return CopyResult::WRITE_ERROR;
    return CopyResult::SUCCESS;
}

// ---- easing curves ----

double inOutCubicOvershoot2(double t, double d, double b, double c) {
    return overshootForm(2.8, t, d, b, c);
}
// Same strength as inOutCubicOvershoot2, hence the same curve: it passes either end by about 11 %
// of the change, against 4 % at strength 1.5.
double inOutCubicOvershoot(double t, double d, double b, double c) {
    return overshootForm(2.8, t, d, b, c);
}
double inOutCubicOvershootEasy(double t, double d, double b, double c) {
    return overshootForm(1.5, t, d, b, c);
}
double inOutCubicOvershootSmooth(double t, double d, double b, double c) {
    return overshootForm(2, t, d, b, c);
}

// s1 shapes the dip in the first half and s2 the overshoot in the second; 0 gives a plain cubic
// half. Both halves reach 0.5 in the middle, so different strengths cause no jump.
engine::Easing overshoot2Creat(double s1, double s2) {
    return [s1, s2](double t, double d, double b, double c) {
        double p = d > 0 ? t / d : 1;
        return b + c * inOutBackCurve(s1, s2, p, true);
    };
}

double overShoot(double t, double d, double b, double c) {
    double p = d > 0 ? t / d : 1;
    double p2 = p * p, p3 = p2 * p;
    // The four factors add up to 1, so the curve ends at b + c; changing one alone would move the
    // end point.
    return b + c * (14.9975 * p3 * p2 - 35.8925 * p2 * p2 + 24.595 * p3 - 2.7 * p2);
}

// Swings around the end value instead of travelling to it: the first value is already b + c. It
// also ends there when frequency is a multiple of 0.5.
engine::Easing easeSin(double frequency, double amplitude) {
    return [frequency, amplitude](double t, double d, double b, double c) {
        double p = d > 0 ? t / d : 1;
        return b + c + amplitude * std::sin(2 * std::numbers::pi * frequency * p);
    };
}

// ---- attention animations ----

engine::TransitionHandle addShowupTransition(const DisplayObjectPtr& object, ShowupOptions o) {
    if (!object) return {};
    TransitionParams p;
    p.time = o.time.value_or(p.time);
    p.delay = o.delay;
    p.easing = inOutCubicOvershoot2;
    p.onComplete = std::move(o.onComplete);
    // A dismissed object is still small and transparent, so the values to reach must be given.
    // Otherwise its present scales and alpha are the goal and from() supplies the small start.
    if (o.fromDismissed) {
        p.props = {{"xScale", o.xScale}, {"yScale", o.yScale}, {"alpha", o.alpha}};
        return transition::to(object, std::move(p));
    }
    p.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0}};
    return transition::from(object, std::move(p));
}

namespace {
// A given onComplete takes the place of the removal, so a caller that passes one must remove the
// object itself if it wants it gone.
engine::TransitionHandle shrinkAway(const DisplayObjectPtr& object, DismissOptions o,
                                    bool mayRemove) {
    if (!object) return {};
    TransitionParams p;
    p.props = {{"xScale", 0.2}, {"yScale", 0.2}, {"alpha", 0}};
    p.time = o.time;
    p.delay = o.delay;
    p.tag = o.tag;
    p.easing = engine::easing::inBack;
    if (o.onComplete) {
        p.onComplete = std::move(o.onComplete);
    } else if (mayRemove && o.remove) {
        std::weak_ptr<engine::DisplayObject> weak = object;
        p.onComplete = [weak] {
            if (auto obj = weak.lock()) obj->removeSelf();
        };
    }
    return transition::to(object, std::move(p));
}
} // namespace

engine::TransitionHandle addDismissTransition(const DisplayObjectPtr& object, DismissOptions o) {
    return shrinkAway(object, std::move(o), true);
}

engine::TransitionHandle addHideTransition(const DisplayObjectPtr& object, DismissOptions o) {
    return shrinkAway(object, std::move(o), false);
}

namespace {

// State shared by both halves of a beat and kept alive by their completion callbacks. scale is the
// value to reach or, with delta, the amount to add; no count means beating without end.
struct Beating {
    std::weak_ptr<engine::DisplayObject> object;
    double noteX = 1, noteY = 1;
    double scale = 1.1, time = 1000;
    bool delta = false;
    std::optional<int> count;
};

void beatGrow(const std::shared_ptr<Beating>& b, double delay);

void beatShrink(const std::shared_ptr<Beating>& b) {
    auto obj = b->object.lock();
    if (!obj) return;
    TransitionParams p;
    // With delta the same amount is taken off, so 1.5 with scale 0.1 goes to 1.6 and back; without
    // it the shrink goes to 1 whatever the scale was at the start.
    p.props = b->delta ? decltype(p.props){{"xScale", -b->scale}, {"yScale", -b->scale}}
                       : decltype(p.props){{"xScale", 1}, {"yScale", 1}};
    p.delta = b->delta;
    p.time = b->time;
    p.delay = 10;
    p.easing = engine::easing::inSine;
    p.tag = kBeatingTag;
    p.onComplete = [b] {
        auto o = b->object.lock();
        if (!o) return;
        // Counted after a full beat: 2 drops to 1 and goes on, then to 0 and stops. A count of 0
        // still gives one beat.
        if (b->count && --*b->count <= 0) {
            transition::cancel(o);
            transition::to(o, {.props = {{"xScale", b->noteX}, {"yScale", b->noteY}},
                               .time = 100,
                               .easing = engine::easing::inOutSine});
            return;
        }
        beatGrow(b, 10);
    };
    transition::to(obj, std::move(p));
}

void beatGrow(const std::shared_ptr<Beating>& b, double delay) {
    auto obj = b->object.lock();
    if (!obj) return;
    TransitionParams p;
    p.props = {{"xScale", b->scale}, {"yScale", b->scale}};
    p.delta = b->delta;
    p.time = b->time;
    p.delay = delay;
    p.easing = engine::easing::outSine;
    p.tag = kBeatingTag;
    p.onComplete = [b] { beatShrink(b); };
    transition::to(obj, std::move(p));
}

// The four steps of a double beat around base, each q ms, the first after delay; onDone runs
// when the last one ends.
void doubleBeat(const DisplayObjectPtr& object, double bx, double by, double scale, double q,
                double delay, std::function<void()> onDone = {}) {
    // The dip between the two beats goes halfway: a scale of 1.2 gives 1.2, 1.1, 1.2 and 1 times
    // the base.
    double s2 = 1 + (scale - 1) / 2;
    struct Step {
        double factor;
        engine::Easing easing;
    };
    const Step steps[4] = {{scale, inOutCubicOvershoot},
                           {s2, engine::easing::inSine},
                           {scale, inOutCubicOvershoot},
                           {1, engine::easing::inSine}};
    for (int k = 0; k < 4; ++k) {
        TransitionParams p;
        p.props = {{"xScale", steps[k].factor * bx}, {"yScale", steps[k].factor * by}};
        p.time = q;
        // All four are queued now; with q 250 and delay 100 they start at 100, 350, 600 and 850
        // ms.
        p.delay = delay + k * q;
        p.easing = steps[k].easing;
        if (k == 3 && onDone) p.onComplete = std::move(onDone);
        transition::to(object, std::move(p));
    }
}

// Queues one double beat and, when it ends, calls itself with one fewer left and pause as the
// delay, so the caller's delay applies to the first beat only.
void beatChain(std::weak_ptr<engine::DisplayObject> weak, double bx, double by, double scale,
               double q, double delay, int left, double pause) {
    auto obj = weak.lock();
    if (!obj || left <= 0) return;
    doubleBeat(obj, bx, by, scale, q, delay,
               [=] { beatChain(weak, bx, by, scale, q, pause, left - 1, pause); });
}

// Turns to -angle, then to angle and so on, without a count. The values are absolute, so from rest
// at 0 the first swing covers half the way of the later ones in the same 180 ms.
void swing(std::weak_ptr<engine::DisplayObject> weak, double angle, double delay) {
    auto obj = weak.lock();
    if (!obj) return;
    transition::to(obj, {.props = {{"rotation", -angle}},
                         .time = 180,
                         .delay = delay,
                         .easing = engine::easing::inSine,
                         .onComplete = [weak, angle] { swing(weak, -angle, 0); }});
}

} // namespace

void smoothBeating(const DisplayObjectPtr& object, double delay, double scale, double time,
                   bool delta, std::optional<int> count) {
    if (!object) return;
    auto b = std::make_shared<Beating>();
    b->object = object;
    // Noted now, so start this on an object at rest: during another beat a passing scale would be
    // noted and restored at the end.
    b->noteX = object->xScale;
    b->noteY = object->yScale;
    b->scale = scale;
    b->time = time;
    b->delta = delta;
    b->count = count;
    beatGrow(b, delay);
}

void oneBeatTransition(const DisplayObjectPtr& object, double delay, double time, double scale,
                       BeatCallbacks cb) {
    if (!object) return;
    // Read at the call, not when the delay is over, so the second half returns to the scale of
    // this moment.
    double sx = object->xScale, sy = object->yScale;
    transition::to(object, {.props = {{"xScale", scale}, {"yScale", scale}},
                            .time = time,
                            .delay = delay,
                            .easing = engine::easing::outCubic,
                            .onStart = std::move(cb.onStart),
                            .onComplete = std::move(cb.onMiddle)});
    transition::to(object, {.props = {{"xScale", sx}, {"yScale", sy}},
                            .time = time,
                            .delay = delay + time,
                            .easing = engine::easing::inCubic,
                            .onComplete = std::move(cb.onComplete)});
}

void beatTransition(const DisplayObjectPtr& object, double time, double delay, int count,
                    double scale) {
    if (!object) return;
    // Each double beat takes time in all and the starts lie 4 * time apart: with time 400 and
    // delay 0, at 0, 1600 and 3200 ms.
    for (int i = 1; i <= count; ++i)
        doubleBeat(object, 1, 1, scale, time / 4, delay + 4 * (i - 1) * time);
}

void beatTransition2(const DisplayObjectPtr& object, double time, double delay, int count,
                     double pause, double scale, bool keepScale) {
    if (!object) return;
    double bx = keepScale ? object->xScale : 1, by = keepScale ? object->yScale : 1;
    beatChain(object, bx, by, scale, time / 4, delay, count, pause);
}

void jiggle(const DisplayObjectPtr& object, double angle, double initialDelay) {
    if (!object) return;
    swing(object, angle, initialDelay);
}

engine::TransitionHandle oscillate(const DisplayObjectPtr& object, double frequency,
                                   double amplitude, double time, double delay) {
    if (!object) return {};
    // A stored oscX wins over the present x, since a call made during a swing would otherwise take
    // a displaced x for the rest position.
    double restX = object->getProperty("oscX").value_or(object->x);
    return transition::to(object, {.props = {{"x", restX}},
                                   .time = time,
                                   .delay = delay,
                                   .easing = easeSin(frequency, amplitude)});
}

void shakeIt(const DisplayObjectPtr& object, double angle, int count, double time, double delay,
             double angleStep, double timeStep) {
    if (!object) return;
    double start = delay;
    for (int i = 0; i < count; ++i) {
        double a = angle + i * angleStep, t = time + i * timeStep;
        auto step = [&](double to, double ms, double at) {
            transition::to(object, {.props = {{"rotation", to}},
                                    .time = ms,
                                    .delay = at,
                                    .easing = engine::easing::inOutSine});
        };
        // One round takes 4 * t: with a = 10 and t = 50 it turns to -5 by 50 ms, to 5 by 150 and
        // to 0 by 200. The middle step covers twice the way in twice the time.
        step(-a / 2, t, start);
        step(a / 2, 2 * t, start + t);
        step(0, t, start + 3 * t);
        start += 4 * t;
    }
}

} // namespace vendrix::comm_utils
