/*
 * Plays a JSON list of steps against the running app. Each step is an object whose one registered
 * key picks a function from a shared table; that function injects input, waits or writes files,
 * and runs frames so that the game reacts. A frame reports false on an unhandled error or when the
 * app stops, which ends waits early, and runStep then turns collected errors into a failure with
 * the step's number and name. Other modules add their own steps through registerStep, and they
 * must do so before a script uses them.
 */
#include "app/runner.h"

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "app/app.h"
#include "app/dump_sections.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/numbers.h"
#include "engine/json_text.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/text_field.h"

namespace vendrix::app {

using namespace vendrix::engine;
using nlohmann::json;

namespace {

// A static inside a function is made on first use, so steps can be registered from anywhere
// without depending on the order in which files are initialised.
std::map<std::string, StepFn>& steps() {
    static std::map<std::string, StepFn> s;
    return s;
}

constexpr double kDefaultWaitUntilMs = 5000;

void touchAt(const std::string& phase, Point p) {
    Runtime::get().injectTouch(phase, p.x, p.y);
}

// An empty result is not yet an error: pointOf goes on to try the value as an object name.
std::optional<Point> asPoint(const json& v) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return std::nullopt;
    return Point{v[0].get<double>(), v[1].get<double>()};
}

// Where a drag is after `f` (0..1) of its path's length.
Point alongPath(const std::vector<Point>& pts, double f) {
    // For (0,0), (100,0), (100,50) the total is 150. With f = 0.5, want is 75, which lies within
    // the first segment of 100, so t is 0.75 and the point is (75,0). With f = 1, 50 is left for
    // the second segment and the end point results.
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    // All points coincide, so there is no length to divide and the end is as good as any other
    // point.
    if (total <= 0) return pts.back();
    double want = f * total;
    for (size_t i = 1; i < pts.size(); ++i) {
        double seg = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        // The last segment takes whatever distance is left, so a rounding error in the sum cannot
        // run past the list. The limit of 1 below keeps the point from going beyond the end.
        if (want <= seg || i + 1 == pts.size()) {
            double t = seg > 0 ? std::min(1.0, want / seg) : 1;
            return {pts[i - 1].x + (pts[i].x - pts[i - 1].x) * t,
                    pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t};
        }
        want -= seg;
    }
    return pts.back();
}

StepResult stepWait(Runner& r, const json& s) {
    if (!s["wait"].is_number()) return StepResult::fail("wants a number of ms");
    r.waitMs(s["wait"].get<double>());
    return {};
}

StepResult stepWaitUntil(Runner& r, const json& s) {
    const json& what = s["wait_until"];
    double timeout = s.value("timeout", kDefaultWaitUntilMs);
    std::function<bool()> reached;
    std::string desc;
    if (what.is_object() && what.contains("scene") && what["scene"].is_string()) {
        std::string name = what["scene"];
        desc = "scene \"" + name + "\"";
        // The name alone is not enough: the step also waits for the scene change to finish, so
        // that the next step does not act in the middle of a transition.
        reached = [name] {
            auto& c = Composer::get();
            return c.currentSceneName() == name && !c.isChanging();
        };
    } else if (what.is_object() && what.contains("object") && what["object"].is_string()) {
        std::string name = what["object"];
        desc = "object \"" + name + "\"";
        reached = [&r, name] {
            auto o = r.findObject(name);
            return o && !o->isRemoved();
        };
    } else {
        return StepResult::fail("wants {\"scene\": name} or {\"object\": name}");
    }
    // The timeout is measured on the engine's clock, unlike the real time of wait_network. The
    // goal is tested before the time, so one that is already reached passes without a frame, even
    // with a timeout of 0.
    double until = Clock::get().nowMs() + timeout;
    while (!reached()) {
        if (Clock::get().nowMs() >= until - 1e-6)
            return StepResult::fail(desc + " not reached within " + std::to_string(int(timeout)) +
                                    " ms");
        // Returning success here does not hide an error: runStep collects the unhandled errors
        // after the step and fails it.
        if (!r.frame()) return {};
    }
    return {};
}

constexpr double kDefaultNetworkWaitMs = 15000;
constexpr double kDefaultQuietMs = 500;

// {"wait_network": {}} waits in real time until no request other than an open event stream has
// been in flight for "quietMs" (500); {"wait_network": {"route": "/classes/QZ_User"}} until a
// request whose address holds the text has answered since the previous network wait (or the
// script's start). Frames run meanwhile with the virtual clock kept at the real pace, so the
// game's own timers do not race ahead of the network. "timeout" (15000 ms of real time) bounds
// the wait; passing it fails the step.
StepResult stepWaitNetwork(Runner& r, const json& s) {
    const json& arg = s["wait_network"];
    if (!arg.is_object()) return StepResult::fail("wants {} or {\"route\": text}");
    if (arg.contains("route") && !arg["route"].is_string())
        return StepResult::fail("route is a text");
    const std::string route = arg.value("route", "");
    const double timeoutMs = arg.value("timeout", kDefaultNetworkWaitMs);
    const double quietMs = arg.value("quietMs", kDefaultQuietMs);
    using clock = std::chrono::steady_clock;
    auto realMs = [start = clock::now()] {
        return std::chrono::duration<double, std::milli>(clock::now() - start).count();
    };
    const double virtualStart = Clock::get().nowMs();
    // Answers are matched from the previous network wait on, not from the start of this one. A
    // request that a tap set off and that was answered before this step began is therefore still
    // found.
    const uint64_t mark = r.networkMark();
    std::optional<double> quietSince;
    for (;;) {
        if (!route.empty()) {
            for (const auto& a : http::answeredSince(mark))
                if (a.url.find(route) != std::string::npos) {
                    // The mark moves to the newest answer, not just to the matching one. The next
                    // wait thus skips everything answered up to now, including other addresses.
                    r.setNetworkMark(http::answeredSeq());
                    return {};
                }
        } else if (http::busyCount() == 0) {
            // The quiet time runs from the first moment without requests. A new request clears it
            // below, so with 500 ms a request after 400 ms of quiet starts the count again from
            // zero.
            if (!quietSince) quietSince = realMs();
            if (realMs() - *quietSince >= quietMs) {
                r.setNetworkMark(http::answeredSeq());
                return {};
            }
        } else {
            quietSince.reset();
        }
        // Tested after the goal, so an answer that is there at the deadline still counts as
        // success.
        if (realMs() >= timeoutMs) {
            if (!route.empty())
                return StepResult::fail("no answer from an address holding \"" + route +
                                        "\" within " + std::to_string(int(timeoutMs)) + " ms");
            return StepResult::fail("the network was not quiet within " +
                                    std::to_string(int(timeoutMs)) + " ms (" +
                                    std::to_string(http::busyCount()) + " requests in flight)");
        }
        // A frame runs only while the virtual clock is behind the real one. At 100 ms of real
        // time, a virtual 90 ms runs a frame, while 110 ms only polls the network and sleeps
        // briefly until real time has caught up.
        if (Clock::get().nowMs() - virtualStart < realMs()) {
            if (!r.frame()) return {};
        } else {
            http::poll(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// The point is found once and used for both phases, so an object that moves during the frame
// between them is released where it was pressed.
StepResult stepTap(Runner& r, const json& s) {
    std::string why;
    auto p = r.pointOf(s["tap"], why);
    if (!p) return StepResult::fail(why);
    touchAt("began", *p);
    r.frame();
    touchAt("ended", *p);
    r.frame();
    return {};
}

StepResult stepDrag(Runner& r, const json& s) {
    const json& list = s["drag"];
    std::vector<Point> pts;
    if (list.is_array())
        for (auto& v : list) {
            std::string why;
            auto p = r.pointOf(v, why);
            if (!p) return StepResult::fail(why);
            pts.push_back(*p);
        }
    // Also catches an argument that is not a list, since it leaves the points empty.
    if (pts.size() < 2) return StepResult::fail("wants at least two points");
    double ms = s.value("ms", 300.0);
    // One moved per frame over the whole time, evenly along the path.
    auto count = engine::truncateTo<int>(std::ceil(ms / Clock::kVirtualFrameMs - 1e-6));
    // The count is empty when the number of frames does not fit an int. The small amount taken off
    // before rounding up keeps a time of exactly whole frames from gaining one more through
    // rounding.
    if (!count) return StepResult::fail("wants a drag time of fewer than 2^31 frames");
    // A time of zero or less still gives one move, straight to the end.
    int frames = std::max(1, *count);
    touchAt("began", pts.front());
    // With 4 frames the moves are at 0.25, 0.5, 0.75 and 1 of the path, so the finger is already
    // at the end point when the touch ends.
    for (int i = 1; i <= frames; ++i) {
        r.frame();
        touchAt("moved", alongPath(pts, static_cast<double>(i) / frames));
    }
    touchAt("ended", pts.back());
    r.frame();
    return {};
}

// Sends a single phase, so the script itself must end or cancel a touch that it began. Touches
// with different ids can overlap, which allows gestures with several fingers.
StepResult stepTouch(Runner& r, const json& s) {
    const json& t = s["touch"];
    if (!t.is_object()) return StepResult::fail("wants {\"phase\": ..., \"at\": [x, y]}");
    std::string phase = t.value("phase", "");
    if (phase != "began" && phase != "moved" && phase != "ended" && phase != "cancelled")
        return StepResult::fail("phase must be began, moved, ended or cancelled");
    std::string why;
    auto p = r.pointOf(t.value("at", json()), why);
    if (!p) return StepResult::fail(why);
    Runtime::get().injectTouch(phase, p->x, p->y, t.value("id", 0));
    r.frame();
    return {};
}

// Both the press and the release are injected before the one frame that follows, so no frame runs
// with the key held down.
StepResult stepKey(Runner& r, const json& s) {
    if (!s["key"].is_string()) return StepResult::fail("wants a key name");
    std::string name = s["key"];
    Runtime::get().injectKey(name, "down");
    Runtime::get().injectKey(name, "up");
    r.frame();
    return {};
}

// Types into the text field that holds the keyboard: "clear" deletes its text first, the text
// goes in one character a frame as keys do, and "submit" presses the return key at the end.
StepResult stepType(Runner& r, const json& s) {
    if (!s["type"].is_string()) return StepResult::fail("wants the text to type");
    if (!engine::keyboardFocus()) return StepResult::fail("no text field holds the keyboard");
    if (s.value("clear", false)) {
        // A listener may put text back: at most one key per character there was.
        auto f = engine::keyboardFocus();
        // The limit counts characters, not bytes: "é" takes two bytes in UTF-8 but needs only one
        // key press.
        for (size_t n = engine::utf8ToUtf32(f->text()).size(); n > 0 && !f->text().empty(); --n)
            engine::keyboardKey("deleteBack");
        r.frame();
    }
    for (char32_t c : engine::utf8ToUtf32(s["type"].get<std::string>())) {
        // A listener may take the keyboard away on any character, for instance when the text is
        // complete; the rest of the text would then go nowhere, so the step fails.
        if (!engine::typeText(engine::utf32ToUtf8(std::u32string(1, c))))
            return StepResult::fail("the text field lost the keyboard while typing");
        r.frame();
    }
    if (s.value("submit", false)) {
        if (!engine::keyboardKey("enter")) return StepResult::fail("no text field to submit");
        r.frame();
    }
    return {};
}

StepResult stepEvent(Runner& r, const json& s) {
    if (!s["event"].is_string()) return StepResult::fail("wants an event name");
    std::string name = s["event"];
    // Names that start with "application" are system events and go without data, so a "data" key
    // has no effect on them. Other names are sent as ordinary events with their data, or null.
    if (name.rfind("application", 0) == 0)
        Runtime::get().dispatchSystem(name);
    else
        Runtime::get().dispatchEvent(name, s.value("data", json()));
    r.frame();
    return {};
}

StepResult stepGoto(Runner& r, const json& s) {
    if (!s["goto"].is_string()) return StepResult::fail("wants a scene name");
    SceneOptions o;
    o.effect = s.value("effect", "");
    o.time = s.value("time", 500.0);
    o.params = s.value("params", json());
    std::string name = s["goto"];
    // Checked first so that a misspelt scene name fails with a clear message before any scene
    // change begins.
    if (!Composer::get().hasScene(name)) return StepResult::fail("no scene named \"" + name + "\"");
    Composer::get().gotoScene(name, o);
    // One frame only starts the change, and an effect may still be running after it. A script that
    // needs the scene in place follows with wait_until.
    r.frame();
    return {};
}

StepResult stepShot(Runner& r, const json& s) {
    if (!s["shot"].is_string()) return StepResult::fail("wants a file name");
    std::string file = s["shot"];
    if (!r.app().shot(file)) return StepResult::fail("could not write " + file);
    return {};
}

StepResult stepDump(Runner&, const json& s) {
    if (!s["dump"].is_string()) return StepResult::fail("wants a file name");
    std::string file = s["dump"];
    if (!writeFileAtomic(file, makeDump().dump(2)))
        return StepResult::fail("could not write " + file);
    return {};
}

void registerBuiltinSteps() {
    // The table is shared by all runners, so the built-in steps go in only once. A later Runner
    // therefore does not overwrite a step that was registered under a built-in name in the
    // meantime.
    static bool done = false;
    if (done) return;
    done = true;
    registerStep("wait", stepWait);
    registerStep("wait_until", stepWaitUntil);
    registerStep("wait_network", stepWaitNetwork);
    registerStep("tap", stepTap);
    registerStep("drag", stepDrag);
    registerStep("touch", stepTouch);
    registerStep("key", stepKey);
    registerStep("type", stepType);
    registerStep("event", stepEvent);
    registerStep("goto", stepGoto);
    registerStep("shot", stepShot);
    registerStep("dump", stepDump);
}

} // namespace

// A name that is already there is replaced, so the last registration wins.
void registerStep(const std::string& name, StepFn fn) {
    steps()[name] = std::move(fn);
}

bool hasStep(const std::string& name) {
    return steps().count(name) > 0;
}

std::vector<std::string> stepNames() {
    std::vector<std::string> n;
    for (auto& [k, v] : steps())
        n.push_back(k);
    return n;
}

// The network mark starts at the latest answer, so the first wait_network does not count answers
// that came before this Runner was made.
Runner::Runner(App& app) : m_app(app), m_networkMark(http::answeredSeq()) {
    registerBuiltinSteps();
}

bool Runner::frame() {
    // An unhandled error ends the step at once: waits stop and the step reports it.
    return m_app.frame() && !Runtime::get().hasUnhandledErrors();
}

bool Runner::waitMs(double ms) {
    // The tiny margin keeps rounding in the summed clock from costing an extra frame. A wait of
    // zero or less runs no frame at all.
    double until = Clock::get().nowMs() + ms - 1e-6;
    while (Clock::get().nowMs() < until)
        if (!frame()) break;
    // Tells only whether errors are pending; a wait that the app cut short for another reason
    // still gives true.
    return !Runtime::get().hasUnhandledErrors();
}

DisplayObjectPtr Runner::findObject(const std::string& name) const {
    return m_app.display().root().findByName(name);
}

// Coordinates are tried first, then an object name. The reason is written only on failure, and
// callers pass it on as the step's message.
std::optional<Point> Runner::pointOf(const json& where, std::string& why) const {
    if (auto p = asPoint(where)) return p;
    if (where.is_string()) {
        auto o = findObject(where.get<std::string>());
        if (!o || o->isRemoved()) {
            why = "no object named \"" + where.get<std::string>() + "\"";
            return std::nullopt;
        }
        // The centre of the bounds on screen: an object from 100 to 300 across and 40 to 80 down
        // gives (200, 60).
        Bounds b = o->contentBounds();
        return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    why = "wants [x, y] or an object name, got " + where.dump();
    return std::nullopt;
}

// Taking the errors also clears them in the Runtime. Without that, the next step's frames would
// report false at once and it would be blamed for errors that are not its own.
std::string Runner::takeErrors() {
    std::string msg;
    for (auto& e : Runtime::get().takeUnhandledErrors())
        msg += (msg.empty() ? "" : "\n") + ("unhandled error: " + e.message + "\n" + e.trace);
    return msg;
}

bool Runner::runStep(const json& step) {
    ++m_stepNo;
    std::string label = "step " + std::to_string(m_stepNo);
    if (!step.is_object()) {
        m_error = label + ": not an object: " + step.dump();
        return false;
    }
    std::string name;
    // Keys that name no step are left for the step to read, as "ms" is in a drag. An extra
    // argument must therefore not share its name with a registered step, or the object counts as
    // naming two.
    for (auto& [k, v] : step.items())
        if (hasStep(k)) {
            if (!name.empty()) {
                m_error = label + ": names two steps, " + name + " and " + k;
                return false;
            }
            name = k;
        }
    if (name.empty()) {
        m_error = label + ": unknown step " + step.dump();
        return false;
    }
    label += " (" + name + ")";
    StepResult res;
    try {
        // JSON access throws when a value has the wrong type, such as a text for "timeout"; the
        // catch turns that into a failed step instead of ending the program.
        res = steps()[name](*this, step);
    } catch (const std::exception& e) { // a malformed argument
        res = StepResult::fail(e.what());
    }
    // Collected even when the step failed, so that nothing is left over. The step's own message
    // then takes precedence over the errors' text.
    std::string errors = takeErrors();
    if (!res.ok) {
        m_error = label + ": " + res.message;
        return false;
    }
    if (!errors.empty()) {
        m_error = label + ": " + errors;
        return false;
    }
    return true;
}

// Stops at the first failing step and leaves its message in m_error. An empty list succeeds.
bool Runner::run(const json& list) {
    if (!list.is_array()) {
        m_error = "a script is a JSON list of steps";
        return false;
    }
    for (auto& s : list) {
        if (!runStep(s)) return false;
        // The game asked to close: the run ends here, as a finished one.
        if (native::exitRequested()) return true;
    }
    return true;
}

bool Runner::runFile(const std::string& path) {
    auto text = readFile(path);
    if (!text) {
        m_error = "cannot read the script " + path;
        return false;
    }
    json list = engine::parseJson(*text);
    // Bad JSON arrives here as a discarded value, so it is told apart from a valid text that is
    // not a list, which run() refuses.
    if (list.is_discarded()) {
        m_error = "the script " + path + " is not valid JSON";
        return false;
    }
    return run(list);
}

} // namespace vendrix::app
