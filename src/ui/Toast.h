// Toasts: a short message in a dark rounded box that fades in, stays, fades out and removes
// itself. Toasts shown while others still show stack 100 units lower each.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/display_object.h"

namespace vendrix::Toast {

struct Options {
    engine::Group* parent = nullptr; // default: the top layer, so a toast outlives its scene
    std::optional<double> yOffset;   // default: a quarter of the screen height
    std::optional<double> duration;  // ms between fade-in and fade-out; default 1000
    double alpha = 1;
};

class ToastView : public engine::Group {
  public:
    std::string_view typeName() const override { return "Toast"; }
    int toastNum = 0; // its place in the stack when shown

    static std::shared_ptr<ToastView> make() { return std::shared_ptr<ToastView>(new ToastView()); }

  private:
    ToastView() = default;
};

// Without options the toast stays 500 ms between its fade-in and fade-out. Returns its group.
engine::GroupPtr show(const std::string& text, const std::optional<Options>& options = {});

// Toasts counted as showing (what the next toast's place is taken from).
int showing();
// Back to no toasts showing (a fresh run in tests).
void reset();

} // namespace vendrix::Toast
