/*
 * Fills the hook slots of lower modules with functions that call higher ones, so the lower code
 * needs no include of the higher. Most hooks are plain forwards. The others adapt data on the way:
 * button options for the share row, popup parameters for messages, and a flat copy of the puzzle
 * for the reminders' texts.
 */
#include "app/layer_hooks.h"

#include "backend/comm_parse.h"
#include "board/FillPuzzle.h"
#include "board/puzzles.h"
#include "cards/popup_buyHints.h"
#include "core/coinsManager.h"
#include "core/comm/remoteConfSetup.h"
#include "core/comm/utils_screen.h"
#include "engine/composer.h"
#include "rewards/popup_wheel.h"
#include "screens/DrazzPanel.h"
#include "screens/scene_main_menu.h"
#include "social/NotiContent.h"
#include "social/NotificationManager.h"
#include "social/PlayerCloudData.h"
#include "social/UserDataSyncManager.h"
#include "social/popup_PlayerProfile.h"
#include "ui/SpineButton.h"
#include "ui/popup.h"

namespace vendrix::app {

namespace {

using namespace engine;

void shareButton(Group* parent, const std::string& jsonFile, const std::string& atlasFile,
                 const std::string& id, std::function<void()> onTap) {
    SpineButtonOptions o;
    o.jsonFile = jsonFile;
    o.atlasFile = atlasFile;
    o.parent = parent;
    // The callback is moved into the button's own handler, so it lives as long as that handler
    // does; the true returned tells the caller that the tap was taken.
    o.onTap = [onTap = std::move(onTap)](Event&) {
        onTap();
        return true;
    };
    auto button = SpineButton::create(o);
    button->id = id;
}

void sideMenuTap(Group* sceneView, const DisplayObjectPtr& button, const std::string& screenName) {
    auto panel = std::dynamic_pointer_cast<DrazzPanel::Panel>(sceneView->findByName("sidePanel"));
    // The panel is looked up by name in the scene's view, so it is built on the first tap and
    // found again on later ones. That first tap goes on below and opens the panel at once, unless
    // a popup is active.
    if (!panel) DrazzPanel::createSlidingPanel(sceneView, button, {}, screenName);
    // An active popup takes precedence: the tap closes it and the panel is not shown.
    if (DrazzPanel::hasActivePopup())
        DrazzPanel::closeActivePopup();
    else
        DrazzPanel::showSlidingPanel();
}

void showMessage(const comm_utils::MessagePopup& m) {
    popup::PopupParams p;
    p.width = m.width;
    p.height = m.height;
    p.title = m.title;
    p.text = m.text;
    p.closeable = true;
    p.positiveText = m.button;
    popup::show(std::move(p));
}

// What the reminders' texts read of the puzzle model.
NotiContent::LivePuzzle livePuzzleOf(const FillPuzzle& puzzle) {
    NotiContent::LivePuzzle p;
    p.type = puzzle.type;
    p.title = puzzle.title;
    for (const auto& c : puzzle.clues) {
        // Empty slots are skipped, so positions in p.clues may differ from those in puzzle.clues.
        if (!c) continue;
        p.clues.push_back({c->question, c->answer, c->title, c->solved});
    }
    // The first clue alone decides whether the puzzle has an answers list. Without one
    // firstAnswers keeps its default, which is not the same as assigning an empty list.
    if (!puzzle.clues.empty() && puzzle.clues.front() && puzzle.clues.front()->hasAnswersList) {
        std::vector<std::pair<std::string, bool>> list;
        // Answers without a text are left out; the flag beside each text tells whether it was
        // solved.
        for (const auto& a : puzzle.clues.front()->answers)
            if (a && a->answer) list.emplace_back(*a->answer, a->solved);
        p.firstAnswers = std::move(list);
    }
    return p;
}

} // namespace

void installLayerHooks() {
    coinsManager::setCloudCopy({
        .getCoins = [] { return PlayerCloudData::GetCoins(); },
        .setCoins = [](long long coins) { PlayerCloudData::SetCoins(coins); },
        .getHints = [](int kind) { return PlayerCloudData::GetHints(kind); },
        .setHints = [](int kind, long long count) { PlayerCloudData::SetHints(kind, count); },
    });
    remoteConfSetup::setBackendSetUp(comm_parse::init);
    comm_utils::setScreenHooks(
        {.shareButton = shareButton, .sideMenuTap = sideMenuTap, .showMessage = showMessage});
    // The shop reports one flag, which becomes a pair of calls: true holds the progress uploads
    // and false releases them.
    popup_buyHints::setUploadHold([](bool held) {
        if (held)
            UserDataSyncManager::hold();
        else
            UserDataSyncManager::unhold();
    });
    popup_wheel::setPushAsk(
        [] { NotificationManager::askForPushNotificaiton(NotificationManager::Event::PRIZE); });
    NotiContent::setBoardReaders({.livePuzzle = livePuzzleOf, .level = puzzles::get});
    popup_PlayerProfile::setLevelSavesReset([] { FillPuzzle::saver().clear(); });
    popup_PlayerProfile::setMenuLeave([](std::function<void()> then) {
        auto* menu =
            dynamic_cast<scene_main_menu::Menu*>(engine::Composer::get().currentScene().get());
        // When the current scene is not the main menu the answer is false and then is not run
        // here, so the caller has to go on by itself. With true, then is handed to the menu's hide
        // animation.
        if (!menu) return false;
        menu->hideAnimation(std::move(then));
        return true;
    });
}

} // namespace vendrix::app
