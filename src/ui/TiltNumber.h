// A number drawn with the tilted digit pictures of the book covers, each digit a little higher
// than the one before, with an optional soft shadow under every digit.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"

namespace vendrix::TiltNumber {

struct Options {
    engine::Group* parent = nullptr;
    double x = 0, y = 0;
    long long num = 0;
    bool shadow = false;
    std::optional<std::string> color{}; // hex tint of the digits
};

// One child group per digit, holding the shadow picture (when asked) and the digit picture.
engine::GroupPtr create(const Options& options);

} // namespace vendrix::TiltNumber
