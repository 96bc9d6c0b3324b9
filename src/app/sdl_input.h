// Desktop input for the running game: the mouse is the finger, keys get the names the game
// listens for (Escape and the Android back key are "back"), and window focus and minimising map to
// the suspend and resume life-cycle events.
#pragma once
#include <string>

#include <SDL.h>

namespace vendrix::app {

// "back", "enter", "leftShift", "f1", "a", "1", "`", ...; empty for keys the game has no name for.
std::string keyNameFor(SDL_Keycode key);

class SdlInput {
  public:
    // Turns SDL's text input on and off with the keyboard focus of the game's text fields.
    void followKeyboard();
    // Feeds one SDL event to the runtime; typed text goes to the focused text field. False when
    // the event asks the game to quit.
    bool handle(const SDL_Event& e);
    bool suspended() const { return m_suspended; }

  private:
    void suspend();
    void resume();
    bool m_mouseDown = false;
    bool m_suspended = false;
};

} // namespace vendrix::app
