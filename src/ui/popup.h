// Message popups: confirmations, errors and offers with up to two skeleton buttons, all from one
// parameter table. show() builds either the in-place popup (a content group in the shared popup
// container, returned so the caller can still change and close it) or, by default, the modal
// overlay scene "popup_scene". A button tap closes the popup and only then reports which button
// it was, so a callback may open the next popup or scene at once.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/comm/PopupContainer.h"
#include "engine/display_object.h"
#include "engine/event.h"
#include "engine/text.h"
#include "core/Sounds.h"
#include "ui/SpineButton.h"

namespace vendrix::popup {

using comm_utils::popupAnim;

// A label group of the caller's own may carry the button colour it wants.
struct LabelGroup {
    engine::GroupPtr group;
    std::optional<std::string> color{};
};

struct PopupParams {
    bool newMethod = false; // true: the in-place popup; else the overlay scene
    double width = 550;
    std::optional<double> height{};
    std::optional<std::string> title{};
    double titleSize = 60;
    double titleDy = 0;
    std::optional<std::string> text{};
    double textFontSize = 50;
    engine::GroupPtr contentGroup{};
    std::vector<engine::DisplayObjectPtr> elements{};
    engine::GroupPtr actionGroup{}; // in-place only
    std::optional<std::string> positiveText{}, negativeText{};
    std::optional<LabelGroup> positiveGroup{}, negativeGroup{};
    std::optional<std::string> buttonColor{};
    double buttonWidth = 220;
    double buttonTxtSize = 60;
    bool buttonsInside = false;
    double posButtonDelay = 100, negButtonDelay = 200;
    std::function<void(const std::string& id, const engine::Event&)> onComplete{};
    std::function<void(const engine::Event&)> onPositive{}, onNegative{};
    std::function<void()> onCancel{};    // overlay scene
    std::function<void()> onClosed{};    // in-place
    std::function<bool()> beforeClose{}; // in-place
    bool closeable = true;
    std::optional<bool> hasCancel{};          // default closeable
    engine::DisplayObjectPtr closeButton{};   // the caller's own close button
    std::optional<std::string> headerColor{}; // title is then a picture file
    bool skipBg = false;
    double alpha = 1;
    // Absent: the default sound; false: none; a sound: that one.
    std::optional<std::optional<Sounds::Entry>> sound{};
    std::optional<double> scaleRatio{};
    std::optional<double> popupY{}; // default 0.4 of the screen height
    popupAnim showUpAnim = popupAnim::simplePopup;
    std::optional<popupAnim> hideAnim{};
    bool closeOnTapOverlay = false;
    double overlayAlpha = 0.6;
};

// The ratio popups shrink by on narrow screens: 1 from 0.9 x 800 content units up.
double defaultScaleRatio(double contentWidth);
// x of column i (1-based) of n buttons b wide in an inner width w.
double columnX(int i, int n, double b, double w);

// The popup content that the container shows: the frame, the title, the text and the buttons.
class MessageContent : public comm_utils::PopupContent {
  public:
    static std::shared_ptr<MessageContent> create();
    std::string_view typeName() const override { return "MessageContent"; }
    comm_utils::DialogBgPtr bg;
    std::shared_ptr<engine::Text> titleText;
    engine::DisplayObjectPtr titleView;
    std::shared_ptr<engine::Text> textView;
    SpineButtonPtr positive, negative;
    // Disposes the buttons, then removes the content.
    void destroy() override;

  protected:
    MessageContent() = default;
};

// The in-place popup that show() returns with newMethod.
class Popup2 : public engine::Group {
  public:
    std::string_view typeName() const override { return "Popup2"; }
    std::shared_ptr<MessageContent> content;
    bool answered = false;
    bool closed = false;
    std::function<bool()> beforeClose;
    comm_utils::PopupContainerPtr container() const { return m_container.lock(); }

    // Nothing with a picture title or none.
    void updateTitle(const std::string& text);
    // Closes through the container unless it is already closed, closing or gone.
    void close();
    // False once the popup closed or started closing in any way: its buttons, the back key, a
    // tap on the overlay, or its container being removed.
    bool isOpen() const;
    struct HeightOptions {
        std::string changeSide = "both"; // "bottom", "top", anything else both sides
        bool anim = false;
        double animTime = 250;
        engine::EasingRef eas = "inOutQuad";
    };
    void updateHeight(double h, const HeightOptions& options);

  private:
    friend std::shared_ptr<Popup2> show(PopupParams params);
    friend struct Builder;
    Popup2() = default;
    std::weak_ptr<comm_utils::PopupContainer> m_container;
};

// newMethod: the in-place popup; otherwise the overlay scene is shown (fade 150 ms, modal) and
// the result is nullptr.
std::shared_ptr<Popup2> show(PopupParams params);

} // namespace vendrix::popup
