// The common library every screen stands on: the press feel of buttons (a sound, a slight shrink,
// the easy tap that fires on release inside), invisible touch areas for small pictures, fitting a
// text into a box and a panel into the screen, moving an object between groups without a jump,
// the file helpers, and the game's easing curves with the ready-made attention animations (pop-in,
// shrink-away, beats, pulses, wobbles, shakes). Every animation is a set of engine transitions on
// its object, so removing the object cancels it.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/display_object.h"
#include "engine/files.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "core/Sounds.h"

namespace vendrix::comm_utils {

using engine::DisplayObjectPtr;

// Enters the curves that screens name (inOutCubicOvershoot2) into the engine's table. The start-up
// calls it after the engine is set up, before any screen is built.
void init();

// ---- touch ----

// The press sound of an object: its own sound, or `tap`; none with noSound.
struct PressFeel {
    std::optional<Sounds::Entry> touchSound{};
    bool noSound = false;
};

// The press effect: the sound at the press, the touch focus, a shrink to 0.95 in 50 ms and the
// return in 65 ms at the release; every touch is consumed. Plain, it returns to scale 1; with
// keepScale, to the scales it had at its first touch. A cancelled touch returns it and releases
// the focus as a release does.
void addTouchEffects(const DisplayObjectPtr& object, bool keepScale = false, PressFeel feel = {});

// What a tap does with its target; the result tells whether the tap goes no further.
using TapFn = std::function<bool(const DisplayObjectPtr& target)>;

struct EasyTapOptions {
    DisplayObjectPtr target;
    DisplayObjectPtr animTarget;        // shrinks while pressed (optional)
    std::optional<Sounds::Entry> sound; // played after onTap
    TapFn onTap;
};
// The tap fires on a release inside the target; leaving its bounds or a cancelled touch decides
// it as no tap.
void addEasyTap(const EasyTapOptions& options);

bool isPointInBounds(engine::Point point, const engine::Bounds& bounds);

struct TouchAreaOptions {
    DisplayObjectPtr object;         // required
    engine::Group* parent = nullptr; // default the object's parent
    double widthMult = 1, heightMult = 1;
    double dx = 0, dy = 0;
    bool visible = false; // black at opacity 0.5, a layout aid
    std::optional<Sounds::Entry> sound{};
    bool noSound = false;
    bool touchEffect = false;
    bool easyTap = false;
    TapFn onTap{};
};
// An invisible rectangle over (and larger than) the object that still takes touches.
std::shared_ptr<engine::Rect> addTouchArea(const TouchAreaOptions& options);

// ---- layout ----

// The largest size from 20 to maxSize (halving the interval) at which the text fits in width by
// height; the text keeps the last size tried, which lies a little below maxSize even when the
// text fits there. Nothing changes when maxSize - 20 is 1 or less.
void fixTextSize(engine::Text& text, double maxSize, double width, double height);
// The same search over any text: setSize applies a size, measure gives the size it then has.
void fixTextSize(const std::function<void(double)>& setSize,
                 const std::function<std::pair<double, double>()>& measure, double maxSize,
                 double width, double height);

// The scale that fits a width x height panel into the given shares of the content area (never
// above 1).
double fitInScreen(double width, double height, double maxWidthShare, double maxHeightShare);

// Moves the object into newParent (on top) without moving it on screen; unless keepLocalScale its
// scales change so that its size on screen stays the same.
void changeObjGroup(const DisplayObjectPtr& object, engine::Group& newParent,
                    bool keepLocalScale = false);

// ---- files ----

enum class CopyResult {
    SOURCE_NOT_FOUND = 0,
    DESTINATION_EXISTS = 1,
    SUCCESS = 2,
    READ_ERROR = 3,
    WRITE_ERROR = 4
};

// Prints "File found: <name>" or "File does not exist: <name>".
bool fileExists(const std::string& name, engine::BaseDir folder = engine::BaseDir::Resource);
CopyResult copyFile(const std::string& source, engine::BaseDir sourceFolder,
                    const std::string& destination, engine::BaseDir destinationFolder,
                    bool overwrite);

// ---- easing curves, in the engine's (t, d, b, c) form ----

double inOutCubicOvershoot2(double t, double d, double b, double c);
double inOutCubicOvershoot(double t, double d, double b, double c);
double inOutCubicOvershootEasy(double t, double d, double b, double c);
double inOutCubicOvershootSmooth(double t, double d, double b, double c);
// An in-out cubic whose first half backs by s1 and whose second half overshoots by s2.
engine::Easing overshoot2Creat(double s1, double s2);
double overShoot(double t, double d, double b, double c);
// The end value with a sine wave of the given frequency and amplitude laid over it.
engine::Easing easeSin(double frequency, double amplitude);

// ---- attention animations (times in ms) ----

struct ShowupOptions {
    std::optional<double> time{}; // default: the transition's 500 ms
    double delay = 0;
    std::function<void()> onComplete{};
    bool fromDismissed = false;
    double xScale = 1, yScale = 1, alpha = 1; // the end values with fromDismissed
};
// The pop-in: from scale 0.2 and opacity 0 to the present values, or with fromDismissed from the
// present values to the given ones, on inOutCubicOvershoot2.
engine::TransitionHandle addShowupTransition(const DisplayObjectPtr& object,
                                             ShowupOptions options = {});

struct DismissOptions {
    double time = 250;
    double delay = 0;
    std::string tag{};
    std::function<void()> onComplete{};
    bool remove = false; // only when there is no onComplete
};
// The shrink-away to scale 0.2 and opacity 0 on inBack.
engine::TransitionHandle addDismissTransition(const DisplayObjectPtr& object,
                                              DismissOptions options = {});
engine::TransitionHandle addHideTransition(const DisplayObjectPtr& object,
                                           DismissOptions options = {});

inline constexpr const char* kBeatingTag = "util_beating";
// An endless pulse (or count pulses) between the noted scales and scale, each way in time ms;
// with delta, scale is added and taken away instead. Every step carries kBeatingTag.
void smoothBeating(const DisplayObjectPtr& object, double delay = 0, double scale = 1.1,
                   double time = 1000, bool delta = false, std::optional<int> count = {});

struct BeatCallbacks {
    std::function<void()> onStart{}, onMiddle{}, onComplete{};
};
// One beat to an absolute scale and back to the scales the object had.
void oneBeatTransition(const DisplayObjectPtr& object, double delay = 0, double time = 200,
                       double scale = 1.1, BeatCallbacks callbacks = {});
// count double beats, beat i starting at delay + 4 (i - 1) time.
void beatTransition(const DisplayObjectPtr& object, double time, double delay, int count = 6,
                    double scale = 1.07);
// count double beats in a chain, pause apart, around the object's own scales with keepScale.
void beatTransition2(const DisplayObjectPtr& object, double time, double delay, int count = 6,
                     double pause = 0, double scale = 1.07, bool keepScale = false);
// An endless wobble between -angle and +angle degrees, 180 ms a swing.
void jiggle(const DisplayObjectPtr& object, double angle = 2.5, double initialDelay = 0);
// Swings x around the object's property "oscX" (set by the caller to the resting x).
engine::TransitionHandle oscillate(const DisplayObjectPtr& object, double frequency,
                                   double amplitude, double time, double delay = 0);
void shakeIt(const DisplayObjectPtr& object, double angle = 15, int count = 6, double time = 50,
             double delay = 0, double angleStep = 0, double timeStep = 0);

} // namespace vendrix::comm_utils
