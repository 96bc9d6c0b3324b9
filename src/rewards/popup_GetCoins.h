// The get-coins popup: the free ways of earning coins that stand now, one button each, on the
// paper frame with a close icon. Shown with showPopup by whoever opens it (the hint shop, the
// board's coin counter).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/PopupContainer.h"
#include "ui/SpineButton.h"

namespace vendrix {

class popup_GetCoins : public comm_utils::PopupContent {
  public:
    struct Options {
        // Runs first on every offer tap; true skips the offer's own action.
        std::function<bool(const std::string& kind)> onTap{};
    };
    static std::shared_ptr<popup_GetCoins> create(const Options& options);
    static std::shared_ptr<popup_GetCoins> create();
    std::string_view typeName() const override { return "popup_GetCoins"; }

    std::vector<std::string> kinds; // of the buttons, in order
    std::vector<SpineButtonPtr> buttons;
    void destroy() override;

    // What an offer does on its own: "watch" starts a rewarded video that pays coins, "rate"
    // opens the rating.
    static void runOffer(const std::string& kind);

  private:
    popup_GetCoins() = default;
};

} // namespace vendrix
