// The level's win: what a won level records (the highest solved level, the keys that tell the
// map page what to show next, analytics, the friends leaderboard, progress sync, the device-cloud
// backup, the game-services score and achievements) and the level-done popup whose button leads
// back to the map page.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/comm/PopupContainer.h"
#include "engine/image.h"
#include "engine/emitter.h"
#include "ui/DText.h"
#include "ui/IncrementalText.h"
#include "ui/SpineButton.h"

namespace vendrix::scene_board {

// What the recording of a win needs to know of the level.
struct WinFacts {
    int level = 0;        // N, from 1
    std::string puzzleId; // the level's id; "sp..." for the special levels
    bool firstTouch = false;
    // Unix seconds when the quick-solve clock started on this opening; nothing when it did not.
    std::optional<double> startTime{};
};

// The key a first win leaves for the map page: "justCompleteBook" with the book of the level
// when the next level lies in another book, else "justCompletePage" with the page when the next
// level lies on another page; nothing otherwise.
struct HandOverKey {
    std::string key;
    int value = 0;
};
std::optional<HandOverKey> handOverKeyOf(int level);

// Records the win of a level at once; true when it was the level's first win (N above the
// highest solved level), false for a replay.
bool recordWin(const WinFacts& facts);

// The outside calls the win recording made in this run (the newest 200), oldest first, each an
// object with its "call" and arguments (dump and tests).
const nlohmann::json& winCalls();
void clearWinCalls();

// The popup that tells the player the level is done: a turning glow, the title typed in (or
// growing), the stamp with the level number, fireworks, and the button that closes it.
class LevelDonePopup : public comm_utils::PopupContent {
  public:
    static std::shared_ptr<LevelDonePopup> create(int level, std::optional<int> starsCount);
    std::string_view typeName() const override { return "LevelDonePopup"; }

    double paperHeight = 510;
    bool typedTitle = true;                  // animateLetters was on
    double buttonDelay = 2200;               // ms from creation until the button pops in
    std::shared_ptr<IncrementalText> typing; // the typed title
    DTextPtr title;                          // the title without typing
    std::shared_ptr<engine::Image> glow, goldDeco, stamp;
    DTextPtr number;
    SpineButtonPtr button;
    engine::EmitterPtr fireworks;

  private:
    LevelDonePopup() = default;
};
using LevelDonePopupPtr = std::shared_ptr<LevelDonePopup>;

} // namespace vendrix::scene_board
