// The two-state skeleton switch of the sound settings: a short touch flips it (on shows green,
// off red) and tells the owner; a long touch only replays the press of the unchanged state. It
// plays no sound of its own.
#pragma once
#include <functional>
#include <string>

#include "ui/SkeletonView.h"

namespace vendrix {

struct SpineToggleOptions {
    std::string atlasFile = "vendrix.atlas";
    std::string jsonFile;
    bool state = true;
    engine::Group* parent = nullptr;
    std::function<void(bool)> onToggled;
};

class SpineToggle : public SkeletonView {
  public:
    std::string_view typeName() const override { return "SpineToggle"; }
    // A touch shorter than this flips the state.
    static constexpr double kFlipMs = 500;
    static constexpr double kSpeed = 1.25;

    static std::shared_ptr<SpineToggle> create(SpineToggleOptions options);

    bool toggleState = true;
    bool prevToggleState = true;
    double startTouchTime = 0;
    std::function<void(bool)> onToggled;

  private:
    friend std::shared_ptr<SpineToggle> makeView<SpineToggle>();
    SpineToggle() = default;
    bool touch(engine::Event& e);
    void release(bool flip);
};

using SpineTogglePtr = std::shared_ptr<SpineToggle>;

} // namespace vendrix
