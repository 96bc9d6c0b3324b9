/*
 * Implements the display tree: transforms, bounds, hit-testing, listeners, removal and drawing.
 * Positions flow down from parent to child as matrices, while contentTransform climbs the parent
 * links to get the same result for one object. Drawing passes a matrix and an inherited alpha
 * through each group, with masks handled by drawDisplayObject on the way. Parents own children
 * through shared pointers and children point back with a raw pointer, so insert and detach must
 * keep the two sides in step. Removal detaches the top object first, then finalizes its subtree
 * from the leaves upward.
 */
#include "engine/display_object.h"

#include <algorithm>

#include "engine/effects.h"
#include "engine/render_context.h"
#include "engine/runtime.h"

namespace vendrix::engine {

// ---- DisplayObject ----

double DisplayObject::width() const {
    return localBounds().width();
}
double DisplayObject::height() const {
    return localBounds().height();
}

std::shared_ptr<Group> DisplayObject::parentShared() const {
    if (!m_parent) return nullptr;
    // shared_from_this needs the parent to be owned by a shared_ptr, which Group::create and
    // Container::create ensure.
    return std::static_pointer_cast<Group>(m_parent->shared_from_this());
}

Point DisplayObject::anchorOffset() const {
    // Local geometry is centred on the origin, so an anchor of 0.5 needs no shift. A width of 100
    // with anchorX 0 shifts by +50, which puts the left edge at x.
    return {(0.5 - m_anchorX) * width(), (0.5 - m_anchorY) * height()};
}

Affine DisplayObject::localTransform() const {
    // The matrices apply from right to left: anchor shift, scale, rotation, then position.
    // Shifting first, in unscaled units, makes the anchor the pivot for both scaling and rotation.
    Point off = anchorOffset();
    return Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(xScale, yScale) *
           Affine::translate(off.x, off.y);
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    for (const Group* p = m_parent; p; p = p->m_parent)
        m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::localBounds() const {
    return {};
}

Bounds DisplayObject::contentBounds() const {
    Bounds b = transformBounds(contentTransform(), localBounds());
    // An object without extent, such as an empty group, is reported at the place of its origin
    // instead of as empty bounds.
    if (b.empty()) {
        Point o = localToContent({0, 0});
        b.add(o);
    }
    return b;
}

bool DisplayObject::hitTest(Point contentPoint) const {
    // A scale of 0 on this object or an ancestor leaves no inverse, so the point could not be
    // mapped back to local units.
    if (!contentTransform().invertible()) return false;
    Point p = contentToLocal(contentPoint);
    return localBounds().contains(p);
}

void DisplayObject::removeSelf() {
    if (m_removed) return;
    auto keep = shared_from_this(); // the parent may hold the last reference
    // Detaching comes before finalizing, so a finalize listener on this object sees no parent,
    // while its descendants still see theirs.
    if (m_parent) m_parent->detach(this);
    markRemoved();
}

void DisplayObject::markRemoved() {
    // Set before the listeners run, so a finalize listener that calls removeSelf returns at once
    // instead of recursing.
    m_removed = true;
    Event e;
    e.name = "finalize";
    e.target = this;
    // A finalize listener that throws is reported; the rest of the subtree is still removed.
    Runtime::get().guard([&] { dispatchEvent(e); });
    // Finalize is the last event these listeners get. Clearing them also releases whatever they
    // captured, including shared pointers back to this object.
    m_listeners.clear();
}

void DisplayObject::toFront() {
    if (!m_parent) return;
    auto& kids = m_parent->m_children;
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == this; });
    if (it == kids.end()) return;
    // This copy holds the object while it is out of the list; the erased entry may have been its
    // last owner.
    auto self = *it;
    kids.erase(it);
    kids.push_back(self);
}

void DisplayObject::toBack() {
    if (!m_parent) return;
    auto& kids = m_parent->m_children;
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == this; });
    if (it == kids.end()) return;
    auto self = *it;
    kids.erase(it);
    kids.insert(kids.begin(), self);
}

std::optional<double> DisplayObject::getProperty(std::string_view key) const {
    if (key == "x") return x;
    if (key == "y") return y;
    if (key == "xScale") return xScale;
    if (key == "yScale") return yScale;
    if (key == "rotation") return rotation;
    if (key == "alpha") return alpha;
    if (key == "width") return width();
    if (key == "height") return height();
    if (key == "anchorX") return m_anchorX;
    if (key == "anchorY") return m_anchorY;
    // Mask keys reach the mask only while one is set. Otherwise they fall through to the custom
    // numbers, as in setProperty.
    if (m_mask && key.starts_with("mask")) {
        if (key == "maskX") return m_mask->x;
        if (key == "maskY") return m_mask->y;
        if (key == "maskScaleX") return m_mask->scaleX;
        if (key == "maskScaleY") return m_mask->scaleY;
        if (key == "maskRotation") return m_mask->rotation;
    }
    auto it = m_custom.find(key);
    if (it != m_custom.end()) return it->second;
    return std::nullopt;
}

bool DisplayObject::setProperty(std::string_view key, double v) {
    if (key == "x")
        x = v;
    else if (key == "y")
        y = v;
    else if (key == "xScale")
        xScale = v;
    else if (key == "yScale")
        yScale = v;
    else if (key == "rotation")
        rotation = v;
    else if (key == "alpha")
        alpha = v;
    else if (key == "width")
        setWidth(v);
    else if (key == "height")
        setHeight(v);
    else if (key == "anchorX")
        m_anchorX = v;
    else if (key == "anchorY")
        m_anchorY = v;
    else if (m_mask && key == "maskX")
        m_mask->x = v;
    else if (m_mask && key == "maskY")
        m_mask->y = v;
    else if (m_mask && key == "maskScaleX")
        m_mask->scaleX = v;
    else if (m_mask && key == "maskScaleY")
        m_mask->scaleY = v;
    else if (m_mask && key == "maskRotation")
        m_mask->rotation = v;
    else {
        // The map compares without building a string, so only a new key allocates one. Any name
        // not matched above becomes a custom number here.
        auto it = m_custom.find(key);
        if (it != m_custom.end())
            it->second = v;
        else
            m_custom.emplace(std::string(key), v);
    }
    return true;
}

ListenerId DisplayObject::addEventListener(const std::string& eventName, Listener fn) {
    // One counter serves all event names and never steps back, so an id is not reused on this
    // object after removal.
    ListenerId id = m_nextListener++;
    m_listeners[eventName].push_back({id, std::move(fn)});
    return id;
}

void DisplayObject::removeEventListener(const std::string& eventName, ListenerId id) {
    auto it = m_listeners.find(eventName);
    if (it == m_listeners.end()) return;
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& e) { return e.id == id; }), v.end());
}

void DisplayObject::removeEventListeners(const std::string& eventName) {
    m_listeners.erase(eventName);
}

bool DisplayObject::hasEventListener(const std::string& eventName) const {
    auto it = m_listeners.find(eventName);
    // Removing listeners by id can leave an empty list behind, so finding the name is not enough.
    return it != m_listeners.end() && !it->second.empty();
}

bool DisplayObject::dispatchEvent(Event& event) {
    auto it = m_listeners.find(event.name);
    if (it == m_listeners.end()) return false;
    // Copy: a listener may add or remove listeners, or remove the object.
    auto entries = it->second;
    // Keeps the object alive while its listeners run. lock() gives null where shared_from_this()
    // would throw if no shared_ptr owns the object.
    auto keep = weak_from_this().lock();
    DisplayObject* prevTarget = event.target;
    event.target = this;
    bool handled = false;
    // The loop runs over the copy, so a listener removed during this dispatch may still be called,
    // and one added waits for the next. Empty functions are skipped, and the first true stops the
    // rest.
    for (auto& e : entries) {
        if (e.fn && e.fn(event)) {
            handled = true;
            break;
        }
    }
    // The caller may pass the same event on to another object, so its own target is put back.
    event.target = prevTarget;
    return handled;
}

nlohmann::json DisplayObject::dump() const {
    nlohmann::json j;
    j["type"] = std::string(typeName());
    if (!name.empty()) j["name"] = name;
    Bounds b = contentBounds();
    j["bounds"] = {b.xMin, b.yMin, b.xMax, b.yMax};
    j["x"] = x;
    j["y"] = y;
    // Fields at their default value are left out to keep the dump short.
    if (xScale != 1 || yScale != 1) j["scale"] = {xScale, yScale};
    if (rotation != 0) j["rotation"] = rotation;
    if (alpha != 1) j["alpha"] = alpha;
    if (!isVisible) j["visible"] = false;
    return j;
}

// ---- Group ----

std::shared_ptr<Group> Group::create(Group* parent) {
    // The constructor is protected, so make_shared could not call it.
    std::shared_ptr<Group> g(new Group());
    if (parent) parent->insert(g);
    return g;
}

void Group::insert(const DisplayObjectPtr& child) {
    insert(numChildren() + 1, child);
}

void Group::insert(int index1, const DisplayObjectPtr& child) {
    if (!child || child.get() == this) return;
    // A group cannot become its own descendant.
    for (const Group* p = this; p; p = p->m_parent)
        if (p == child.get()) return;
    // The argument may refer to the very entry in the old parent's list that detach erases, so
    // this copy is used from here on.
    auto keep = child;
    if (child->m_parent) child->m_parent->detach(child.get());
    // Clamping waits until after the detach, because a move within one group shortens the list.
    // With three children, moving the first to index 4 finds two left and clamps to 3, the end.
    index1 = std::clamp(index1, 1, numChildren() + 1);
    m_children.insert(m_children.begin() + (index1 - 1), keep);
    keep->m_parent = this;
    // A removed object can be put back in the tree, but its listeners were cleared and must be
    // added again.
    keep->m_removed = false;
}

void Group::detach(DisplayObject* c) {
    auto it =
        std::find_if(m_children.begin(), m_children.end(), [&](auto& p) { return p.get() == c; });
    // The link to the parent is cleared before the erase, since the erase may destroy the child.
    // An owner elsewhere then holds an object with no parent.
    if (it == m_children.end()) return;
    (*it)->m_parent = nullptr;
    m_children.erase(it);
}

DisplayObjectPtr Group::child(int index1) const {
    if (index1 < 1 || index1 > numChildren()) return nullptr;
    return m_children[index1 - 1];
}

int Group::indexOf(const DisplayObject* c) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == c) return static_cast<int>(i) + 1;
    return 0;
}

DisplayObjectPtr Group::findByName(std::string_view n) const {
    for (auto& c : m_children) {
        // A child's own name is tested before its descendants, and this group's name is not tested
        // at all.
        if (c->name == n) return c;
        if (auto g = dynamic_cast<const Group*>(c.get()))
            if (auto found = g->findByName(n)) return found;
    }
    return nullptr;
}

void Group::markRemoved() {
    // Children first, so their finalize listeners still see the parent chain intact.
    auto kids = m_children;
    // Walks a copy, because a finalize listener may insert or remove children. They stay in
    // m_children afterwards, so the subtree remains whole for anyone still holding it.
    for (auto& c : kids)
        c->markRemoved();
    DisplayObject::markRemoved();
}

Bounds Group::localBounds() const {
    // Invisible children count too. A nested container adds its fixed box, not the extent of what
    // it holds.
    Bounds b;
    for (auto& c : m_children)
        b.merge(transformBounds(c->localTransform(), c->localBounds()));
    return b;
}

void drawDisplayObject(RenderContext& ctx, const DisplayObject& c, const Affine& m, double a) {
    const auto& mask = c.mask();
    if (mask && mask->texture) {
        // Only the part under the mask and inside the clip can show, so the layer needs no more
        // than that, and none when that part is empty (a masked row scrolled out of its box).
        Affine toMask = m * mask->transform();
        // Starts from the mask's box in pixels and is cut down by the object's bounds and the
        // clip. A mask spanning 100 to 300 under a clip from 250 to 500 leaves 250 to 300.
        Bounds under = transformBounds(toMask, mask->localRect());
        auto clipTo = [&under](const Bounds& b) {
            under.xMin = std::max(under.xMin, b.xMin);
            under.yMin = std::max(under.yMin, b.yMin);
            under.xMax = std::min(under.xMax, b.xMax);
            under.yMax = std::min(under.yMax, b.yMax);
        };
        Bounds drawn = transformBounds(m, c.localBounds());
        // Empty bounds do not prove that nothing is drawn, so then the mask's box alone sets the
        // limit.
        if (!drawn.empty()) clipTo(drawn);
        if (auto clip = ctx.currentClip()) {
            clipTo(*clip);
            // Boxes that miss each other leave a minimum past the maximum. Equal edges also mean
            // nothing to draw.
            if (under.xMin >= under.xMax || under.yMin >= under.yMax) return;
        }
        if (under.empty()) return;
        // A plain picture looks the mask up as it is drawn: no layer, no change of target.
        if (c.drawMasked(ctx, m, a, *mask)) return;
        if (ctx.beginLayer(under)) {
            c.draw(ctx, m, a);
            EffectState st;
            st.mask = mask->texture.get();
            // Maps a screen pixel to its place on the mask, through the same matrix that
            // positioned the mask's box, so the mask follows the object's movement and rotation.
            st.pixelToMaskUV = pixelToBoxUV(toMask, mask->localRect());
            ctx.endLayer(BlendMode::Normal, st);
            return;
        }
    }
    c.draw(ctx, m, a);
}

void Group::drawChildren(RenderContext& ctx, const Affine& toPixels, double a) const {
    for (auto& c : m_children) {
        // The child's alpha is used here only to skip it. It is not multiplied in, because each
        // object's draw receives the inherited alpha and applies its own.
        if (!c->isVisible || c->alpha <= 0) continue;
        drawDisplayObject(ctx, *c, toPixels * c->localTransform(), a);
    }
}

void Group::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    // Alpha multiplies down the tree: 0.5 inside a parent at 0.5 draws at 0.25. The clamp keeps a
    // value such as 1.5 from brightening children of a faded parent.
    drawChildren(ctx, toPixels, parentAlpha * std::clamp(alpha, 0.0, 1.0));
}

bool Group::hitTest(Point contentPoint) const {
    // The point stays in content units all the way down, and each object converts it for itself.
    // The group's own visibility is left for its caller to check.
    for (auto& c : m_children)
        if ((c->isVisible || c->isHitTestable) && c->hitTest(contentPoint)) return true;
    return false;
}

nlohmann::json Group::dump() const {
    auto j = DisplayObject::dump();
    auto kids = nlohmann::json::array();
    for (auto& c : m_children)
        kids.push_back(c->dump());
    j["children"] = std::move(kids);
    return j;
}

// ---- Container ----

std::shared_ptr<Container> Container::create(double w, double h, Group* parent) {
    std::shared_ptr<Container> c(new Container(w, h));
    if (parent) parent->insert(c);
    return c;
}

Point Container::anchorOffset() const {
    // Group returns a zero shift, so the box needs its own. At 200x100 with anchor (0, 0) the
    // shift is (100, 50), which puts the top left corner at (x, y).
    return {(0.5 - m_anchorX) * m_w, (0.5 - m_anchorY) * m_h};
}

Bounds Container::localBounds() const {
    // Children are placed relative to the centre of the box, and their extent does not change its
    // size.
    return Bounds::of(-m_w / 2, -m_h / 2, m_w / 2, m_h / 2);
}

void Container::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    // The clip is an upright rectangle in pixels, so a rotated container clips to the box that
    // encloses it. The pop below must match this push, or the clip would stay on for later
    // siblings.
    ctx.pushClip(transformBounds(toPixels, localBounds()));
    drawChildren(ctx, toPixels, parentAlpha * std::clamp(alpha, 0.0, 1.0));
    ctx.popClip();
}

bool Container::hitTest(Point contentPoint) const {
    // Tests the box first, so a child's part that was clipped away cannot be hit.
    if (!DisplayObject::hitTest(contentPoint)) return false;
    return Group::hitTest(contentPoint);
}

} // namespace vendrix::engine
