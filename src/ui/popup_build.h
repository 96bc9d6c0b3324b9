// What the two message popup variants share: the parameters resolved to their defaults and the
// popup built from them in one order. Only popup.cpp and popup_scene.cpp include it.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "ui/popup.h"

namespace vendrix::popup::detail {

struct Resolved {
    PopupParams p;
    int buttons = 0;
    std::optional<Sounds::Entry> sound;
    double ratio = 1, frameWidth = 550, textSize = 50, height = 0, popupY = 0;
};
Resolved resolve(PopupParams params, bool inPlace);

struct Hooks {
    // The frame's close icon and the caller's close button.
    std::function<bool()> closeAction;
    // A button tap that found the popup not yet answered; the button was already pressed down.
    std::function<void(const std::string& id, const engine::Event&)> onButton;
    // Whether a button was tapped already.
    std::function<bool()> answered;
};
void build(MessageContent& content, const Resolved& r, bool inPlace, const Hooks& hooks);

// The callback a tapped button reports to, bound to its id and event (empty when none).
std::function<void()> callbackFor(const PopupParams& p, const std::string& id,
                                  const engine::Event& event);

} // namespace vendrix::popup::detail
