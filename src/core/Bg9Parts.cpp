/*
 * Assembles resizable panels from nine images and keeps them joined when the height changes.
 * Bg9Parts::create() uses separate pictures, mirrored on request, while SimpleBg9Parts::create()
 * turns one corner and one side picture into all the border pieces. Both measure the corners
 * first, derive the inner area from them and place everything around the origin. updateHeight()
 * serves both kinds, so it depends on the rotation flag and corner size that the second kind
 * records. GreenTag is a separate three-piece strip of fixed height.
 */
#include "core/Bg9Parts.h"

#include <utility>
#include <vector>

namespace vendrix {

using engine::Image;
using engine::ImageRect;
using ImagePtr = std::shared_ptr<Image>;

namespace {

// A picture that failed to load counts as size 0, so the layout goes on without it.
double w(const ImagePtr& p) {
    return p ? p->width() : 0;
}
double h(const ImagePtr& p) {
    return p ? p->height() : 0;
}
void place(const ImagePtr& p, double x, double y) {
    if (!p) return;
    p->x = x;
    p->y = y;
}

// One piece's new values, set at once or tweened.
struct Change {
    ImagePtr piece;
    std::vector<std::pair<std::string, double>> props;
};

// The dialog frames' margins: 100 more on both sides when asked.
constexpr double kPopupMargins = 100;
// The 100 is added once to each dimension: 600 becomes 700, which is 50 more at each edge of a
// centred panel.
double withMargins(double size, bool addMargins) {
    return addMargins ? size + kPopupMargins : size;
}

// All pieces share one time and easing, so they move in step and no seam opens during the tween.
void apply(const std::vector<Change>& changes, const Bg9Parts::HeightOptions& o) {
    for (const auto& ch : changes) {
        if (!ch.piece) continue;
        if (!o.anim) {
            for (const auto& [key, value] : ch.props)
                ch.piece->setProperty(key, value);
            continue;
        }
        engine::TransitionParams p;
        p.props = ch.props;
        p.time = o.animTime;
        p.easing = o.ease;
        engine::transition::to(ch.piece, std::move(p));
    }
}

} // namespace

std::shared_ptr<Bg9Parts> Bg9Parts::create(const Options& o) {
    std::shared_ptr<Bg9Parts> panel(new Bg9Parts());
    panel->x = o.x;
    panel->y = o.y;
    auto natural = [&](const std::string& name, bool mirror) {
        auto img = Image::create(o.base + name + ".png", 0, 0);
        if (img && mirror) img->xScale = -1;
        return img;
    };
    auto stretched = [&](const std::string& name, double pw, double ph, bool mirror) {
        auto img = ImageRect::create(o.base + name + ".png", pw, ph);
        if (img && mirror) img->xScale = -1;
        return img;
    };
    panel->tl = natural(o.tl, o.mirror_tl);
    panel->tr = natural(o.tr, o.mirror_tr);
    panel->bl = natural(o.bl, o.mirror_bl);
    panel->br = natural(o.br, o.mirror_br);

    // The left corners set the measures for both sides, so the right ones are expected to match
    // them. For 600 x 400 with corners 50 wide, 60 high at the top and 40 at the bottom, the inner
    // area is 500 x 300, the columns stand at -275 and 275, and the rows at -180 and 170.
    const double th = h(panel->tl), bh = h(panel->bl), sw = w(panel->tl);
    const double iw = o.width - 2 * sw, ih = o.height - th - bh;
    const double leftX = -iw / 2 - sw / 2, rightX = iw / 2 + sw / 2;
    const double topY = -ih / 2 - th / 2, bottomY = ih / 2 + bh / 2;
    place(panel->tl, leftX, topY);
    place(panel->tr, rightX, topY);
    place(panel->bl, leftX, bottomY);
    place(panel->br, rightX, bottomY);

    panel->t = stretched(o.t, iw, th, false);
    panel->b = stretched(o.b, iw, bh, false);
    place(panel->t, 0, topY);
    place(panel->b, 0, bottomY);
    panel->ls = stretched(o.ls, w(panel->tl), ih, o.mirror_ls);
    panel->rs = stretched(o.rs, w(panel->tr), ih, o.mirror_rs);
    // Placed by the side's own width, so its inner edge meets the centre.
    place(panel->ls, -iw / 2 - w(panel->ls) / 2, 0);
    place(panel->rs, iw / 2 + w(panel->rs) / 2, 0);
    panel->c = stretched(o.c, iw, ih, false);

    // The centre first, so the frame's pieces lie over its edges.
    for (auto& p : {panel->c, panel->t, panel->b, panel->ls, panel->rs, panel->tl, panel->tr,
                    panel->bl, panel->br})
        if (p) panel->insert(p);
    if (o.parent) o.parent->insert(panel);
    return panel;
}

// One set of pictures serves both halves: the right corners and side are the left ones mirrored.
std::shared_ptr<Bg9Parts> Bg9Parts::newSimplePopup(engine::Group* parent, double width,
                                                   double height, bool addMargins) {
    Options o;
    o.parent = parent;
    o.base = "res2/popup/popup_simple_";
    o.tl = o.tr = "corner_top";
    o.mirror_tr = true;
    o.t = "top";
    o.b = "bottom";
    o.ls = o.rs = "side";
    o.mirror_rs = true;
    o.c = "center";
    o.bl = o.br = "corner_bottom";
    o.mirror_br = true;
    o.width = withMargins(width, addMargins);
    o.height = withMargins(height, addMargins);
    return create(o);
}

// A turned piece reports its size before rotation, so a rotated panel uses the stored corner size
// for its two rows. This must agree with how create() laid the panel out, as updateHeight() works
// from the difference.
double Bg9Parts::panelHeight() const {
    return m_rotated ? h(c) + 2 * m_s : h(c) + h(t) + h(b);
}

// The change is split evenly unless changeSide is "top" or "bottom", which moves that row alone.
// Take rows 50 high around a centre of 200, standing at -125 and 125. Going from 300 to 400 with
// "top" puts the top row at -225, leaves the bottom at 125, makes the centre 300 high and moves
// its middle to -50.
void Bg9Parts::updateHeight(double newHeight, const HeightOptions& o) {
    const double d = newHeight - panelHeight();
    double topShift = d / 2, bottomShift = d / 2;
    if (o.changeSide == "top")
        topShift = d, bottomShift = 0;
    else if (o.changeSide == "bottom")
        topShift = 0, bottomShift = d;

    const double inner = h(c) + d;
    // Rows are shifted from where they stand now, so repeated calls add up, and a panel grown on
    // one side keeps its offset.
    const double topY = (tl ? tl->y : 0) - topShift;
    const double bottomY = (bl ? bl->y : 0) + bottomShift;
    // The middle band fills exactly the space between the rows' inner edges, so no gap opens
    // above or below it whatever the rows' heights.
    const double top = m_rotated ? m_s : h(tl), bottom = m_rotated ? m_s : h(bl);
    const double midY = ((topY + top / 2) + (bottomY - bottom / 2)) / 2;

    // Sides of a rotated panel stand on end: their unrotated width runs along the height.
    const char* sideLength = m_rotated ? "width" : "height";
    apply({{c, {{"height", inner}, {"y", midY}}},
           {ls, {{sideLength, inner}, {"y", midY}}},
           {rs, {{sideLength, inner}, {"y", midY}}},
           {tl, {{"y", topY}}},
           {tr, {{"y", topY}}},
           {t, {{"y", topY}}},
           {bl, {{"y", bottomY}}},
           {br, {{"y", bottomY}}},
           {b, {{"y", bottomY}}}},
          o);
}

// Gives the SimpleBg9Parts functions access to the constructor and the rotation fields of
// Bg9Parts.
struct SimpleBg9PartsAccess {
    static std::shared_ptr<Bg9Parts> make() { return std::shared_ptr<Bg9Parts>(new Bg9Parts()); }
    static void setRotated(Bg9Parts& p, double s) {
        p.m_rotated = true;
        p.m_s = s;
    }
};

namespace SimpleBg9Parts {

std::shared_ptr<Bg9Parts> create(const Options& o) {
    auto panel = SimpleBg9PartsAccess::make();
    panel->x = o.x;
    panel->y = o.y;
    const std::string corner = o.base + o.corner + ".png";
    const std::string side = o.base + o.side + ".png";
    auto turned = [&](double rotation) {
        auto img = Image::create(corner, 0, 0);
        if (img) img->rotation = rotation;
        return img;
    };
    // The picture is drawn for the top right corner; each further 90 degrees carries it clockwise
    // to the bottom right, bottom left and top left.
    panel->tr = turned(0);
    panel->tl = turned(270);
    panel->bl = turned(180);
    panel->br = turned(90);
    // One size serves both axes, so the corner picture must be square: a quarter turn swaps its
    // width and height. For 500 x 300 with s = 40 the inner area is 420 x 220, the columns stand
    // at -230 and 230, and the rows at -130 and 130.
    const double s = w(panel->tr);
    SimpleBg9PartsAccess::setRotated(*panel, s);

    const double iw = o.width - 2 * s, ih = o.height - 2 * s;
    const double leftX = -(iw / 2 + s / 2), rightX = iw / 2 + s / 2;
    const double topY = -(ih / 2 + s / 2), bottomY = ih / 2 + s / 2;
    place(panel->tl, leftX, topY);
    place(panel->tr, rightX, topY);
    place(panel->bl, leftX, bottomY);
    place(panel->br, rightX, bottomY);

    // The length is always the image's own width, also for the pieces standing on end, which is
    // why updateHeight() changes "width" on the sides of such a panel.
    auto edge = [&](double length, double rotation, double x, double y) {
        auto img = ImageRect::create(side, length, s);
        if (!img) return img;
        img->rotation = rotation;
        place(img, x, y);
        return img;
    };
    panel->t = edge(iw, 0, 0, topY);
    panel->b = edge(iw, 180, 0, bottomY);
    panel->ls = edge(ih, 270, leftX, 0);
    panel->rs = edge(ih, 90, rightX, 0);
    panel->c = ImageRect::create(o.base + o.center + ".png", iw, ih);

    // Centre first here too, so the border covers its edges.
    for (auto& p : {panel->c, panel->t, panel->b, panel->ls, panel->rs, panel->tl, panel->tr,
                    panel->bl, panel->br})
        if (p) panel->insert(p);
    if (o.parent) o.parent->insert(panel);
    return panel;
}

std::shared_ptr<Bg9Parts> newSimplePopup(engine::Group* parent, double width, double height,
                                         bool addMargins) {
    Options o;
    o.parent = parent;
    o.base = "res2/gameplay/";
    o.corner = "img_corner";
    o.side = "img_side";
    o.center = "img_center";
    o.width = withMargins(width, addMargins);
    o.height = withMargins(height, addMargins);
    return create(o);
}

} // namespace SimpleBg9Parts

std::shared_ptr<GreenTag> GreenTag::create(const Options& o) {
    std::shared_ptr<GreenTag> tag(new GreenTag());
    // The caps keep their own size outside this middle part. A width of 100 gives a middle of 85,
    // with the caps starting at -42.5 and 42.5, so the whole is 100 wide when the two caps add up
    // to 15.
    const double cw = o.width - 15;
    tag->c = ImageRect::create("res2/gameplay/header/tagGreenC.png", cw, 69, tag.get());
    tag->l = Image::create("res2/gameplay/header/tagGreenL.png", 0, 2, tag.get());
    tag->r = Image::create("res2/gameplay/header/tagGreenR.png", 0, 2, tag.get());
    if (tag->c) tag->c->y = 2;
    if (tag->l) tag->l->x = -cw / 2 - w(tag->l) / 2;
    if (tag->r) tag->r->x = cw / 2 + w(tag->r) / 2;
    if (o.parent) o.parent->insert(tag);
    return tag;
}

} // namespace vendrix
