#include "social/popup_PlayerProfile.h"

#include "board/FillPuzzle.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "social/FriendsManager.h"

namespace vendrix::popup_PlayerProfile {

namespace {
int g_avatarRequests = 0;
constexpr const char* kMenu = "scene_main_menu";
constexpr const char* kReference = "scene_reference";
} // namespace

void showAvatarSelector() {
    ++g_avatarRequests;
    engine::logLine("profile: the avatar picker is asked for");
}

int avatarSelectorRequests() {
    return g_avatarRequests;
}

void resetAfterSignOut() {
    app_settings::resetToDefaults();
    FillPuzzle::saver().clear();
    FriendsManager::clear();
    coinsManager::clear();
    auto& composer = engine::Composer::get();
    composer.returnTo.reset();
    const nlohmann::json params = {{"showProfilePopup", true}};
    if (composer.currentSceneName() == kMenu) {
        // The menu is built anew: through the empty scene, then back with a cross-fade.
        composer.gotoScene(kReference, {.effect = "", .time = 0});
        engine::performWithDelay(10, [params] {
            engine::Composer::get().gotoScene(
                kMenu, {.effect = "crossFade", .time = 800, .params = params});
        });
        return;
    }
    composer.gotoScene(kMenu, {.effect = "crossFade", .time = 800, .params = params});
}

void resetForNewRun() {
    g_avatarRequests = 0;
}

} // namespace vendrix::popup_PlayerProfile
