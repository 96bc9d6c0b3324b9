// The kit's small sprites: the loading spinner, the tutorial hand's frames, a looping glow and
// the spinning coin that flies to a coin counter.
// Each showSprite cuts its sheet anew from the layout below.
#pragma once
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/display_object.h"
#include "engine/image_sheet.h"
#include "engine/sprite.h"

namespace vendrix {

namespace loading {
struct Options {
    std::optional<double> time; // ms of one turn: plays "custom" with it, else "allWay" (550 ms)
};
// The spinner, playing, in at's parent at at's position, or on the top layer when at is null.
engine::SpritePtr showSprite(const engine::DisplayObject* at, const Options& options = {});
std::vector<engine::SheetFrame> getSheet();
} // namespace loading

namespace hand_tap {
// The hand at (x, y) in parent, not yet playing.
engine::SpritePtr showSprite(engine::Group* parent, double x = 0, double y = 0);
// Plays "allWay", "down" or "up" once.
void playSeq(const engine::SpritePtr& hand, std::string_view name);
std::vector<engine::SheetFrame> getSheet();
} // namespace hand_tap

namespace glow {
// The glow, looping, at (x, y) in parent.
engine::SpritePtr showSprite(engine::Group* parent, double x = 0, double y = 0);
std::vector<engine::SheetFrame> getSheet();
} // namespace glow

namespace coins_flip {
// A spinning coin at (x, y) in parent (on the stage when parent is null), set to "allWay" (eight
// frames, 500 ms a turn, for ever) and not yet playing: the caller starts it and flies it.
engine::SpritePtr showSprite(engine::Group* parent, double x = 0, double y = 0);
std::vector<engine::SheetFrame> getSheet();
} // namespace coins_flip

} // namespace vendrix
