// Desktop input: key names, the mouse as the finger, and window focus as suspend/resume.
#include <gtest/gtest.h>

#include "app/sdl_input.h"
#include "engine/display.h"
#include "engine/runtime.h"

using namespace vendrix;
using namespace vendrix::engine;

// Feeds hand-built SDL events to the desktop input code and compares what the engine's listeners
// hear with an expected list. The key name table is checked on its own first. The second test
// sends one long sequence through a single SdlInput, because what a motion or focus event means
// depends on the events before it.
TEST(SdlInput, KeyNames) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    for (Case c :
         {Case{SDLK_ESCAPE, "back"}, Case{SDLK_AC_BACK, "back"}, Case{SDLK_RETURN, "enter"},
          Case{SDLK_LSHIFT, "leftShift"}, Case{SDLK_F1, "f1"}, Case{SDLK_p, "p"}, Case{SDLK_7, "7"},
          Case{SDLK_BACKQUOTE, "`"}, Case{SDLK_UNKNOWN, ""}})
        EXPECT_EQ(app::keyNameFor(c.key), c.name) << c.key;
}

TEST(SdlInput, MouseIsTheFingerAndFocusIsTheLifeCycle) {
    resetEngine();
    Display display(currentDevice());
    Display::setCurrent(&display);
    // The three listeners append to this one list, so the final comparison checks the order across
    // touch, key and system events as well as their content.
    std::vector<std::string> heard;
    auto& rt = Runtime::get();
    rt.addEventListener("touch", [&](Event& e) {
        heard.push_back(e.phase);
        return false;
    });
    rt.addEventListener("system", [&](Event& e) {
        heard.push_back(e.type);
        return false;
    });
    rt.addEventListener("key", [&](Event& e) {
        heard.push_back(e.keyName + " " + e.phase);
        return true;
    });
    app::SdlInput in;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    in.handle(e);
    // Clearing the union between events keeps fields of the last one, such as the button, from
    // leaking into the next.
    e = {};
    e.type = SDL_MOUSEMOTION;
    in.handle(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    in.handle(e);
    e = {};
    e.type = SDL_MOUSEMOTION; // no button down: no touch
    in.handle(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    in.handle(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    in.handle(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; // already suspended: once only
    in.handle(e);
    // Only the window field changes here; the type is still SDL_WINDOWEVENT from the minimize
    // step.
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    in.handle(e);
    e = {};
    e.type = SDL_QUIT;
    EXPECT_FALSE(in.handle(e));
    EXPECT_EQ(heard, (std::vector<std::string>{"began", "moved", "ended", "back down",
                                               "applicationSuspend", "applicationResume",
                                               "applicationExit"}));
    // The display is a local of this test, so the engine must let go of its pointer before it is
    // destroyed.
    Display::setCurrent(nullptr);
    resetEngine();
}
