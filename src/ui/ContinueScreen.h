// The tap-to-continue layer: the whole screen dimmed a little, with a beating line asking for a
// tap. It takes every touch; the first tap fades it out, removes it and lets the tutorial go on.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/shapes.h"
#include "engine/text.h"

namespace vendrix::ContinueScreen {

inline constexpr const char* kText = "إضغط على الشاشة للإستمرار...";

struct Options {
    engine::Group* parent = nullptr;
    std::function<void()> onComplete{};
};

class Layer : public engine::Group {
  public:
    std::string_view typeName() const override { return "ContinueScreen"; }
    std::shared_ptr<engine::Rect> dim;
    std::shared_ptr<engine::Text> text;
    bool tapped = false;
    static std::shared_ptr<Layer> make() { return std::shared_ptr<Layer>(new Layer()); }

  private:
    Layer() = default;
};

std::shared_ptr<Layer> show(const Options& options);

} // namespace vendrix::ContinueScreen
