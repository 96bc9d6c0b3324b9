// Push buttons drawn as skeletons: a press plays the press-in animation, the release the
// press-out one, and a label laid on the button rides with its top bone. Without a skeleton file
// the stock button of the colour and the width class is taken.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/transition.h"
#include "ui/SkeletonView.h"

namespace vendrix {

struct SpineButtonOptions {
    std::string atlasFile = "vendrix.atlas";
    std::string jsonFile; // empty: the stock skeleton of color and width
    std::string color = "green";
    std::optional<double> width; // required without jsonFile; chooses the class
    double mix = 0.1;
    std::optional<double> scale;
    engine::Group* parent = nullptr;
    engine::DisplayObjectPtr tag; // the label
    std::string tagParentName = "buttonTop";
    std::string pressInName = "pressIn", pressOutName = "pressOut";
    std::string addIdle; // queued reversed before the press-in animation on every press
    bool noSound = false;
    std::function<bool(engine::Event&)> onTap;
    std::function<bool(engine::Event&)> onDisabledTap;
};

class SpineButton : public SkeletonView {
  public:
    std::string_view typeName() const override { return "SpineButton"; }

    // The width classes of the stock skeletons.
    static constexpr double kClassWidths[4] = {216, 332, 418, 576};
    // The smallest class whose width plus 4 reaches the requested width; 4 when none does.
    static int widthClass(double width);
    static std::string stockFile(const std::string& color, double width);

    static std::shared_ptr<SpineButton> create(SpineButtonOptions options);

    // Nothing unless the state changes; a disabled button stays visibly pressed.
    void setEnabled(bool on);

    std::string tagParentName;
    engine::DisplayObjectPtr tag;
    engine::skeleton::Bone* tagParent = nullptr;
    engine::TransitionHandle tagTrans;
    bool noSound = false;
    bool disabled = false;
    std::string id;

  private:
    friend std::shared_ptr<SpineButton> makeView<SpineButton>();
    SpineButton() = default;
    bool touch(engine::Event& e);
    bool tap(engine::Event& e);
    void scaleTag(double to);

    SpineButtonOptions m_opt;
    double m_tagRestY = 0, m_boneRestY = 0;
};

using SpineButtonPtr = std::shared_ptr<SpineButton>;

} // namespace vendrix
