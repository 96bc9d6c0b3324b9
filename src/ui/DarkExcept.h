// The spotlight: the screen darkened all around a clear window over the thing to show, with soft
// edges along the window. The dark panels slide in, can shift the window sideways and slide away
// again; they swallow every touch and tap that lands on them, while touches inside the window reach
// what lies beneath. A panel is made only where there is room for it between the window and the
// screen's edge; moving or hiding a spotlight works on the panels it has, so one that lacks some
// still moves, finishes and calls back on time.
#pragma once
#include <functional>
#include <memory>

#include "engine/display_object.h"
#include "engine/shapes.h"

namespace vendrix::DarkExcept {

struct Options {
    engine::Group* parent = nullptr; // stands at the screen's origin
    double x = 0, y = 0;             // centre of the thing to show
    double width = 0, height = 0;    // its size; the window is 20 larger both ways
    double alpha = 0.5;              // the darkness
    double delay = 0;
    std::function<void()> onComplete{};
};

// One dark side: a rectangle and the soft strip along the window. Its position is 0 while shown.
class Panel : public engine::Group {
  public:
    std::string_view typeName() const override { return "DarkPanel"; }
    std::shared_ptr<engine::Rect> rect, strip;
    static std::shared_ptr<Panel> make() { return std::shared_ptr<Panel>(new Panel()); }

  private:
    Panel() = default;
};

class Overlay : public engine::Group {
  public:
    std::string_view typeName() const override { return "DarkExcept"; }
    // Null where there was no room.
    std::shared_ptr<Panel> top, bottom, left, right;
    // The strips of the top and bottom panels.
    std::shared_ptr<engine::Rect> tg() const { return top ? top->strip : nullptr; }
    std::shared_ptr<engine::Rect> bg() const { return bottom ? bottom->strip : nullptr; }

    // The window's box in the overlay's units, as it was made.
    double windowLeft = 0, windowRight = 0, windowTop = 0, windowBottom = 0;

    // After delay, the side panels and the top and bottom strips shift by dx in 350 ms; the
    // overlay's opacity dips by 0.1 and back meanwhile. onComplete runs when the shift ends.
    void moveToX(double dx, double delay = 0, std::function<void()> onComplete = {});
    // Slides the panels off the screen, then removes the overlay and calls onComplete.
    void hide(double delay = 0, std::function<void()> onComplete = {});
    // Widens the window to the left by w: a new left panel w + 20 further out (off the screen
    // until moveToX brings it in) and top and bottom strips w longer at their left ends.
    void extendLeft(double w);

    static std::shared_ptr<Overlay> make() { return std::shared_ptr<Overlay>(new Overlay()); }

  private:
    Overlay() = default;
    friend std::shared_ptr<Overlay> create(const Options&);
    double m_alpha = 0.5;
    double m_windowH = 0, m_windowY = 0;
};

std::shared_ptr<Overlay> create(const Options& options);

} // namespace vendrix::DarkExcept
