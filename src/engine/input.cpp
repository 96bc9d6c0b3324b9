// Touch, tap, key and life-cycle dispatch of the runtime.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/clock.h"
#include "engine/display.h"
#include "engine/display_object.h"
#include "engine/effects.h"
#include "engine/runtime.h"
#include "engine/text_field.h"

namespace vendrix::engine {

namespace {

// One finger from its began to its ended or cancelled, kept in InputState by touch id. maxDistance
// is the farthest the finger has been from its start, not its present distance, so a finger that
// wanders off and comes back does not count as a tap.
struct TouchState {
    double xStart = 0, yStart = 0, startTime = 0;
    double maxDistance = 0;
    std::weak_ptr<DisplayObject> focus;
    std::vector<std::weak_ptr<DisplayObject>> downOn; // what was under the finger at began
};

struct InputState {
    std::map<int, TouchState> touches;
    // The far-past lastTapTime keeps the very first tap from joining a multi-tap: now minus -1e9
    // exceeds any sensible window, so its count starts at 1.
    double lastTapTime = -1e9, lastTapX = 0, lastTapY = 0;
    int lastNumTaps = 0;
};

InputState& input() {
    static InputState s;
    return s;
}

// An invisible or fully transparent object is skipped along with its whole subtree, unless
// isHitTestable asks for touches anyway.
bool reachable(const DisplayObject& o) {
    return (o.isVisible && o.alpha > 0) || o.isHitTestable;
}

// What a mask hides cannot be touched: outside its picture nothing shows, and where the picture
// is black neither.
bool insideMask(const DisplayObject& o, Point p) {
    const auto& mask = o.mask();
    if (!mask || !mask->texture) return true;
    Affine toMask = o.contentTransform() * mask->transform();
    // A mask squashed to no area cannot be mapped back to its own coordinates, and shows nothing
    // to touch.
    if (!toMask.invertible()) return false;
    Point m = toMask.inverse().apply(p);
    Bounds r = mask->localRect();
    if (!r.contains(m)) return false;
    const Texture& tex = *mask->texture;
    const auto& px = tex.pixels();
    if (px.size() != static_cast<size_t>(tex.width()) * tex.height() * 4) return true; // GPU only
    // The clamp keeps a point on the far edge inside the pixel array: with a width of 64, an
    // offset of 64.0 reads column 63.
    int tx = std::clamp(static_cast<int>(m.x - r.xMin), 0, tex.width() - 1);
    int ty = std::clamp(static_cast<int>(m.y - r.yMin), 0, tex.height() - 1);
    const uint8_t* t = px.data() + (static_cast<size_t>(ty) * tex.width() + tx) * 4;
    return t[0] + t[1] + t[2] > 0;
}

// Appends the hit objects of o's subtree; true when anything in it was hit.
bool collectHits(const DisplayObjectPtr& o, Point p, std::vector<DisplayObjectPtr>& out) {
    if (!reachable(*o) || !insideMask(*o, p)) return false;
    if (auto g = std::dynamic_pointer_cast<Group>(o)) {
        // A container clips touches to its box like it clips drawing.
        if (dynamic_cast<const Container*>(g.get()) && !g->DisplayObject::hitTest(p)) return false;
        bool any = false;
        auto kids = g->children();
        // Children go last to first, and a group is appended after its hit children, so the list
        // runs from the innermost object out to the root. The recursive call stands before "||
        // any" so that a hit does not short-circuit the siblings still to be visited. A group with
        // no hit child is not hit itself.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            any = collectHits(*it, p, out) || any;
        if (any) out.push_back(o);
        return any;
    }
    if (!o->hitTest(p)) return false;
    out.push_back(o);
    return true;
}

// An object destroyed since began locks to nullptr and so matches no live object.
bool contains(const std::vector<std::weak_ptr<DisplayObject>>& list, const DisplayObject* o) {
    return std::any_of(list.begin(), list.end(), [&](auto& w) { return w.lock().get() == o; });
}

Event fingerEvent(const char* name, double x, double y, const TouchState& st, double now, int id) {
    Event e;
    e.name = name;
    e.x = x;
    e.y = y;
    e.xStart = st.xStart;
    e.yStart = st.yStart;
    e.time = now;
    e.startTime = st.startTime;
    e.id = id;
    return e;
}

} // namespace

// The root itself comes last, and only when something in it was hit. It must be owned by a
// shared_ptr, or shared_from_this throws.
std::vector<DisplayObjectPtr> hitObjects(Group& root, double x, double y) {
    std::vector<DisplayObjectPtr> out;
    auto self = std::static_pointer_cast<Group>(root.shared_from_this());
    collectHits(self, Point{x, y}, out);
    return out;
}

void resetInput() {
    input() = InputState{};
    detail::resetKeyboard();
    Runtime::get().m_inputLocks = 0;
}

// A null object releases the focus. An id with no touch yet gets an entry only when there is an
// object to hold, so releasing an unknown touch leaves no trace.
void Runtime::setFocus(const std::shared_ptr<DisplayObject>& object, int touchId) {
    auto& touches = input().touches;
    auto it = touches.find(touchId);
    if (it == touches.end()) {
        if (!object) return;
        it = touches.emplace(touchId, TouchState{}).first;
    }
    it->second.focus = object;
}

// An object that was removed but is still held somewhere counts as no focus, so its touches go
// back to ordinary hit testing.
std::shared_ptr<DisplayObject> Runtime::focus(int touchId) const {
    auto& touches = input().touches;
    auto it = touches.find(touchId);
    if (it == touches.end()) return nullptr;
    auto f = it->second.focus.lock();
    return f && !f->isRemoved() ? f : nullptr;
}

void Runtime::injectTouch(const std::string& phase, double x, double y, int id) {
    auto& in = input();
    double now = Clock::get().nowMs();
    bool began = phase == "began";
    auto found = in.touches.find(id);
    if (began) {
        // The lock refuses only new touches. A finger already down still gets its moved and ended,
        // so listeners are not left with a half-finished touch.
        if (inputLocked()) return;
        TouchState st;
        st.xStart = x;
        st.yStart = y;
        st.startTime = now;
        in.touches[id] = st;
    } else if (found == in.touches.end()) {
        return; // the rest of a touch that was dropped, or never began
    }
    TouchState& st = in.touches[id];
    st.maxDistance = std::max(st.maxDistance, std::hypot(x - st.xStart, y - st.yStart));

    Event e = fingerEvent("touch", x, y, st, now, id);
    e.phase = phase;

    auto& root = Display::get().root();
    std::vector<DisplayObjectPtr> hits;
    if (auto f = focus(id)) {
        guard([&] { f->dispatchEvent(e); });
    } else {
        // Clearing it here keeps a removed object from regaining this touch should it be shown
        // again.
        if (st.focus.lock()) st.focus.reset(); // the focused object went away
        hits = hitObjects(root, x, y);
        if (began)
            for (auto& h : hits)
                in.touches[id].downOn.push_back(h);
        bool handled = false;
        for (auto& h : hits) {
            // A listener called earlier in this loop may have removed an object further down the
            // list.
            if (h->isRemoved() || !h->hasEventListener("touch")) continue;
            guard([&] { handled = h->dispatchEvent(e); });
            // Taking the focus takes the touch as well.
            if (handled || focus(id)) {
                handled = true;
                break;
            }
        }
        // What no object took goes to the runtime's own listeners, with no target.
        if (!handled) {
            e.target = nullptr;
            dispatchEvent(e);
        }
    }

    if (phase != "ended" && phase != "cancelled") return;
    // Looked up afresh because a listener may have called resetInput, which empties the map and
    // leaves st dangling.
    auto again = in.touches.find(id);
    if (again == in.touches.end()) return;
    // The entry leaves the map before the tap goes out, so tap listeners find no focus or touch
    // under this id.
    TouchState done = std::move(again->second);
    in.touches.erase(again);
    if (phase != "ended" || done.maxDistance > kTapSlop) return;

    // The tap: a separate stream with its own consume rule.
    bool multi = now - in.lastTapTime <= kMultiTapMs &&
                 std::hypot(x - in.lastTapX, y - in.lastTapY) <= kMultiTapDistance;
    // Each tap is measured against the one before it, not the first of the series: three quick
    // taps in place give 1, 2, 3, and a late or distant one starts again at 1.
    in.lastNumTaps = multi ? in.lastNumTaps + 1 : 1;
    in.lastTapTime = now;
    in.lastTapX = x;
    in.lastTapY = y;
    Event tap = fingerEvent("tap", x, y, done, now, id);
    tap.numTaps = in.lastNumTaps;
    // A focused touch skipped hit testing above, so its tap looks for the objects now.
    if (hits.empty()) hits = hitObjects(root, x, y);
    bool handled = false;
    // A tap needs the object under the finger both at began and at the end; sliding onto a
    // neighbour within the slop does not tap the neighbour.
    for (auto& h : hits) {
        if (h->isRemoved() || !h->hasEventListener("tap") || !contains(done.downOn, h.get()))
            continue;
        guard([&] { handled = h->dispatchEvent(tap); });
        if (handled) break;
    }
    if (!handled) dispatchEvent(tap);
}

// With a field focused, only "down" reaches it; the other phases report true so that nobody else
// acts on them.
bool Runtime::injectKey(const std::string& keyName, const std::string& phase) {
    // While a text field holds the keyboard, its keys are the field's (the back key is not).
    if (keyboardFocus() && keyName != "back") return phase == "down" ? keyboardKey(keyName) : true;
    Event e;
    e.name = "key";
    e.phase = phase;
    e.keyName = keyName;
    e.time = Clock::get().nowMs();
    return dispatchEvent(e);
}

void Runtime::dispatchSystem(const std::string& type) {
    Event e;
    e.name = "system";
    e.type = type;
    e.time = Clock::get().nowMs();
    dispatchEvent(e);
}

} // namespace vendrix::engine
