// A two-tab switch (male on the right, female on the left) with a plate that slides under the
// selected tab. The light labels show through a mask that moves with the plate, so the selected
// tab reads light on the plate and the other dark on the track.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/text.h"
#include "ui/Bg3Parts.h"
#include "ui/DText.h"

namespace vendrix {

class TabsToggleSwitch : public engine::Group {
  public:
    struct Options {
        double width = 300, height = 80;
        int initialState = 1; // 1 male, 2 female
        // true when male becomes selected, false when female does; called as the plate starts
        // to move.
        std::function<void(bool male)> onToggle;
    };
    static std::shared_ptr<TabsToggleSwitch> create(const Options& options);
    static std::shared_ptr<TabsToggleSwitch> create() { return create(Options{}); }
    std::string_view typeName() const override { return "TabsToggleSwitch"; }

    // Flips the state; the plate and the window slide to the other tab in 200 ms.
    void toggle();
    bool maleSelected() const { return m_male; }

    int initialState = 1;
    std::shared_ptr<Bg3Parts> bg, front;
    engine::GroupPtr maleGroup, femaleGroup, fg;
    std::shared_ptr<engine::Text> maleTextDark, femaleTextDark;
    DTextPtr maleTextLight, femaleTextLight;

  private:
    TabsToggleSwitch() = default;
    double tabX(bool male) const { return male ? m_width / 4 + 10 : -(m_width / 4 + 10); }
    double m_width = 300;
    bool m_male = true;
    std::function<void(bool)> m_onToggle;
};

} // namespace vendrix
