// What the page- and book-completed popups share: the content group the popup container shows,
// with its background, the inner group a share takes its picture of, the close button and the row
// of share buttons; the popup's scale on narrow screens; the entrance every part makes; and the
// release that ends the inner group's share state.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/comm/PopupContainer.h"
#include "core/comm/utils_screen.h"
#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/transition.h"

namespace vendrix::completion_popup {

class Content : public comm_utils::PopupContent {
  public:
    std::string_view typeName() const override { return "CompletionPopup"; }
    std::shared_ptr<engine::Image> bg;
    engine::GroupPtr content; // what a share pictures: everything but the close button and the row
    comm_utils::ShareIconsRowPtr iconsGroup;
    // Ends the share state of the inner group, then removes the popup.
    void destroy() override;

  protected:
    Content() = default;
};

// 0.95, times the content width over 800 on screens narrower than 800.
double popupScale(double contentWidth);

// Builds the frame of a popup into c: the background picture, the inner group, the close button
// near the background's top corner, and the popup's scale.
void buildFrame(Content& c, const std::string& background);

// The share row under the background, its buttons popping in 150 ms apart after delay ms; onTap
// gets the network's name.
void addShareRow(Content& c, double delay, std::function<void(const std::string&)> onTap);

// A part's entrance after delay ms: from fromScale and transparent to its place in 400 ms.
void enter(const engine::DisplayObjectPtr& part, double delay, double fromScale = 0.2,
           engine::EasingRef easing = "outBack");

} // namespace vendrix::completion_popup
