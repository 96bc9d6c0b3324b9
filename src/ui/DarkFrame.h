// A dark frame of any size from nine pictures: four corners kept at their 32-unit size, four edges
// and a centre stretched between them. Three looks; the message bubble uses HintBg.
#pragma once
#include <memory>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix::DarkFrame {

enum class Usage { fillBg = 1, CrossPanle = 2, HintBg = 3 };

inline constexpr double kCorner = 32;

class Frame : public engine::Group {
  public:
    std::string_view typeName() const override { return "DarkFrame"; }
    // Pieces that a size leaves out (or whose picture is missing) stay null.
    std::shared_ptr<engine::Image> tl, tr, bl, br, top, bottom, left, right, center;

    static std::shared_ptr<Frame> make() { return std::shared_ptr<Frame>(new Frame()); }

  private:
    Frame() = default;
};

// The frame centred on its origin, inserted into parent when given. Below 64 on a side the
// corners stand side by side: the frame is drawn 64 on that side.
std::shared_ptr<Frame> create(engine::Group* parent, double width, double height, Usage usage);

} // namespace vendrix::DarkFrame
