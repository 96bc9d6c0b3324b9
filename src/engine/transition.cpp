/*
 * Holds the running tweens in one shared list and moves each a step forward whenever
 * runTransitions is called with the frame time. The public calls in the transition namespace fill
 * a Tween through begin and add, or pick tweens by id, target address or tag to cancel, pause or
 * resume them. Display objects and proxies share the same path and differ only in how Tween reads,
 * writes and ends. Callbacks may change the list while it is being walked, so code that runs one
 * must look its tween up again afterwards.
 */
#include "engine/transition.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/display_object.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::engine {

std::shared_ptr<TweenProxy> TweenProxy::create(std::map<std::string, double> values,
                                               std::function<void(const TweenProxy&)> onStep) {
    std::shared_ptr<TweenProxy> p(new TweenProxy());
    p->m_values = std::move(values);
    p->m_onStep = std::move(onStep);
    return p;
}

// An unknown key reads as 0, so a to() on a key the proxy lacks starts from 0 and the first write
// creates it.
double TweenProxy::get(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? 0.0 : it->second;
}

namespace {

// Frame times are sums of 1000/60 ms steps: a little slack keeps exact times exact.
constexpr double kEpsMs = 1e-6;

struct Prop {
    std::string key;
    double given = 0; // the value in the params
    // Worked out from given: at once in add() for from(), but only when the delay is over for
    // to().
    double start = 0, end = 0;
};

struct Tween {
    uint64_t id = 0;
    // Compared as an address only, never dereferenced, so it may outlast the object.
    const void* key = nullptr; // the target, for cancel by object
    // Weak, so a tween does not keep a display object alive; a proxy is held strongly and lives at
    // least as long as its tween.
    std::weak_ptr<DisplayObject> object;
    std::shared_ptr<TweenProxy> proxy;
    std::vector<Prop> props;
    double startAt = 0; // frame-clock ms when the delay is over
    double time = 0;
    Easing easing;
    bool isFrom = false, delta = false;
    bool started = false, paused = false;
    double pausedAt = 0;
    std::string tag;
    std::function<void()> onStart, onComplete;
    Owner owner;
    std::source_location where;

    // A proxy tween ends early only through its owner, as the tween itself keeps the proxy alive.
    // A display object counts as gone when it is destroyed or when it has been removed but is
    // still referenced elsewhere.
    bool gone() const {
        if (owner.gone()) return true;
        if (proxy) return false;
        auto o = object.lock();
        return !o || o->isRemoved();
    }
    double read(const std::string& k) const {
        if (proxy) return proxy->get(k);
        auto o = object.lock();
        return o ? o->getProperty(k).value_or(0.0) : 0.0;
    }
    void write(const std::string& k, double v) const {
        if (proxy)
            proxy->set(k, v);
        else if (auto o = object.lock())
            o->setProperty(k, v);
    }
    void written() const {
        if (proxy) proxy->stepped();
    }
};

struct Tweens {
    std::vector<Tween> list; // in creation order: later ones win on a shared property
    uint64_t nextId = 1;
};

Tweens& tweens() {
    static Tweens t;
    return t;
}

// A given curve wins over a name. An unknown name is logged and falls back to linear, so a
// misspelt easing still reaches its end value.
Easing resolveEasing(const EasingRef& ref) {
    if (ref.fn) return ref.fn;
    if (ref.name.empty()) return easing::linear;
    if (auto f = findEasing(ref.name)) return f;
    logLine("transition: unknown easing \"" + ref.name + "\", using linear");
    return easing::linear;
}

// Moves the strings, callbacks and owner out of p, so the caller must not use them afterwards.
// Negative times and delays count as 0.
TransitionHandle add(Tween t, TransitionParams& p, bool isFrom) {
    t.id = tweens().nextId++;
    t.time = std::max(0.0, p.time);
    t.startAt = Clock::get().nowMs() + std::max(0.0, p.delay);
    t.easing = resolveEasing(p.easing);
    t.isFrom = isFrom;
    t.delta = p.delta;
    t.tag = std::move(p.tag);
    t.onStart = std::move(p.onStart);
    t.onComplete = std::move(p.onComplete);
    t.owner = std::move(p.owner);
    for (auto& [k, v] : p.props)
        t.props.push_back(Prop{k, v, 0, 0});
    if (isFrom) {
        // The end is where the object stands now; it jumps to the start at once.
        for (auto& pr : t.props) {
            pr.end = t.read(pr.key);
            // With y at 300 and a given value of -50, delta starts at 250 and no delta starts at
            // -50; both end at 300.
            pr.start = t.delta ? pr.end + pr.given : pr.given;
            t.write(pr.key, pr.start);
        }
        // Comes before the push, while t is still a local: transitions started by the step
        // callback can grow the list without moving t.
        t.written();
    }
    TransitionHandle h{t.id};
    tweens().list.push_back(std::move(t));
    return h;
}

template <class T>
TransitionHandle begin(const std::shared_ptr<T>& target, TransitionParams& p, bool isFrom,
                       std::source_location where) {
    // A null target stores nothing and gives the empty handle, which tests false.
    if (!target) return {};
    Tween t;
    t.key = target.get();
    if constexpr (std::is_same_v<T, TweenProxy>)
        t.proxy = target;
    else
        t.object = target;
    t.where = where;
    return add(std::move(t), p, isFrom);
}

// Walks the live list, so fn must not add or erase tweens; pauseTween and resumeTween only change
// fields.
template <class Pred, class Fn> void forEach(Pred pred, Fn fn) {
    for (auto& t : tweens().list)
        if (pred(t)) fn(t);
}

// An erased tween takes its callbacks with it: onComplete is not called and the properties keep
// the values last written.
void eraseIf(const std::function<bool(const Tween&)>& pred) {
    auto& l = tweens().list;
    l.erase(std::remove_if(l.begin(), l.end(), pred), l.end());
}

// Which tweens a cancel, pause or resume call picks: the same rules for all three.
auto withId(TransitionHandle h) {
    return [id = h.id](const Tween& t) { return t.id == id; };
}
auto withKey(const void* key) {
    // A null key picks nothing, so cancelling or pausing through an empty pointer has no effect.
    return [key](const Tween& t) { return key && t.key == key; };
}
auto withTag(const std::string& tag) {
    // Holds the tag by reference, so the predicate must be used up before the caller's string goes
    // away.
    return [&tag](const Tween& t) { return t.tag == tag; };
}
bool every(const Tween&) {
    return true;
}

void pauseTween(Tween& t) {
    // A repeated pause must not move pausedAt, or the time between the two calls would count as
    // played.
    if (t.paused) return;
    t.paused = true;
    t.pausedAt = Clock::get().nowMs();
}

void resumeTween(Tween& t) {
    if (!t.paused) return;
    t.paused = false;
    // Shifts the start by the length of the pause. Started at 1000, paused at 1200 and resumed at
    // 1500, it gets startAt 1300, so 200 ms have still elapsed. A pause during the delay lengthens
    // the wait in the same way.
    t.startAt += Clock::get().nowMs() - t.pausedAt;
}

} // namespace

namespace transition {

TransitionHandle tween(const std::shared_ptr<DisplayObject>& target,
                       std::vector<std::pair<std::string, double>> props, double time, double delay,
                       EasingRef easing, std::function<void()> onComplete) {
    TransitionParams p;
    p.props = std::move(props);
    p.time = time;
    p.delay = delay;
    p.easing = std::move(easing);
    p.onComplete = std::move(onComplete);
    return to(target, std::move(p));
}

TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                    std::source_location where) {
    return begin(target, params, false, where);
}
TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                      std::source_location where) {
    return begin(target, params, true, where);
}
TransitionHandle to(const std::shared_ptr<TweenProxy>& proxy, TransitionParams params,
                    std::source_location where) {
    return begin(proxy, params, false, where);
}
TransitionHandle from(const std::shared_ptr<TweenProxy>& proxy, TransitionParams params,
                      std::source_location where) {
    return begin(proxy, params, true, where);
}

void cancel(TransitionHandle h) {
    eraseIf(withId(h));
}
void cancel(const DisplayObject* target) {
    eraseIf(withKey(target));
}
void cancel(const std::shared_ptr<DisplayObject>& target) {
    cancel(target.get());
}
void cancel(const std::shared_ptr<TweenProxy>& proxy) {
    eraseIf(withKey(proxy.get()));
}
void cancelTag(const std::string& tag) {
    eraseIf(withTag(tag));
}
void cancelAll() {
    tweens().list.clear();
}

void pause(TransitionHandle h) {
    forEach(withId(h), pauseTween);
}
void pause(const std::shared_ptr<DisplayObject>& target) {
    forEach(withKey(target.get()), pauseTween);
}
void pauseTag(const std::string& tag) {
    forEach(withTag(tag), pauseTween);
}
void pauseAll() {
    forEach(every, pauseTween);
}
void resume(TransitionHandle h) {
    forEach(withId(h), resumeTween);
}
void resume(const std::shared_ptr<DisplayObject>& target) {
    forEach(withKey(target.get()), resumeTween);
}
void resumeTag(const std::string& tag) {
    forEach(withTag(tag), resumeTween);
}
void resumeAll() {
    forEach(every, resumeTween);
}

bool isRunning(TransitionHandle h) {
    auto& l = tweens().list;
    return std::any_of(l.begin(), l.end(), withId(h));
}

size_t count() {
    return tweens().list.size();
}

} // namespace transition

namespace detail {

void runTransitions(double nowMs) {
    auto& l = tweens().list;
    // Callbacks may add or cancel transitions: walk by id over a snapshot of the ids.
    std::vector<uint64_t> ids;
    ids.reserve(l.size());
    for (auto& t : l)
        ids.push_back(t.id);
    // Searches again on each call, since a callback may grow the list or erase from it and leave
    // older iterators invalid. Tweens added during the walk are not in ids and get their first
    // step in a later call.
    auto find = [&](uint64_t id) {
        return std::find_if(l.begin(), l.end(), [&](const Tween& t) { return t.id == id; });
    };
    for (uint64_t id : ids) {
        auto it = find(id);
        if (it == l.end()) continue;
        if (it->gone()) {
            l.erase(it);
            continue;
        }
        if (it->paused || nowMs < it->startAt - kEpsMs) continue;
        if (!it->started) {
            it->started = true;
            // Read only now, so a delayed to() starts from wherever earlier transitions left the
            // object. With y at 40 and a given 10, delta ends at 50 and no delta ends at 10.
            if (!it->isFrom)
                for (auto& pr : it->props) {
                    pr.start = it->read(pr.key);
                    pr.end = it->delta ? pr.start + pr.given : pr.given;
                }
            if (it->onStart) {
                // Called through a copy, because the callback may cancel this tween and so destroy
                // the stored function.
                auto fn = it->onStart;
                auto where = it->where;
                Runtime::get().guard(fn, where);
                it = find(id); // the callback may have cancelled it
                if (it == l.end() || it->gone()) continue;
            }
        }
        // The slack above lets a tween start a hair before startAt, which would make elapsed
        // slightly negative.
        double elapsed = std::max(0.0, nowMs - it->startAt);
        // A time of 0 is done on its first step, so the easing is not asked to divide a zero
        // duration.
        bool done = elapsed >= it->time - kEpsMs;
        for (auto& pr : it->props) {
            // The last step writes the end value itself, free of rounding in the curve. Before
            // that, 250 ms into a 500 ms linear run from 0 to 80 gives 40.
            double v = done ? pr.end : it->easing(elapsed, it->time, pr.start, pr.end - pr.start);
            it->write(pr.key, v);
        }
        // Its own reference keeps the proxy alive through the step callback, even if that cancels
        // the tween. The callback comes once per step, after all properties are written.
        if (auto proxy = it->proxy) {
            auto where = it->where;
            Runtime::get().guard([&] { proxy->stepped(); }, where);
            it = find(id); // the step callback may have added or cancelled transitions
            if (it == l.end()) continue;
        }
        if (done) {
            // The tween leaves the list before onComplete runs, so there isRunning is false for it
            // and a follow-up on the same target has no rival.
            auto fn = std::move(it->onComplete);
            auto where = it->where;
            l.erase(it);
            if (fn) Runtime::get().guard(fn, where);
        }
    }
}

void resetTransitions() {
    tweens() = Tweens{};
}

} // namespace detail

} // namespace vendrix::engine
