// The display tree: objects with a transform, groups that own their children, and containers that
// clip. Parents hold children by shared_ptr; anyone else may keep a shared_ptr or a weak_ptr, and a
// removed object stays safe to touch (it is simply no longer drawn or hit-tested).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/color.h"
#include "engine/event.h"
#include "engine/geometry.h"

namespace vendrix::engine {

class Group;
class RenderContext;
struct Mask;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // What the dump and tests call this kind of object ("Rect", "Group", ...).
    virtual std::string_view typeName() const = 0;

    std::string name;
    double x = 0, y = 0;
    double xScale = 1, yScale = 1; // negative flips
    double rotation = 0;           // degrees, clockwise on screen
    double alpha = 1;              // clamped to 0..1 when drawn
    bool isVisible = true;
    bool isHitTestable = false; // also hit-testable while invisible
    BlendMode blendMode = BlendMode::Normal;

    double anchorX() const { return m_anchorX; }
    double anchorY() const { return m_anchorY; }
    void setAnchor(double ax, double ay) {
        m_anchorX = ax;
        m_anchorY = ay;
    }
    void setAnchorX(double ax) { m_anchorX = ax; }
    void setAnchorY(double ay) { m_anchorY = ay; }

    // Size in local units before scaling. Shapes and images can be resized; a group's size is the
    // extent of its children and setting it does nothing.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double) {}
    virtual void setHeight(double) {}

    Group* parent() const { return m_parent; }
    std::shared_ptr<Group> parentShared() const;
    bool isRemoved() const { return m_removed; }
    // Detaches from the parent; the object and its subtree get "finalize" and stop drawing.
    void removeSelf();
    void toFront();
    void toBack();

    // Transform from local units to the parent's units.
    Affine localTransform() const;
    // Transform from local units to content units (through every ancestor up to the stage root).
    Affine contentTransform() const;
    Point localToContent(Point p) const { return contentTransform().apply(p); }
    Point contentToLocal(Point p) const { return contentTransform().inverse().apply(p); }
    Point localToContent(double lx, double ly) const { return localToContent(Point{lx, ly}); }
    Point contentToLocal(double cx, double cy) const { return contentToLocal(Point{cx, cy}); }
    // Bounds in content units; for a group, the union of its children.
    Bounds contentBounds() const;
    double contentWidth() const { return contentBounds().width(); }
    double contentHeight() const { return contentBounds().height(); }

    // Geometry bounds in local units. Local units of a shape or image have their origin at its
    // centre, whatever the anchor; a group's origin is its own position.
    virtual Bounds localBounds() const;

    // Named numeric properties, for transitions and scripts: x, y, xScale, yScale, rotation,
    // alpha, width, height, anchorX, anchorY, and any custom number set through setProperty.
    virtual std::optional<double> getProperty(std::string_view key) const;
    virtual bool setProperty(std::string_view key, double value);

    // Listeners: "touch", "tap", "finalize" and custom names. Returns an id for removal.
    ListenerId addEventListener(const std::string& eventName, Listener fn);
    void removeEventListener(const std::string& eventName, ListenerId id);
    void removeEventListeners(const std::string& eventName);
    bool hasEventListener(const std::string& eventName) const;
    // Calls the listeners of event.name in order; true once one returns true.
    bool dispatchEvent(Event& event);

    // Draws the object with the given transform to pixels and the inherited alpha.
    virtual void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const = 0;
    // True when the content point lies on the object's geometry (hit-testing).
    virtual bool hitTest(Point contentPoint) const;
    // Draws the object under its mask in one pass, when it can (a plain picture); false leaves it
    // to the offscreen layer.
    virtual bool drawMasked(RenderContext& ctx, const Affine& toPixels, double parentAlpha,
                            const Mask& mask) const {
        (void)ctx, (void)toPixels, (void)parentAlpha, (void)mask;
        return false;
    }

    // The dump of this object and its subtree (name, type, bounds, and kind-specific fields).
    virtual nlohmann::json dump() const;

    // A bitmap mask: its brightness decides how much of the object shows, nothing shows outside
    // it. Centred on the object's local origin; maskX, maskY, maskScaleX, maskScaleY and
    // maskRotation move it (also as properties, so transitions can animate them).
    void setMask(std::shared_ptr<Mask> mask) { m_mask = std::move(mask); }
    const std::shared_ptr<Mask>& mask() const { return m_mask; }

  protected:
    DisplayObject() = default;
    friend class Group;
    virtual void markRemoved();
    // Shift that puts the anchor point at (x, y): zero for groups.
    virtual Point anchorOffset() const;

    Group* m_parent = nullptr;
    bool m_removed = false;
    double m_anchorX = 0.5, m_anchorY = 0.5;
    std::map<std::string, double, std::less<>> m_custom;
    struct ListenerEntry {
        ListenerId id;
        Listener fn;
    };
    std::map<std::string, std::vector<ListenerEntry>, std::less<>> m_listeners;
    ListenerId m_nextListener = 1;
    std::shared_ptr<Mask> m_mask;
};

// Draws an object through its mask when it has one (what a group does for each child).
void drawDisplayObject(RenderContext& ctx, const DisplayObject& object, const Affine& toPixels,
                       double parentAlpha);

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// A group positions its children at its origin; anchors of a group are ignored.
class Group : public DisplayObject {
  public:
    static std::shared_ptr<Group> create(Group* parent = nullptr);
    static std::shared_ptr<Group> create(const std::shared_ptr<Group>& parent) {
        return create(parent.get());
    }
    std::string_view typeName() const override { return "Group"; }

    // Appends (drawn on top) or inserts at a 1-based index; an object moves from its old parent.
    void insert(const DisplayObjectPtr& child);
    void insert(int index1, const DisplayObjectPtr& child);
    int numChildren() const { return static_cast<int>(m_children.size()); }
    // 1-based, as the game counts; nullptr when out of range.
    DisplayObjectPtr child(int index1) const;
    const std::vector<DisplayObjectPtr>& children() const { return m_children; }
    int indexOf(const DisplayObject* child) const; // 1-based, 0 when absent
    // First descendant with the given name, depth first.
    DisplayObjectPtr findByName(std::string_view name) const;

    Bounds localBounds() const override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    bool hitTest(Point contentPoint) const override;
    nlohmann::json dump() const override;

    // Detaches a child without finalizing it (used when moving between parents).
    void detach(DisplayObject* child);

  protected:
    Group() { m_anchorX = m_anchorY = 0; }
    void markRemoved() override;
    Point anchorOffset() const override { return {0, 0}; }
    void drawChildren(RenderContext& ctx, const Affine& toPixels, double alpha) const;
    std::vector<DisplayObjectPtr> m_children;
    friend class DisplayObject;
};

using GroupPtr = std::shared_ptr<Group>;

// A group of fixed size that clips its children to its box; its anchor places the box.
class Container : public Group {
  public:
    static std::shared_ptr<Container> create(double width, double height, Group* parent = nullptr);
    std::string_view typeName() const override { return "Container"; }
    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override { m_w = w; }
    void setHeight(double h) override { m_h = h; }
    Bounds localBounds() const override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    bool hitTest(Point contentPoint) const override;

  protected:
    Container(double w, double h) : m_w(w), m_h(h) { m_anchorX = m_anchorY = 0.5; }
    Point anchorOffset() const override;

  private:
    double m_w, m_h;
};

} // namespace vendrix::engine
