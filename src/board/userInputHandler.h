// The drag handler: turns per-cell touch reports into a path of neighbouring cells. Entering a
// neighbour of the last cell extends the path, going back to the cell before the last shortens it,
// lifting the finger ends it, and a cancelled touch throws it away.
#pragma once
#include <functional>
#include <string>
#include "ui/cell.h"

namespace vendrix {

class userInputHandler {
  public:
    // The handler's owner (the board).
    struct Listener {
        virtual ~Listener() = default;
        // After a cell was added (removed == nullptr) or the last cell was taken back.
        virtual void gridInputUpdate(const Word& path, const Word* removed) = 0;
        // The finger was lifted; the path is the owner's to keep.
        virtual void gridInputEnd(Word path) = 0;
        // The touch was cancelled (or a new drag began over a stale one): clear the selection,
        // match nothing.
        virtual void gridInputCancel(Word path) = 0;
    };
    // What the handler needs of the grid it listens to.
    struct TouchSource {
        virtual ~TouchSource() = default;
        using PerTouch =
            std::function<bool(bool hasTile, const std::string& phase, int row, int col)>;
        virtual void setTouchListener(PerTouch fn) = 0;
        virtual void removeListener() = 0;
        virtual void setFocus(bool taken) = 0;
    };

    void setAvailableCellFunction(std::function<bool(Cell)> fn) { m_available = std::move(fn); }
    void setListener(Listener* owner, TouchSource* grid);
    void removeListener();

    // The per-touch function; row and col are -1 for a touch on no cell.
    bool onTouch(const std::string& phase, int row, int col);

    // The path being dragged; it keeps changing with later touches.
    const Word& current() const { return m_current; }

  private:
    bool available(Cell c) const { return !m_available || m_available(c); }
    void dropStalePath();

    Word m_current;
    Listener* m_listener = nullptr;
    TouchSource* m_grid = nullptr;
    std::function<bool(Cell)> m_available;
};

} // namespace vendrix
