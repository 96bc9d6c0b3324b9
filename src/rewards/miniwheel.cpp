/*
 * Builds a half-hidden, turning wheel with a pointer that changes colour, and animates its arrival
 * and departure. create assembles the pieces, plays the intro if asked and starts spin. From then
 * on tween proxies do the work: two are summed into the disc's rotation, and two others, one after
 * the other, choose the pointer's colour. Callbacks hold the wheel weakly, so a running animation
 * does not keep it alive through them. hide stops the colour proxies but leaves the disc turning.
 */
#include "rewards/miniwheel.h"

#include <cmath>

#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/timer.h"

namespace vendrix::miniwheel {

using namespace engine;

namespace {

constexpr double kQuickMs = 500, kEndlessMs = 10000;
constexpr double kQuickStart = 150, kEndlessStart = 650;
constexpr double kPointerScale = 0.4;
constexpr double kTitleWipe = 200; // the title's mask stands this far left of the middle at rest
constexpr const char* kMaskFile = "res2/mask/rect_248.png";

std::shared_ptr<Image> picture(const char* file, Group* parent, const char* name) {
    auto p = Image::create(file, 0, 0, parent);
    if (p) p->name = name;
    return p;
}

// A mask of the 248-unit rectangle as wide as the screen.
MaskPtr screenWideMask(DisplayObject& o) {
    auto m = Mask::load(kMaskFile);
    if (!m) return nullptr;
    o.setMask(m);
    // The scale is the screen width over the mask's own 248 units: a width of 744 gives 3.
    o.setProperty("maskScaleX", Display::get().actualContentWidth() / 248);
    return m;
}

} // namespace

// Sectors are 60 degrees wide and sector 1 is centred on 0, hence the shift by 30: 0 gives 1, 30
// gives 2 and 330 gives 1 again. fmod keeps the sign, so -40 becomes -10, then 350, which is
// sector 6. Rotations past a full turn wrap, which the endless proxy relies on.
int MiniWheel::pointerSector(double rotation) {
    double a = std::fmod(rotation + 30, 360.0);
    if (a < 0) a += 360;
    return static_cast<int>(std::floor(a / 60)) + 1;
}

WheelPointer::Colour MiniWheel::sectorColour(int sector) {
    // CYAN, BLUE, PURP, RED, BLACK, GREEN from sector 1.
    static constexpr double kHue[6] = {0, 340, 276, 161, -1, 91};
    // Sector 5, black, has no hue, so its -1 in the table is only a filler and is never returned.
    if (sector < 1 || sector > 6 || sector == 5) return std::nullopt;
    return kHue[sector - 1];
}

// The wheel must be held by a shared_ptr before spin runs, because spin calls shared_from_this.
// Pictures that fail to load are skipped, and without the disc discHeight is 0.
MiniWheelPtr create(Options options, Group* parent) {
    auto w = std::make_shared<MiniWheel>();
    w->name = "miniwheel";
    if (parent) parent->insert(w);
    w->intro = options.intro;
    w->startDelay = options.startDelay;
    const double screenW = Display::get().actualContentWidth();

    // Only the disc's upper half shows: the mask ends 12 units under its centre, on the band.
    w->clip = Group::create(w.get());
    w->clip->name = "miniwheelClip";
    w->background = picture("res2/home/home_wheel_bg.png", w->clip.get(), "miniwheelBg");
    w->wheel = picture("res2/home/home_wheel.png", w->clip.get(), "miniwheelDisc");
    w->discHeight = w->wheel ? w->wheel->height() : 0;
    if (w->background) w->background->y = -w->background->height() / 2 + 12;
    if (screenWideMask(*w->clip)) {
        // For a disc 400 high the mask is 250 high with its middle at -113, so it reaches from
        // -238 down to 12, where the band begins. Height and position must change together to keep
        // that lower edge.
        w->clip->setProperty("maskScaleY", (w->discHeight / 2 + 24 + 26) / 248);
        w->clip->setProperty("maskY", -w->discHeight / 4 - 13);
    }
    // The band stands outside the mask, which ends where it begins.
    w->band = picture("res2/home/home_wheel_overlay.png", w.get(), "miniwheelBand");
    if (w->band) w->band->y = w->band->height() / 2 + 12;

    w->title = picture("res2/home/home_wheel_text.png", w.get(), "miniwheelTitle");
    w->restTitleMaskX = screenW / 2 - kTitleWipe;
    if (w->title) {
        w->title->y = -w->discHeight / 2 - 8;
        if (screenWideMask(*w->title)) w->title->setProperty("maskX", w->restTitleMaskX);
    }

    w->pointer =
        WheelPointer::create({.size = kPointerScale, .place = kPointerScale, .parent = w.get()});
    w->pointer->y = 10;
    w->pointer->currColorIndex = 1; // the diamond keeps its own colour until the first change

    // The pieces arrive in turn: the disc rises from one disc height below, then background and
    // band fade in, the title is uncovered and the pointer appears last.
    if (w->intro) {
        const double d = w->startDelay;
        if (w->wheel)
            transition::from(w->wheel, {.props = {{"y", w->wheel->y + w->discHeight}},
                                        .delay = d,
                                        .easing = comm_utils::inOutCubicOvershoot2});
        for (auto& o : {w->background, w->band})
            if (o) transition::from(o, {.props = {{"alpha", 0}}, .time = 800, .delay = d + 100});
        if (w->title && w->title->mask()) {
            // The mask is as wide as the screen, so its left edge moves from 200 right of the
            // title's middle to 200 left of it. The title is uncovered from right to left,
            // whatever the screen width.
            w->title->setProperty("maskX", screenW / 2 + kTitleWipe);
            transition::to(
                w->title, {.props = {{"maskX", w->restTitleMaskX}}, .time = 800, .delay = d + 500});
        }
        transition::from(w->pointer, {.props = {{"alpha", 0}}, .delay = d + 600});
    }
    w->spin(w->startDelay);
    return w;
}

// The quick turns and the endless turn overlap in time. Adding two proxies lets both move the
// disc, where two transitions on its rotation would overwrite each other.
void MiniWheel::turnDisc() {
    if (wheel && m_quick && m_endless) wheel->rotation = m_quick->get("r") + m_endless->get("r");
}

// Each lap adds 360 to r and on completion starts the next without delay, so r keeps growing: 360,
// 720, 1080. Time is 10 seconds a lap.
void MiniWheel::endless(const std::shared_ptr<TweenProxy>& proxy, double delay) {
    std::weak_ptr<TweenProxy> weakProxy = proxy;
    std::weak_ptr<MiniWheel> weak = std::static_pointer_cast<MiniWheel>(shared_from_this());
    transition::to(proxy, {.props = {{"r", 360}},
                           .time = kEndlessMs,
                           .delay = delay,
                           .delta = true,
                           .onComplete =
                               [weak, weakProxy] {
                                   auto w = weak.lock();
                                   auto p = weakProxy.lock();
                                   if (w && p) w->endless(p, 0);
                               },
                           .owner = Owner(shared_from_this())});
}

void MiniWheel::spin(double delay) {
    // The wheel holds the proxies, so a strong pointer inside their steps would form a cycle and
    // keep it from being freed.
    std::weak_ptr<MiniWheel> weak = std::static_pointer_cast<MiniWheel>(shared_from_this());
    auto discStep = [weak](const TweenProxy&) {
        if (auto w = weak.lock()) w->turnDisc();
    };
    auto colourStep = [weak](const TweenProxy& p) {
        if (auto w = weak.lock()) {
            const int sector = pointerSector(p.get("r"));
            w->pointer->showSector(sector, sectorColour(sector));
        }
    };
    const Owner owner(shared_from_this());
    m_quick = TweenProxy::create({{"r", 0}}, discStep);
    m_endless = TweenProxy::create({{"r", 0}}, discStep);
    // The three turns start 150, 650 and 1150 ms after delay and end at 1650. Being deltas, they
    // add up to 1080 degrees, while the endless turn already joins in at 650.
    for (int i = 0; i < 3; ++i)
        transition::to(m_quick, {.props = {{"r", 360}},
                                 .time = kQuickMs,
                                 .delay = delay + kQuickStart + kQuickMs * i,
                                 .easing = "outBack",
                                 .delta = true,
                                 .owner = owner});
    endless(m_endless, delay + kEndlessStart);

    // The colours follow their own proxies, not the disc's angle. The first runs through all six
    // sectors from 150 to 650 ms, and the second takes over exactly then, changing sector about
    // every 1.7 seconds. This needs kEndlessStart to equal kQuickStart + kQuickMs, or the two
    // would overlap or leave a pause.
    spinTrans1 = TweenProxy::create({{"r", 0}}, colourStep);
    transition::to(
        spinTrans1,
        {.props = {{"r", 360}}, .time = kQuickMs, .delay = delay + kQuickStart, .owner = owner});
    spinTrans2 = TweenProxy::create({{"r", 0}}, colourStep);
    endless(spinTrans2, delay + kEndlessStart);
    glowDiamond(delay + 800);
}

// The y of 10 matches the pointer's own place set in create, so the two must be moved together.
void MiniWheel::glowDiamond(double delay) {
    pointer->glowDiamond(
        delay, {.y = 10, .maskScale = kPointerScale, .fromX = -40, .fromY = -40, .fadeIn = true});
}

// Each from takes the present value as its goal, so the pieces must stand at their rest places
// when this is called. The spin is not restarted.
void MiniWheel::show(double delay) {
    if (wheel)
        transition::from(wheel, {.props = {{"y", wheel->y + discHeight}},
                                 .delay = delay,
                                 .easing = comm_utils::inOutCubicOvershoot2});
    transition::from(pointer, {.props = {{"alpha", 0}, {"xScale", 0.1}},
                               .time = 500,
                               .delay = delay,
                               .easing = comm_utils::inOutCubicOvershoot2});
    if (title)
        transition::from(
            title,
            {.props = {{"y", title->y - 70}, {"alpha", 0}}, .time = 500, .delay = delay + 100});
    for (auto& o : {background, band})
        if (o) transition::from(o, {.props = {{"alpha", 0}}, .time = 400, .delay = delay + 200});
}

// Moves the pieces out by the same offsets show brings them in from. The end is tied to the
// background, whose fade is over 500 ms after delay.
void MiniWheel::hide(double delay, std::function<void()> onDone) {
    if (wheel)
        transition::to(
            wheel, {.props = {{"y", wheel->y + discHeight}}, .delay = delay, .easing = "inBack"});
    transition::to(pointer, {.props = {{"alpha", 0}, {"xScale", 0.1}},
                             .time = 300,
                             .delay = delay,
                             .easing = "inBack"});
    if (title)
        transition::to(
            title,
            {.props = {{"y", title->y - 70}, {"alpha", 0}}, .time = 300, .delay = delay + 100});
    if (band) transition::to(band, {.props = {{"alpha", 0}}, .time = 400, .delay = delay + 100});
    std::weak_ptr<MiniWheel> weak = std::static_pointer_cast<MiniWheel>(shared_from_this());
    auto done = [weak, onDone = std::move(onDone)] {
        if (auto w = weak.lock()) {
            // The disc turns on under the mask; only the pointer stops following it.
            for (auto* t : {&w->spinTrans1, &w->spinTrans2})
                if (*t) transition::cancel(*t);
        }
        if (onDone) onDone();
    };
    if (background)
        transition::to(background, {.props = {{"alpha", 0}},
                                    .time = 400,
                                    .delay = delay + 100,
                                    .onComplete = std::move(done)});
    else
        performWithDelay(delay + 500, std::move(done), 1, Owner(shared_from_this()));
}

// Shrinks the whole group to half size while fading it out; the group is not taken out of its
// parent here.
void MiniWheel::detach(double delay) {
    transition::to(shared_from_this(), {.props = {{"xScale", 0.5}, {"yScale", 0.5}, {"alpha", 0}},
                                        .time = 100,
                                        .delay = delay,
                                        .easing = "outBack"});
}

} // namespace vendrix::miniwheel
