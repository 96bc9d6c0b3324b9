#include "app/back_key.h"

#include "engine/composer.h"
#include "engine/native.h"
#include "engine/runtime.h"
#include "rewards/ads/comm_fullscreenAds.h"

namespace vendrix::app {

using namespace engine;

void onBackKey() {
    auto& c = Composer::get();
    // While one scene gives way to another the key does nothing: the scene it would act on is
    // already leaving, and the one coming has not set its fields yet.
    if (c.isChanging()) return;
    if (comm_fullscreenAds::onBackPressed()) return;
    // The stack is not popped here: a closing popup removes its own handler.
    if (!c.popupBack.empty()) {
        auto fn = c.popupBack.back().fn;
        if (fn && fn()) return;
    }
    if (c.backDisabled) return;
    if (c.overlayOnBack) {
        auto fn = c.overlayOnBack.function();
        if (fn()) return;
    }
    if (c.onBack) {
        auto fn = c.onBack.function();
        if (fn()) return;
        c.onBack = nullptr;
    }
    if (!c.returnTo) {
        native::requestExit();
        return;
    }
    SceneOptions o;
    o.effect = c.currentSceneName() == "scene_page" ? "slideUp" : "slideRight";
    o.time = 450;
    o.params = c.returnParams;
    std::string target = *c.returnTo;
    c.gotoScene(target, o);
    c.returnParams = nullptr;
}

void installBackKey() {
    Runtime::get().addEventListener("key", [](Event& e) {
        if (e.phase != "down" || (e.keyName != "back" && e.keyName != "escape")) return false;
        onBackKey();
        return true;
    });
}

} // namespace vendrix::app
