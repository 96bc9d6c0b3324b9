// The paint hint on the grid: a coloured particle trail flies from the paint button to a cell,
// and the cell becomes solid in the answer's colour and keeps beating until the board blinks or
// stops it. A painter is made for each use of the hint; its trails live until they land or clear.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "board/letterTile.h"
#include "engine/display_object.h"
#include "engine/emitter.h"

namespace vendrix {

class HintPaint : public engine::Group {
  public:
    struct Options {
        const engine::DisplayObject* hintButton = nullptr; // the trails start at its centre
        engine::Group* layer = nullptr; // where trails fly, in content coordinates (default: top)
    };
    static std::shared_ptr<HintPaint> create(const Options& options);
    std::string_view typeName() const override { return "HintPaint"; }

    // Turns one cell into a painted cell; full gives it full opacity (else 0.85).
    static void paintTile(const LetterTilePtr& tile, int colour, std::function<void()> done,
                          bool full);
    // Flies a trail to the cell and paints it; onDone once the cell is painted. extra is not read.
    void colorTile(const LetterTilePtr& tile, int colour, double delay, bool extra,
                   std::function<void()> onDone);
    // Removes every trail still in flight; steps already scheduled are not cancelled.
    void clear();

    std::vector<std::shared_ptr<engine::Emitter>> paints;
    int paintCount = 0;
    double srcX = 0, srcY = 0;

  private:
    HintPaint() = default;
    engine::Group* m_layer = nullptr;
};

} // namespace vendrix
