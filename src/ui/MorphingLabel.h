// A label whose text changes with a cross-fade: the old text stretches to the new one's width
// while it fades, and the new text grows from the old width while it appears. A layered text when
// created with a blur, else a plain text.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/color.h"
#include "engine/display_object.h"
#include "ui/DText.h"

namespace vendrix {

struct LabelOptions {
    // Text, font, size, align, box, position and parent; the colours and offsets when layered.
    DTextOptions text = defaults();
    // Either one makes the label a layered text.
    std::optional<double> blurRange{}, blurSigma{};

    static DTextOptions defaults() {
        DTextOptions o;
        o.fontSize = 22;
        return o;
    }
};

class MorphingLabel : public engine::Group {
  public:
    static std::shared_ptr<MorphingLabel> newLabel(const LabelOptions& options);
    std::string_view typeName() const override { return "MorphingLabel"; }

    bool isDtext = false;
    bool initializedWithWidth = false;
    engine::TextAlign align = engine::TextAlign::Center;
    std::string font;
    double fontSize = 22;
    double blurRange = 9, blurSigma = 128;
    bool skipT2 = false;
    std::optional<engine::Color> textColor;
    std::weak_ptr<engine::DisplayObject> _copyLabel;

    // The text layer: a layered text or a plain text.
    DTextPtr dtext;
    engine::TextPtr plain;

    const std::string& text() const;
    // Nothing when the text is the current one; onComplete when the new text fully shows.
    void morphText(const std::string& newText, double timeMs = 300, double delayMs = 0,
                   std::function<void()> onComplete = {});
    void morphText(double number, double timeMs = 300, double delayMs = 0,
                   std::function<void()> onComplete = {});
    // The plain text's colour, remembered for the fading copy of the next change.
    void setFillColor(float r, float g, float b, float a = 1);

  private:
    MorphingLabel() = default;
    engine::DisplayObjectPtr makeCopy(const std::string& oldText) const;
    DTextOptions m_options;
};

using MorphingLabelPtr = std::shared_ptr<MorphingLabel>;

} // namespace vendrix
