// What the player got from the hint shop: the pack's prize with its count, and one button,
// "إستلم", that delivers it. The prize flies to its hint button on the board (the footer for the
// box), and only at the end of that flight are the hints added and the price taken, in one wallet
// change. Until then the price is held (PendingSpend), so no other check can spend those coins;
// a confirmation that goes away undelivered takes nothing and releases the hold.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "core/coinsManager.h"
#include "core/comm/PopupContainer.h"
#include "rewards/Prize.h"
#include "ui/SkeletonView.h"
#include "ui/SpineButton.h"

namespace vendrix {

class popup_buyHintsConfirm : public comm_utils::PopupContent {
  public:
    struct Options {
        std::shared_ptr<Prize> prize;
        double height = 700;
        int hintType = 1;
        engine::DisplayObjectPtr prizeTarget;
        long long price = 0;
        std::function<void(const coinsManager::CoinsChange&)> onGranted;
    };
    static std::shared_ptr<popup_buyHintsConfirm> create(const Options& options);
    std::string_view typeName() const override { return "popup_buyHintsConfirm"; }

    std::shared_ptr<Prize> prize;
    SkeletonViewPtr prizeObj;
    std::weak_ptr<engine::DisplayObject> prizeTarget;
    long long price = 0;
    int hintType = 1;
    std::function<void(const coinsManager::CoinsChange&)> onGranted;
    bool granted = false, delivered = false;
    bool isBox = false, isFlash = false, isBulb = false;
    SpineButtonPtr button;

    // Confirmations made and not yet destroyed.
    static int openCount();

    // Delivers the prize once; later calls do nothing.
    void grant();
    void destroy() override;

  private:
    popup_buyHintsConfirm() = default;
    void deliver();
    // Lets go of the held coins and of its place among the open confirmations, once.
    void release();
    int m_holdId = 0;
    bool m_destroyed = false;
};

} // namespace vendrix
