// A number badge: a square picture with a centred count that pops in when the count becomes
// positive and hides at 0. Hidden means alpha 0.
#pragma once
#include <memory>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace vendrix {

class badge : public engine::Group {
  public:
    // parent is required; the picture is 2 size square, the number at most size high.
    static std::shared_ptr<badge> create(engine::Group& parent, double x, double y, double size,
                                         int number, double delay = 0);
    std::string_view typeName() const override { return "badge"; }

    // n > 0 while hidden and showing "0": pops in after the delay (scale 0.1 to 1, alpha to 1,
    // 500 ms). n = 0: hidden at once. The text always becomes n.
    void setNumber(int n);

    std::shared_ptr<engine::Image> picture;
    std::shared_ptr<engine::Text> text;

  private:
    badge() = default;
    double m_delay = 0;
};

} // namespace vendrix
