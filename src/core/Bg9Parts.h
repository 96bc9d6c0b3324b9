// Nine-part panels: four corners at their natural size, four edges and a centre stretched between
// them, so dialog frames keep crisp corners at any size. Bg9Parts draws nine pictures of its own;
// SimpleBg9Parts turns one corner and one edge picture into all four places. The origin is the
// panel's centre; its width never changes after construction, its height through updateHeight.
#pragma once
#include <memory>
#include <string>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/transition.h"

namespace vendrix {

class Bg9Parts : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double x = 0, y = 0;
        std::string base; // prefix; each piece is base + name + ".png"
        std::string tl, tr, bl, br, t, b, ls, rs, c;
        bool mirror_tl = false, mirror_tr = false, mirror_bl = false, mirror_br = false;
        bool mirror_ls = false, mirror_rs = false;
        double width = 0, height = 0;
    };
    struct HeightOptions {
        std::string changeSide = "both"; // "top", "bottom", anything else: both
        bool anim = false;
        double animTime = 250;
        engine::EasingRef ease = "outQuad";
    };

    static std::shared_ptr<Bg9Parts> create(const Options& options);
    // The common dialog frame; addMargins makes it 100 wider and 100 higher than asked.
    static std::shared_ptr<Bg9Parts> newSimplePopup(engine::Group* parent, double width,
                                                    double height, bool addMargins = false);
    std::string_view typeName() const override { return "Bg9Parts"; }

    // Gives the panel the total height h, growing or shrinking at the side(s) named.
    void updateHeight(double h, const HeightOptions& options);
    void updateHeight(double h) { updateHeight(h, HeightOptions{}); }
    // Total height as the pieces stand (centre plus the two rows).
    double panelHeight() const;

    // A piece whose picture is missing stays null.
    std::shared_ptr<engine::Image> tl, tr, bl, br, t, b, ls, rs, c;

  private:
    friend struct SimpleBg9PartsAccess;
    Bg9Parts() = default;
    // Rotated-piece panels: every edge is s thick and the sides are turned on end.
    bool m_rotated = false;
    double m_s = 0;
};

namespace SimpleBg9Parts {
struct Options {
    engine::Group* parent = nullptr;
    double x = 0, y = 0;
    std::string base, corner, side, center; // pieces are base + name + ".png"
    double width = 0, height = 0;
};
std::shared_ptr<Bg9Parts> create(const Options& options);
// A frame from res2/gameplay/img_{corner, side, center}; addMargins adds 100 to both sides.
std::shared_ptr<Bg9Parts> newSimplePopup(engine::Group* parent, double width, double height,
                                         bool addMargins = false);
} // namespace SimpleBg9Parts

// The green price tag: a centre of (width - 15) x 69 with its two ends flush against it.
class GreenTag : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        double width = 0;
    };
    static std::shared_ptr<GreenTag> create(const Options& options);
    std::string_view typeName() const override { return "GreenTag"; }
    std::shared_ptr<engine::Image> l, c, r;

  private:
    GreenTag() = default;
};

} // namespace vendrix
