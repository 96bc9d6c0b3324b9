// Per-frame driving of a skeleton by its animation state on the engine's frame clock: each frame
// advances the state by the frame's time (times a speed), applies it and recomputes and redraws
// the skeleton. The work belongs to an owner and stops once the owner is gone or it is removed.
#pragma once
#include "engine/event.h"
#include "engine/liveness.h"
#include "engine/skeleton/animation_state.h"

namespace vendrix::engine::skeleton {

ListenerId animateEachFrame(SkeletonPtr skeleton, AnimationStatePtr state, Owner owner,
                            double speed = 1);
void stopAnimating(ListenerId id);

} // namespace vendrix::engine::skeleton
