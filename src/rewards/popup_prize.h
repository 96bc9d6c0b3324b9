// The content of the prize-claim popup: one won prize, claimed by a button or, where a rewarded
// video is available (or a share is offered), doubled first. On the claim the prize figure flies
// to its target, the popup closes, the target beats and the prize reaches the wallet in one
// write. The same popup tells the player when the wheel gave nothing. Callers show it with
// showPopup and choose the opening sound.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/coinsManager.h"
#include "core/comm/PopupContainer.h"
#include "engine/runtime.h"
#include "rewards/Prize.h"
#include "ui/DText.h"
#include "ui/SpineButton.h"

namespace vendrix {

struct PrizePopupOptions {
    std::shared_ptr<Prize> prize;         // required
    double height = 720;                  // units
    engine::DisplayObjectPtr prizeTarget; // required for every kind but None
    std::function<void(const coinsManager::CoinsChange&)> onGranted;
    std::optional<std::string> subTitle; // replaces the standard title, at size 50
    bool animPrize = false;              // the count counts up
    bool share2Double = false;           // the double button offers a share
    std::function<void(const SpineButtonPtr&)> onDoublePressed; // replaces the double's own tap
    std::function<void()> onClosed; // after a claim through the close icon
};

class popup_prize : public comm_utils::PopupContent {
  public:
    static std::shared_ptr<popup_prize> create(PrizePopupOptions options);
    std::string_view typeName() const override { return "popup_prize"; }

    // Marks the prize doubled and shows the doubled count; a second call changes nothing more.
    void doublePrize();
    // Starts a rewarded video whose reward doubles the prize.
    void watchForDouble();
    // The claim; only the first call acts.
    void grant();
    // Called by the popup container once it has closed.
    void destroy() override;

    std::shared_ptr<Prize> prize;
    engine::DisplayObjectPtr prizeTarget;
    std::function<void(const coinsManager::CoinsChange&)> onGranted;
    engine::GroupPtr header;
    comm_utils::PopupPaperBgPtr bg;
    SkeletonViewPtr prizeObj; // the popup's own figure of the prize
    DTextPtr countText;
    DTextPtr title;
    engine::DisplayObjectPtr closeIconImage;
    SpineButtonPtr doubleButton;
    SpineButtonPtr claimButton;
    bool granted = false;
    bool doubleTapped = false;

  private:
    popup_prize() = default;
    void build();
    void buildNone();
    void addClaimButton(double scale);
    PrizePopupOptions m_options;
    engine::ListenerId m_coinsListener = 0;
    std::shared_ptr<engine::DisplayObject> m_oldCount;
};

} // namespace vendrix
