// The event record handed to listeners of display objects and of the runtime.
// One struct for all kinds keeps listener signatures uniform; each kind fills what it uses.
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
    double x = 0, y = 0, xStart = 0, yStart = 0;
    double time = 0; // frame-clock ms
    int id = 0;      // touch id
    int numTaps = 0;
    std::string keyName;
    DisplayObject* target = nullptr; // valid only during dispatch
    nlohmann::json data;             // payload of custom events
};

// Returning true means the event was handled (a touch stops there).
using Listener = std::function<bool(Event&)>;
using ListenerId = int;

} // namespace vendrix::engine
