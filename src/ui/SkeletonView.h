// A display group that owns one skeleton and its animation state and drives them from its own
// per-frame listener. Every frame advances and applies the state; the skeleton is recomputed and
// redrawn only while an animation runs, while a looping animation is queued, or for a few extra
// frames after it went idle, so dozens of resting buttons cost next to nothing. Made by
// SpineUtils::loadSkeleton; its owner ends it with despose().
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/event.h"
#include "engine/liveness.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"

namespace vendrix {

class SkeletonView : public engine::Group {
  public:
    std::string_view typeName() const override { return "SkeletonView"; }

    std::string jsonFile;
    engine::skeleton::SkeletonPtr skeleton;    // nullptr once disposed or when loading failed
    engine::skeleton::AnimationStatePtr state; // callers may queue on it directly
    bool onAnim = false;                       // between a start and a complete notification
    bool hasLoop = false;                      // a looping animation went through addAnimation
    double timerOffset = 0;                    // ms on the frame clock where view time is 0
    double lastTime = 0;                       // view time of the previous frame, ms
    double deltaSpeedUp = 1000;                // ms of view time per second of animation
    std::function<void(const engine::GroupPtr&)> onUpdate; // after each redraw
    int idleFrames = 0;                                    // frames drawn since the view went idle
    int extraFrames = 0;                                   // frames still drawn after it went idle

    // Removes the slot's attachment and redraws at once; an unknown slot is only logged.
    void hideSlot(const std::string& slotName);
    // The skeleton's own scale: f across and -f down (its y axis points up).
    void scale(double f);
    // Queues the animation on track 0. A delay above 0 restarts the view clock unless keepClock;
    // a loop marks the view as looping until clearAnimations(). An unknown name raises
    // "Animation not found: <name>" as a script error.
    void addAnimation(const std::string& name, bool loop = false, double delay = 0,
                      bool reverse = false, bool keepClock = false);
    // Colours the first slot on the bone (channels 0..1) and redraws; unknown names are logged.
    void changeBoneColor(const std::string& boneName, double r, double g, double b, double a = 1);
    engine::skeleton::Bone* getBoneGroup(const std::string& boneName) const;
    // Animation time runs f times as fast.
    void speedUp(double f);
    // Clears track 0 (the pose stays) and the looping mark.
    void clearAnimations();
    // Advances by dtSec, applies and redraws at once, without onUpdate.
    void refresh(double dtSec = 0);
    void setOnUpdate(std::function<void(const engine::GroupPtr&)> fn) { onUpdate = std::move(fn); }
    // Stops the per-frame work, drops the state's queue, notifications and listeners, removes
    // the view from the display and lets go of the skeleton and the state.
    void despose();
    bool disposed() const { return !state; }

    // Queues on track 0 of the state without touching the view's clock or looping mark (what
    // the buttons do); the same error as addAnimation for an unknown name.
    void queue(const std::string& name, bool loop = false, double delay = 0, bool reverse = false);

    // Frames that recomputed and redrew the skeleton (benchmarks and tests read it).
    uint64_t redraws() const { return m_redraws; }

    // The loader's last step: binds the skeleton and state, draws the setup pose and starts the
    // frame listener.
    void start(engine::skeleton::SkeletonPtr skel, engine::skeleton::AnimationStatePtr st,
               int extra);

  protected:
    SkeletonView() = default;
    template <class T> friend std::shared_ptr<T> makeView();
    // One frame at frame-clock time nowMs.
    void frame(double nowMs);

  private:
    engine::Liveness m_live;
    engine::ListenerId m_frameListener = 0;
    uint64_t m_redraws = 0;
};

using SkeletonViewPtr = std::shared_ptr<SkeletonView>;

// A fresh, empty view of a kind (the loader fills it).
template <class T> std::shared_ptr<T> makeView() {
    return std::shared_ptr<T>(new T());
}

} // namespace vendrix
