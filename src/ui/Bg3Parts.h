// The three-part strip: two ends at their natural size and a centre stretched between them, so
// name plates, tags and tracks keep crisp ends at any width. The strip's origin is its centre.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/transition.h"

namespace vendrix {

class Bg3Parts : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double x = 0, y = 0;
        std::string base;                // prefix of the three file names
        std::string left, right, center; // file names with extension
        double scale = 1;
        bool mirrorLeft = false, mirrorRight = false;
        double width = 0; // the whole strip at scale 1; with pureWidth, the centre alone
        bool pureWidth = false;
        std::optional<std::string> color; // hex tint of all three pieces
    };
    struct ChangeWidthOptions {
        double delay = 0;
        double time = 500;
        engine::EasingRef transition{};
    };

    static std::shared_ptr<Bg3Parts> create(const Options& options);
    std::string_view typeName() const override { return "Bg3Parts"; }

    // Animates the centre to width w; the ends follow, flush against its edges.
    void changeWidth(double w, const ChangeWidthOptions& options);
    void changeWidth(double w) { changeWidth(w, ChangeWidthOptions{}); }

    // A piece whose picture is missing stays null; the others are laid out as if it were 0 wide.
    std::shared_ptr<engine::Image> left, center, right;

  private:
    Bg3Parts() = default;
};

// The tag behind the count of the board's hint buttons: a strip of centre width - 20.
namespace BlueTag {
struct Options {
    engine::Group* parent = nullptr;
    double width = 0;
};
std::shared_ptr<Bg3Parts> create(const Options& options);
} // namespace BlueTag

} // namespace vendrix
