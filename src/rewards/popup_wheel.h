// The content of the prize-wheel popup, which the caller shows with showPopup. This is its least
// form: the dialog frame with its close button and the wheel standing still; the spins, prizes
// and videos come with the wheel itself.
#pragma once
#include <memory>

#include "core/comm/PopupContainer.h"

namespace vendrix::popup_wheel {

class WheelContent : public comm_utils::PopupContent {
  public:
    static std::shared_ptr<WheelContent> create();
    std::string_view typeName() const override { return "popup_wheel"; }
    comm_utils::DialogBgPtr bg;

  protected:
    WheelContent() = default;
};

std::shared_ptr<WheelContent> create();

} // namespace vendrix::popup_wheel
