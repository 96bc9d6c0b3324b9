// A horizontal carousel of display objects in a scroll view, laid from right to left as the
// Arabic screens read: item 1 stands at the right and shows first, centred. The item at the centre
// is the current one and every item shrinks with its distance from the centre. A quick swipe or a
// tap on an edge strip moves exactly one item; any other drag snaps the nearest item to the
// centre. The owner can lock it, scroll or jump to an item, and remove the current item while the
// later ones slide into its place. Indexes are 1-based, as the screens count items.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display_object.h"
#include "engine/scroll_view.h"
#include "engine/shapes.h"
#include "engine/transition.h"

namespace vendrix {

class ItemsSlider : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        std::vector<engine::DisplayObjectPtr> items{}; // at least one; item 1 first
        std::optional<double> width{};                 // default: the screen's width
        double height = 0;
        double top = 0;
        double left = 0;
        std::optional<double> itemPad{}; // default 0.65 screen widths
        double minScale = 0.7;
        std::optional<double> distStartScale{}; // default 0.76 screen widths
        double baseScale = 1;
        std::optional<double> nextTapWidth{}, prevTapWidth{}; // default 0.1 screen widths
        std::optional<bool> isBounceEnabled{};
        std::optional<double> leftPadding{}, rightPadding{};
        std::function<void(int oldIndex, int newIndex)> onItemChanged{};
        bool reportAllChanges = false;
        std::function<void(int index)> onItemOnFocusChange{};
        std::function<void()> onStartMove{};
    };
    struct ScrollOptions {
        double time = 300;
        double delay = 0;
        engine::EasingRef transition{};
        std::function<void()> onComplete{};
        bool skipCallback = false;
    };
    struct RemoveOptions {
        double itemsMoveDelay = 200;
        std::function<void(const engine::DisplayObjectPtr&)> removeAnim{};
        double time = 250;
    };

    static std::shared_ptr<ItemsSlider> create(Options options);
    std::string_view typeName() const override { return "ItemsSlider"; }

    void setCurItemIndex(int i, bool silent = false);
    void scrollToItemIndex(int i, std::function<void()> onComplete = {}, double delay = 0);
    void scrollToItemIndexOptions(int i, ScrollOptions options);
    void moveToItemIndex(int i, double offset = 0);
    void setLocked(bool on);
    int getCurrentItemIndex() const { return currItemIndex; }
    engine::DisplayObjectPtr getCurrentItem() const { return getItemAtIndex(currItemIndex); }
    engine::DisplayObjectPtr getItemAtIndex(int i) const;
    const std::vector<engine::DisplayObjectPtr>& getItems() const { return items; }
    void removeAllExceptCurrent();
    void removeCurrent(RemoveOptions options);
    void removeCurrent();
    void setForceUpdate(bool on) { forceUpdate = on; }
    void setSkipUpdate(bool on) { skipUpdate = on; }
    void destroy();
    void stopScrolling();

    // The content offset that brings item i to the centre.
    double offsetFor(int i) const;
    // The scale of an item d units from the centre.
    double scaleAt(double d) const;

    std::vector<engine::DisplayObjectPtr> items;
    int itemsCount = 0;
    int currItemIndex = 1;
    double left = 0, center = 0;
    std::shared_ptr<engine::ScrollView> scrollView;
    engine::TransitionHandle scrollHandle;
    double baseScale = 1;
    bool forceUpdate = false, skipUpdate = false, isLocked = false;
    std::shared_ptr<engine::Rect> nextStrip, prevStrip;

  private:
    ItemsSlider() = default;
    void onFrame();
    void rescale();
    bool onTouch(const engine::Event& e);
    int nearestItem() const;
    double distanceOf(int i) const;
    void scrollTo(int i, ScrollOptions options);
    void nudge(int i, double by);
    void updateLimits();

    Options m_opts;
    double m_width = 0, m_itemPad = 0, m_distStartScale = 0;
    std::vector<double> m_homeX; // each item's resting x in the content
    double m_scrollViewX = 0;
    bool m_scaledOnce = false;
    int m_lastMaxScaledItem = 0;
    bool m_isNewMove = false, m_touchBegan = false;
    std::optional<double> m_lastScrollX;
    double m_beganTime = 0;
    engine::ListenerId m_frameListener = 0;
};

} // namespace vendrix
