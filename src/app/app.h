// The running game: the stage for the chosen device, the renderer (window or headless), the clocks,
// the main loop, and the outputs of a headless run (screenshot and dump). Scenario tests drive it
// step by step through frame() and a Runner.
#pragma once
#include <memory>
#include <string>

#include "app/options.h"
#include "app/sdl_input.h"
#include "engine/display.h"
#include "engine/renderer.h"

namespace vendrix::app {

class App {
  public:
    explicit App(Options options);
    ~App();

    // Sets up folders, clocks and the stage, then runs the start-up's steps up to the first
    // scene while the GL driver loads. False (with a console line) when it cannot.
    bool init();
    // The start-up's last steps: the first scene (the main menu), the launch notification, the
    // push ask and the outside events' listeners. run() calls it; scenario tests
    // call it themselves once they have prepared the stored files and settings. Once only.
    bool enterGame();
    // The game's start as run() makes it before its first frame: enterGame(), then the
    // "applicationStart" system event.
    bool start();
    // Runs the script (if any) or the loop until the window closes (window) or the frames are
    // done (headless), or until the game asks to close; returns the exit code.
    int run();
    // One frame: window events, the engine step (virtual 1000/60 ms headless, real time in the
    // window), and in the window a drawn and presented frame. False once the game should quit
    // (the window closed, or the game asked to close); after an exit request no frame runs.
    bool frame();
    // Draws one frame of the stage.
    void renderFrame();
    // Draws the stage now and writes it as a PNG.
    bool shot(const std::string& file);
    // Writes --screenshot and --dump when they were asked for.
    bool writeOutputs();

    engine::Display& display() { return *m_display; }
    // The renderer (window or headless), made when first needed: at the first frame, draw or
    // call of this. nullptr (with a console line) when it cannot be made.
    engine::Renderer* renderer();
    const Options& options() const { return m_options; }
    // The deployment settings file given by --config (empty: none); read by later modules.
    const std::string& configFile() const { return m_options.configFile; }

  private:
    void setUpClocks();
    void setUpPhoneServices();
    Options m_options;
    std::unique_ptr<engine::Display> m_display;
    std::unique_ptr<engine::Renderer> m_renderer;
    SdlInput m_input;
    bool m_rendererFailed = false;
    int m_pixelW = 0, m_pixelH = 0; // the renderer's size, the device's at init
    uint64_t m_startTicks = 0;
    bool m_quit = false;
    bool m_entered = false;
};

} // namespace vendrix::app
