#include "social/popup_PlayerProfile.h"

#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "engine/composer.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"

namespace vendrix::popup_PlayerProfile {

namespace {
int g_avatarRequests = 0;
std::function<void()>& levelSavesReset() {
    static std::function<void()> fn;
    return fn;
}
std::weak_ptr<popup::Popup2> g_open;
constexpr const char* kMenu = "scene_main_menu";
constexpr const char* kReference = "scene_reference";
} // namespace

std::shared_ptr<popup::Popup2> show(std::function<void()> onClosed, bool showAvatarSelect) {
    if (auto open = g_open.lock(); open && open->isOpen()) return open;
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.height = 460;
    p.title = CurrentUserData::getName();
    p.text = "رقم اللاعب\n" + CurrentUserData::getId();
    p.textFontSize = 40;
    p.positiveText = "حسنـــاً";
    p.closeable = true;
    p.onClosed = [onClosed = std::move(onClosed)] {
        engine::Runtime::get().dispatchEvent(
            "SignEvent", {{"phase", "popupClosed"},
                          {"data", {{"nameChanged", false}, {"photoChanged", false}}}});
        if (onClosed) onClosed();
    };
    auto dialog = popup::show(std::move(p));
    if (dialog) dialog->name = "profilePopup";
    g_open = dialog;
    if (showAvatarSelect) showAvatarSelector();
    return dialog;
}

bool close(bool) {
    auto open = g_open.lock();
    g_open.reset();
    if (!open || !open->isOpen()) return false;
    open->close();
    return true;
}

void showAvatarSelector() {
    ++g_avatarRequests;
    engine::logLine("profile: the avatar picker is asked for");
}

int avatarSelectorRequests() {
    return g_avatarRequests;
}

void setLevelSavesReset(std::function<void()> fn) {
    levelSavesReset() = std::move(fn);
}

void resetAfterSignOut() {
    app_settings::resetToDefaults();
    if (levelSavesReset()) levelSavesReset()();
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
    g_open.reset();
}

} // namespace vendrix::popup_PlayerProfile
