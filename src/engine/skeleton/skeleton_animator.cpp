/*
 * Registers an enterFrame listener that turns the time since the previous event into an animation
 * step, then runs update, apply and the world transform in that order; stopAnimating removes it by
 * the id returned here.
 */
#include "engine/skeleton/skeleton_animator.h"

#include "engine/clock.h"
#include "engine/runtime.h"

namespace vendrix::engine::skeleton {

ListenerId animateEachFrame(SkeletonPtr skeleton, AnimationStatePtr state, Owner owner,
                            double speed) {
    // Shared: the dispatcher calls copies of its listeners.
    auto last = std::make_shared<double>(Clock::get().nowMs());
    return Runtime::get().addEventListener(
        "enterFrame",
        [skeleton = std::move(skeleton), state = std::move(state), last, speed](engine::Event& e) {
            // Milliseconds become seconds: 16 ms at speed 2 gives 0.032.
            double dt = (e.time - *last) / 1000 * speed;
            *last = e.time;
            state->update(dt);
            state->apply(*skeleton);
            skeleton->updateWorldTransform();
            return false;
        },
        std::move(owner));
}

void stopAnimating(ListenerId id) {
    Runtime::get().removeEventListener("enterFrame", id);
}

} // namespace vendrix::engine::skeleton
