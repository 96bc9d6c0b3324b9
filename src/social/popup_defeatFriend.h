// The overtake popup: the player has just passed a friend on the level board. Two skeletons carry
// the players' tiles (the winner's on bone "Player1", the friend's on "Player2"); the winner's
// tile rises past the friend's and comes to the front once, the ranks change from the old places
// to the new ones, a congratulation grows in and the share row pops up. Building it plays
// winFriend, unlocks the "overtake" achievement, asks the backend to tell the friend
// ("QZ_sendPushToUser") and reports "popup_defeat". Shown by the map in the popup container,
// whose close calls destroy: the skeleton starts still pending are cancelled, both skeletons
// disposed and the share state of the content ended.
#pragma once
#include <memory>

#include "core/comm/PopupContainer.h"
#include "core/comm/utils_screen.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "social/Player.h"
#include "ui/SkeletonView.h"

namespace vendrix::popup_defeatFriend {

struct Params {
    PlayerPtr me, loser;
    long long levelNum = 0;
    int myRank = 1, loserRank = 2;
};

inline constexpr double kSkeletonStartMs = 1500;
inline constexpr double kRankSwitchMs = 3250;
inline constexpr double kShareRowMs = 4200;
inline constexpr double kTileScale = 0.95;
inline constexpr double kFrontSwapScale = 0.85;
inline constexpr const char* kAtlas = "vendrix.atlas";

// One player's tile: shadow, masked picture (the winner's with its light strip), frame, rank
// number and arrow.
struct Tile {
    engine::GroupPtr group, picture;
    std::shared_ptr<engine::Text> rank;
    std::shared_ptr<engine::Image> arrow, light;
};

class Popup : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "popup_defeatFriend"; }
    Params params;
    engine::GroupPtr content; // what a share pictures: all but the close icon and the share row
    engine::GroupPtr stage;
    Tile winner, friendTile;
    SkeletonViewPtr winnerSkeleton, loserSkeleton;
    engine::TimerHandle winnerStart{}, loserStart{};
    comm_utils::ShareIconsRowPtr iconsGroup;
    std::shared_ptr<engine::Text> loserName;
    int frontSwaps = 0;   // times the winner was brought to the front
    bool started[2] = {}; // the winner's, the friend's skeleton animation began

    void share(const std::string& network);
    void destroy() override;

  private:
    friend std::shared_ptr<Popup> create(const Params&);
    Popup() = default;
};
using PopupPtr = std::shared_ptr<Popup>;

PopupPtr create(const Params& params);

} // namespace vendrix::popup_defeatFriend
