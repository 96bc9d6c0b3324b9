// A layered text typed in one character at a time. The typed text has a fixed box as wide as the
// whole text, so every prefix stands where it stands in the whole text.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/timer.h"
#include "ui/DText.h"

namespace vendrix {

struct IncrementalTextOptions {
    // parent (required), text, font, size and any further layered-text options.
    DTextOptions text{};
    double startDelay = 400;
    double intraDelay = 68;
};

class IncrementalText : public engine::Group {
  public:
    static std::shared_ptr<IncrementalText> create(const IncrementalTextOptions& options);
    std::string_view typeName() const override { return "IncrementalText"; }

    DTextPtr text;
    // Stops the typing; what shows so far stays.
    void clear();

    // The characters of a text, whole code points (never half a letter).
    static std::vector<std::string> characters(const std::string& text);

  private:
    IncrementalText() = default;
    std::vector<engine::TimerHandle> m_steps;
};

} // namespace vendrix
