// The per-frame heart of the engine and its global event dispatcher. step() moves the frame
// clock, then runs due timers, then transitions, then the scene manager's effects, then the
// "enterFrame" listeners. Global listeners hear named events ("enterFrame", "key", "system",
// "unhandledError", "touch", "tap", and custom ones such as "OnCoinsChanged" with a JSON payload).
// Every callback of the game runs inside guard(): an escaping exception becomes an
// "unhandledError" event instead of ending the program.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/event.h"
#include "engine/liveness.h"

namespace vendrix::engine {

struct UnhandledError {
    std::string message;
    std::string trace; // lines "file:line: in function 'name'", innermost first
};

class DisplayObject;
class Group;

// Objects under a content point that touches reach, topmost first; a group follows its hit
// children (it receives their touches). Invisible objects count only when hit-testable.
std::vector<std::shared_ptr<DisplayObject>> hitObjects(Group& root, double x, double y);

class Runtime {
  public:
    static Runtime& get();

    // One frame at frame-clock time nowMs (never earlier than the last).
    void step(double nowMs);
    // Virtual frames: frame n falls at n * 1000/60 ms, so timings stay exact over long runs.
    void stepVirtual(int frames = 1);
    // Virtual frames until the clock has moved at least ms further.
    void runVirtualFor(double ms);
    // Frames stepped so far; work scheduled during frame n runs from frame n + 1 on.
    uint64_t frameCount() const { return m_frame; }

    // ---- global listeners ----
    // A listener with an owner is dropped once the owner is gone. `where` names the caller in
    // error traces.
    ListenerId addEventListener(const std::string& name, Listener fn, Owner owner = {},
                                std::source_location where = std::source_location::current());
    void removeEventListener(const std::string& name, ListenerId id);
    bool hasEventListener(const std::string& name) const;
    // Calls the listeners of event.name in the order they were added until one returns true.
    bool dispatchEvent(Event& event);
    bool dispatchEvent(const std::string& name, nlohmann::json data = nullptr);

    // ---- input (input.cpp) ----
    // A touch phase at a content point: hit-tested top-down in z order over the stage; each hit
    // object with a "touch" listener gets it until one returns true, then the global "touch"
    // listeners. A focused object gets every later phase of its touch, and nothing else does.
    // After ended, a "tap" (numTaps) goes the same way to the objects under both the began and
    // the ended point, when the finger stayed within kTapSlop of where it went down.
    void injectTouch(const std::string& phase, double x, double y, int id = 0);
    // nullptr releases the touch's focus.
    void setFocus(const std::shared_ptr<DisplayObject>& object, int touchId = 0);
    std::shared_ptr<DisplayObject> focus(int touchId = 0) const;
    // A key phase ("down"/"up") to the global "key" listeners; true when one consumed it.
    bool injectKey(const std::string& keyName, const std::string& phase = "down");
    // A life-cycle event: applicationStart, applicationResume, applicationSuspend, applicationExit.
    void dispatchSystem(const std::string& type);
    // While locked (the scene manager's effects), new touches are dropped; touches already down
    // still finish.
    void lockInput() { ++m_inputLocks; }
    void unlockInput() {
        if (m_inputLocks > 0) --m_inputLocks;
    }
    bool inputLocked() const { return m_inputLocks > 0; }
    static constexpr double kTapSlop = 20;          // content units
    static constexpr double kMultiTapMs = 300;      // between taps that count together
    static constexpr double kMultiTapDistance = 40; // content units

    // ---- errors ----
    // Runs fn; an exception that escapes it is reported with `where` as its outer trace line.
    void guard(const std::function<void()>& fn,
               std::source_location where = std::source_location::current());
    // Sends "unhandledError"; when no listener answers true, logs it and keeps it for the runner.
    void reportError(const std::string& message, const std::string& trace);
    std::vector<UnhandledError> takeUnhandledErrors();
    bool hasUnhandledErrors() const { return !m_unhandled.empty(); }

    // Engine systems that run every frame after transitions (the scene manager's effects).
    // Kept across reset(): they belong to the engine, not to a run.
    void addFrameHook(std::function<void(double nowMs)> hook);

    // Back to the state of a fresh run (tests): listeners, errors and frame count.
    void reset();

  private:
    Runtime() = default;
    struct Entry {
        ListenerId id;
        // Shared, so the snapshot a dispatch calls is the listener itself: state a listener keeps
        // in its own closure lives on from one event to the next.
        std::shared_ptr<Listener> fn;
        Owner owner;
        std::source_location where;
    };
    std::map<std::string, std::vector<Entry>, std::less<>> m_listeners;
    ListenerId m_nextId = 1;
    uint64_t m_frame = 0;
    std::vector<UnhandledError> m_unhandled;
    friend void resetInput();
    int m_reportingDepth = 0;
    int m_inputLocks = 0;
    std::vector<std::function<void(double)>> m_frameHooks;
};

// Puts the whole engine back to a fresh run: clock, timers, transitions, runtime, input and the
// scene manager (tests call this between cases).
void resetEngine();

} // namespace vendrix::engine
