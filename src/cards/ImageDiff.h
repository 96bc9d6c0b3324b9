// Find the difference: the plain picture in the right half of the box, and at its left the same
// picture with an overlay that holds the differences. Visible at once.
#pragma once
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix {

class ImageDiff : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double width = 0, height = 0;
        std::string srcImage, diffImage;
    };
    // A picture that does not load leaves its half empty.
    static std::shared_ptr<ImageDiff> create(const Options& options);
    std::string_view typeName() const override { return "ImageDiff"; }

    std::shared_ptr<engine::Image> plain;
    engine::GroupPtr changed;
    double scale = 1;

  private:
    ImageDiff() = default;
};

// Two pictures in framed halves with a separator between them; the right one is the first.
class TwoImagesCard : public engine::Group {
  public:
    static constexpr double kMargin = 20, kGap = 20, kSeparator = 2, kInset = 8;
    struct Options {
        engine::Group* parent = nullptr;
        double x = 0, y = 0, width = 0, height = 0;
        double leftRatio = 0.5;
        std::string leftImage, rightImage; // empty: none
    };
    static std::shared_ptr<TwoImagesCard> create(const Options& options);
    std::string_view typeName() const override { return "TwoImagesCard"; }

    engine::GroupPtr leftImageBorder, rightImageBorder;
    std::shared_ptr<engine::Image> separator, leftContent, rightContent;

  private:
    TwoImagesCard() = default;
};

} // namespace vendrix
