// Modal popups of comm/utils: showPopup puts any content group into a container above the current
// screen, dims what lies beneath, plays the opening animation and sound, lets the back key close
// it through a handler on the scene manager's popupBack stack, and hands back the container whose
// close plays the exit and destroys the content. Also the dimming overlay on its own and the two
// backgrounds popups are drawn on: the nine-part dialog frame and the three-part paper.
//
// A popup's back handler is gone once it starts closing, and also when its container is removed
// with the screen that held it, so the back key never reaches a popup that is no longer there.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/transition.h"
#include "ui/Bg9Parts.h"
#include "ui/Sounds.h"

namespace vendrix::comm_utils {

// Every value other than simplePopup means the elastic animation.
enum class popupAnim { simplePopup = 1, elasticPopup = 2 };

// What a close hands to onClosed: true from the popup's own close icon, nothing from the back key
// or the overlay.
using CloseArg = std::optional<bool>;

struct ShowPopupOptions {
    double delay = 0;                   // ms before the overlay, the opening and the sound
    double overlayAlpha = 0.6;          // 0: no overlay
    engine::DisplayObjectPtr overlay{}; // the caller's own overlay
    bool closeOnTapOverlay = false;     // only once more than 1000 ms have passed
    double overlayShowTime = 330, overlayHideDelay = 480, overlayhideTime = 330;
    popupAnim showAnim = popupAnim::elasticPopup, hideAnim = popupAnim::elasticPopup;
    bool noSound = false;
    std::optional<Sounds::Entry> openSound{}; // default popupOpen
    std::optional<double> x{}, y{};           // default the content area's centre
    std::function<void(CloseArg)> onClosed{}; // as soon as closing starts
    std::function<void()> onTotallyClosed{};  // after the content was destroyed
    std::function<bool()> beforeClose{};      // false refuses every close
};

class PopupContainer;

// What the container asks of a popup's content. Callers build their popup into one of these (or
// a subclass that disposes more in destroy()).
class PopupContent : public engine::Group {
  public:
    static std::shared_ptr<PopupContent> create();
    std::string_view typeName() const override { return "PopupContent"; }

    engine::DisplayObjectPtr closeIcon; // lifted into the container and animated
    bool closeable = false;             // the back key closes a popup without a close icon
    bool ignoreBack = false;            // the back key does nothing to this popup
    bool blockClose = false;            // while set, close refuses

    // Called by the container once the exit has finished; removes the content.
    virtual void destroy() { removeSelf(); }
    // The container showing this content; nullptr before showPopup and once the popup is gone.
    std::shared_ptr<PopupContainer> getPopup() const { return m_popup.lock(); }

  protected:
    PopupContent() = default;

  private:
    friend class PopupContainer;
    friend std::shared_ptr<PopupContainer> showPopup(const std::shared_ptr<PopupContent>&,
                                                     ShowPopupOptions);
    std::weak_ptr<PopupContainer> m_popup;
};

using PopupContentPtr = std::shared_ptr<PopupContent>;

class PopupContainer : public engine::Group {
  public:
    std::string_view typeName() const override { return "PopupContainer"; }

    engine::DisplayObjectPtr overlay;
    engine::GroupPtr contentGroup;
    bool closing = false;
    std::optional<double> buildTime; // frame-clock ms; only with closeOnTapOverlay
    std::function<void(CloseArg)> onClosed;
    std::function<void()> onTotallyClosed;
    std::function<bool()> beforeClose;
    // An object of the caller's that lives as long as this container (the in-place popup object
    // of ui/popup), held here rather than by the content so no cycle outlives the screen.
    std::shared_ptr<void> keepAlive;

    // False when beforeClose or the content's blockClose refuses; true when closing started now
    // or was already under way (or the popup is gone). delay puts the exit off by that many ms;
    // beforeDestroy runs just before the content is destroyed.
    bool close(bool skipOverlayFade = false, double delay = 0, CloseArg closeArg = {},
               std::function<void()> beforeDestroy = {});
    void setOnClosed(std::function<void(CloseArg)> fn) { onClosed = std::move(fn); }
    void setOnTotallyClosed(std::function<void()> fn) { onTotallyClosed = std::move(fn); }

    const PopupContentPtr& content() const { return m_content; }
    bool gone() const { return m_gone; }
    // What the back key does while this popup is the newest on popupBack.
    bool onBackKey();

  private:
    friend std::shared_ptr<PopupContainer> showPopup(const PopupContentPtr&, ShowPopupOptions);
    PopupContainer() = default;
    void openElastic(double delay);
    void exitElastic(double delay, std::function<void()> done);
    void animateCloseIconIn();
    void finish(const std::function<void()>& beforeDestroy);
    void dropBackHandler();

    PopupContentPtr m_content;
    engine::DisplayObjectPtr m_closeIcon;
    popupAnim m_hideAnim = popupAnim::elasticPopup;
    double m_overlayHideDelay = 480, m_overlayHideTime = 330;
    int m_backId = 0;
    bool m_gone = false;
    std::string m_openTag;
    engine::TransitionHandle m_openHandle;
};

using PopupContainerPtr = std::shared_ptr<PopupContainer>;

PopupContainerPtr showPopup(const PopupContentPtr& content, ShowPopupOptions options = {});

// A black rectangle over the whole content area at opacity alpha, fading in from 0 after delay ms
// over time ms (default the transition's 500). It takes every touch; a tap goes to onTap, whose
// answer decides whether the tap goes further (without onTap it stops here).
std::shared_ptr<engine::Rect> createBgOverlay(engine::Group* parent, double alpha = 0.3,
                                              double delay = 0, std::optional<double> time = {},
                                              std::function<bool()> onTap = {});

// The dialog frame group of buildDialogBg; callers lay their content out by the paddings.
class DialogBg : public engine::Group {
  public:
    std::string_view typeName() const override { return "DialogBg"; }
    std::shared_ptr<Bg9Parts> frame;
    double topPadding = 37, sidePadding = 41;
    engine::GroupPtr closeIcon; // only when asked for
};
using DialogBgPtr = std::shared_ptr<DialogBg>;

// The common dialog frame of width by height in parent, taking taps; withClose adds the close
// button whose tap calls onClose with the dialog and answers its result. style and scaleRatio are
// accepted for the callers' sake and change nothing.
DialogBgPtr buildDialogBg(engine::Group* parent, double width, double height, bool withClose,
                          std::function<bool(const DialogBgPtr&)> onClose = {},
                          std::string_view style = "common",
                          std::optional<std::string> headerColor = {}, double scaleRatio = 1);

class PopupPaperBg : public engine::Group {
  public:
    std::string_view typeName() const override { return "PopupPaperBg"; }
    std::shared_ptr<engine::Image> top, bottom;
    std::shared_ptr<engine::ImageRect> body;
    std::shared_ptr<engine::Image> closeIcon; // once showCloseIcon has run
    // Adds the close button at the body's top right and answers it; the caller gives it its tap.
    std::shared_ptr<engine::Image> showCloseIcon();
};
using PopupPaperBgPtr = std::shared_ptr<PopupPaperBg>;

struct PaperBgOptions {
    double widthScale = 1;
    engine::DisplayObjectPtr header{};
};
// The three-part paper background (body 825 wide), scaled by widthScale and sent to the back of
// parent.
PopupPaperBgPtr createPopupPaperBg(engine::Group* parent, double height,
                                   PaperBgOptions options = {});

} // namespace vendrix::comm_utils
