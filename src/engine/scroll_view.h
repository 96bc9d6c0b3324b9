// A horizontal scroll view: a fixed box that clips a content group the finger drags sideways,
// with momentum, a rubber band and bounce back at the limits, side paddings, a lock of hand
// scrolling, and timed scrolls (time, delay, easing, completion) whose handle can be cancelled.
// All motion runs on the engine's transitions, so it follows the frame clock exactly.
//
// The view's own coordinates have their origin at its top-left corner (its x, y are its left and
// top); content coordinates start at the content's left edge, and the content offset is the
// content's x inside the view: leftPadding at the start, smaller once scrolled towards the
// content's right end.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/display_object.h"
#include "engine/scroll_box.h"
#include "engine/scroll_motion.h"
#include "engine/transition.h"

namespace vendrix::engine {

class Rect;

struct ScrollViewOptions {
    double left = 0, top = 0;
    double width = 0, height = 0;
    bool isBounceEnabled = true;
    bool horizontalScrollDisabled = false; // the same as a lock from the start
    // Room beyond the content's ends: the content's left edge may rest leftPadding from the left
    // of the box, its right end rightPadding before the right of the box.
    double leftPadding = 0, rightPadding = 0;
    bool hideBackground = true;
    Color backgroundColor{1, 1, 1, 1};
    // Momentum kept per 1/60 s after the finger lifts.
    double friction = 0.972;
    // Hears the touch phases began, moved and ended (x, xStart in content units of the stage;
    // target is the view). Its answer on began decides whether the touch is consumed: the view
    // itself takes a touch only once it drags, so a touch on its empty background passes on.
    Listener listener;
};

struct ScrollToOptions {
    double x = 0;      // the content offset to reach (a change of it when delta is set)
    double time = 400; // ms
    double delay = 0;  // ms
    EasingRef transition{"inOutQuad"};
    std::function<void()> onComplete{}; // not called when the scroll is cancelled
    // Called once instead of onComplete when a touch on the view, a newer timed scroll,
    // setContentX or stopScrolling supersedes the scroll (not when the view itself goes away).
    std::function<void()> onCancel{};
    bool delta = false;
};

class ScrollView : public Group {
  public:
    static std::shared_ptr<ScrollView> create(const ScrollViewOptions& options,
                                              Group* parent = nullptr);
    std::string_view typeName() const override { return "ScrollView"; }

    // Children go into the scrolled content.
    void insertContent(const DisplayObjectPtr& child);
    Group& content() { return *m_box.content; }
    const std::shared_ptr<Group>& contentGroup() const { return m_box.content; }

    // The content offset, readable at any time (during drags and scrolls too).
    double contentX() const;
    Point getContentPosition() const { return {contentX(), 0}; }
    // Jumps to an offset without animation (limits are not applied).
    void setContentX(double x);

    // Starts a timed scroll; a running timed scroll or momentum stops first (a superseded timed
    // scroll reports through its onCancel before the new one starts). A touch on the view
    // cancels it the same way; transition::cancel(handle) stops it without any report.
    TransitionHandle scrollToPosition(ScrollToOptions options);
    // Stops any scroll or momentum where the content stands; a timed scroll so stopped reports
    // through its onCancel.
    void stopScrolling();
    bool isScrolling() const;

    // A locked view ignores the finger (its listener still hears the phases); the owner's timed
    // scrolls still move it.
    void setIsLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }

    // For a child that took a touch first: hands the rest of that touch to the view.
    void takeFocus(const Event& event);

    // Offsets the finger may rest at without bouncing back: [minX, maxX]. By default they
    // follow from the content's extent and the paddings; a carousel that must bring either end
    // item to its middle sets them itself (clearScrollLimits goes back to the default).
    double minContentX() const;
    double maxContentX() const;
    void setScrollLimits(double minX, double maxX);
    void clearScrollLimits() { m_limits.reset(); }

    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override { return Bounds::of(0, 0, m_w, m_h); }
    nlohmann::json dump() const override;

    static constexpr double kBounceMs = 400;

  private:
    ScrollView() = default;
    bool onTouch(Event& e);
    void beginDrag(const Event& e);
    void release(const Event& e);
    void bounceTo(double x);
    bool callListener(Event& e);
    bool grabFocus(int touchId);
    void layout();
    double toLocalX(const Event& e) const;

    ScrollViewOptions m_opts;
    double m_w = 0, m_h = 0;
    bool m_locked = false;
    ScrollBox m_box;

    std::optional<std::pair<double, double>> m_limits;
    TransitionHandle m_motion;            // the running timed scroll, momentum or bounce
    std::function<void()> m_motionCancel; // the running timed scroll's onCancel
    bool m_dragging = false, m_focused = false;
    int m_touchId = 0;
    double m_dragStartLocalX = 0, m_dragStartOffset = 0;
    std::vector<scroll_motion::Sample> m_samples;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

} // namespace vendrix::engine
