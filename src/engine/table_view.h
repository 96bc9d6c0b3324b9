// A vertical table view: a fixed box that clips a column of rows the finger scrolls, with
// momentum, a rubber band and bounce back at the limits and top and bottom paddings. Rows have
// heights of their own; a row is drawn by the owner's callback when it comes near the box and
// dropped when it lies far from it, so a long list costs only the rows around the view, and a row
// that comes back is drawn again. Touches on a row are reported in phases: "press" once the finger
// has rested for the row-touch delay, "release" when a pressed finger lifts, "tap" when it lifts
// before the delay, "swipeLeft"/"swipeRight" for a sideways flick and "cancelled" when a pressed
// touch turns into a scroll or is cancelled. Touches that begin on no row go to the view's own
// listener.
//
// The view's x, y are its top-left corner. Content coordinates start at the top of the first row;
// the content's y inside the view is the scroll position (topPadding at the start, smaller once
// scrolled down). The owner may move or animate the content group's y and the view's height
// (transitions on "y" of contentGroup() and on "height" of the view); rows follow every frame.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/color.h"
#include "engine/display_object.h"
#include "engine/scroll_box.h"
#include "engine/scroll_motion.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix::engine {

class Rect;
class TableView;

// The group a row is drawn into: origin at the row's top-left, `width` wide. The owner may keep
// what it drew in `data`; it goes with the group when the row is dropped.
class TableRowView : public Group {
  public:
    std::string_view typeName() const override { return "TableRow"; }
    // A drawn row that lies outside the view's box (kept near it for scrolling) costs nothing.
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    int index = 0; // 1-based
    nlohmann::json params;
    double width = 0, rowHeight = 0;
    std::any data;

  private:
    friend class TableView;
    TableRowView() = default;
    std::shared_ptr<Rect> m_background;
};
using TableRowViewPtr = std::shared_ptr<TableRowView>;

struct TableRow {
    int index = 0; // 1-based
    double height = 0;
    double top = 0; // in content coordinates
    nlohmann::json params;
    Color defaultColor{1, 1, 1, 1}, overColor{0.82f, 0.87f, 0.92f, 1};
    std::optional<Color> lineColor;
    TableRowViewPtr view; // while drawn
    bool isDrawn() const { return view != nullptr; }
};

struct TableRowTouchEvent {
    std::string phase; // press, release, tap, swipeLeft, swipeRight, cancelled
    int index = 0;
    TableRowView* view = nullptr; // valid during the call
    double x = 0, y = 0;          // content units of the stage
};

struct TableViewOptions {
    double left = 0, top = 0;
    double width = 0, height = 0;
    bool isBounceEnabled = true;
    bool hideBackground = false;
    Color backgroundColor{1, 1, 1, 1};
    // Separator lines under the rows, in each row's lineColor (or this one).
    bool noLines = false;
    Color lineColor{0.86f, 0.88f, 0.9f, 1};
    // Room beyond the rows: the first row may rest topPadding below the top of the box, the last
    // bottomPadding above its bottom.
    double topPadding = 0, bottomPadding = 0;
    // How long a finger must rest on a row before "press" (ms).
    double rowTouchDelay = 110;
    // Momentum kept per 1/60 s after the finger lifts.
    double friction = 0.972;
    // Rows are drawn once they come within renderMargin of the box and dropped once they lie
    // further than dropMargin from it (content units; defaults half and one box height).
    std::optional<double> renderMargin{}, dropMargin{};
    std::function<void(TableRowView& row)> onRowRender{};
    std::function<void(const TableRowTouchEvent& event)> onRowTouch{};
    // Hears the phases of touches that began on no row (target is the view).
    Listener listener{};
};

struct TableRowOptions {
    double rowHeight = 40;
    // Default: white, a light blue-grey, the view's line colour.
    std::optional<Color> defaultColor{}, overColor{}, lineColor{};
    nlohmann::json params{};
};

struct TableScrollOptions {
    double y = 0;      // the content's y to reach
    double time = 400; // ms
    double delay = 0;
    EasingRef transition{"outQuad"};
    std::function<void()> onComplete{};
};

class TableView : public Group {
  public:
    static std::shared_ptr<TableView> create(const TableViewOptions& options,
                                             Group* parent = nullptr);
    std::string_view typeName() const override { return "TableView"; }

    // Appends a row; it is drawn at once when it lies near the box. Answers its index.
    int insertRow(const TableRowOptions& options);
    void deleteAllRows();
    int getNumRows() const { return static_cast<int>(m_rows.size()); }
    const std::vector<TableRow>& rows() const { return m_rows; }
    // nullptr out of range; index is 1-based.
    const TableRow* row(int index) const;
    // The row at a content y, or 0.
    int rowAt(double contentY) const;
    double contentHeight() const;

    Group& content() { return *m_box.content; }
    const std::shared_ptr<Group>& contentGroup() const { return m_box.content; }
    double contentY() const;
    // Jumps without animation (limits are not applied).
    void setContentY(double y);
    TransitionHandle scrollToY(TableScrollOptions options);
    // Brings the row's top to the top of the box (within the limits).
    TransitionHandle scrollToIndex(int index, double time = 400, std::function<void()> done = {});
    void stopScrolling();
    bool isScrolling() const;
    // The content y the finger may leave it at: [minY, maxY].
    double minContentY() const;
    double maxContentY() const;

    double topPadding() const { return m_opts.topPadding; }
    double bottomPadding() const { return m_opts.bottomPadding; }
    void setTopPadding(double p) { m_opts.topPadding = p; }
    void setBottomPadding(double p) { m_opts.bottomPadding = p; }

    // Draws the rows that came near the box and drops those far from it; runs every frame and
    // after every change the view makes itself.
    void updateRows();

    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override { return Bounds::of(0, 0, m_w, m_h); }
    nlohmann::json dump() const override;

    static constexpr double kBounceMs = 400;
    static constexpr double kScrollSlop = 20; // units a finger moves before it scrolls
    static constexpr double kSwipeDistance = 60;

  private:
    TableView() = default;
    void layout();
    bool onTouch(Event& e);
    void touchBegan(const Event& e);
    void touchMoved(const Event& e);
    void touchEnded(const Event& e, bool cancelled);
    void press();
    void report(const std::string& phase, const Event& e);
    void setRowTouched(int index, bool touched);
    bool callListener(Event& e);
    void drawRow(TableRow& row);
    static void dropRow(TableRow& row);
    void release(const Event& e);
    void settle();
    void bounceTo(double y);
    double toLocalY(const Event& e) const;
    double renderMargin() const;
    double dropMargin() const;

    TableViewOptions m_opts;
    double m_w = 0, m_h = 0;
    ScrollBox m_box;
    std::vector<TableRow> m_rows;

    TransitionHandle m_motion; // the running scroll, momentum or bounce
    // The touch now on the view.
    struct Touch {
        bool active = false;
        int id = 0;
        int row = 0; // the row it began on, 0 for none
        bool pressed = false, swiped = false, dragging = false;
        double startLocalY = 0, startContentY = 0;
        TimerHandle pressTimer{};
        Event began;
    } m_touch;
    std::vector<scroll_motion::Sample> m_samples;
};

using TableViewPtr = std::shared_ptr<TableView>;

} // namespace vendrix::engine
