// A vertical scroll view: a fixed box that clips a content group the finger drags up and down,
// with momentum, a rubber band and bounce back at the ends, top and bottom paddings, and no
// sideways scrolling. The view takes a touch only once the finger moves, so taps reach the
// content. All motion runs on the engine's transitions, so it follows the frame clock exactly.
//
// The view's x, y are its top-left corner; content coordinates start at the content's top, and
// the content offset is the content's y inside the view: topPadding at the start, smaller once
// scrolled towards the content's end.
#pragma once
#include <memory>
#include <vector>

#include "engine/display_object.h"
#include "engine/scroll_motion.h"
#include "engine/transition.h"

namespace vendrix::engine {

class Rect;

struct VScrollViewOptions {
    double left = 0, top = 0;
    double width = 0, height = 0;
    bool isBounceEnabled = true;
    double topPadding = 0, bottomPadding = 0;
    double friction = 0.972; // momentum kept per 1/60 s after the finger lifts
};

class VScrollView : public Group {
  public:
    static std::shared_ptr<VScrollView> create(const VScrollViewOptions& options,
                                               Group* parent = nullptr);
    std::string_view typeName() const override { return "VScrollView"; }

    void insertContent(const DisplayObjectPtr& child);
    Group& content() { return *m_content; }
    double contentY() const;
    // Jumps to an offset without animation (limits are not applied).
    void setContentY(double y);
    // Offsets the content may rest at: [minContentY, maxContentY].
    double minContentY() const;
    double maxContentY() const;
    void stopScrolling();
    bool isScrolling() const;

    double width() const override { return m_w; }
    double height() const override { return m_h; }
    Bounds localBounds() const override { return Bounds::of(0, 0, m_w, m_h); }
    nlohmann::json dump() const override;

    static constexpr double kBounceMs = 400;

  private:
    VScrollView() = default;
    bool onTouch(Event& e);
    void beginDrag(const Event& e);
    void release(const Event& e);
    void bounceTo(double y);
    double toLocalY(const Event& e) const;

    VScrollViewOptions m_opts;
    double m_w = 0, m_h = 0;
    std::shared_ptr<Container> m_clip;
    std::shared_ptr<Rect> m_background;
    std::shared_ptr<Group> m_frame, m_content;
    TransitionHandle m_motion;
    bool m_dragging = false, m_focused = false;
    int m_touchId = 0;
    double m_dragStartLocalY = 0, m_dragStartOffset = 0;
    std::vector<scroll_motion::Sample> m_samples;
};

using VScrollViewPtr = std::shared_ptr<VScrollView>;

} // namespace vendrix::engine
