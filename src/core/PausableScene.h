// A scene that keeps running work across the app's pauses (the level board with its tile
// timers): while it is the current scene, the app's life-cycle listener resumes it, pauses it,
// and stops it when the app exits.
#pragma once

namespace vendrix {

class PausableScene {
  public:
    virtual ~PausableScene() = default;
    virtual void resume() {}
    virtual void pause() {}
    virtual void stop() {}
};

} // namespace vendrix
