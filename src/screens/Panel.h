// A sliding box: a clipping container parked just outside one edge of the screen that slides in
// by its own size and back out. The side panel stands on one from the left edge; a box from the
// left can also be dragged (moveBy) and let go (settle).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/transition.h"

namespace vendrix::Panel {

class Box;

struct Options {
    std::string location = "top"; // "left", "right", "top" or "bottom"
    // True: the box itself moves; false: the group that holds it (parent) moves instead.
    bool onTop = true;
    std::optional<double> width, height; // by default a third of the screen across the edge
    double speed = 500;                  // ms
    engine::EasingRef inEasing{}, outEasing{};
    std::function<void(Box&)> onComplete; // after every slide, with completeState set
    double dx = 0, dy = 0;
    engine::Group* parent = nullptr;
};

class Box : public engine::Container {
  public:
    std::string_view typeName() const override { return "Panel"; }
    std::string location;
    std::string completeState; // "shown" or "hidden" after a slide ends
    double speed = 500;
    engine::EasingRef inEasing, outEasing;
    std::function<void(Box&)> onComplete;
    // The mover's resting places, in its parent's units.
    engine::Point hiddenPos{}, shownPos{};

    // Makes the box visible and slides it in.
    void show();
    // Slides it out (200 ms when fast) and then makes it invisible.
    void hide(bool fast = false);
    // Drags a left box by delta across; it stops at its resting places and tells the listener.
    void moveBy(double delta);
    // Lets a dragged left box go: out by at least 60% of its width shows it, less hides it.
    void settle();
    // What slides: the box, or without onTop its parent.
    engine::DisplayObject& mover();
    bool onTop = true;

    // Made through newPanel or makeBox, which park it.
    Box(double w, double h);

  private:
    void arrived(const char* state);
    engine::TransitionHandle m_slide;
};
using BoxPtr = std::shared_ptr<Box>;

// A box parked at its hidden place.
BoxPtr newPanel(const Options& options);

// Subclasses of Box (the side panel) are made through this.
template <class T, class... A> std::shared_ptr<T> makeBox(const Options& options, A&&... args);

namespace detail {
void place(Box& box, const Options& options);
}

template <class T, class... A> std::shared_ptr<T> makeBox(const Options& options, A&&... args) {
    auto box = std::shared_ptr<T>(new T(std::forward<A>(args)...));
    if (options.parent) options.parent->insert(box);
    detail::place(*box, options);
    return box;
}

} // namespace vendrix::Panel
