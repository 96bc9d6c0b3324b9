// Reminders as a player meets them: the notification pre-prompt over the main menu at start-up,
// allowed; then a level played from the map, after which eight reminders are pending, each
// naming its content type; the same road in simple mode; and the restore of earlier progress
// without a network clock, with its retry popup and spinner.
// Pictures: build/scenario-out/reminders_*/.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "engine/composer.h"
#include "platform/notifications.h"
#include "social/NotificationManager.h"
#include "social/ProgressLoader.h"
#include "support/level_play.h"
#include "ui/popup.h"

using namespace vendrix;
using json = nlohmann::json;

namespace {

class Reminders : public vendrix::testing::LevelPlay {
  protected:
    void playerAt(long long maxSolved) {
        const json settings = {{"maxSolvedLevelKey", maxSolved},
                               {"mapShowProg", maxSolved},
                               {"lastPlayedLevel", maxSolved},
                               {"allBooksShown", 1}};
        for (const auto& [k, v] : settings.items())
            app_settings::set(k, v);
        skipTutorials();
    }
    std::optional<std::pair<std::string, std::string>> popupTexts(const std::string& name) {
        auto c = std::dynamic_pointer_cast<popup::MessageContent>(runner->findObject(name));
        if (!c) return std::nullopt;
        return std::make_pair(c->titleText ? c->titleText->text() : "",
                              c->textView ? c->textView->text() : "");
    }
    // The game started for a player at that level, and the start-up's pre-prompt over the
    // menu, photographed.
    void startWithThePrePrompt(const std::string& folder, const char* device, int w, int h,
                               long long maxSolved) {
        start(folder, device, w, h);
        playerAt(maxSolved);
        ASSERT_TRUE(game->enterGame());
        wait(3500);
        shot("preprompt");
        auto texts = popupTexts("pushPrePrompt");
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->first, "العب مع الأصدقاء 👫");
        EXPECT_EQ(texts->second,
                  "لأفضل تجربة ولتتمتع باللعبة بشكل أفضل\nإضغط سماح/Allow لتلعب مع الأصدقاء!");
    }
    // From the menu through the shelf and the first book's map to the level's spot, played out,
    // and back on the map by the level-done popup's button.
    void playFromTheMap(int level) {
        run(json::array({{{"tap", "startButton"}},
                         {{"wait_until", {{"scene", "scene_books"}}}, {"timeout", 8000}},
                         {{"wait", 3000}},
                         {{"tap", "bookTap1"}},
                         {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 8000}},
                         {{"wait", 2500}},
                         {{"tap", "tapArea_" + std::to_string(level)}},
                         {{"wait_until", {{"scene", "scene_board"}}}, {"timeout", 8000}},
                         {{"wait", 1500}},
                         {{"play_level", json::object()}},
                         {{"wait_until", {{"object", "levelDoneNext"}}}, {"timeout", 6000}},
                         {{"wait", 3000}},
                         {{"tap", "levelDoneNext"}},
                         {{"wait_until", {{"scene", "scene_page"}}}, {"timeout", 8000}},
                         {{"wait", 2000}}}));
    }
};

TEST_F(Reminders, AllowedAtStartThenALevelFromTheMapLeavesEightNamedReminders) {
    // Level 2 is a threshold of the start-up's ask: its pre-prompt stands over the menu.
    startWithThePrePrompt("reminders_road", "android-phone", 540, 960, 1);
    auto* noti = platform::scriptedNotifications();
    ASSERT_TRUE(noti);
    EXPECT_TRUE(noti->permissionRequests().empty()) << "the system waits for the player";

    run(json::array({{{"tap", "popupButton_positive"}}, {{"wait", 1500}}}));
    EXPECT_FALSE(popupTexts("pushPrePrompt"));
    EXPECT_EQ(noti->permissionRequests().size(), 1u);
    EXPECT_EQ(noti->pending().size(), 8u) << "the grant places the first reminders";

    playFromTheMap(2);
    shot("map_after_level");
    const json d = dump("after_level");
    const json& stored = d["reminders"]["file"];
    const json& pending = d["notifications"]["pending"];
    ASSERT_EQ(pending.size(), 8u) << d["notifications"].dump();
    ASSERT_EQ(stored["pendingNotifications"].size(), 8u);
    std::vector<std::string> types;
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const json& custom = pending[i]["options"]["custom"];
        const json& entry = stored["pendingNotifications"][i];
        EXPECT_EQ(custom["messageType"], entry["type"]);
        EXPECT_EQ(pending[i]["options"]["sound"], "noti.mp3");
        types.push_back(entry["type"].get<std::string>());
        // Level 2 won: the question reminders tease level 3.
        if (entry["type"] == "question") {
            EXPECT_EQ(custom["levelId"], 3);
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"general", "question", "question", "general",
                                               "general", "question", "general", "question"}));
    EXPECT_EQ(stored["reminderIds"].size(), 8u);
    EXPECT_FALSE(stored["activityStats"].empty()) << "the level's answers counted as play";
    EXPECT_EQ(d["reminders"]["levelPlaying"], 2);
}

TEST_F(Reminders, InSimpleModeTheLevelsStartPlacesEightPlainReminders) {
    start("reminders_simple");
    remote->set("NotiSimpleMode", true);
    playerAt(1);
    app_settings::set(app_settings::notiAsked, 1);
    ASSERT_TRUE(game->enterGame());
    run(json::array({{{"notifications", {{"enabled", true}}}}, {{"wait", 3500}}}));
    EXPECT_FALSE(popupTexts("pushPrePrompt"));
    playFromTheMap(2);
    const json d = dump("after_level");
    const json& pending = d["notifications"]["pending"];
    ASSERT_EQ(pending.size(), 8u);
    for (const auto& n : pending) {
        EXPECT_FALSE(n["options"].contains("custom")) << n.dump();
        EXPECT_FALSE(n["options"]["alert"].get<std::string>().empty());
    }
    EXPECT_EQ(pending[0]["seconds"], 24 * 3600);
    EXPECT_EQ(pending[7]["seconds"], 1008 * 3600);
    EXPECT_EQ(d["reminders"]["file"]["pendingNotifications"], json::array());
}

TEST_F(Reminders, ThePrePromptOnATablet) {
    startWithThePrePrompt("reminders_tablet", "ipad", 1536, 2048, 9);
}

// Offline the network clock never syncs: the restore asks to try again; a retry turns the spinner
// a second and asks again.
TEST_F(Reminders, RestoreWithoutTheNetworkClockAsksToTryAgain) {
    start("reminders_restore_retry");
    playerAt(0);
    ASSERT_TRUE(game->enterGame());
    run(json::array(
        {{{"wait", 3000}}, {{"restore_progress", {{"auto", true}}}}, {{"wait", 1200}}}));
    shot("retry");
    auto texts = popupTexts("restoreRetry");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->first, "إستعادة تقدمك");
    EXPECT_EQ(texts->second, "يبدو أنك غير متصل بالنت, رجاء تأكد من إتصالك وحاول ثانية عن "
                             "طريق الإعدادات بالأعلى");
    run(json::array({{{"tap", "popupButton_positive"}}, {{"wait", 500}}}));
    shot("retry_spinner");
    EXPECT_NE(runner->findObject("restoreSpinner"), nullptr);
    EXPECT_FALSE(popupTexts("restoreRetry"));
    run(json::array({{{"wait", 1200}}}));
    EXPECT_EQ(runner->findObject("restoreSpinner"), nullptr);
    ASSERT_TRUE(popupTexts("restoreRetry")) << "still offline: asked again";
    EXPECT_FALSE(ProgressLoader::results().reported);
    // "لاحقاً" ends it.
    run(json::array({{{"wait", 1000}}, {{"tap", "popupButton_negative"}}, {{"wait", 1500}}}));
    EXPECT_FALSE(popupTexts("restoreRetry"));
    EXPECT_EQ(ProgressLoader::results().reports, 0);
}

} // namespace
