#include "rewards/miniwheel.h"

#include <cmath>
#include <numbers>

#include "core/comm/utils.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "ui/colors.h"

namespace vendrix::miniwheel {

using namespace engine;

namespace {
constexpr double kRadius = 200;
// The sectors from the top clockwise, as the pointer names their colours.
constexpr const char* kSectorColours[] = {"#3fd0e6", "#3f7fd1", "#8a4fc4",
                                          "#e0443a", "#2b2b2b", "#4fbf4a"};

// One 60-degree sector with its tip on the disc's centre.
void addSector(Group* disc, int i, const char* colour) {
    const double a0 = (-90.0 - 30.0 + 60.0 * i) * std::numbers::pi / 180.0;
    const double a1 = a0 + 60.0 * std::numbers::pi / 180.0;
    std::vector<Point> pts{{0, 0}};
    for (int k = 0; k <= 12; ++k) {
        double a = a0 + (a1 - a0) * k / 12.0;
        pts.push_back({kRadius * std::cos(a), kRadius * std::sin(a)});
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (auto& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A polygon stands on the middle of its box; the box middle is where the sector must go.
    auto s = Polygon::create((minX + maxX) / 2, (minY + maxY) / 2, pts, disc);
    s->setFillColor(colors::toRGB(colour));
    s->strokeWidth = 3;
    s->setStrokeColor(colors::toRGB("#ffffff"));
}
} // namespace

MiniWheelPtr create(Options options, Group* parent) {
    auto w = std::make_shared<MiniWheel>();
    w->name = "miniwheel";
    if (parent) parent->insert(w);
    w->intro = options.intro;
    w->startDelay = options.startDelay;
    w->discHeight = 2 * kRadius;

    // Only the disc's upper half shows above the band.
    w->clip = Container::create(2 * kRadius + 60, kRadius + 30, w.get());
    w->clip->y = -(kRadius + 30) / 2 + 12;
    auto plate = Circle::create(0, -w->clip->y, kRadius + 18, w->clip.get());
    plate->setFillColor(colors::toRGB("#ffe27a"));
    plate->strokeWidth = 6;
    plate->setStrokeColor(colors::toRGB("#b85d10"));
    w->background = plate;
    w->wheel = Group::create(w->clip.get());
    w->wheel->name = "miniwheelDisc";
    w->wheel->y = -w->clip->y;
    for (int i = 0; i < 6; ++i)
        addSector(w->wheel.get(), i, kSectorColours[i]);
    auto band = RoundedRect::create(0, 30, 2 * kRadius + 80, 44, 18, w.get());
    band->setFillColor(colors::toRGB("#e0a21a"));
    band->strokeWidth = 4;
    band->setStrokeColor(colors::toRGB("#9c6a08"));
    w->band = band;

    w->pointer = Group::create(w.get());
    w->pointer->y = 10;
    auto hub = Circle::create(0, 0, 34, w->pointer.get());
    hub->setFillColor(colors::toRGB("#ffffff"));
    hub->strokeWidth = 5;
    hub->setStrokeColor(colors::toRGB("#b85d10"));
    auto diamond =
        Polygon::create(0, -58, {{0, -34}, {18, 0}, {0, 34}, {-18, 0}}, w->pointer.get());
    diamond->setFillColor(colors::toRGB("#3fd0e6"));
    diamond->strokeWidth = 4;
    diamond->setStrokeColor(colors::toRGB("#ffffff"));

    if (w->intro) {
        const double d = w->startDelay;
        transition::from(w->wheel, {.props = {{"y", w->wheel->y + w->discHeight}},
                                    .delay = d,
                                    .easing = comm_utils::inOutCubicOvershoot2});
        transition::from(w->background, {.props = {{"alpha", 0}}, .time = 800, .delay = d + 100});
        transition::from(w->pointer, {.props = {{"alpha", 0}}, .delay = d + 600});
        transition::from(w->band, {.props = {{"alpha", 0}}, .time = 800, .delay = d + 100});
    }
    w->spin(w->startDelay);
    return w;
}

void MiniWheel::spin(double delay) {
    // Three quick turns, then the slow endless turning takes over where they end.
    for (int i = 0; i < 3; ++i)
        transition::to(wheel, {.props = {{"rotation", 360}},
                               .time = 500,
                               .delay = delay + 150 + 500 * i,
                               .easing = "outBack",
                               .delta = true});
    std::weak_ptr<MiniWheel> weak = std::static_pointer_cast<MiniWheel>(shared_from_this());
    performWithDelay(
        delay + 1650,
        [weak] {
            if (auto w = weak.lock()) w->endlessTurn();
        },
        1, Owner(wheel));
}

void MiniWheel::endlessTurn() {
    std::weak_ptr<MiniWheel> weak = std::static_pointer_cast<MiniWheel>(shared_from_this());
    transition::to(
        wheel, {.props = {{"rotation", 360}}, .time = 10000, .delta = true, .onComplete = [weak] {
                    if (auto w = weak.lock()) w->endlessTurn();
                }});
}

void MiniWheel::show(double delay) {
    transition::from(wheel, {.props = {{"y", wheel->y + discHeight}},
                             .delay = delay,
                             .easing = comm_utils::inOutCubicOvershoot2});
    transition::from(pointer, {.props = {{"alpha", 0}, {"xScale", 0.1}},
                               .time = 500,
                               .delay = delay,
                               .easing = comm_utils::inOutCubicOvershoot2});
    transition::from(background, {.props = {{"alpha", 0}}, .time = 400, .delay = delay + 200});
    transition::from(band, {.props = {{"alpha", 0}}, .time = 400, .delay = delay + 200});
}

void MiniWheel::hide(double delay, std::function<void()> onDone) {
    transition::to(
        wheel,
        {.props = {{"y", wheel->y + discHeight}}, .time = 400, .delay = delay, .easing = "inBack"});
    transition::to(pointer, {.props = {{"alpha", 0}, {"xScale", 0.1}},
                             .time = 300,
                             .delay = delay,
                             .easing = "inBack"});
    transition::to(band, {.props = {{"alpha", 0}}, .time = 400, .delay = delay + 100});
    transition::to(background, {.props = {{"alpha", 0}},
                                .time = 400,
                                .delay = delay + 100,
                                .onComplete = std::move(onDone)});
}

void MiniWheel::detach(double delay) {
    transition::to(shared_from_this(), {.props = {{"xScale", 0.5}, {"yScale", 0.5}, {"alpha", 0}},
                                        .time = 100,
                                        .delay = delay,
                                        .easing = "outBack"});
}

} // namespace vendrix::miniwheel
