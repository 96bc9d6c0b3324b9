/*
 * Plays a skeleton's animations from the runtime's frame events. start binds the skeleton and
 * state and registers the listener; frame then turns clock time into a step, advances the state
 * and redraws if there is a reason to. The state's notifications set onAnim, which together with
 * hasLoop and idleFrames decides that. despose resets both pointers, and a null state makes frame,
 * refresh and the queueing methods return at once.
 */
#include "ui/SkeletonView.h"

#include <algorithm>
#include <stdexcept>

#include "engine/clock.h"
#include "engine/error.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix {

using namespace engine;

void SkeletonView::start(skeleton::SkeletonPtr skel, skeleton::AnimationStatePtr st, int extra) {
    skeleton = std::move(skel);
    state = std::move(st);
    extraFrames = extra;
    skeleton->setToSetupPose();
    // The skeleton's y axis points up, the screen's down.
    skeleton->scaleY = -1;
    insert(skeleton->group());
    skeleton::AnimationStateListener l;
    // These capture the view without owning it; despose removes them from the state before letting
    // go of it.
    l.start = [this](skeleton::TrackEntry&) { onAnim = true; };
    l.complete = [this](skeleton::TrackEntry&) { onAnim = false; };
    state->addListener(std::move(l));
    refresh(0);
    // The runtime's listener holds the view weakly, so registering it does not keep the view
    // alive. shared_from_this needs the view to be owned by a shared_ptr already, so start cannot
    // run from a constructor.
    auto weak =
        std::weak_ptr<SkeletonView>(std::static_pointer_cast<SkeletonView>(shared_from_this()));
    m_frameListener = Runtime::get().addEventListener(
        "enterFrame",
        [weak](Event& e) {
            if (auto v = weak.lock()) v->frame(e.time);
            return false;
        },
        Owner(m_live));
}

void SkeletonView::frame(double nowMs) {
    if (!state) return;
    double t = nowMs - timerOffset;
    // The frame's time can lie before an offset that addAnimation has just set; such a frame is
    // skipped and leaves lastTime alone.
    if (t < 0) return;
    // Never a step backwards, whatever the clock did.
    double dt = std::max(0.0, (t - lastTime) / deltaSpeedUp);
    lastTime = t;
    // Held here: a notification may dispose of the view midway.
    auto st = state;
    auto sk = skeleton;
    st->update(dt);
    // update can run listeners that call despose, which resets the members; the local pointers
    // keep both objects alive until this returns. The same holds after apply.
    if (!state) return;
    st->apply(*sk);
    if (!state) return;
    bool active = onAnim || hasLoop;
    // With extraFrames at 2, two more frames are drawn after the animation ends, then idleFrames
    // has reached the limit and drawing stops until something is active again.
    if (active || idleFrames < extraFrames) {
        sk->updateWorldTransform();
        ++m_redraws;
        if (onUpdate) onUpdate(sk->drawGroup());
    }
    if (active)
        idleFrames = 0;
    else if (idleFrames < extraFrames)
        ++idleFrames;
}

void SkeletonView::hideSlot(const std::string& slotName) {
    if (!skeleton) return;
    auto* slot = skeleton->findSlot(slotName);
    if (!slot) {
        logLine("SkeletonView " + jsonFile + ": no slot " + slotName);
        return;
    }
    slot->attachment = nullptr;
    refresh(0);
}

void SkeletonView::scale(double f) {
    if (!skeleton) return;
    skeleton->scaleX = f;
    skeleton->scaleY = -f;
    skeleton->updateWorldTransform();
}

void SkeletonView::queue(const std::string& name, bool loop, double delay, bool reverse) {
    if (!state) return;
    try {
        state->addAnimation(0, name, loop, delay, reverse);
    } catch (const std::invalid_argument& e) {
        // Changes only the exception's type; the message passes through.
        throw ScriptError(e.what());
    }
}

void SkeletonView::addAnimation(const std::string& name, bool loop, double delay, bool reverse,
                                bool keepClock) {
    if (!state) return;
    if (delay > 0 && !keepClock) {
        // The restart reads the same clock as the frames, so the view goes on at once and the
        // delay counts from this call.
        timerOffset = getTimer();
        // Goes with the new offset: an old lastTime would make the next step negative, and it
        // would be clamped to 0.
        lastTime = 0;
    }
    queue(name, loop, delay, reverse);
    // Set after queue, so a name that throws leaves no looping mark behind.
    if (loop) hasLoop = true;
}

void SkeletonView::changeBoneColor(const std::string& boneName, double r, double g, double b,
                                   double a) {
    if (!skeleton) return;
    auto* bone = skeleton->findBone(boneName);
    skeleton::Slot* slot = nullptr;
    if (bone)
        for (auto& s : skeleton->slots())
            if (s.bone == bone) {
                slot = &s;
                // Several slots can share a bone; the first in the skeleton's order is taken.
                break;
            }
    if (!slot) {
        logLine("SkeletonView " + jsonFile + ": no slot on bone " + boneName);
        return;
    }
    slot->color = Color{float(r), float(g), float(b), float(a)};
    skeleton->updateWorldTransform();
}

skeleton::Bone* SkeletonView::getBoneGroup(const std::string& boneName) const {
    return skeleton ? skeleton->findBone(boneName) : nullptr;
}

void SkeletonView::speedUp(double f) {
    // f = 2 gives 500, so a 16 ms frame advances the animation by 0.032 s. Zero and negative
    // factors are ignored and the present speed stays.
    if (f > 0) deltaSpeedUp = 1000 / f;
}

void SkeletonView::clearAnimations() {
    if (state) state->clearTrack(0);
    // Nothing plays on a cleared track, whether or not its animation had completed.
    onAnim = false;
    hasLoop = false;
}

void SkeletonView::refresh(double dtSec) {
    if (!state) return;
    auto st = state;
    auto sk = skeleton;
    st->update(dtSec);
    st->apply(*sk);
    sk->updateWorldTransform();
}

void SkeletonView::despose() {
    if (m_frameListener) Runtime::get().removeEventListener("enterFrame", m_frameListener);
    // Zero marks the listener as removed, so a second call does not remove it again.
    m_frameListener = 0;
    m_live.end();
    if (state) {
        state->clearTrack(0);
        state->clearListenerNotifications();
        state->clearListeners();
    }
    hasLoop = false;
    onAnim = false;
    removeSelf();
    state.reset();
    skeleton.reset();
}

} // namespace vendrix
