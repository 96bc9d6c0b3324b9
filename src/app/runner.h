// The headless runner: a script is a JSON list of steps, each an object whose one registered key
// names the step ({"wait": 500}, {"tap": "playButton"}, {"drag": [[x, y], ...], "ms": 300}, ...).
// Points are content units. Steps are a registry, so later modules add their own ("set",
// "drag_cells", ...). An unknown step, a failed wait_until or an unhandled error stops the run with
// a message naming the step.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/geometry.h"

namespace vendrix::app {

class App;
class Runner;

struct StepResult {
    bool ok = true;
    std::string message; // why it failed
    static StepResult fail(std::string why) { return {false, std::move(why)}; }
};

// fn gets the whole step object (its arguments sit beside the step's key).
using StepFn = std::function<StepResult(Runner& runner, const nlohmann::json& step)>;
void registerStep(const std::string& name, StepFn fn);
bool hasStep(const std::string& name);
std::vector<std::string> stepNames();

class Runner {
  public:
    explicit Runner(App& app);
    App& app() { return m_app; }

    // Runs the steps in order; false at the first failure, with error() naming the step. A step
    // after which the game asked to close is the last one run (and the run succeeded).
    bool run(const nlohmann::json& steps);
    bool runFile(const std::string& path);
    // One step (counted for messages as the next step).
    bool runStep(const nlohmann::json& step);
    const std::string& error() const { return m_error; }

    // ---- for steps ----
    // One frame of the game; false once the game should close (no frame runs then) or when an
    // unhandled error happened.
    bool frame();
    // Frames until the clock has moved ms further; false on an unhandled error.
    bool waitMs(double ms);
    // [x, y] or the name of a display object (its bounds' centre).
    std::optional<engine::Point> pointOf(const nlohmann::json& where, std::string& why) const;
    engine::DisplayObjectPtr findObject(const std::string& name) const;
    // Unhandled errors so far, as one message; empty when there were none.
    std::string takeErrors();
    // The last HTTP answer a network wait has seen (the script's start before the first wait).
    uint64_t networkMark() const { return m_networkMark; }
    void setNetworkMark(uint64_t seq) { m_networkMark = seq; }

  private:
    App& m_app;
    int m_stepNo = 0;
    std::string m_error;
    uint64_t m_networkMark = 0;
};

} // namespace vendrix::app
