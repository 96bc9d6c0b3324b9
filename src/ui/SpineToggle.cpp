/*
 * Runs a two-state switch in which each visible change is a queued skeleton animation. Creation
 * loads the skeleton, gives both state fields the same start value and hooks up the touch handler.
 * A press records the time and the current state, and the release weighs both to choose the
 * closing animation.
 */
#include "ui/SpineToggle.h"

#include "engine/clock.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "ui/SpineUtils.h"

namespace vendrix {

using namespace engine;

std::shared_ptr<SpineToggle> SpineToggle::create(SpineToggleOptions opt) {
    auto t = makeView<SpineToggle>();
    SpineUtils::loadInto(*t, opt.atlasFile, opt.jsonFile, 0);
    t->speedUp(kSpeed);
    t->toggleState = t->prevToggleState = opt.state;
    t->onToggled = std::move(opt.onToggled);
    if (opt.parent) opt.parent->insert(t);
    std::weak_ptr<SpineToggle> weak = t;
    // The weak reference lets the toggle go while the timer is pending. The state is read when the
    // timer fires, so a change within the 50 ms is honoured.
    performWithDelay(50, [weak] {
        auto self = weak.lock();
        if (!self || self->disposed()) return;
        self->queue(self->toggleState ? "pressOutGreen" : "pressOutRed");
    });
    // A raw pointer, because a shared one held by the toggle's own listener would keep the toggle
    // alive.
    SpineToggle* self = t.get();
    t->addEventListener("touch", [self](Event& e) { return self->touch(e); });
    return t;
}

bool SpineToggle::touch(Event& e) {
    if (disposed()) return true;
    if (e.phase == "began") {
        startTouchTime = getTimer();
        prevToggleState = toggleState;
        Runtime::get().setFocus(std::static_pointer_cast<SpineToggle>(shared_from_this()), e.id);
        // Drops what still plays or waits on the track, so the press shows without waiting for it.
        state->clearTrack(0);
        queue(toggleState ? "pressInGreen" : "pressInRed");
    } else if (e.phase == "ended" || e.phase == "cancelled") {
        // A cancelled touch lets go without flipping.
        bool flip = e.phase == "ended" && getTimer() - startTouchTime < kFlipMs;
        Runtime::get().setFocus(nullptr, e.id);
        release(flip);
    }
    return true;
}

void SpineToggle::release(bool flip) {
    // Held: the owner may dispose of the toggle from onToggled.
    auto keep = shared_from_this();
    if (flip) {
        toggleState = !toggleState;
        if (onToggled) onToggled(toggleState);
        if (disposed()) return;
    }
    // Compared with the state at the press, not with flip, so an owner that sets toggleState back
    // in onToggled gets the unchanged ending. A quick tap on a green toggle has true before and
    // false now, and plays pressOutGreenToRed.
    if (toggleState != prevToggleState)
        queue(toggleState ? "pressOutRedToGreen" : "pressOutGreenToRed");
    else
        queue(toggleState ? "pressOutGreen" : "pressOutRed");
}

} // namespace vendrix
