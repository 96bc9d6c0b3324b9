/*
 * Plays animations on a skeleton, track by track. update advances the times, starts queued entries
 * and ends those mixed out, and apply then turns the entries into a pose without moving any time,
 * so update comes first in a frame. Each entry links through mixingFrom to what it fades from and
 * through next to what waits behind it. A pose is built in three passes: keyed things return to
 * setup, discrete keys are set, then weighted differences from setup are added. Notifications
 * gather in m_queue and drain delivers them after the tracks are changed, so listeners can call
 * back into the state.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vendrix::engine::skeleton {

namespace {

// A single static instance, so entries can hold its address for as long as they live. It keys
// nothing, so whatever mixes with it fades towards the setup pose.
const Animation& emptyAnimation() {
    static const Animation a = [] {
        Animation e;
        e.name = "<empty>";
        return e;
    }();
    return a;
}

// The property's field of a bone's pose or of its setup pose (both name them alike).
template <class Pose> auto& poseField(Pose& pose, BoneProperty p) {
    // The returned reference is const when the pose is, so one switch serves both writing a bone
    // and reading its setup data. ShearY takes the default branch.
    switch (p) {
    case BoneProperty::Rotate:
        return pose.rotation;
    case BoneProperty::X:
        return pose.x;
    case BoneProperty::Y:
        return pose.y;
    case BoneProperty::ScaleX:
        return pose.scaleX;
    case BoneProperty::ScaleY:
        return pose.scaleY;
    case BoneProperty::ShearX:
        return pose.shearX;
    default:
        return pose.shearY;
    }
}

double& boneValue(Bone& b, BoneProperty p) {
    return poseField(b, p);
}

double setupValue(const BoneData& d, BoneProperty p) {
    return poseField(d, p);
}

// Keys hold offsets from the setup pose, except scales, which multiply it.
double keyedValue(BoneProperty p, double setup, double key) {
    // With a setup of 30, a rotation key of 10 gives 40; with a setup scale of 2, a scale key of
    // 1.5 gives 3.
    return p == BoneProperty::ScaleX || p == BoneProperty::ScaleY ? setup * key : setup + key;
}

float& colorValue(Color& c, ColorChannel ch) {
    switch (ch) {
    case ColorChannel::R:
        return c.r;
    case ColorChannel::G:
        return c.g;
    case ColorChannel::B:
        return c.b;
    default:
        return c.a;
    }
}

float colorValue(const Color& c, ColorChannel ch) {
    // The cast only lets the switch above serve const colors too; the result is returned by value,
    // so nothing is written through it.
    return colorValue(const_cast<Color&>(c), ch);
}

// The numbers a constraint timeline keys, channel by channel, of the posed constraint or of its
// setup in the data.
template <class Ik> auto& ikField(Ik& c, int channel) {
    // The channel number is the index into the timeline's keys, so the order here has to match the
    // order in which those channels are stored.
    return channel == 0 ? c.mix : c.softness;
}

template <class Tc> auto& transformField(Tc& c, int channel) {
    switch (channel) {
    case 0:
        return c.mixRotate;
    case 1:
        return c.mixX;
    case 2:
        return c.mixY;
    case 3:
        return c.mixScaleX;
    case 4:
        return c.mixScaleY;
    default:
        return c.mixShearY;
    }
}

double& constraintValue(Skeleton& sk, const ConstraintTimeline& t, int channel) {
    // t.constraint indexes one of two separate lists, and t.ik tells which one.
    return t.ik ? ikField(sk.ik[t.constraint], channel)
                : transformField(sk.transforms[t.constraint], channel);
}

double constraintSetup(const Skeleton& sk, const ConstraintTimeline& t, int channel) {
    return t.ik ? ikField(sk.data().ik[t.constraint], channel)
                : transformField(sk.data().transforms[t.constraint], channel);
}

// Everything an animation keys goes back to the setup pose before the weighted sum.
void resetKeyed(const Animation& a, Skeleton& sk) {
    // Cleared rather than zeroed: addWeighted sizes the deform once it knows how many numbers the
    // timeline gives.
    for (auto& t : a.deforms)
        sk.slots()[t.slot].deform.clear();
    for (auto& t : a.constraints) {
        if (t.ik) {
            sk.ik[t.constraint] = sk.data().ik[t.constraint];
        } else {
            sk.transforms[t.constraint] = sk.data().transforms[t.constraint];
        }
    }
    for (auto& t : a.bones) {
        Bone& b = sk.bones()[t.bone];
        for (auto p : t.properties)
            boneValue(b, p) = setupValue(*b.data, p);
    }
    for (auto& t : a.colors) {
        Slot& s = sk.slots()[t.slot];
        for (auto ch : t.channels)
            colorValue(s.color, ch) = colorValue(s.data->color, ch);
    }
}

// Adds weight x (keyed value - setup value) of every numeric timeline at time t.
void addWeighted(const Animation& a, Skeleton& sk, double t, double weight) {
    // An entry whose crossfade has just begun has weight 0 and adds nothing numeric, though its
    // discrete keys already count.
    if (weight <= 0) return;
    // One buffer per thread, reused by the deform timelines; it holds only the latest sample.
    static thread_local std::vector<float> sampled;
    for (auto& tl : a.deforms) {
        Slot& s = sk.slots()[tl.slot];
        if (s.attachment != tl.attachment) continue; // it deforms only its own mesh
        tl.sample(t, sampled);
        // A deform cleared by resetKeyed starts from zeros here. Further entries that give as many
        // numbers skip this and add to the same sums.
        if (s.deform.size() != sampled.size()) s.deform.assign(sampled.size(), 0.f);
        for (size_t i = 0; i < sampled.size(); ++i)
            s.deform[i] += static_cast<float>(sampled[i] * weight);
    }
    for (auto& tl : a.constraints) {
        for (int c = 0; c < tl.keys.channels; ++c) {
            // Constraint keys are full values, not offsets, so setup is subtracted first. With a
            // setup mix of 1 and a key of 0 at weight 0.25, the sum drops by 0.25 to 0.75.
            double setup = constraintSetup(sk, tl, c);
            constraintValue(sk, tl, c) += (tl.keys.sample(t, c) - setup) * weight;
        }
    }
    for (auto& tl : a.bones) {
        Bone& b = sk.bones()[tl.bone];
        for (size_t c = 0; c < tl.properties.size(); ++c) {
            BoneProperty p = tl.properties[c];
            double setup = setupValue(*b.data, p);
            // The key is turned into a full value first, so that scales and offsets blend alike. A
            // setup scale of 2 with key 1.5 gives 3, and at weight 0.5 adds 0.5 to the bone.
            double v = keyedValue(p, setup, tl.keys.sample(t, static_cast<int>(c)));
            boneValue(b, p) += (v - setup) * weight;
        }
    }
    for (auto& tl : a.colors) {
        Slot& s = sk.slots()[tl.slot];
        Color setup = s.data->color;
        for (size_t c = 0; c < tl.channels.size(); ++c) {
            // Color keys hold the full channel value, unlike bone keys, so they need no keyedValue
            // step.
            double v = tl.keys.sample(t, static_cast<int>(c));
            float& dst = colorValue(s.color, tl.channels[c]);
            dst = static_cast<float>(dst + (v - colorValue(setup, tl.channels[c])) * weight);
        }
    }
}

template <class T> int keyBefore(const std::vector<T>& times, double t) {
    // upper_bound finds the first key later than t, so the one before it is the last at or before
    // t. Times 0, 0.5, 1 with t = 0.5 give index 1; a t before the first key gives -1. The times
    // must be in ascending order.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<int>(it - times.begin()) - 1;
}

// Attachments, draw order and the IK switches take the key at or before t.
void applyDiscrete(const Animation& a, Skeleton& sk, double t) {
    for (auto& tl : a.constraints) {
        if (!tl.ik || tl.keys.keys.empty()) continue;
        auto it = std::upper_bound(tl.keys.keys.begin(), tl.keys.keys.end(), t,
                                   [](double x, const CurveKeys::Key& k) { return x < k.time; });
        // Before its first key the timeline leaves the switches as resetKeyed, or an older entry
        // of the chain, set them.
        if (it == tl.keys.keys.begin()) continue;
        // flags runs parallel to the keys, one set of three switches for each key.
        const auto& f = tl.flags[static_cast<size_t>(it - tl.keys.keys.begin()) - 1];
        IkConstraintData& c = sk.ik[tl.constraint];
        c.bendPositive = f[0], c.compress = f[1], c.stretch = f[2];
    }
    for (auto& tl : a.attachments) {
        int k = keyBefore(tl.times, t);
        Slot& s = sk.slots()[tl.slot];
        // Before the first key the slot shows its setup attachment; an empty name means it shows
        // none.
        const std::string& name = k < 0 ? s.data->attachment : tl.names[k];
        s.attachment = name.empty() ? nullptr : sk.getAttachment(tl.slot, name);
    }
    if (a.drawOrder) {
        int k = keyBefore(a.drawOrder->times, t);
        const std::vector<int>* order = k < 0 ? nullptr : &a.drawOrder->orders[k];
        std::vector<int> o;
        // Before the first key, and at a key with an empty order, the slots are drawn in their own
        // order 0, 1, 2 and so on.
        if (!order || order->empty()) {
            o.resize(sk.slots().size());
            for (size_t i = 0; i < o.size(); ++i)
                o[i] = static_cast<int>(i);
        } else {
            o = *order;
        }
        sk.setDrawOrder(std::move(o));
    }
}

double entryWeight(const TrackEntry& e) {
    if (!e.mixingFrom) return 1;
    // The share of the pose this entry takes from the older ones: 0.1 s into a 0.4 s mix gives
    // 0.25. A zero mix time takes all at once and must not reach the division.
    return e.mixDuration > 0 ? std::min(1.0, e.mixTime / e.mixDuration) : 1;
}

} // namespace

void poseAnimation(const Animation& a, Skeleton& sk, double t) {
    // The order matters: resetting later would wipe the keyed values, and addWeighted compares the
    // slot's attachment, which applyDiscrete sets. At weight 1 the sum is the keyed value itself.
    // Whatever the animation does not key is left as it was, and t is neither looped nor clamped.
    resetKeyed(a, sk);
    applyDiscrete(a, sk, t);
    addWeighted(a, sk, t, 1);
}

double TrackEntry::animationTime() const {
    double d = animation ? animation->duration : 0;
    double t = trackTime;
    // A looping entry 5 s into a 2 s animation poses at 1 s, while one that does not loop holds at
    // 2 s. Without a duration the time is 0, which also keeps zero out of fmod.
    if (d <= 0)
        t = 0;
    else if (loop)
        t = std::fmod(t, d);
    else
        t = std::min(t, d);
    return reverse ? d - t : t;
}

// ---- AnimationStateData ----

void AnimationStateData::setMix(std::string_view from, std::string_view to, double seconds) {
    const Animation* a = m_data->findAnimation(from);
    const Animation* b = m_data->findAnimation(to);
    if (!a) throw std::invalid_argument("Animation not found: " + std::string(from));
    if (!b) throw std::invalid_argument("Animation not found: " + std::string(to));
    // The pair is ordered: a time set for going from one animation to another says nothing about
    // the way back.
    m_mix[{a, b}] = seconds;
}

double AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    auto it = m_mix.find({from, to});
    return it == m_mix.end() ? defaultMix : it->second;
}

// ---- AnimationState ----

AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data)
    : m_data(std::move(data)) {}

const Animation* AnimationState::find(std::string_view name) const {
    const Animation* a = m_data->skeletonData().findAnimation(name);
    if (!a) throw std::invalid_argument("Animation not found: " + std::string(name));
    return a;
}

TrackEntryPtr& AnimationState::slot(int track) {
    if (track < 0) throw std::invalid_argument("negative track index");
    // Growing the vector moves its elements, so a reference returned earlier does not outlive a
    // call with a higher track.
    if (static_cast<size_t>(track) >= m_tracks.size()) m_tracks.resize(track + 1);
    return m_tracks[track];
}

TrackEntryPtr AnimationState::current(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= m_tracks.size()) return nullptr;
    return m_tracks[track];
}

TrackEntryPtr AnimationState::newEntry(int track, const Animation* animation, bool loop,
                                       const TrackEntryPtr& last) {
    auto e = std::make_shared<TrackEntry>();
    e->animation = animation;
    e->trackIndex = track;
    e->loop = loop;
    // The first entry on a track has nothing to fade from and gets no mix time.
    e->mixDuration = last ? m_data->getMix(last->animation, animation) : 0;
    return e;
}

void AnimationState::notify(Note type, const TrackEntryPtr& entry, const AnimationEvent* event) {
    if (!entry || entry->m_silent) return;
    // The event is copied and the entry kept by shared pointer, so both are still there at
    // delivery even if the track has dropped the entry by then.
    m_queue.push_back({type, entry, event ? *event : AnimationEvent{}});
}

void AnimationState::drain() {
    if (m_draining) return; // a listener's own calls are delivered by the loop already running
    m_draining = true;
    while (!m_queue.empty()) {
        // Taken out of the queue before the calls, because a listener may add notifications or
        // clear the queue.
        Pending p = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        TrackEntry& e = *p.entry;
        auto call = [&](const AnimationStateListener& l) {
            switch (p.type) {
            case Note::Start:
                if (l.start) l.start(e);
                break;
            case Note::Interrupt:
                if (l.interrupt) l.interrupt(e);
                break;
            case Note::End:
                if (l.end) l.end(e);
                break;
            case Note::Dispose:
                if (l.dispose) l.dispose(e);
                break;
            case Note::Complete:
                if (l.complete) l.complete(e);
                break;
            case Note::Event:
                if (l.event) l.event(e, p.event);
                break;
            }
        };
        auto own = e.listener; // a listener may replace itself
        call(own);
        // Iterating over a copy lets listeners be added or removed during a call. One removed
        // meanwhile is skipped by the check below, and one added hears from the next notification
        // on.
        auto everyone = m_listeners;
        for (auto& listener : everyone) {
            const auto& id = listener.first;
            bool still = std::any_of(m_listeners.begin(), m_listeners.end(),
                                     [&](auto& x) { return x.first == id; });
            if (still) call(listener.second);
        }
    }
    m_draining = false;
}

void AnimationState::endChain(const TrackEntryPtr& from) {
    // Goes from the newest entry to the oldest, unlinking each; the older one is read before its
    // link is cleared.
    for (TrackEntryPtr f = from; f;) {
        notify(Note::End, f);
        notify(Note::Dispose, f);
        TrackEntryPtr older = f->mixingFrom;
        f->mixingFrom = nullptr;
        f = older;
    }
}

void AnimationState::disposeQueue(const TrackEntryPtr& entry) {
    // Queued entries never started, so they get a dispose without an end. The entry itself keeps
    // playing.
    TrackEntryPtr n = entry ? entry->next : nullptr;
    if (entry) entry->next = nullptr;
    while (n) {
        notify(Note::Dispose, n);
        TrackEntryPtr after = n->next;
        n->next = nullptr;
        n = after;
    }
}

TrackEntryPtr AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    return setAnimation(track, find(name), loop);
}

TrackEntryPtr AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (!animation) throw std::invalid_argument("Animation not found: (none)");
    // A reference into m_tracks, so it is not touched after drain, where a listener may grow the
    // vector.
    TrackEntryPtr& cur = slot(track);
    TrackEntryPtr e = newEntry(track, animation, loop, cur);
    if (cur) {
        disposeQueue(cur);
        notify(Note::Interrupt, cur);
        // The old entry is kept even with a zero mix time; the next update that reaches this track
        // finds the mix finished and sends its end and dispose.
        e->mixingFrom = cur;
    }
    cur = e;
    notify(Note::Start, e);
    drain();
    return e;
}

TrackEntryPtr AnimationState::setEmptyAnimation(int track, double mixDuration) {
    TrackEntryPtr e = setAnimation(track, &emptyAnimation(), false);
    e->m_silent = true;
    // Replaces the mix time that newEntry looked up for the pair.
    e->mixDuration = mixDuration;
    return e;
}

TrackEntryPtr AnimationState::addAnimation(int track, std::string_view name, bool loop,
                                           double delay, bool reverse) {
    return addAnimation(track, find(name), loop, delay, reverse);
}

TrackEntryPtr AnimationState::addAnimation(int track, const Animation* animation, bool loop,
                                           double delay, bool reverse) {
    if (!animation) throw std::invalid_argument("Animation not found: (none)");
    if (!slot(track)) {
        // Everything enters through the queue, from the setup pose, with the delay from now.
        auto empty = std::make_shared<TrackEntry>();
        empty->animation = &emptyAnimation();
        empty->trackIndex = track;
        empty->m_silent = true;
        slot(track) = empty;
    }
    // The new entry goes behind the tail of the queue, and its mix time and default delay are
    // worked out against that tail, not against the entry now playing.
    TrackEntryPtr last = slot(track);
    while (last->next)
        last = last->next;
    TrackEntryPtr e = newEntry(track, animation, loop, last);
    e->reverse = reverse;
    // Worked out from the end of the pass the entry before is in. If it loops over 2 s and has
    // played 5 s, that pass ends at 6; with a mix time of 0.5 and a delay of -0.1 the new entry
    // starts at 5.4.
    if (delay <= 0) {
        double d = last->animation->duration;
        double end = d;
        if (d > 0 && last->loop)
            end = d * (1 + std::floor(last->trackTime / d));
        else
            end = std::max(d, last->trackTime);
        delay += end - e->mixDuration;
    }
    e->delay = delay;
    last->next = e;
    return e;
}

void AnimationState::clearTrack(int track) {
    TrackEntryPtr cur = current(track);
    if (!cur) return;
    disposeQueue(cur);
    endChain(cur);
    // Emptied before drain, so that an animation a listener sets on this track is not wiped
    // afterwards.
    m_tracks[track] = nullptr;
    drain();
}

void AnimationState::clearTracks() {
    // Goes by index and reads the size anew each round, since clearTrack runs listeners that may
    // grow m_tracks.
    for (size_t i = 0; i < m_tracks.size(); ++i)
        clearTrack(static_cast<int>(i));
}

int AnimationState::addListener(AnimationStateListener listener) {
    int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void AnimationState::removeListener(int id) {
    std::erase_if(m_listeners, [id](auto& l) { return l.first == id; });
}

void AnimationState::clearListeners() {
    m_listeners.clear();
}

void AnimationState::update(double dt) {
    dt *= timeScale;
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        TrackEntryPtr e = m_tracks[t];
        if (!e) continue;
        double d = dt * e->timeScale;
        // Time left over from the wait is played in the same step: with 0.1 s to wait and a step
        // of 0.25 s, the entry advances by 0.15 s.
        if (e->delay > 0) {
            e->delay -= d;
            if (e->delay > 0) continue;
            d = -e->delay;
            e->delay = 0;
        }
        e->trackTime += d;
        // The whole chain moves by the current entry's scaled step; the older entries' own
        // timeScale is not used while they fade out.
        for (TrackEntry* m = e.get(); m->mixingFrom; m = m->mixingFrom.get()) {
            m->mixTime += d;
            m->mixingFrom->trackTime += d;
        }
        // Queued entries whose delay has passed take over, mixing from the one before.
        while (e->next && e->trackTime >= e->next->delay) {
            // The overshoot passes to the new entry. If it was due at 1 s and the track stands at
            // 1.2 s, it begins at 0.2 s. Its delay goes to 0 because a current entry with a delay
            // left would wait. The loop repeats, so several short entries can pass in one step.
            TrackEntryPtr n = e->next;
            double over = e->trackTime - n->delay;
            e->next = nullptr;
            n->delay = 0;
            n->trackTime = over;
            // The crossfade runs from the moment of the switch within this step.
            n->mixTime = std::min(over, d);
            n->mixingFrom = e;
            notify(Note::Interrupt, e);
            notify(Note::Start, n);
            m_tracks[t] = n;
            e = n;
        }
        // Entries fully mixed out end.
        for (TrackEntry* m = e.get(); m && m->mixingFrom; m = m->mixingFrom.get()) {
            // An entry fully mixed in leaves no weight to the ones before it, so they all end
            // together. It may sit in the middle of the chain while newer entries still fade in
            // over it.
            if (m->mixTime >= m->mixDuration) {
                endChain(m->mixingFrom);
                m->mixingFrom = nullptr;
                break;
            }
        }
    }
    // Delivered only now, so no listener can change m_tracks while the loop above walks it.
    drain();
}

void AnimationState::applyEntryEvents(const TrackEntryPtr& e) {
    const Animation& a = *e->animation;
    double d = a.duration;
    // Events are due in the span after last, up to and including now. A last of -1 marks the first
    // apply, which also includes time 0.
    double last = e->m_lastApplied, now = e->trackTime;
    // Complete: once per pass over the end (each loop of a looping entry).
    bool complete = false;
    if (d <= 0) {
        complete = last < 0;
    } else if (e->loop) {
        // Compares whole loops played: over 2 s, going from 3.9 to 4.1 moves the count from 1 to
        // 2. A step across several loops still gives one complete.
        complete = last >= 0 ? std::floor(now / d) > std::floor(last / d) : now >= d;
    } else {
        complete = last < d && now >= d;
    }
    if (!e->reverse && !a.events.events.empty()) {
        auto fire = [&](double from, double to, bool inclusiveFrom) {
            for (auto& ev : a.events.events)
                if ((ev.time > from || (inclusiveFrom && ev.time >= from)) && ev.time <= to)
                    notify(Note::Event, e, &ev);
        };
        if (d <= 0 || !e->loop) {
            // Stops at the animation's end, so holding the last pose fires nothing more.
            double to = std::min(now, std::max(d, 0.0));
            if (last < 0)
                fire(0, to, true);
            else if (last < to)
                fire(std::min(last, d), to, false);
        } else {
            // Every cycle the track time passed through, each event at its place in it.
            double from = last < 0 ? 0 : last;
            bool inclusive = last < 0;
            // The first and last cycle touched. For a 1 s loop going from 0.5 to 2.3 these are 0
            // and 2, and an event at 0.25 fires at 1.25 and 2.25, but not at 0.25, which lies
            // before the span.
            double k0 = std::floor(from / d), k1 = std::floor(now / d);
            // After a very long gap, events more than 1000 cycles back are dropped to bound the
            // work.
            k0 = std::max(k0, k1 - 1000);
            if (!(k1 < 1e12)) k0 = k1 + 1; // beyond counting: no events
            for (double k = k0; k <= k1; ++k) {
                for (auto& ev : a.events.events) {
                    double at = k * d + ev.time;
                    if ((at > from || (inclusive && at >= from)) && at <= now)
                        notify(Note::Event, e, &ev);
                }
            }
        }
    }
    // Queued after the step's events, so listeners hear those first.
    if (complete) notify(Note::Complete, e);
}

bool AnimationState::apply(Skeleton& sk) {
    bool posed = false;
    for (auto& cur : m_tracks) {
        if (!cur || cur->delay > 0) continue;
        // The chain from the oldest entry still mixing out to the current one, with weights that
        // sum to one: each entry takes its mix share of what the older ones leave.
        std::vector<std::pair<TrackEntryPtr, double>> chain;
        double rest = 1;
        // Walks from the newest entry back. With mix shares of 0.5 and 0.5 over an oldest entry,
        // which has share 1, the weights are 0.5, 0.25 and 0.25.
        for (TrackEntryPtr e = cur; e; e = e->mixingFrom) {
            double w = entryWeight(*e);
            chain.emplace_back(e, rest * w);
            rest *= 1 - w;
        }
        std::reverse(chain.begin(), chain.end());
        // Every reset comes before the first value is added, or a later entry's reset would erase
        // an older one's share. Something only the old animation keys thus fades to setup. Tracks
        // run in ascending order, so a higher track replaces what lower ones set for whatever it
        // keys.
        for (auto& [e, w] : chain)
            resetKeyed(*e->animation, sk);
        // Attachments first: a deform applies only to the mesh its slot shows.
        for (auto& [e, w] : chain)
            applyDiscrete(*e->animation, sk, e->animationTime());
        for (auto& [e, w] : chain)
            addWeighted(*e->animation, sk, e->animationTime(), w);
        // Only the current entry sends events and completes; those fading out just have their time
        // noted.
        for (auto& [e, w] : chain) {
            if (e == cur) applyEntryEvents(e);
            e->m_lastApplied = e->trackTime;
        }
        posed = true;
    }
    drain();
    return posed;
}

} // namespace vendrix::engine::skeleton
