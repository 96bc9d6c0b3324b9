// The row of dots on each card of a deck of two or more: one dot per card, right to left like the
// deck (dot 1 at the right), telling this card (its colour), the other cards and the solved ones.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"

namespace vendrix {

class DotsManager : public engine::Group {
  public:
    enum status { EMPTY = 1, CURRENT = 2, SOLVED = 3 };
    static constexpr double kSpacing = 40;

    struct Options {
        engine::Group* parent = nullptr;
        int count = 0;
        std::vector<bool> isSolvedArr; // per position, position 1 first
        int currIndex = 1;
        bool gold = false;
        int currColor = 0; // this card's tile colour number
    };
    static std::shared_ptr<DotsManager> create(const Options& options);
    std::string_view typeName() const override { return "DotsManager"; }

    struct Dot {
        std::shared_ptr<engine::Image> image;
        status state = EMPTY;
        std::optional<std::string> color; // the tint, when it has one
    };

    void setSolved(int position, bool instant);
    void moveDotLast(int position, bool instant, double delayMs = 0,
                     std::function<void()> onDone = {});
    void highlightDot(int position, double delayMs = 0);
    // Where dot i stands when the row is at rest.
    double dotX(int i) const { return (count - 1) * 20.0 - (i - 1) * kSpacing; }

    int count = 0;
    bool gold = false;
    std::vector<Dot> dotsArray;

  private:
    DotsManager() = default;
    Dot makeDot(status s, int colour, double atX);
};

} // namespace vendrix
