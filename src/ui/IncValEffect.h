// A number that counts up from 0 to its final value on a layered text, with one pulse while it
// counts (the prize count of the prize popup).
#pragma once
#include <memory>
#include <string>

#include "ui/DText.h"

namespace vendrix::IncValEffect {

struct Options {
    engine::Group* parent = nullptr;
    std::string font{};
    double fontSize = 24;
    std::string t1Color = "#eff1f2";
    int lastVal = 0;         // 0 or more
    double totalTime = 1000; // ms of the count
    double delay = 0;        // ms before it starts
};

// Up to 30 in steps of 1 from 0; above, floor(lastVal / 2) steps of 2 from lastVal - 2n; each
// shown totalTime / n ms, then lastVal.
DTextPtr create(const Options& options);

} // namespace vendrix::IncValEffect
