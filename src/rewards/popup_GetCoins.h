// The get-coins popup: the free ways of earning coins that stand now, one button each, in a
// column under the gold ribbon of the free-coins title, on the simple popup frame with a close
// icon. Every one to three seconds one button, chosen at random, shakes. Shown with showPopup by
// whoever opens it (the hint shop, the board's coin counter); the list is not rebuilt while it is
// open.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/PopupContainer.h"
#include "engine/timer.h"
#include "rewards/HintUtils.h"
#include "ui/SpineButton.h"

namespace vendrix {

class popup_GetCoins : public comm_utils::PopupContent {
  public:
    struct Options {
        // Runs first on every offer tap; true skips the offer's own action.
        HintUtils::OfferTap onTap{};
    };
    static std::shared_ptr<popup_GetCoins> create(const Options& options);
    static std::shared_ptr<popup_GetCoins> create();
    std::string_view typeName() const override { return "popup_GetCoins"; }

    static constexpr double kShakeMinMs = 1000, kShakeMaxMs = 3000;

    std::vector<std::string> kinds; // of the buttons, in order
    std::vector<SpineButtonPtr> buttons;
    double bodyHeight = 0;
    engine::TimerHandle shakeTimer;
    // Stops the shaking and disposes the buttons.
    void destroy() override;

  private:
    popup_GetCoins() = default;
    void scheduleShake();
};

} // namespace vendrix
