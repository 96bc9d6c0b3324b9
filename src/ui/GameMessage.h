// The message bubble of the tutorials: a text on a dark frame that pops in, can slide in, beat to
// draw the eye, change its text with a squeeze, and is dismissed by a tap or by its owner. Every
// animation runs on the bubble or its parts, so removing the bubble at any moment stops them and
// leaves nothing behind that takes touches.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "ui/DarkFrame.h"

namespace vendrix::GameMessage {

struct Options {
    engine::Group* parent = nullptr;
    double width = 300, height = 160;
    std::string text{};
    double fSize = 60;
    double dy = 0;
    bool noBg = false;
    bool noAnim = false;
    double delay = 0;
    bool clickToContinue = false;
    // An invisible screen-sized layer whose touch hides the bubble and still reaches what lies
    // beneath.
    bool touchAnyWhereToContinue = false;
    std::function<void()> onClicked{};
    std::function<void()> onComplete{};
};

struct ShowOptions {
    double delay = 0;
    std::optional<double> time{};
    bool onPlace = false;
    bool fromLeft = false;
    std::function<void()> onStart{}, onComplete{};
};

struct HideOptions {
    bool onPlace = false;
    bool toRight = false;
    double delay = 0;
    std::optional<double> time{};
    engine::EasingRef transition{};
    std::function<void()> onStart{}, onComplete{};
};

struct ChangeTextOptions {
    std::string text{};
    bool animMessage = false;
    double delay = 0;
    std::optional<double> newScaleX{}, newScaleY{};
    std::optional<double> textSize{};
    std::function<void()> onComplete{};
};

class Bubble : public engine::Group {
  public:
    std::string_view typeName() const override { return "GameMessage"; }

    std::shared_ptr<DarkFrame::Frame> darkFrame; // null with noBg
    std::shared_ptr<engine::Text> text;
    std::shared_ptr<engine::Rect> touchLayer; // with touchAnyWhereToContinue
    bool clicked = false;
    bool hiding = false;
    std::function<void()> onHideFunc;

    void show(ShowOptions options = {});
    // Ignored while a hide animation runs.
    void hide(HideOptions options = {});
    // times -1 beats without end.
    void beat(int times = 6, double delay = 0, double gap = 0, bool keepScale = false);
    void changeText(ChangeTextOptions options);
    void onHide(std::function<void()> fn) { onHideFunc = std::move(fn); }
    // What a tap on the bubble does.
    void doClick();

    double bubbleWidth() const { return m_width; }

    static std::shared_ptr<Bubble> make() { return std::shared_ptr<Bubble>(new Bubble()); }

  private:
    Bubble() = default;
    friend std::shared_ptr<Bubble> create(const Options&);
    double m_width = 0;
    bool m_clickToContinue = false;
    std::function<void()> m_onClicked, m_onComplete;
};

std::shared_ptr<Bubble> create(const Options& options);

} // namespace vendrix::GameMessage
