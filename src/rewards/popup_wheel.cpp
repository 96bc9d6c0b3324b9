#include "rewards/popup_wheel.h"

#include "core/coinsManager.h"
#include "engine/shapes.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "ui/colors.h"

namespace vendrix::popup_wheel {

using namespace engine;

std::shared_ptr<WheelContent> WheelContent::create() {
    std::shared_ptr<WheelContent> c(new WheelContent());
    c->name = "popup_wheel";
    c->closeable = true;
    std::weak_ptr<WheelContent> weak = c;
    c->bg =
        comm_utils::buildDialogBg(c.get(), 760, 900, true, [weak](const comm_utils::DialogBgPtr&) {
            if (auto self = weak.lock())
                if (auto box = self->getPopup()) box->close(false, 0, true);
            return true;
        });
    auto rim = Circle::create(0, 0, 300, c.get());
    rim->setFillColor(colors::toRGB("#ffe27a"));
    rim->strokeWidth = 8;
    rim->setStrokeColor(colors::toRGB("#b85d10"));
    auto disc = Circle::create(0, 0, 270, c.get());
    disc->setFillColor(colors::toRGB("#3f7fd1"));
    // Coins an offerwall reports go straight to the wallet.
    comm_offerwalls::refreshCoins(
        [](long long coins) { coinsManager::update({.coins = coins}, "offerwall"); });
    return c;
}

std::shared_ptr<WheelContent> create() {
    return WheelContent::create();
}

} // namespace vendrix::popup_wheel
