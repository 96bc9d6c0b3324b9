/*
 * Builds small screen pieces and answers yes-or-no questions about when to prompt the player. The
 * share row, the side-menu button and the no-connection popup reach the kit above through one
 * shared set of hooks, so setScreenHooks has to run before a share row is built, while the other
 * two look their hook up at the moment of use. The rating path picks between the system prompt and
 * a web page from the device data and the app configuration. Motion is handed to engine
 * transitions, so these functions return before their animations end.
 */
#include "core/comm/utils_screen.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "core/comm/Browser.h"
#include "core/comm/ShareNetwork.h"
#include "core/app_configuration.h"
#include "core/comm/comm_datetime_utils.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/native.h"
#include "engine/shapes.h"
#include "engine/transition.h"
#include "platform/store_review.h"
#include "core/Sounds.h"

namespace vendrix::comm_utils {

using namespace engine;

namespace {
// A function-local static is built at its first use, so the hooks can be reached from any start-up
// code without depending on initialisation order between files. Until something is installed every
// function in it is empty, which is why callers test before calling.
ScreenHooks& hooks() {
    static ScreenHooks h;
    return h;
}
} // namespace

// Replaces the whole set: a hook left empty in h is switched off even if an earlier call had
// installed it.
void setScreenHooks(ScreenHooks h) {
    hooks() = std::move(h);
}

// ---- share row ----

double shareRowFactor(double w) {
    // The factor jumps to 1 from a width of 720 on (720 / 800 = 0.9); below that it falls
    // linearly, so a width of 640 gives 0.25 + 0.75 * 0.8 = 0.85.
    return w / 800 >= 0.9 ? 1 : 0.25 + 0.75 * w / 800;
}

ShareIconsRowPtr getShareIcons(Group* parent, double y, double, double delay,
                               std::function<void(Group*, const std::string&)> onTap,
                               const std::vector<std::string>& exclude) {
    std::vector<ShareNetwork> kept;
    for (const auto& n : kShareNetworks) {
        // Exclusion is tested against the table's names alone, so "other" in exclude has no
        // effect.
        if (std::find(exclude.begin(), exclude.end(), n.name) != exclude.end()) continue;
        ShareNetwork net(n.name, n.arabicName);
        if (net.isInstalled() && kept.size() < 3) kept.push_back(net);
    }
    // Added after the loop and outside its limit of three, so kept is never empty and kept.size()
    // - 1 below cannot wrap around.
    kept.emplace_back("other", "...");

    auto row = std::make_shared<ShareIconsRow>();
    row->name = "shareRow";
    // With a null parent the row is left uninserted for the caller to place, and onTap then
    // receives null as its group.
    if (parent) parent->insert(row);
    row->y = y;
    const double f = shareRowFactor(Display::get().contentWidth());
    const double slot = 160 * f;
    const double gap = kept.size() > 1 ? 45 : 0;
    const double total =
        static_cast<double>(kept.size()) * slot + static_cast<double>(kept.size() - 1) * gap;
    int k = 0;
    for (const auto& net : kept) {
        ++k;
        auto holder = Group::create(row.get());
        holder->name = "share_" + net.name;
        // Lays the slots out symmetrically around the row's x = 0. With four entries and f = 1,
        // total is 4 * 160 + 3 * 45 = 775, so the first holder sits at -387.5 + 80 = -307.5 and
        // the following ones 205 further each: -102.5, 102.5 and 307.5.
        holder->x = -total / 2 + slot / 2 + (k - 1) * (slot + gap);
        std::string name = net.name;
        if (hooks().shareButton)
            hooks().shareButton(holder.get(), net.getIcon().value_or("buttonShareMore.json"),
                                net.name == "twitter" ? "vendrix_X_only.atlas" : "vendrix.atlas",
                                name, [parent, onTap, name] {
                                    if (onTap) onTap(parent, name);
                                });
        row->networks.push_back(name);
        // The holder already has its final values and the transition supplies the starting ones.
        // As k starts at 1, the first button waits 150 ms beyond delay and each later one another
        // 150 ms.
        transition::from(holder, {.props = {{"xScale", 0.01}, {"alpha", 0}},
                                  .time = 400,
                                  .delay = delay + 150.0 * k,
                                  .easing = "inOutSine"});
    }
    return row;
}

// Each child gets two transitions queued up front, the second starting as the first ends, so a hop
// lasts 400 ms and neighbouring hops overlap. The way back goes to y 0 and rotation 0, which
// relies on the holders resting there.
void ShareIconsRow::hollayEffect(double delay) {
    double at = delay;
    for (const auto& child : children()) {
        transition::to(child, {.props = {{"y", -20}, {"rotation", 5}},
                               .time = 200,
                               .delay = at,
                               .easing = "outSine"});
        transition::to(child, {.props = {{"y", 0}, {"rotation", 0}},
                               .time = 200,
                               .delay = at + 200,
                               .easing = "inSine"});
        at += 50;
    }
}

// ---- rating ----

bool systemRateSupported() {
    const auto& dev = currentDevice();
    if (dev.isSimulator) return true;
    if (dev.platform == Platform::Android) return dev.androidApiLevel >= 21;
    if (dev.platform == Platform::iOS) {
        // Four characters cut "10.3.1" to "10.3", which parses as a whole. "9.3.5" becomes "9.3.",
        // whose last dot is left over, and the check on end answers false, the same answer its
        // number would get.
        std::string head = dev.platformVersion.substr(0, 4);
        double v = 0;
        auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), v);
        if (ec != std::errc() || end != head.data() + head.size()) return false;
        return v >= 10.3;
    }
    return false;
}

void showSystemRate() {
    // The prompt is requested from the callback, once the status is "ready"; on another status
    // nothing is shown, and there is no fall back to the rating page.
    platform::store_review::init([](const std::string& status) {
        if (status == "ready") platform::store_review::show();
    });
}

void showRater(bool useSystem) {
    if (useSystem && systemRateSupported()) {
        showSystemRate();
        return;
    }
    auto url = app_configuration::getString(app_configuration::appRatingPageKey);
    if (!url || url->empty()) {
        logLine("rating: no rating page set");
        return;
    }
    Browser::openURL(*url);
}

// ---- side-menu button ----

void BurgerButton::hide(double delay) {
    // The transition needs a shared pointer to the object, so the button must be owned by a
    // shared_ptr, as createBurger makes it. It stays in its group afterwards, folded and
    // transparent.
    transition::to(std::static_pointer_cast<DisplayObject>(shared_from_this()),
                   {.props = {{"yScale", 0.1}, {"alpha", 0}},
                    .time = 300,
                    .delay = delay,
                    .easing = "outSine"});
}

BurgerButtonPtr createBurger(Group* sceneView, const std::string& screenName, double delay) {
    const auto& d = Display::get();
    auto b = std::make_shared<BurgerButton>();
    b->name = "burgerButton";
    if (sceneView) sceneView->insert(b);
    // Follows the safe area but never goes above 30: an inset of 44 gives 34, an inset of 0 gives
    // 30.
    b->y = std::max(d.safeAreaTop - 10, 30.0);
    b->burger = Image::create("res2/gameplay/header/burger.png", 0, 0, b.get());
    if (b->burger) {
        b->burger->name = "burger";
        b->burger->x = 20 + b->burger->width() / 2;
        b->burger->y = b->burger->height() / 2;
        std::weak_ptr<Image> img = b->burger;
        auto view =
            sceneView ? std::static_pointer_cast<Group>(sceneView->shared_from_this()) : nullptr;
        // The tap handler lives on an object inside sceneView, so strong pointers in it would form
        // a cycle and keep the screen alive after its removal. A null sceneView leaves this
        // pointer empty, and taps then do nothing.
        std::weak_ptr<Group> weakView = view;
        addTouchArea({.object = b->burger,
                      .widthMult = 1.8,
                      .heightMult = 1.8,
                      .touchEffect = true,
                      .easyTap = true,
                      .onTap =
                          [weakView, img, screenName](const DisplayObjectPtr&) {
                              auto v = weakView.lock();
                              auto button = img.lock();
                              // Returning true ends the tap here even when there is nothing to
                              // open, so it does not go on to what lies beneath.
                              if (!v || !button) return true;
                              if (hooks().sideMenuTap)
                                  hooks().sideMenuTap(v.get(), button, screenName);
                              return true;
                          }})
            ->name = "burgerArea";
    }
    transition::from(b, {.props = {{"yScale", 0.01}, {"alpha", 0.5}},
                         .time = 200,
                         .delay = delay,
                         .easing = "outSine"});
    return b;
}

// ---- pacing ----

bool shouldAct(double value, const std::vector<double>& thresholds, std::optional<double> last) {
    // After this, k counts the thresholds at or below value, and thresholds[k - 1] is the highest
    // one reached. With thresholds 5, 10, 20 and value 12, that is 10: last = 3 or 6 gives true,
    // last = 10 gives false. The loop stops at the first larger threshold, hence the need for
    // ascending order.
    if ((last && value == *last) || thresholds.empty()) return false;
    size_t k = 0;
    while (k < thresholds.size() && thresholds[k] <= value)
        ++k;
    return k > 0 && (!last || *last < thresholds[k - 1]);
}

bool withReviewGuy(int n) {
    // Every n other than 1 reads the second key.
    auto key = n == 1 ? app_configuration::adsFsReviewDate3 : app_configuration::adsFsReviewDate4;
    auto text = app_configuration::getString(key).value_or("");
    if (text.empty() || text == "xxx") return false;
    auto end = comm_datetime_utils::readLocalDateTime(text);
    if (!end) return false;
    // Both sides count local seconds, so no zone offset enters the comparison. An end equal to the
    // present second already counts as closed, as does a date that could not be read.
    return static_cast<double>(*end) > Clock::get().deviceLocalSeconds();
}

std::string countToArabicString(long long n, const std::string& singular, const std::string& dual,
                                const std::string& plural) {
    // One and two are expressed by the word alone, without a digit. Zero, negative numbers and 11
    // upwards reach the last line, so 0 gives "0 " and the singular.
    if (n == 1) return singular;
    if (n == 2) return dual;
    if (n >= 3 && n <= 10) return std::to_string(n) + " " + plural;
    return std::to_string(n) + " " + singular;
}

// ---- flash and no-connection popup ----

void screenshotEffect() {
    const auto& d = Display::get();
    Sounds::play(Sounds::flash);
    auto flash = Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                              d.actualContentHeight(), d.top().get());
    flash->name = "screenshotFlash";
    flash->setFillColor(1, 1, 1, 1);
    // The callback belongs to a transition on the flash itself, so it holds the rectangle weakly.
    // Removing it at the end matters, because a fully faded rectangle would otherwise stay in the
    // top group.
    std::weak_ptr<Rect> weak = flash;
    transition::to(flash, {.props = {{"alpha", 0}}, .onComplete = [weak] {
                               if (auto f = weak.lock()) f->removeSelf();
                           }});
}

void showNoInternet() {
    if (hooks().showMessage)
        hooks().showMessage({.width = 700,
                             .height = 400,
                             .title = "تعذّر الإتصال",
                             .text = "تحقق من اتصالك بالانترنت ثم حاول مرة أخرى!",
                             .button = "حسنـــاً"});
}

} // namespace vendrix::comm_utils
