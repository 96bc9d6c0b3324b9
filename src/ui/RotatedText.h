// A few words laid out right to left on a gentle arch: each word a layered text, turned by its
// distance from the centre and lowered by its square, so the row curves like a banner.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/DText.h"

namespace vendrix {

struct RotatedTextOptions {
    engine::Group* parent = nullptr;  // required
    std::vector<std::string> texts{}; // the words, first at the right
    std::string text{};               // split into its words when texts is empty
    std::string font{};
    double fontSize = 24;
    std::optional<double> delta{}; // gap between words; 18 for exactly two words, else 10
    double factor = 1;
    bool animate = false; // the words pop in one after another
};

class RotatedText : public engine::Group {
  public:
    static std::shared_ptr<RotatedText> create(const RotatedTextOptions& options);
    std::string_view typeName() const override { return "RotatedText"; }

    std::vector<DTextPtr> texts; // right to left

    struct Place {
        double x, y, rotation;
    };
    // Where words of these widths stand: centred row, right to left, on the arch.
    static std::vector<Place> layout(const std::vector<double>& widths, double gap, double factor);
    static std::vector<std::string> words(const std::string& text);

  private:
    RotatedText() = default;
};

} // namespace vendrix
