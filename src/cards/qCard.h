// The frame of a clue card at any size: corners at their own size, edges and the inner area
// stretched, from the card image sheet (plain or golden). The frame is drawn around the group's
// origin; below 50 x 65 it keeps that minimum.
#pragma once
#include <memory>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix {

class qCard : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double width = 0, height = 0;
        bool golden = false;
    };
    static std::shared_ptr<qCard> create(const Options& options);
    std::string_view typeName() const override { return "qCard"; }

    // Top left to bottom right; a piece the sheet lacks stays null.
    std::shared_ptr<engine::Image> tl, t, tr, l, c, r, bl, b, br;
    double frameWidth = 0, frameHeight = 0; // as drawn, after the minimum

  private:
    qCard() = default;
};

} // namespace vendrix
