// The popup that tells the player a friend was overtaken: both players' names with their new
// ranks, the level, and the congratulation. Shown in the popup container with its close button;
// its release ends the share state of its content. This is the plain form of the popup: the
// animated overtaking, the share row and the friend's notice come with the friends screens.
#pragma once
#include <memory>

#include "core/comm/PopupContainer.h"
#include "engine/text.h"
#include "social/Player.h"

namespace vendrix::popup_defeatFriend {

struct Params {
    PlayerPtr me, loser;
    long long levelNum = 0;
    int myRank = 1, loserRank = 2;
};

class Popup : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "popup_defeatFriend"; }
    Params params;
    engine::GroupPtr content;
    std::shared_ptr<engine::Text> loserName, myLine, loserLine, levelLine;
    void destroy() override;

  private:
    friend std::shared_ptr<Popup> create(const Params&);
    Popup() = default;
};
using PopupPtr = std::shared_ptr<Popup>;

PopupPtr create(const Params& params);

} // namespace vendrix::popup_defeatFriend
