/*
 * Enters the game's scenes into the scene manager, clears what some screens remember from an
 * earlier run, and gives the runner a way to act on the map page and to read it. The step and the
 * dump section both ask scene_page::current() anew each time they run, so they hold no page
 * between calls.
 */
#include "app/first_scenes.h"

#include "app/dump_sections.h"
#include "app/runner.h"
#include "backend/ShareUtils.h"
#include "screens/scene_board.h"
#include "screens/comm_follow.h"
#include "screens/popup_pageCompleted.h"
#include "screens/scene_books.h"
#include "screens/scene_main_menu.h"
#include "screens/scene_page.h"
#include "screens/scene_reference.h"
#include "screens/SessionVals.h"

namespace vendrix::app {

using nlohmann::json;

namespace {

// {"map": {"refreshHeads": true}}: on the map page that shows, the heads are drawn again.
StepResult stepMap(Runner&, const json& step) {
    const json& arg = step["map"];
    if (!arg.is_object()) return StepResult::fail("map: an object");
    auto page = scene_page::current();
    // A page that is already hiding counts as no page, so a script fails here instead of redrawing
    // heads on a screen that is leaving.
    if (!page || page->isHiding) return StepResult::fail("map: no map page shows");
    // Without refreshHeads, or with it false, the step succeeds and does nothing.
    if (arg.value("refreshHeads", false)) page->refreshHeads();
    return {};
}

// The map page on screen: where it stands, who stands on its spots, and what it told friends.
json mapSection() {
    json j = {{"pushes", scene_page::pushes()}};
    auto page = scene_page::current();
    // With no map page the dump holds "pushes" alone; the other keys are there only while a page
    // exists.
    if (!page) return j;
    j["curLevel"] = page->curLevel;
    j["book"] = page->myCurrBook;
    j["homePage"] = page->myCurrPage;
    j["page"] = page->currPageNumber;
    j["showFakeFriends"] = page->showFakeFriends;
    j["friendsIsVisible"] = page->friendsIsVisible;
    j["loginPopup"] = page->loginPopup && page->loginPopup->isOpen();
    json heads = json::object();
    // Spots are numbered from 1 to 10 and become text keys. A spot without a group gets no key,
    // while a group whose ring has no players gives an empty list.
    if (page->pageGroup && page->pageGroup->heads)
        for (int s = 1; s <= 10; ++s)
            if (auto g = page->pageGroup->heads->getPlayers(s)) {
                json ids = json::array();
                for (const auto& h : g->ring)
                    if (h && h->player) ids.push_back(h->player->getId());
                heads[std::to_string(s)] = ids;
            }
    j["heads"] = heads;
    // The page's items, its chest and secret 1 as they stand.
    json items = json::array();
    // Without a page group "items" is still written, as an empty list, but "chest" is left out.
    if (page->pageGroup)
        for (const auto& item : page->pageGroup->items)
            if (item && !item->isRemoved())
                items.push_back({{"key", item->key},
                                 {"opened", item->opened},
                                 {"fact", item->fact.has_value()},
                                 {"scroll", item->scroll != nullptr},
                                 {"inChest", item->inChest}});
    j["items"] = items;
    if (page->pageGroup) {
        // The state's number is the index into these texts, so their order must follow the values
        // of chestState, and a new state needs a text here.
        static constexpr const char* kChest[] = {"ahead", "claimable", "collected"};
        j["chest"] = kChest[static_cast<int>(page->pageGroup->chestState)];
    }
    // Indexed by the value of revealingSecret in the same way, so the two must change together.
    static constexpr const char* kSecret[] = {"off", "armed", "hinted"};
    j["secret1"] = kSecret[static_cast<int>(page->revealingSecret)];
    return j;
}

} // namespace

void registerGameScenes() {
    scene_main_menu::registerScene();
    scene_books::registerScenes();
    scene_page::registerScene();
    scene_reference::registerScene();
    scene_board::registerScene();
    // What the map and the share buttons remember lasts one run.
    scene_page::forgetPushes();
    SessionVals::clear();
    ShareUtils::resetForNewRun();
    popup_pageCompleted::resetForNewRun();
    comm_follow::resetForNewRun();
    registerStep("map", stepMap);
    registerDumpSection("map", mapSection);
}

} // namespace vendrix::app
