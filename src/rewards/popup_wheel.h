// The content of the prize-wheel popup, which the main menu shows with showPopup: the fortune
// wheel with its prizes (the remote "wheelPrizes"), the button under it that spends a spin (the
// daily free spin first) or, with none left, offers a rewarded video for one more spin after a
// cool-down, a resources header the claims fly to, and after every spin the prize-claim popup.
// While the wheel turns the popup refuses to close.
//
// The header lives as long as the popup: it is made to stay after its updates and is destroyed
// when the popup closes; a claim popup that opens once the wheel popup has closed grants its
// prize without a flight. While the button offers no spin (no video to show) it stands disabled
// with the video icon dimmed; a tap then looks for a video again and says when there is none.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/comm/PopupContainer.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "rewards/FortuneWheel.h"
#include "rewards/Prize.h"
#include "rewards/ResourcesHeader.h"
#include "ui/DText.h"
#include "ui/MorphingLabel.h"
#include "ui/RotatedText.h"
#include "ui/SpineButton.h"
#include "ui/countDown.h"

namespace vendrix::popup_wheel {

// The wheel's prizes from a "wheelPrizes" value: entries with a kind, a number prob (not
// negative) and a number count (absent: 0) become prizes in list order; a Box keeps its content
// only when it is a list of whole numbers (else the remote "prizeBoxContent" serves). With fewer
// than 3 usable entries the built-in list is used, with a log line.
std::vector<Prize::Options> readPrizes(const nlohmann::json& value);

// The button's time text: hours, minutes and seconds as "%01d:%02d:%02d" (7:59:51).
std::string clockText(long long seconds);

// Asks the player to allow notifications after the first prize claim of the wheel; the
// notifications install it at start-up.
void setPushAsk(std::function<void()> fn);

struct WheelOptions {
    engine::Group* parent = nullptr;
};

class WheelContent : public comm_utils::PopupContent {
  public:
    using Options = WheelOptions;
    static std::shared_ptr<WheelContent> create(Options options = {});
    std::string_view typeName() const override { return "popup_wheel"; }

    // A new spin button showing the spins owned (disabled when made during a spin).
    SpineButtonPtr createSpinButton();
    // Called by the popup container at the end of closing.
    void destroy() override;

    enum class ButtonKind { Spin, Video };
    // What the video button can do now.
    enum class VideoState { CountingDown, CanStart, Used, NoSpin };

    std::vector<std::shared_ptr<Prize>> prizes;
    engine::GroupPtr column; // the title, the wheel, its close icon and the button
    FortuneWheelPtr wheel;
    std::shared_ptr<RotatedText> dailyText; // the title while "firstSpin" holds
    SpineButtonPtr spinButton;              // the button under the wheel, of either kind
    ButtonKind buttonKind = ButtonKind::Spin;
    VideoState videoState = VideoState::NoSpin;
    MorphingLabelPtr spinCount;                    // (N) on the spin button
    DTextPtr videoText;                            // on the video button
    std::shared_ptr<engine::Image> videoIcon;      // on the video button
    std::shared_ptr<vendrix::countDown> countDown; // the cool-down while it runs
    ResourcesHeaderPtr headerGroup;
    double scale = 1; // the wheel's narrow-screen factor (the column may shrink it further)

  protected:
    WheelContent() = default;

  private:
    void build();
    void fitColumn(double headerBottom);
    void placeButton(const SpineButtonPtr& button);
    // The button under the wheel in its skeleton, with the label and the tap given.
    SpineButtonPtr makeButton(const engine::GroupPtr& tag, const char* buttonName,
                              void (WheelContent::*onTap)());
    void onSpinTap();
    void replaceButton(ButtonKind kind);
    // Makes the video button the current button and sets what it offers.
    SpineButtonPtr createVideoButton();
    void setVideoState(VideoState state, std::optional<double> textSize = {});
    void fitVideoText();
    void onVideoTap();
    void videoOffer();
    void startVideo();
    void onCoinsChanged(const engine::Event& e);
    void onSpinComplete(const std::shared_ptr<Prize>& prize);
    void spinFromVideo();
    bool closingOrGone() const;
    engine::ListenerId m_coinsListener = 0;
    bool m_destroyed = false;
    double m_wheelTop = 0, m_wheelBottom = 0; // at rest, in the content's units
};

using WheelContentPtr = std::shared_ptr<WheelContent>;

std::shared_ptr<WheelContent> create(WheelContent::Options options = {});

} // namespace vendrix::popup_wheel
