// The event record handed to listeners of display objects and of the runtime.
// One struct for all kinds keeps listener signatures uniform; each kind fills what it uses:
//
//   name            fields filled
//   "touch"         phase began|moved|ended|cancelled; x, y (content units, where the finger is
//                   now); xStart, yStart (where it went down); time (frame-clock ms of this
//                   phase); startTime (frame-clock ms of began); id (one per finger, the mouse
//                   is 0); target (the object whose listener runs, nullptr for global ones)
//   "tap"           x, y (where the finger lifted); numTaps (1, 2 for a double tap, ...); time;
//                   target
//   "key"           phase down|up; keyName ("back" for Escape and the Android back key, "a",
//                   "1", "enter", "leftShift", "f1", ...); time
//   "system"        type applicationStart|applicationResume|applicationSuspend|applicationExit
//   "unhandledError" errorMessage; stackTrace (lines "file:line: in function 'name'")
//   "enterFrame"    time (frame-clock ms of the frame)
//   "finalize"      target (the object being removed)
//   custom names    data (the JSON payload); time
//
// A listener returns true when it handled the event: a touch or tap stops there, a key is
// consumed, an unhandledError keeps its default report from running.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

namespace vendrix::engine {

class DisplayObject;

struct Event {
    std::string name;  // "touch", "tap", "finalize", "enterFrame", "key", or a custom name
    std::string phase; // touch: began/moved/ended/cancelled; key: down/up; scene: will/did
    std::string type;  // system: applicationStart/Resume/Suspend/Exit
    double x = 0, y = 0, xStart = 0, yStart = 0;
    double time = 0;      // frame-clock ms
    double startTime = 0; // touch: frame-clock ms of its began phase
    int id = 0;           // touch id
    int numTaps = 0;
    std::string keyName;
    std::string errorMessage, stackTrace; // unhandledError
    DisplayObject* target = nullptr;      // valid only during dispatch
    nlohmann::json data;                  // payload of custom events
};

// Returning true means the event was handled (a touch stops there).
using Listener = std::function<bool(Event&)>;
using ListenerId = int;

} // namespace vendrix::engine
