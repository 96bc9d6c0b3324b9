// Two small toggles: a picture that swaps between an on and an off image, and a group that shows
// one of two objects by its state.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix {

class ToggleButton : public engine::Group {
  public:
    // The on picture when state is true, else the off one; tint is a hex colour text.
    static std::shared_ptr<ToggleButton> create(engine::Group* parent, const std::string& onImage,
                                                const std::string& offImage, bool state,
                                                std::optional<std::string> tint = {});
    std::string_view typeName() const override { return "ToggleButton"; }
    // Flips the state and shows the other picture, tinted again.
    void toggle();

    bool state = false;
    std::shared_ptr<engine::Image> onImg, offImg;

  private:
    ToggleButton() = default;
    void show();
    std::optional<std::string> m_tint;
};

class ToggleableItem : public engine::Group {
  public:
    static std::shared_ptr<ToggleableItem> create(engine::DisplayObjectPtr enabledObject,
                                                  engine::DisplayObjectPtr disabledObject,
                                                  bool state = false);
    std::string_view typeName() const override { return "ToggleableItem"; }
    // Sets the state and the visibility, then tells onToggled when the owner set it.
    void setState(bool s);
    void select() { setState(true); }
    void deselect() { setState(false); }
    void toggle() { setState(!state); }

    bool state = false;
    std::function<void(ToggleableItem&, bool)> onToggled;

  private:
    ToggleableItem() = default;
    engine::DisplayObjectPtr m_enabled, m_disabled;
};

} // namespace vendrix
