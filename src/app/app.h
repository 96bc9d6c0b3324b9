// The running game: the stage for the chosen device, the renderer (window or headless), the main
// loop, and the outputs of a headless run (screenshot and dump).
#pragma once
#include <memory>

#include "app/options.h"
#include "engine/display.h"
#include "engine/renderer.h"

namespace vendrix::app {

class App {
  public:
    explicit App(Options options);
    ~App();

    // Sets up folders, the stage and the renderer. False (with a console line) when it cannot.
    bool init();
    // Runs until the window closes (window) or the run is over (headless); returns the exit code.
    int run();
    // Draws one frame of the stage.
    void renderFrame();
    // Writes --screenshot and --dump when they were asked for.
    bool writeOutputs();

    engine::Display& display() { return *m_display; }
    engine::Renderer* renderer() { return m_renderer.get(); }
    const Options& options() const { return m_options; }

  private:
    void buildBootScreen();
    Options m_options;
    std::unique_ptr<engine::Display> m_display;
    std::unique_ptr<engine::Renderer> m_renderer;
};

} // namespace vendrix::app
