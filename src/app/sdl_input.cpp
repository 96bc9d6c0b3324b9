/*
 * Translates SDL events into the engine's touches, key events, text input and life-cycle events.
 * handle() takes one event at a time and is the entry point; the two flags it shares with
 * suspend() and resume() pair each "began" with one "ended" and each suspend with one resume. Text
 * input runs beside this: followKeyboard() installs a listener that switches SDL's text events on
 * and off, and handle() then forwards what is typed or composed.
 */
#include "app/sdl_input.h"

#include <cctype>

#include "engine/display.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "engine/text_field.h"

namespace vendrix::app {

using engine::Display;
using engine::Runtime;

// Named keys are matched first, so the ranges after the switch see just the rest. Left and right
// modifiers keep separate names, while both Enter keys and both back keys share one.
std::string keyNameFor(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return "back";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return "enter";
    case SDLK_LSHIFT:
        return "leftShift";
    case SDLK_RSHIFT:
        return "rightShift";
    case SDLK_LCTRL:
        return "leftCtrl";
    case SDLK_RCTRL:
        return "rightCtrl";
    case SDLK_LALT:
        return "leftAlt";
    case SDLK_RALT:
        return "rightAlt";
    case SDLK_SPACE:
        return "space";
    case SDLK_TAB:
        return "tab";
    case SDLK_BACKSPACE:
        return "deleteBack";
    case SDLK_DELETE:
        return "deleteForward";
    case SDLK_LEFT:
        return "left";
    case SDLK_RIGHT:
        return "right";
    case SDLK_UP:
        return "up";
    case SDLK_DOWN:
        return "down";
    default:
        break;
    }
    // SDL numbers F1 to F12 consecutively, so the offset gives the name: F5 is 4 past F1 and
    // becomes "f5".
    if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
    // Printable ASCII without the space, which the switch has already named. The bounds also keep
    // the value in the range that tolower and the cast to char can take.
    if (key > 32 && key < 127) return std::string(1, static_cast<char>(std::tolower(key)));
    return {};
}

void SdlInput::suspend() {
    // Minimising a window can bring both a focus loss and a minimise event; the flag lets the
    // first one through and drops the second. It changes before the dispatch, so a listener that
    // asks suspended() sees the new state.
    if (m_suspended) return;
    m_suspended = true;
    Runtime::get().dispatchSystem("applicationSuspend");
}

void SdlInput::resume() {
    if (!m_suspended) return;
    m_suspended = false;
    Runtime::get().dispatchSystem("applicationResume");
}

void SdlInput::followKeyboard() {
    // SDL delivers typed text only while text input is on: on while a field holds the focus,
    // with the field's box as the input method's place.
    SDL_StopTextInput();
    // The listener captures nothing, so it does not depend on this SdlInput staying alive.
    engine::setKeyboardListener([](bool shown, engine::Bounds box) {
        if (!shown) return SDL_StopTextInput();
        const Display& d = Display::get();
        const auto toPx = d.contentToPixels();
        // SDL wants a corner and a size, so both corners are converted and then subtracted.
        auto a = toPx.apply({box.xMin, box.yMin}), b = toPx.apply({box.xMax, box.yMax});
        SDL_Rect r{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
                   static_cast<int>(b.y - a.y)};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    });
}

bool SdlInput::handle(const SDL_Event& e) {
    auto& rt = Runtime::get();
    // Mouse positions are in window units; the window may be smaller (fitted on the monitor) or
    // resized, while the frame is scaled into it from the device's pixel size.
    auto toContent = [](Uint32 windowId, int wx, int wy) {
        const Display& d = Display::get();
        double px = wx, py = wy;
        int ww = 0, wh = 0;
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
        // An unknown window or one of zero size skips the scaling, which also avoids a division by
        // zero. With a 1080 pixel wide frame in a 540 unit wide window, x 270 becomes pixel 540.
        if (ww > 0 && wh > 0) {
            px = wx * static_cast<double>(d.pixelWidth()) / ww;
            py = wy * static_cast<double>(d.pixelHeight()) / wh;
        }
        return d.pixelToContent(px, py);
    };
    switch (e.type) {
    case SDL_QUIT:
        engine::native::requestExit();
        return false;
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a finger as a mouse with the id SDL_TOUCH_MOUSEID; those copies are
        // ignored here and in the two cases below.
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
        if (!m_mouseDown) {
            m_mouseDown = true;
            auto p = toContent(e.button.windowID, e.button.x, e.button.y);
            rt.injectTouch("began", p.x, p.y);
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held, so hovering sends no touch.
        if (m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID) {
            auto p = toContent(e.motion.windowID, e.motion.x, e.motion.y);
            rt.injectTouch("moved", p.x, p.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
        if (m_mouseDown) {
            m_mouseDown = false;
            auto p = toContent(e.button.windowID, e.button.x, e.button.y);
            rt.injectTouch("ended", p.x, p.y);
        }
        break;
    case SDL_TEXTINPUT:
        engine::typeText(e.text.text);
        break;
    case SDL_TEXTEDITING:
        engine::composeText(e.edit.text);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat is dropped, so a held key gives one "down" and, on release, one "up".
        if (e.key.repeat) break;
        auto name = keyNameFor(e.key.keysym.sym);
        if (!name.empty()) rt.injectKey(name, e.type == SDL_KEYDOWN ? "down" : "up");
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            suspend();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            resume();
            break;
        default:
            break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        suspend();
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        resume();
        break;
    case SDL_APP_TERMINATING:
        engine::native::requestExit();
        return false;
    default:
        break;
    }
    return true;
}

} // namespace vendrix::app
