/*
 * Mirrors the ad SDK's current state as display groups. installAdOverlay hands present to the SDK
 * as its presenter, and each call of present removes both groups and builds them again from
 * shownBanner and openAd, so nothing is updated in place. The close tap and the back key only
 * report to the SDK through pressClose and pressBack; they remove no group themselves.
 */
#include "app/ad_overlay.h"

#include <memory>

#include "engine/display.h"
#include "engine/runtime.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "platform/ad_sdk.h"
#include "ui/kit_text.h"

namespace vendrix::app {

namespace {
namespace sdk = platform::ad_sdk;
using namespace engine;

// Weak, so these do not keep a group alive: when one is already gone, lock() gives null and drop
// only resets.
std::weak_ptr<Group> g_ad, g_banner;
// Zero means no key listener is registered, which keeps a second install from adding another.
ListenerId g_keys = 0;

void drop(std::weak_ptr<Group>& w) {
    if (auto g = w.lock()) g->removeSelf();
    w.reset();
}

// The group comes back without a parent and with only y set; the caller must set x and insert it.
std::shared_ptr<Group> label(const std::string& text, double y, double size, float shade) {
    TextOptions t;
    t.text = text;
    t.font = kit_text::fontOf("system");
    t.fontSize = size;
    t.align = TextAlign::Center;
    auto g = Group::create();
    auto txt = Text::create(t, g.get());
    txt->setFillColor(shade, shade, shade);
    g->y = y;
    return g;
}

// The close control a timed ad offers after its skip time: a round button in the top corner.
void addCloseControl(Group& ad, double w) {
    const auto& d = Display::get();
    auto button = Group::create(&ad);
    button->name = "adClose";
    button->x = w - 80;
    // A negative inset counts as 0; an inset of 50 puts the centre at 130.
    button->y = std::max(d.safeAreaTop, 0.0) + 80;
    auto disc = Circle::create(0, 0, 44, button.get());
    disc->setFillColor(0.25f, 0.27f, 0.35f);
    disc->setStrokeColor(0.9f, 0.9f, 0.95f);
    disc->strokeWidth = 4;
    for (double angle : {45.0, -45.0}) {
        auto bar = Rect::create(0, 0, 48, 8, button.get());
        bar->setFillColor(0.95f, 0.95f, 1.0f);
        bar->rotation = angle;
    }
    disc->addEventListener("tap", [](Event&) {
        sdk::pressClose();
        return true;
    });
}

void present() {
    auto& d = Display::get();
    const double w = d.contentWidth(), h = d.contentHeight();
    drop(g_ad);
    drop(g_banner);
    if (auto b = sdk::shownBanner()) {
        auto g = Group::create();
        g->name = "adBanner";
        double bh = sdk::bannerHeight(*b);
        // Placed by its centre: with h 1000 and bh 100 the centre is 950 and the strip spans 900
        // to 1000.
        auto r = Rect::create(w / 2, h - bh / 2, w, bh, g.get());
        r->setFillColor(0.95f, 0.8f, 0.2f);
        auto l = label("Test banner  " + *b, h - bh / 2, 40, 0.1f);
        l->x = w / 2;
        g->insert(l);
        d.top()->insert(g);
        g_banner = g;
    }
    if (auto o = sdk::openAd()) {
        auto g = Group::create();
        g->name = "adPlaceholder";
        auto r = Rect::create(w / 2, h / 2, w, h, g.get());
        r->setFillColor(0.08f, 0.1f, 0.2f);
        // The ad's screen is the ad's: nothing of the game beneath takes a touch.
        r->addEventListener("touch", [](Event&) { return true; });
        r->addEventListener("tap", [](Event&) { return true; });
        if (o->skippable) addCloseControl(*g, w);
        for (auto [text, y, size] :
             {std::tuple<std::string, double, double>{"إعلان تجريبي", h * 0.4, 90},
              {o->kind, h * 0.5, 60},
              {o->unitId, h * 0.56, 44}}) {
            auto l = label(text, y, size, 1.0f);
            l->x = w / 2;
            g->insert(l);
        }
        d.top()->insert(g);
        g_ad = g;
    }
}
} // namespace

void installAdOverlay() {
    sdk::setPresenter(present);
    // Added before the game's back key, so an open ad's own screen takes the key first, as on a
    // phone, where the game never sees it.
    if (!g_keys)
        g_keys = Runtime::get().addEventListener("key", [](Event& e) {
            if (e.phase != "down" || (e.keyName != "back" && e.keyName != "escape")) return false;
            // The SDK's answer is the listener's result, so a press it does not take is left for
            // later listeners.
            return sdk::pressBack();
        });
}

void removeAdOverlay() {
    // The presenter goes before the groups are dropped, so the SDK cannot have present build them
    // again afterwards.
    sdk::setPresenter(nullptr);
    if (g_keys) Runtime::get().removeEventListener("key", g_keys);
    g_keys = 0;
    drop(g_ad);
    drop(g_banner);
}

} // namespace vendrix::app
