// The daily star record and the legacy progress row ("Progress_QZ") against the loopback Parse
// Server through the recording proxy, and the restore of earlier progress played in the headless
// game on an iOS and an Android phone: the legacy row, the device cloud (iOS) and the levels
// leaderboard (Android) give their levels, and the popup says what came of it.
// Screenshots: build/scenario-out/legacy_restore/.
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/runner.h"
#include "backend/ParseMod.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/services_fixture.h"
#include "engine/http.h"
#include "rewards/Daily.h"
#include "social/ProgressLoader.h"
#include "support/frames.h"
#include "support/peers.h"
#include "support/recorder.h"
#include "support/scenario.h"
#include "ui/popup.h"

using namespace vendrix;
using json = nlohmann::json;
namespace vt = vendrix::testing;
namespace fs = std::filesystem;

namespace {

const vt::Peers& peers() {
    return vt::Peers::get();
}

// A legacy row of the player, made as the server's owner would.
std::string makeRow(const std::string& uid, json fields) {
    // The parameter is a copy, so the caller's fields stay as they were. The userId added here is
    // what lets the game find the row by its player when no row id is stored.
    fields["userId"] = uid;
    auto r = peers().parseMaster("POST", "/classes/Progress_QZ", fields);
    // 201 is the reply to a created object. The check is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value; a failed creation still returns, with an
    // empty id if the reply has none.
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json().value("objectId", "");
}

// The shape of the associatedWith setting, which is also what getLevelProgress takes as its
// argument. Only the id differs from call to call, so a unique id gives each test a player of its
// own.
json association(const std::string& uid) {
    return {{"user", {{"id", uid}, {"name", "لاعب قديم"}}}, {"score", 0}};
}

// ---------------------------------------------------------------- the object reads

class DailyRowTest : public test::ServicesTest {
  protected:
    // One recorder serves the whole suite, so SetUp has to clear what an earlier test recorded.
    // The target is set there once per test and outlives the later clear() calls, after which the
    // tests still reach the real server.
    static void SetUpTestSuite() { rec = std::make_unique<vt::Recorder>(); }
    static void TearDownTestSuite() { rec.reset(); }
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
        ASSERT_TRUE(rec && rec->ok()) << "dev server did not start";
        rec->clear();
        rec->target(peers().setting("parseUrl"));
        newGameRun();
    }
    // The modules are process-wide and keep their state between tests, so they are put back to a
    // fresh run here as well as in SetUp.
    void TearDown() override {
        engine::http::reset();
        ParseMod::resetForNewRun();
        Daily::resetForNewRun();
        ServicesTest::TearDown();
    }
    // A new start of the game: the settings stay, the modules start over.
    void newGameRun() {
        // The modules are reset before the settings are reloaded, and ParseMod is initialised
        // last, with the recorder's address instead of the server's, so that its requests show up
        // in requestLines(). What a test wrote with app_settings::set survives this, and a second
        // run depends on it.
        engine::http::reset();
        ParseMod::resetForNewRun();
        Daily::resetForNewRun();
        app_settings::reload();
        ParseMod::getInstance().init(rec->base(), peers().setting("parseAppId"),
                                     peers().setting("parseRestKey"));
    }
    // The fallback is a string, so a callback that never comes cannot be mistaken for the empty
    // array that getStars gives for a missing row or an error.
    static json stars(bool forceQuery = false) {
        return vt::awaitAnswer<json>([&](auto cb) { Daily::getStars(cb, forceQuery); },
                                     json("no answer"));
    }
    // The association goes in as an argument and not through the setting. The fallback reason
    // makes a missing answer readable in the failure output.
    static Daily::LevelProgress level(const json& assoc = nullptr) {
        Daily::LevelProgress none;
        none.reason = "no answer";
        return vt::awaitAnswer<Daily::LevelProgress>(
            [&](auto cb) { Daily::getLevelProgress(cb, assoc); }, none);
    }
    // Method and path without the query string. A read by row id therefore ends in the id, while a
    // search by player is the bare class path, and the tests tell the two apart by that.
    static std::vector<std::string> requestLines() {
        std::vector<std::string> out;
        for (const auto& r : rec->requests())
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }
    static std::unique_ptr<vt::Recorder> rec;
};
std::unique_ptr<vt::Recorder> DailyRowTest::rec;

TEST_F(DailyRowTest, StarsComeFromTheSettingThenFromTheRowFoundByItsPlayer) {
    // Stored once: answered at once, with no request.
    app_settings::set(app_settings::dailySolved, json::array({5, 6}));
    // A player is associated, so a lookup would be possible; the stored record must still win.
    app_settings::set(app_settings::associatedWith, association("someone"));
    bool answered = false;
    Daily::getStars([&](const json& r) {
        answered = true;
        EXPECT_EQ(r, json::array({5, 6}));
    });
    // No frame has been pumped since the call, so this holds only if the callback ran before
    // getStars returned.
    EXPECT_TRUE(answered) << "inside the call";
    EXPECT_TRUE(requestLines().empty());

    // A stored row id that no longer exists: read by id, then found by the player and kept.
    const std::string uid = vt::uniqueId("stars");
    // Each number holds sixteen days of two bits, and a month takes two numbers. 3 << 30 puts 3
    // stars in the last pair of the first number, which is April 16; the 2 is April 17 and the 1
    // is May 1. The LL is needed because the value, 3221225472, does not fit a signed 32-bit int.
    const json record = json::array({3LL << 30, 2, 1});
    const std::string row = makeRow(uid, {{"daily", record}, {"level", -57}});
    // Null means not stored. Any array here, even an empty one, would be answered from the setting
    // without asking the server.
    app_settings::set(app_settings::dailySolved, nullptr);
    app_settings::set(app_settings::associatedWith, association(uid));
    app_settings::set(app_settings::progressId, "gone0000001");
    newGameRun();
    rec->clear();
    EXPECT_EQ(stars(), record);
    // The order matters: the stored id is tried first, and the search by player follows only
    // because that row is missing.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /classes/Progress_QZ/gone0000001",
                                                        "GET /classes/Progress_QZ"}));
    EXPECT_EQ(app_settings::get(app_settings::progressId), row);
    EXPECT_EQ(app_settings::get(app_settings::dailySolved), record);
    // The 32-bit field came back whole, and reads day by day from April 2018.
    ASSERT_TRUE(Daily::monthsStars());
    using namespace std::chrono;
    for (int m = 0; m < 3; ++m)
        for (unsigned d = 1; d <= 31; ++d) {
            // The loop also asks for April 31 and June 31, which are not real dates, and for days
            // past the end of the three stored numbers, such as all of June. Each must read as 0.
            const year_month_day date = year{2018} / month(4 + static_cast<unsigned>(m)) / day(d);
            int want = m == 0 && d == 16 ? 3 : m == 0 && d == 17 ? 2 : m == 1 && d == 1 ? 1 : 0;
            EXPECT_EQ(Daily::getDateStars(date), want) << m << "/" << d;
        }

    // With the id now right, the next run reads the row itself, and the record from it.
    app_settings::set(app_settings::dailySolved, nullptr);
    // The new run drops what the modules remember, while the repaired progressId stays in the
    // settings. That is why a single read by id is enough this time.
    newGameRun();
    rec->clear();
    EXPECT_EQ(stars(), record);
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /classes/Progress_QZ/" + row}));
}

TEST_F(DailyRowTest, NoRowStoresAnEmptyRecordButAnErrorStoresNothing) {
    const std::string uid = vt::uniqueId("norow");
    app_settings::set(app_settings::associatedWith, association(uid));
    EXPECT_EQ(stars(), json::array());
    // The callback gets an empty array for a missing row and for a server error alike; the setting
    // tells them apart. An empty array stored here means the server said there is no row, while
    // null means the question is still open.
    EXPECT_EQ(app_settings::get(app_settings::dailySolved), json::array());
    EXPECT_TRUE(app_settings::get(app_settings::progressId).is_null());
    newGameRun();
    rec->clear();
    EXPECT_EQ(stars(), json::array());
    EXPECT_TRUE(requestLines().empty()) << "the empty record answers from now on";

    // A server error: an empty answer, nothing kept, and the next run asks again.
    const std::string other = vt::uniqueId("error");
    // The row really exists, so the later run can show that the failed read did not hide it.
    makeRow(other, {{"daily", {7}}});
    app_settings::set(app_settings::dailySolved, nullptr);
    app_settings::set(app_settings::associatedWith, association(other));
    newGameRun();
    rec->clear();
    rec->reply("GET", "/classes/Progress_QZ", 500, {{"code", 1}, {"error", "internal error"}});
    EXPECT_EQ(stars(), json::array());
    EXPECT_TRUE(app_settings::get(app_settings::dailySolved).is_null());
    newGameRun();
    rec->clear();
    EXPECT_EQ(stars(), json::array({7}));
    EXPECT_EQ(requestLines().size(), 1u);

    // No reply at all: no answer and nothing kept.
    app_settings::set(app_settings::dailySolved, nullptr);
    // The successful read above stored the row's id. Without this line the request would go to the
    // row's own path and not to the search by player.
    app_settings::set(app_settings::progressId, nullptr);
    newGameRun();
    rec->clear();
    rec->fault("GET", "/classes/Progress_QZ", "drop", 0); // a fresh connection is dropped too
    bool answered = false;
    Daily::getStars([&](const json&) { answered = true; });
    // Absence can only be shown for a limited time: 1.5 seconds of real time pass without an
    // answer.
    EXPECT_FALSE(vt::waitReal([&] { return answered; }, 1500));
    EXPECT_TRUE(app_settings::get(app_settings::dailySolved).is_null());
}

TEST_F(DailyRowTest, TheRowsLevelIsReadAsAWholeLevelOfTheGame) {
    struct Case {
        const char* what;
        json level;  // null: the row has none
        bool stored; // a row on the server; otherwise a reply the proxy makes up
        long long want;
    };
    // Both signs give the same level, so -57 and 57 are each read as 57. A missing level, a
    // fraction or a text gives 0, and a value past the end is cut to the last level, so -9000
    // gives 310.
    const Case cases[] = {
        {"stored negated", -57, true, 57},
        {"none", nullptr, true, 0},
        {"positive", 57, false, 57},
        {"zero", 0, false, 0},
        {"a fraction", -57.5, false, 0},
        {"a text", "-57", false, 0},
        {"past the last level", -9000, false, 310},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string uid = vt::uniqueId("level");
        json fields = json::object();
        if (!k.level.is_null()) fields["level"] = k.level;
        // The id for the made-up rows. It has to match the objectId in the fake reply, because the
        // test expects it to be stored and then used in the path.
        std::string row = "row0000001";
        if (k.stored) row = makeRow(uid, fields);
        // Each case starts without a stored id, or it would read the row of the case before it.
        app_settings::set(app_settings::progressId, nullptr);
        newGameRun();
        rec->clear();
        json fake = {{"objectId", row}};
        if (!k.level.is_null()) fake["level"] = k.level;
        // A search answers with a list under "results"; the read by id further down answers with
        // the bare object.
        if (!k.stored) rec->reply("GET", "/classes/Progress_QZ", 200, {{"results", {fake}}});
        auto got = level(association(uid));
        // An unusable level is not an error. The answer is level 0 with isError false, and the
        // row's id is stored all the same.
        EXPECT_FALSE(got.isError) << got.reason;
        EXPECT_EQ(got.level, k.want);
        EXPECT_EQ(app_settings::get(app_settings::progressId), row);
        // With the id stored the row is read by it.
        rec->clear();
        if (!k.stored) rec->reply("GET", "/classes/Progress_QZ/" + row, 200, fake);
        EXPECT_EQ(level(association(uid)).level, k.want);
        EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /classes/Progress_QZ/" + row}));
    }
}

TEST_F(DailyRowTest, APlayerWithoutAnAccountIsNeverLookedUp) {
    // The settings' default record, and a record holding the same placeholder id.
    const json placeholder = app_settings::defaultFor(app_settings::associatedWith);
    // Guards the test itself: without a string id in the default record, the placeholder case
    // would be no different from the record that has no id.
    ASSERT_TRUE(placeholder["user"]["id"].is_string());
    // In turn: no record at all, the default record, a user without an id and a user with an empty
    // id.
    for (const json& assoc : {json(nullptr), placeholder, json{{"user", {{"name", "x"}}}},
                              json{{"user", {{"id", ""}}}}}) {
        SCOPED_TRACE(assoc.dump());
        app_settings::set(app_settings::associatedWith, assoc);
        app_settings::set(app_settings::dailySolved, nullptr);
        newGameRun();
        rec->clear();
        auto got = level(assoc);
        EXPECT_TRUE(got.isError);
        EXPECT_EQ(got.reason, "يجب التسجيل في الفيسبوك لحفظ التقدّم");
        EXPECT_EQ(stars(), json::array());
        // Nothing may be stored here. As the test for a missing row shows, an empty array in the
        // setting answers later reads without a request, so a player who signs in afterwards would
        // never get the real record.
        EXPECT_TRUE(app_settings::get(app_settings::dailySolved).is_null());
        EXPECT_TRUE(requestLines().empty());
    }
}

// ---------------------------------------------------------------- the restore in the game

struct RestoreCase {
    // Becomes part of the output directory, together with the device, so it has to differ between
    // cases that run on the same device.
    const char* name;
    long long local;
    std::optional<long long> row; // the legacy row's level (stored negated)
    long long other;              // device cloud (iOS) or leaderboard (Android)
    bool autoRestore = false;
    bool fbLoggedIn = false;
};

// What the player ends up with after a restore. The defaults stay when the game does not start:
// empty texts and a maxSolved of -1, which matches none of the expected values.
struct Shown {
    std::string title, text;
    long long maxSolved = -1;
    ProgressLoader::Results results;
};

// One run of the headless game in a directory of its own. The constructor only prepares files and
// options, so a test can still add to the data directory before start() builds the app.
class RestoreGame {
  public:
    RestoreGame(const std::string& device, const std::string& name, const json& deployment) {
        dir = vt::outDir("legacy_restore/" + device + "_" + name);
        auto o = vt::headlessOptions(dir, 540, 960);
        o.device = device;
        o.configFile = (dir / "deployment.json").string();
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before init() runs.
        std::ofstream(o.configFile) << deployment.dump();
        // An ofstream does not create directories, and playRestore writes the leaderboard file
        // into this one before the game starts.
        fs::create_directories(dir / "data");
        options = o;
    }
    bool start() {
        game = std::make_unique<app::App>(options);
        if (!game->init()) return false;
        runner = std::make_unique<app::Runner>(*game);
        return game->enterGame();
    }
    bool steps(const json& s) {
        bool ok = runner->run(s);
        EXPECT_TRUE(ok) << runner->error();
        return ok;
    }
    // The popup of that name now showing, as its texts.
    std::optional<std::pair<std::string, std::string>> popup(const std::string& name) const {
        // The cast gives null both when no object has that name and when the object is not a
        // message popup, so either case reads as not showing.
        auto c = std::dynamic_pointer_cast<popup::MessageContent>(runner->findObject(name));
        if (!c) return std::nullopt;
        return std::make_pair(c->titleText ? c->titleText->text() : "",
                              c->textView ? c->textView->text() : "");
    }
    ~RestoreGame() {
        // The runner works on the app it was built from, so it has to go first.
        runner.reset();
        game.reset();
    }

    fs::path dir;
    app::Options options;
    std::unique_ptr<app::App> game;
    std::unique_ptr<app::Runner> runner;
};

json gameDeployment() {
    json d = peers().deployment();
    // The same key has to appear under "scores" in the file that playRestore writes, or the
    // leaderboard score would not be found.
    d["levelsLBId"] = "levels_lb";
    return d;
}

Shown playRestore(const std::string& device, const RestoreCase& k) {
    const std::string uid = vt::uniqueId("restore");
    // The case holds the plain level and the row the negated one: 57 is stored as -57.
    if (k.row) makeRow(uid, {{"level", -*k.row}});
    RestoreGame g(device, k.name, gameDeployment());
    const bool android = device.starts_with("android");
    if (android)
        std::ofstream(g.dir / "data" / "game_services")
            << json{{"scores", {{"levels_lb", k.other}}}, {"achievements", json::object()}}.dump();
    Shown out;
    if (!g.start()) {
        ADD_FAILURE() << "the game did not start";
        return out;
    }
    // These are set on the running game, before restore_progress reads them.
    app_settings::set(app_settings::maxSolvedLevelKey, k.local);
    app_settings::set(app_settings::associatedWith, association(uid));
    app_settings::set(app_settings::fbUserLoggedIn, k.fbLoggedIn);
    // The device cloud is filled by a step of the running game, unlike the leaderboard file, and
    // holds the level as text.
    if (!android)
        g.steps(
            json::array({{{"device_cloud", {{"put", {{"maxSolved", std::to_string(k.other)}}}}}}}));
    EXPECT_TRUE(vt::pumpUntil([] { return NetworkClock::isSynced(); })) << "the clock never synced";
    g.steps(json::array({{{"wait", 4000}}, {{"restore_progress", {{"auto", k.autoRestore}}}}}));
    EXPECT_TRUE(vt::pumpUntil([] { return ProgressLoader::results().reported; })) << "no report";
    // The condition is never true, so this is a fixed wait of 1.2 seconds of real time between the
    // report flag and the screenshot.
    vt::waitReal([] { return false; }, 1200);
    g.steps(json::array({{{"shot", (g.dir / "report.png").string()}}}));
    // Without the popup the texts stay empty and the caller's comparisons fail.
    if (auto p = g.popup("restoreReport")) std::tie(out.title, out.text) = *p;
    out.maxSolved =
        DataSaver::wholeNumber(app_settings::get(app_settings::maxSolvedLevelKey)).value_or(-1);
    out.results = ProgressLoader::results();
    return out;
}

// Expected after the "you are at level" text when the player is not logged in to Facebook.
const char* kFbHint = "\nإذا كان تقدمك مربوط بالفيسبوك سجل دخولك للفيس وحاول ثانية";
// Expected as the last part of the text when the restore was started with auto, which is the
// welcome-back question.
const char* kPointer = "\n عن طريق الإعدادات بالأعلى";

class RestoreTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
    }
};

TEST_P(RestoreTest, TheLargestEarlierLevelIsTakenAndTheOutcomeShown) {
    const std::string device = GetParam();
    const bool android = device.starts_with("android");
    {
        SCOPED_TRACE("0 / 57 / 40");
        // The largest of 0, 57 and 40 is taken. The popup names the level to play next, one more
        // than the last solved: 57 solved gives 58.
        auto s = playRestore(device, {"taken", 0, 57, 40});
        EXPECT_EQ(s.maxSolved, 57);
        EXPECT_EQ(s.title, "مبروك!");
        EXPECT_EQ(s.text, "لقد تم نقلك الى مرحلة 58\n إستمتع باللعبة !");
        EXPECT_EQ(s.results.parseLevel, 57);
        // The other place is the device cloud on iOS, the leaderboard on Android; the one not
        // asked counts as 0.
        EXPECT_EQ(s.results.cloudLevel, android ? 0 : 40);
        EXPECT_EQ(s.results.leaderboardLevel, android ? 40 : 0);
    }
    {
        SCOPED_TRACE("60 / 57");
        // The level on the device is already the largest, so nothing changes, and the popup names
        // level 61 under a different title.
        auto s = playRestore(device, {"kept", 60, 57, 12});
        EXPECT_EQ(s.maxSolved, 60);
        EXPECT_EQ(s.title, "تقدمك في اللعبة");
        EXPECT_EQ(s.text, std::string("أنت في المرحة 61") + kFbHint);
    }
    {
        SCOPED_TRACE("the other place has the most");
        // With no legacy row, the 44 from the other place beats the local 3. A missing row must
        // not stop the restore.
        auto s = playRestore(device, {"other", 3, std::nullopt, 44});
        EXPECT_EQ(s.maxSolved, 44);
        EXPECT_EQ(s.text, "لقد تم نقلك الى مرحلة 45\n إستمتع باللعبة !");
    }
    {
        SCOPED_TRACE("all 0");
        auto s = playRestore(device, {"none", 0, std::nullopt, 0});
        EXPECT_EQ(s.maxSolved, 0);
        EXPECT_EQ(s.title, "للأسف!");
        EXPECT_EQ(s.text, "لم يتم ايجاد بيانات تقدمك\nسجل دخولك للفيسبوك وحاول ثانية");
    }
    {
        SCOPED_TRACE("all 0, from the welcome-back question, Facebook logged in");
        auto s = playRestore(device, {"none_auto", 0, std::nullopt, 0, true, true});
        EXPECT_EQ(s.title, "للأسف!");
        // Two texts are accepted, without and with the line asking the player to check the
        // connection. Neither asks for a Facebook login, since the player is logged in, and both
        // end with the pointer to the settings.
        EXPECT_TRUE(s.text == std::string("لم يتم ايجاد بيانات تقدمك\n") + kPointer ||
                    s.text == std::string("لم يتم ايجاد بيانات تقدمك\nتأكد من إتصالك بلبنت "
                                          "وحاول ثانية") +
                                  kPointer)
            << s.text;
        EXPECT_TRUE(s.results.autoRestore);
    }
    {
        SCOPED_TRACE("kept, from the welcome-back question");
        auto s = playRestore(device, {"kept_auto", 60, 57, 0, true});
        EXPECT_EQ(s.text, std::string("أنت في المرحة 61") + kFbHint + kPointer);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, RestoreTest, ::testing::Values("ios-phone", "android-phone"),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the device names with their hyphens cannot be used directly.
                             return std::string(info.param) == "ios-phone" ? "iOS" : "Android";
                         });

// On Android a legacy read that never answers leaves the restore without a report: the waiting
// popup stays until the player closes it, and closing it takes its spinner away.
TEST(RestoreWaiting, AFailedLegacyReadNeverReports) {
    ASSERT_TRUE(peers().ok()) << "the peers fixture did not start (VENDRIX_PEERS_DIR)";
    vt::Recorder rec;
    ASSERT_TRUE(rec.ok());
    rec.clear();
    rec.target(peers().setting("parseUrl"));
    json d = gameDeployment();
    // The recorder stands between the game and the Parse server. This has to be in the deployment
    // before RestoreGame writes it to the config file.
    d["parseUrl"] = rec.base();
    RestoreGame g("android-phone", "waiting", d);
    ASSERT_TRUE(g.start());
    app_settings::set(app_settings::associatedWith, association(vt::uniqueId("lost")));
    ASSERT_TRUE(vt::pumpUntil([] { return NetworkClock::isSynced(); }));
    // The fault is set only once the game is running and its clock is synced, so the start-up is
    // not disturbed by it.
    rec.fault("GET", "/classes/Progress_QZ", "drop", 0);
    g.steps(json::array({{{"wait", 4000}}, {{"restore_progress", json::object()}}}));
    vt::waitReal([] { return false; }, 2500);
    g.steps(json::array({{{"wait", 600}}, {{"shot", (g.dir / "waiting.png").string()}}}));
    auto waiting = g.popup("restoreWaiting");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->first, "يرجى الانتظار");
    EXPECT_EQ(waiting->second, "يتم استرجاع تقدمك في اللعبة");
    EXPECT_NE(g.runner->findObject("restoreSpinner"), nullptr);
    // 0 is an answer and -1 means none has come: no score file was written for this game, so the
    // leaderboard reports 0, while the dropped legacy read leaves parseLevel at -1.
    EXPECT_EQ(ProgressLoader::results().leaderboardLevel, 0) << "the leaderboard answered";
    EXPECT_EQ(ProgressLoader::results().parseLevel, -1);
    EXPECT_FALSE(ProgressLoader::results().reported);

    // "الغاء" closes it and its spinner; the restore is not stopped, but nothing will come.
    g.steps(json::array({{{"tap", "popupButton_positive"}}, {{"wait", 1500}}}));
    EXPECT_FALSE(g.popup("restoreWaiting"));
    EXPECT_EQ(g.runner->findObject("restoreSpinner"), nullptr);
    // Gives a late answer another second to appear, so the checks below cover the time after the
    // popup was closed too.
    vt::waitReal([] { return false; }, 1000);
    EXPECT_FALSE(ProgressLoader::results().reported);
    EXPECT_FALSE(g.popup("restoreReport"));
}

} // namespace
