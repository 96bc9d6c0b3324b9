/*
 * Runs the engine frame by frame and delivers named events to their listeners. Listeners and frame
 * hooks are called through guard(), which hands an escaped exception to reportError(); that sends
 * it out as an event through the same dispatchEvent(), with m_reportingDepth stopping the circle.
 * The frame count is shared state: it numbers the frames for the timers and also sets the time of
 * virtual frames. resetEngine() must therefore put back clock and count together.
 */
#include "engine/runtime.h"

#include "engine/http.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/error.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/transition.h"

namespace vendrix::engine {

void resetInput(); // input.cpp

Runtime& Runtime::get() {
    static Runtime r;
    return r;
}

void Runtime::step(double nowMs) {
    Clock::get().advanceTo(nowMs);
    // The rest of the frame uses the time the clock reports after advancing, so all its parts
    // agree even where that differs from nowMs.
    double now = Clock::get().nowMs();
    ++m_frame;
    // Network replies are delivered here, on the main loop, before the frame's timers.
    guard([] { http::poll(); });
    detail::runTimers(now, m_frame);
    detail::runTransitions(now);
    for (auto& hook : m_frameHooks)
        guard([&] { hook(now); });
    Event e;
    e.name = "enterFrame";
    e.time = now;
    dispatchEvent(e);
}

void Runtime::stepVirtual(int frames) {
    // Computed from the count instead of adding up steps, so rounding does not pile up: after 59
    // frames the next one goes to 60 * 1000/60 = 1000 ms.
    for (int i = 0; i < frames; ++i)
        step(static_cast<double>(m_frame + 1) * Clock::kVirtualFrameMs);
}

void Runtime::runVirtualFor(double ms) {
    // The small slack absorbs rounding: 100 ms from time 0 is six frames, and a sixth landing a
    // hair below 100 must not cause a seventh. Zero or negative ms runs no frame.
    double until = Clock::get().nowMs() + ms - 1e-6;
    while (Clock::get().nowMs() < until)
        stepVirtual();
}

ListenerId Runtime::addEventListener(const std::string& name, Listener fn, Owner owner,
                                     std::source_location where) {
    // Ids are counted across all event names, but removal needs the name the listener was added
    // under as well.
    ListenerId id = m_nextId++;
    m_listeners[name].push_back(
        Entry{id, std::make_shared<Listener>(std::move(fn)), std::move(owner), where});
    return id;
}

void Runtime::removeEventListener(const std::string& name, ListenerId id) {
    auto it = m_listeners.find(name);
    if (it == m_listeners.end()) return;
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.id == id; }),
            v.end());
}

bool Runtime::hasEventListener(const std::string& name) const {
    auto it = m_listeners.find(name);
    if (it == m_listeners.end()) return false;
    // Entries of gone owners stay listed until the next dispatch of that name, so a non-empty list
    // proves nothing.
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const Entry& e) { return !e.owner.gone(); });
}

bool Runtime::dispatchEvent(Event& event) {
    auto it = m_listeners.find(event.name);
    if (it == m_listeners.end()) return false;
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(), [](const Entry& e) { return e.owner.gone(); }),
            v.end());
    // A listener may add or remove listeners while the event runs: call a snapshot, skipping
    // the ones removed meanwhile.
    auto snapshot = v;
    for (auto& e : snapshot) {
        // Looked up afresh for each listener, because one that calls reset() clears the map and
        // would leave an earlier reference dangling.
        auto& now = m_listeners[event.name];
        bool still =
            std::any_of(now.begin(), now.end(), [&](const Entry& n) { return n.id == e.id; });
        if (!still || e.owner.gone()) continue;
        // Stays false when the listener throws, so the event still goes on to the next one.
        bool handled = false;
        guard([&] { handled = (*e.fn)(event); }, e.where);
        if (handled) return true;
    }
    return false;
}

bool Runtime::dispatchEvent(const std::string& name, nlohmann::json data) {
    Event e;
    e.name = name;
    e.time = Clock::get().nowMs();
    e.data = std::move(data);
    return dispatchEvent(e);
}

void Runtime::guard(const std::function<void()>& fn, std::source_location where) {
    try {
        fn();
    } catch (const ScriptError& err) {
        // A ScriptError brings its own inner trace, to which where is added as the outermost line;
        // other exceptions have only where.
        reportError(err.what(), err.trace() + "\n" + traceLine(where));
    } catch (const std::exception& err) {
        reportError(err.what(), traceLine(where));
    } catch (...) {
        reportError("unknown error", traceLine(where));
    }
}

void Runtime::reportError(const std::string& message, const std::string& trace) {
    bool handled = false;
    // An error inside an unhandledError listener is not sent round again.
    if (m_reportingDepth == 0) {
        ++m_reportingDepth;
        Event e;
        e.name = "unhandledError";
        e.time = Clock::get().nowMs();
        e.errorMessage = message;
        e.stackTrace = trace;
        handled = dispatchEvent(e);
        --m_reportingDepth;
    }
    // An error raised while another is being reported skips the dispatch, so it always ends up
    // logged and kept.
    if (handled) return;
    logLine("unhandled error: " + message + "\n" + trace);
    m_unhandled.push_back(UnhandledError{message, trace});
}

std::vector<UnhandledError> Runtime::takeUnhandledErrors() {
    // Leaves the list empty, so each error is handed out once.
    return std::exchange(m_unhandled, {});
}

void Runtime::addFrameHook(std::function<void(double)> hook) {
    m_frameHooks.push_back(std::move(hook));
}

void Runtime::reset() {
    m_listeners.clear();
    m_nextId = 1;
    // Goes with a clock reset, since stepVirtual() derives the next time from this count.
    m_frame = 0;
    m_unhandled.clear();
    m_reportingDepth = 0;
}

namespace {

// Whatever the layers still hold is removed as a removal would: finalize runs and listeners go,
// so objects kept alive by their own listeners (popups, views) are released too.
void clearLayers() {
    auto& d = Display::get();
    for (const GroupPtr* layer : {&d.background(), &d.scenes(), &d.overlay(), &d.top()}) {
        if (!*layer) continue;
        // A copy, as removing a child changes the layer's own list.
        auto children = (*layer)->children();
        for (auto& child : children)
            child->removeSelf();
    }
}

} // namespace

void resetEngine() {
    Composer::get().reset();
    // Done while listeners are still registered, so finalize code can use them. The resets below
    // then wipe the timers, transitions and errors it leaves behind.
    clearLayers();
    Clock::get().reset();
    detail::resetTimers();
    detail::resetTransitions();
    Runtime::get().reset();
    resetInput();
}

} // namespace vendrix::engine
