// A row of clue pictures read right to left (the first at the right), fitted into a box with
// margins and gaps in a fixed ratio. MagicLink joins two pictures by a link sign and slides them
// in; WordAndWord joins two by a plus sign and drops them in one after another; a plain row drops
// them in without a sign. A picture that does not load is left out of the row.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display_object.h"

namespace vendrix {

class ImageSequenceGroup : public engine::Group {
  public:
    enum Type { None = 0, MagicLink = 1, WordAndWord = 2 };

    struct Options {
        engine::Group* parent = nullptr;
        double width = 0, height = 0;
        std::vector<std::string> images; // resource paths in reading order
        Type type = None;
        bool skipShowAnime = false;
    };
    // MagicLink for that type, WordAndWord for any other (a plain row without a type).
    static std::pair<std::shared_ptr<ImageSequenceGroup>, double> create(const Options& options);
    std::string_view typeName() const override { return "ImageSequenceGroup"; }

    // Replays the entrance from its start state (default delay 500 ms).
    void showUp(double delayMs = 500);

    Options options;
    std::vector<engine::DisplayObjectPtr> images; // the sign included
    std::vector<double> homeX;                    // each element's place
    double fitScale = 1;
    bool isImageSeq = true;
    bool hasSign = false;

  private:
    ImageSequenceGroup() = default;
    void layOut();
    void showUpMagicLink(double delayMs);
    void showUpWordAndWord(double delayMs);
};

} // namespace vendrix
