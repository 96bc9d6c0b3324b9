// Every data file the game writes, killed in the middle of its writes: a child changes the file
// through its own module in a loop and reports each change it completed; it is killed with
// SIGKILL at a random moment, 200 times over, and after each kill a fresh start must find the
// last completed change or the one in flight. Never a torn file, never an older state.
//
// The same files past the size that fits them: the reader starts as it would without the file,
// and the file stays on disk, set aside.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/FillPuzzle.h"
#include "board/Progress.h"
#include "cards/hintsManager.h"
#include "core/comm/comm_eventRecorder.h"
#include "engine/http.h"
#include "engine/numbers.h"
#include "platform/auth_service.h"
#include "platform/device_cloud.h"
#include "platform/game_services.h"
#include "platform/notifications.h"
#include "platform/remote_config.h"
#include "platform/signin_providers.h"
#include "rewards/aches/Aches.h"
#include "rewards/dailyStat.h"
#include "screens/TriviaData.h"
#include "social/CurrentUserData.h"
#include "social/DataCache.h"
#include "social/ImageCache.h"
#include "social/NotificationManager.h"
#include "social/social_fixture.h"
#include "support/kill_loop.h"
#include "support/reply_server.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A whole number after a prefix ("n12" -> 12); nothing for any other text.
std::optional<long long> numberAfter(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test that never scans the rest of the text.
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    return engine::parseInteger<long long>(std::string_view(text).substr(prefix.size()));
}

// A number stored in a JSON value, 0 when absent; nothing for a value of another kind.
std::optional<long long> countIn(const json& v) {
    // Callers pass value(key, json()), so a missing key arrives here as null and counts as state
    // 0. A text or another wrong kind gives nothing, which the kill loop reports as a torn file.
    if (v.is_null()) return 0;
    return engine::jsonInteger<long long>(v);
}

// One data file and the module that writes it.
struct DataFile {
    // Runs once per test. What it builds in the fixture is there for every later child and for the
    // parent's own reads.
    std::function<void()> prepare = [] {}; // in the parent, before the first child
    // Called by the child before its first read and by the parent before each check. Without it a
    // read could answer from memory and say nothing about the file.
    std::function<void()> newRun = [] {};  // what a fresh start forgets
    // One change through the module, from state i - 1 to state i.
    std::function<void(long long i)> step;
    // The state a fresh start finds (after newRun); nothing when the file is torn or mixed.
    std::function<std::optional<long long>()> read;
    // In the parent after each round's check, with the state found.
    std::function<void(long long found)> afterCheck = [](long long) {};
};

// Runs the HTTP client and the frames until done holds (a loopback server of the child answers).
bool until(const std::function<bool()>& done) {
    // The number of rounds is bounded, so a reply that never comes ends in false instead of a
    // hang. Callers in a child then leave with exit code 4.
    for (int i = 0; i < 1000 && !done(); ++i) {
        engine::http::poll(5);
        engine::Runtime::get().stepVirtual();
    }
    // Asked once more because the last round may have been the one that finished the work.
    return done();
}

// The closures made by file() capture this fixture and keep their module objects in its members,
// so a DataFile may be used only while the fixture lives.
class DataFilesTest : public SocialTest {
  protected:
    // These modules keep static state that outlives the fixture, so it is cleared here before the
    // base class takes down its own part.
    void TearDown() override {
        TriviaData::setHttpGet(nullptr);
        TriviaData::resetForNewRun();
        platform::auth::resetForNewRun();
        platform::signin::reset();
        Aches::reload();
        SocialTest::TearDown();
    }

    // Hint entries of earlier runs, "hs<k>" for k up to found + 300, as an old version left them.
    void plantHints(long long found) {
        // Planting goes on from plantedHints, not from found, so entries already removed never
        // come back. With 300 planted and 250 found, k runs from 300 to 549 and plantedHints
        // becomes 550.
        DataSaver s(hintsManager::kFileName, hintsManager::fileRules());
        // Each entry holds one word of a single cell, row 1 and column k + 1, and the number 2.
        // The hints reader checks both, so an entry that took another one's place is noticed.
        for (long long k = plantedHints; k < found + 300; ++k)
            s.set("hs" + std::to_string(k),
                  json::array({json::array({{{"row", 1}, {"col", k + 1}}}), 2}), true);
        // A failed save leaves this function here, before plantedHints moves, so the count never
        // covers entries that were not stored.
        ASSERT_TRUE(s.save());
        plantedHints = found + 300;
    }

    // A level of one answer, "k1".
    void buildPuzzle() {
        // The smallest level that works: one row of three cells and one clue whose three-letter
        // answer lies on cells 1, 2 and 3.
        auto built = FillPuzzle::create(json::parse(R"({"id": "k1", "rows": 1, "cols": 3,
            "clues": [{"q": "سهل لين", "a": "سلس", "p": [1, 2, 3]}]})"));
        // A failure here leaves only this function. The kill test wraps prepare in a check for
        // fatal failures, so it stops before it uses a null puzzle.
        ASSERT_TRUE(built.puzzle) << built.error;
        puzzle = std::move(built.puzzle);
    }

    // Picks the recipe by name. Fields a branch leaves out keep the defaults of DataFile, so a
    // file that needs no preparation simply does not mention it. An unknown name yields an empty
    // step, which the test refuses before it starts a child.
    DataFile file(const std::string& name) {
        const std::string pad(2000, 'p'); // a file of a few kilobytes widens a write's window
        // The step needs no i: each record adds one, so the count itself is the state.
        if (name == comm_eventRecorder::kFileName)
            return {.newRun = [] { comm_eventRecorder::reload(); },
                    .step = [](long long) { comm_eventRecorder::record("appSuspended"); },
                    .read = []() -> std::optional<long long> {
                        long long n = comm_eventRecorder::timesOccured("appSuspended");
                        // a count without its time would be half a record
                        if (n > 0 && !comm_eventRecorder::lastOccur("appSuspended"))
                            return std::nullopt;
                        return n;
                    }};
        if (name == Progress::kFileName)
            return {.newRun = [] { Progress::reloadSaver(); },
                    .step =
                        [pad](long long i) {
                            // The step number and the padding go out in one save. The closure owns
                            // its copy of pad, because the local one is gone by the time the step
                            // runs.
                            Progress::saveLevel(7, {{"step", i}, {"pad", pad}});
                        },
                    .read = [pad]() -> std::optional<long long> {
                        // No saved level is state 0. A level whose padding is missing or shortened
                        // is torn even when its step number reads well.
                        auto v = Progress::loadLevel(7);
                        if (!v) return 0;
                        if (!v->is_object() || v->value("pad", "") != pad) return std::nullopt;
                        return countIn(v->value("step", json()));
                    }};
        // The state is the number of hint entries removed so far.
        if (name == hintsManager::kFileName)
            // The file holds entries of earlier runs, which only ever go: each found answer
            // removes one, in order. The parent plants more between the rounds.
            return {.prepare = [this] { plantHints(0); },
                    .step =
                        [this](long long i) {
                            // Waits for the kill. Going on would report steps that remove nothing,
                            // and the parent would then find fewer than were reported.
                            if (i > plantedHints) ::pause(); // nothing left to find
                            // Step i removes entry i - 1: step 1 finds the word of "hs0", step 2
                            // that of "hs1".
                            hintsManager h("hs" + std::to_string(i - 1), false);
                            h.loadStatus();
                            // The child leaves at once, without the test framework's or the
                            // fixture's cleanup. Code 4 marks a step that failed, code 3 a bad
                            // state at the start.
                            if (!h.currentWord()) ::_exit(4);
                            h.foundWord(*h.currentWord());
                        },
                    .read = [this]() -> std::optional<long long> {
                        // The first ones are found, all after them intact.
                        DataSaver s(hintsManager::kFileName, hintsManager::fileRules());
                        // Counts the missing entries from the front. With "hs0" to "hs4" gone and
                        // "hs5" present, the state is 5.
                        long long found = 0;
                        while (found < plantedHints &&
                               !s.data().contains("hs" + std::to_string(found)))
                            ++found;
                        // Entries go in order, so a gap behind the first one left means the file
                        // lost something no step removed.
                        for (long long k = found; k < plantedHints; ++k)
                            if (!s.data().contains("hs" + std::to_string(k))) return std::nullopt;
                        // With every entry gone there is none left to look into.
                        if (found == plantedHints) return found;
                        hintsManager h("hs" + std::to_string(found), false);
                        h.loadStatus();
                        // Keys alone do not prove the contents, so the first entry left is loaded
                        // through the module. For state 5 it must hold cell (1, 6) and 2 exposed
                        // letters.
                        if (h.currentWord() != Word{Cell{1, static_cast<int>(found) + 1}} ||
                            h.exposedLetters() != 2)
                            return std::nullopt;
                        return found;
                    },
                    .afterCheck =
                        [this](long long found) {
                            // Refills before a child can run dry: with 300 planted and 201 found,
                            // 99 are left, and entries up to "hs500" are added.
                            if (plantedHints - found < 100) plantHints(found);
                        }};
        // The step stores i itself as the colour index. The read asks the reloaded saver, because
        // the puzzle object lives on through all rounds and would answer from memory.
        if (name == FillPuzzle::kStatsFile)
            return {
                .prepare = [this] { buildPuzzle(); },
                .newRun = [] { FillPuzzle::reloadSaver(); },
                .step = [this](long long i) { puzzle->setStartColorIndex(static_cast<int>(i)); },
                .read = []() -> std::optional<long long> {
                    // Both levels may be missing before the first write: no table gives an empty
                    // object, and no "k1" in it gives null, which counts as 0.
                    auto table = FillPuzzle::saver().get("startColor", json::object());
                    return countIn(table.value("k1", json()));
                }};
        // Two timers always get the same value in one call, so a file mixed from two writes shows
        // as two different numbers.
        if (name == dailyStat::kFileName)
            return {.newRun = [] { dailyStat::reload(); },
                    .step =
                        [](long long i) {
                            int t = static_cast<int>(i);
                            dailyStat::setTimers("d1", dailyStat::TimerMap{{1, t}, {9, t}});
                        },
                    .read = []() -> std::optional<long long> {
                        auto map = dailyStat::getTimers("d1");
                        if (!map) return 0;
                        // The size comes first, so a map that lost a timer is turned down before
                        // at() could throw for the missing key.
                        if (map->size() != 2 || map->at(1) != map->at(9)) return std::nullopt;
                        return map->at(1);
                    }};
        // Each unlock passes an amount of 1, so the waiting total equals the number of steps.
        if (name == "aches")
            // Offline on iOS: each unlock adds to what waits for the next connection.
            return {.prepare = [this] { useDevice("ios-phone"); },
                    .newRun = [] { Aches::reload(); },
                    .step = [](long long) { Aches::unlock(Aches::coins_spent, 1, true); },
                    .read = []() -> std::optional<long long> {
                        auto waiting = Aches::store().get("achToSubmit", json::object());
                        return countIn(waiting.value(Aches::coins_spent, json()));
                    }};
        if (name == NotificationManager::kFileName)
            // Every answer found records a moment of play, counted per hour of the week.
            return {.prepare =
                        [this] {
                            // The count has to rise by one with each step, so tracking is switched
                            // on and the interval between activities is set to 0.
                            remote->setActive("NotiEnableTracking", "true");
                            remote->setActive("NotiActivityInterval", "0");
                            buildPuzzle();
                        },
                    .newRun = [] { NotificationManager::resetForNewRun(); },
                    .step =
                        [this](long long) {
                            // The same answer of the same puzzle is solved again and again; the
                            // activity count is what changes.
                            NotificationManager::solvedQuestion(*puzzle, 3, "سلس", false);
                        },
                    .read = []() -> std::optional<long long> {
                        DataSaver s(NotificationManager::kFileName);
                        json stats = s.get("activityStats", json::object());
                        // The state is the value of a single hour's entry, so a table with more
                        // than one entry cannot be read as a state.
                        if (!stats.is_object() || stats.size() > 1) return std::nullopt;
                        // The empty table is answered first, since begin() of an empty object has
                        // no value to read.
                        return stats.empty() ? 0 : countIn(stats.begin().value());
                    }};
        if (name == "ud_stateu1")
            return {.prepare = [] { CurrentUserData::setUser("u1"); },
                    .newRun =
                        [] {
                            // Both the user's data and the settings are forgotten, so the id and
                            // the name that the read asks for cannot be left over from the last
                            // step.
                            CurrentUserData::resetForNewRun();
                            app_settings::reload();
                        },
                    .step = [](long long i) { CurrentUserData::setName("n" + std::to_string(i)); },
                    .read = []() -> std::optional<long long> {
                        // The id is checked before the name: a name without its user would be half
                        // a state.
                        if (CurrentUserData::getId() != "u1") return std::nullopt;
                        auto name = CurrentUserData::getName();
                        // The first name is the one shown when none was stored, so it stands for
                        // state 0. Otherwise "n12" is state 12.
                        return name == "ضيف" ? 0 : numberAfter(name, "n");
                    }};
        // The cache object is made by newRun, so neither step nor read may run before it. The
        // image cache, the reminders, the device cloud and the game service below are built the
        // same way.
        if (name == "userDataCache")
            return {.newRun =
                        [this] {
                            cache =
                                std::make_unique<DataCache>(DataCache::Options{"userDataCache"});
                        },
                    .step =
                        [this](long long i) {
                            cache->add("u1", {{"level", i}, {"pad", "x"}});
                        },
                    .read = [this]() -> std::optional<long long> {
                        auto v = cache->get("u1");
                        if (!v) return 0;
                        return countIn(v->value("level", json()));
                    }};
        if (name == "usrImages")
            // A picture recorded per step: the record of the newest one and of all before it.
            return {
                .newRun =
                    [this] {
                        images = std::make_unique<ImageCache>(
                            ImageCache::Options{"usrImages", 24, std::nullopt});
                    },
                .step = [this](long long i) { images->setCache("p" + std::to_string(i) + ".png"); },
                .read = []() -> std::optional<long long> {
                    json data = DataSaver("usrImages").get("data", json::object());
                    // Names are counted from 1 and must have no gap. With three records, "p1.png",
                    // "p2.png" and "p3.png" must all be there, which also rules out any stranger
                    // among them.
                    for (size_t k = 1; k <= data.size(); ++k)
                        if (!data.contains("p" + std::to_string(k) + ".png")) return std::nullopt;
                    return static_cast<long long>(data.size());
                }};
        if (name == "local_notifications")
            // A reminder scheduled per step, the oldest cancelled past twenty.
            return {
                .newRun =
                    [this] { notifications = std::make_unique<platform::DesktopNotifications>(); },
                .step =
                    [this](long long) {
                        // Scheduling and cancelling are separate changes, so a kill between them
                        // can leave 21 reminders. That is why the read accepts 21 and not just 20.
                        notifications->schedule(3600, {{"alert", "r"}, {"badge", 1}});
                        auto pending = notifications->pending();
                        // The oldest stand first in the list: with 21 pending, k = 20 cancels
                        // pending[0].
                        for (size_t k = 20; k < pending.size(); ++k)
                            notifications->cancel(pending[k - 20].id);
                    },
                .read = [this]() -> std::optional<long long> {
                    auto pending = notifications->pending();
                    if (pending.empty()) return 0;
                    if (pending.size() > 21) return std::nullopt;
                    // Ids must follow one another without a gap, and each reminder must still
                    // carry its text, so a lost or half-written entry in the middle is noticed.
                    for (size_t k = 1; k < pending.size(); ++k)
                        if (pending[k].id != pending[k - 1].id + 1 ||
                            pending[k].options.value("alert", "") != "r")
                            return std::nullopt;
                    // The newest id is the state. This holds only while ids begin at 1 and go on
                    // counting after a restart instead of starting over.
                    return pending.back().id;
                }};
        if (name == "device_cloud")
            return {.newRun = [this] { cloud = std::make_unique<platform::FileDeviceCloud>(); },
                    .step = [this](long long i) { cloud->write("D2Ol1", std::to_string(i)); },
                    .read = [this]() -> std::optional<long long> {
                        // The identity is checked along with the value, so a file that kept one
                        // and lost the other is not taken as good.
                        if (cloud->identityToken() != "device-cloud-account") return std::nullopt;
                        auto v = cloud->read("D2Ol1");
                        // No value is state 0, while a value that is not a whole number gives
                        // nothing.
                        return v ? engine::parseInteger<long long>(*v) : 0;
                    }};
        if (name == "game_services")
            return {.newRun =
                        [this] {
                            service = std::make_unique<platform::GameServicePlugin>(
                                platform::GameServiceKind::Generic);
                            // Each fresh plugin is logged in and pumped once before the first
                            // request or read.
                            service->login(true, {});
                            service->pump();
                        },
                    .step =
                        [this](long long i) {
                            service->request("setHighScore",
                                             {{"leaderboardId", "lb"}, {"score", i}}, {});
                            // The loop reports the step as soon as it returns, so the request has
                            // to be carried through here and not left for a later frame.
                            service->pump();
                        },
                    .read = [this]() -> std::optional<long long> {
                        // Since i only grows, the last score sent is also the highest, and the
                        // stored score is the state.
                        json scores = service->stored()["scores"];
                        if (!scores.contains("lb")) return 0;
                        return DataSaver::wholeNumber(scores["lb"]);
                    }};
        // A new account per step, with the same number in its id and its token. The id alone gives
        // the state back.
        if (name == "auth_session")
            return {.newRun = [] { platform::auth::resetForNewRun(); },
                    .step =
                        [](long long i) {
                            platform::auth::setAccount("u" + std::to_string(i),
                                                       "r" + std::to_string(i));
                        },
                    .read = []() -> std::optional<long long> {
                        auto id = platform::auth::currentUserId();
                        return id ? numberAfter(*id, "u") : 0;
                    }};
        if (name == TriviaData::kFile)
            // Each step a download of a newer document, stored whole.
            return {.prepare =
                        [this] {
                            // Nothing is asked of this address, because the steps and the read put
                            // their own function in place of the download. The remote version lies
                            // far above the version i of any document stored here.
                            remote->setActive("triviaUrl", "http://127.0.0.1:9/triv.json");
                            remote->setActive("triviaBookVersion", "1000000000");
                        },
                    .newRun =
                        [] {
                            TriviaData::resetForNewRun();
                            app_settings::reload();
                        },
                    .step =
                        [](long long i) {
                            // All twenty facts carry the step's number, so comparing the first
                            // with the last shows a document mixed from two downloads.
                            json items = json::array();
                            for (int k = 0; k < 20; ++k)
                                items.push_back({{"text", "fact " + std::to_string(i)}});
                            std::string doc =
                                json{{"version", i}, {"books", {{"1", {{"items", items}}}}}}.dump();
                            // One child stores many documents, so the module has to forget the
                            // last one before it prepares the next.
                            TriviaData::resetForNewRun();
                            TriviaData::setHttpGet([doc](const std::string&, auto done) {
                                done(TriviaData::HttpReply{true, 200, doc});
                            });
                            TriviaData::prepareData();
                        },
                    .read = [this]() -> std::optional<long long> {
                        // Without a file there is no fact of a step to take a number from, so
                        // state 0 is decided before the module is asked.
                        if (!fs::exists(docPath(TriviaData::kFile))) return 0;
                        // The download that follows never answers: what is ready is the file.
                        TriviaData::setHttpGet([](const std::string&, auto) {});
                        TriviaData::prepareData();
                        auto first = TriviaData::getTriviaForItem(1, 1);
                        auto last = TriviaData::getTriviaForItem(1, 20);
                        // Items are asked for from 1, so 1 and 20 are the two ends of the
                        // document. Only when both are there and equal is the number in the text
                        // the state.
                        if (!first || !last || first->text != last->text) return std::nullopt;
                        return numberAfter(first->text, "fact ");
                    }};
        // No newRun is needed, since each step and each read builds its own HttpRemoteConfig.
        if (name == "remote_config_cache")
            // A fetch per step from the child's own loopback server, cached whole.
            return {.step =
                        [this](long long i) {
                            // Started in the child at its first step and never in the parent: a
                            // server's thread does not survive a fork. The parent's pointer stays
                            // null, so each new child starts a server of its own.
                            if (!server) server = std::make_unique<vendrix::testing::ReplyServer>();
                            server->reply(
                                json{{"entries",
                                      {{"k", std::to_string(i)}, {"pad", std::string(2000, 'p')}}}}
                                    .dump());
                            platform::HttpRemoteConfig rc(server->url("/rc"),
                                                          "remote_config_cache");
                            bool done = false;
                            // The callback refers to the local done. It cannot outlive it, because
                            // the step either waits for the answer or leaves the process.
                            rc.fetch(0, [&](const platform::RemoteFetchResult& r) {
                                if (!r.ok) ::_exit(4);
                                done = true;
                            });
                            if (!until([&] { return done; })) ::_exit(4);
                        },
                    .read = []() -> std::optional<long long> {
                        // Only init runs here and nothing is fetched, so the values can come from
                        // the cache file alone.
                        platform::HttpRemoteConfig rc("http://127.0.0.1:9/", "remote_config_cache");
                        rc.init();
                        // An empty "k" means nothing was cached yet. Once it is there, the whole
                        // padding must be there with it.
                        if (rc.getString("k").empty()) return 0;
                        if (rc.getString("pad") != std::string(2000, 'p')) return std::nullopt;
                        return engine::parseInteger<long long>(rc.getString("k"));
                    }};
        if (name == "google_signin")
            // A sign-in per step, each with another account, which the provider remembers.
            return {.newRun = [] { platform::signin::resetForNewRun(); },
                    .step =
                        [this](long long i) {
                            // The server and its single reply serve all steps of one child. What
                            // changes from step to step is the scripted account, not the
                            // credential.
                            if (!server) {
                                server = std::make_unique<vendrix::testing::ReplyServer>();
                                server->reply(R"({"credential": "c1"})");
                                platform::auth::setServiceUrl(server->url());
                            }
                            // The script has to be set before the sign-in starts, since it decides
                            // which account the provider hands over.
                            platform::signin::Script account;
                            account.subject = "s" + std::to_string(i);
                            platform::signin::script(platform::signin::Provider::Google, account);
                            bool done = false;
                            platform::signin::googleSignIn(
                                [&](const platform::signin::GoogleReply& r) {
                                    if (r.isError) ::_exit(4);
                                    done = true;
                                });
                            // The step may end only after the reply: a sign-in still under way
                            // must not be reported as completed.
                            if (!until([&] { return done; })) ::_exit(4);
                        },
                    .read = []() -> std::optional<long long> {
                        auto subject = platform::signin::googleRememberedSubject();
                        return subject ? numberAfter(*subject, "s") : 0;
                    }};
        // A fatal assertion needs a function that returns void, so the failure is only recorded
        // here and an empty DataFile goes back.
        ADD_FAILURE() << "no such data file: " << name;
        return {};
    }

    // Each child works with the value as it stood when its round began. Only the parent raises it,
    // between rounds, so both sides agree on what was planted.
    long long plantedHints = 0;
    // Null until buildPuzzle has run, which the branches that use it do in prepare.
    std::unique_ptr<FillPuzzle> puzzle;
    std::unique_ptr<DataCache> cache;
    std::unique_ptr<ImageCache> images;
    std::unique_ptr<platform::DesktopNotifications> notifications;
    std::unique_ptr<platform::FileDeviceCloud> cloud;
    std::unique_ptr<platform::GameServicePlugin> service;
    std::unique_ptr<vendrix::testing::ReplyServer> server; // the child's own
};

// The parameter is the file name that file() looks up.
class DataFileKillTest : public DataFilesTest, public ::testing::WithParamInterface<const char*> {};

// The parent checks the file after each kill, and the state it finds becomes the base for the next
// round. The child starts from the file, steps and reports until it is killed.
TEST_P(DataFileKillTest, KilledWhileWritingNeverTearsOrRevertsTheFile) {
    const std::string name = GetParam();
    DataFile f = file(name);
    // Catches a name that file() does not know.
    ASSERT_TRUE(f.step);
    ASSERT_NO_FATAL_FAILURE(f.prepare());
    // Seeded from the name, so each file gets its own row of delays and the same row again on the
    // next run.
    std::mt19937 rng(std::hash<std::string>{}(name));
    // Shared by both sides: a child sees the value from the start of its round, and only the
    // parent changes it. Each round is killed after at least one report, so 200 rounds must bring
    // it to 200 or more.
    long long lastSeen = 0;
    ASSERT_NO_FATAL_FAILURE(vendrix::testing::runKillLoop(
        200, vendrix::testing::FirstKill::AfterFirstReport, [&] { return unsigned(rng() % 2000); },
        [&](const vendrix::testing::ReportProgress& report) {
            // Silences the child alone; the parent keeps its own sink.
            engine::setLogSink([](std::string_view) {});
            f.newRun();
            auto at = f.read();
            // A failed assertion in the child would not reach the parent's results, so a bad start
            // is told by the exit code.
            if (!at || (*at != lastSeen && *at != lastSeen + 1)) ::_exit(3);
            // Counts on from what the file holds and has no end of its own; the kill ends it.
            for (long long i = *at;;) {
                f.step(++i);
                // Reported only after the step has returned. A kill between the two leaves the
                // file one state ahead of the last report.
                report(i);
            }
        },
        [&](int run, std::optional<long long> lastReport) {
            // Without a report in this round, the state from the round before is the last one
            // known to be complete.
            long long reported = lastReport.value_or(lastSeen);
            // The parent has read this file in earlier rounds and must forget that before it looks
            // again.
            f.newRun();
            auto found = f.read();
            ASSERT_TRUE(found) << "run " << run << ": a torn or mixed file";
            // With 57 reported, 57 and 58 are good. 56 would be a lost change, and 59 a change the
            // child cannot have started.
            ASSERT_TRUE(*found == reported || *found == reported + 1)
                << "run " << run << ": found " << *found << ", last completed " << reported;
            lastSeen = *found;
            f.afterCheck(lastSeen);
        }));
    // Every round killed the child inside its loop.
    EXPECT_GE(lastSeen, 200);
}

// A file of the right shape but megabytes long (a runaway writer, a copied-in file) is not read:
// each reader starts as it does without the file, and the file stays on disk beside it.
TEST_F(DataFilesTest, FilesPastTheirSizeAreNotReadButKept) {
    // 5242880 characters, enough to make each file below too big whatever else it holds.
    const std::string pad(5 * 1024 * 1024, 'p');
    // The text "planted" marks facts that can only have come from this file.
    json items = json::array();
    for (int k = 0; k < 20; ++k)
        items.push_back({{"text", "planted"}});
    struct Case {
        const char* file;
        json content;
        // Starts the reader afresh and returns true when nothing of the planted content shows.
        std::function<bool()> readsAsWithout;
    };
    // Each content is well formed and holds a value its reader would otherwise return, such as "5"
    // under "D2Ol1". Size is thus the one reason left to turn it down.
    const Case cases[] = {
        {"local_notifications",
         {{"pending", {{{"id", 1}, {"seconds", 60}, {"options", {{"alert", pad}}}}}}},
         [] { return platform::DesktopNotifications().pending().empty(); }},
        {"device_cloud",
         {{"values", {{"D2Ol1", "5"}, {"pad", pad}}}},
         [] { return !platform::FileDeviceCloud().read("D2Ol1"); }},
        {"game_services",
         {{"scores", {{"lb", 9}}}, {"achievements", json::object()}, {"pad", pad}},
         [] {
             return platform::GameServicePlugin(platform::GameServiceKind::Generic)
                 .stored()["scores"]
                 .empty();
         }},
        {"auth_session",
         {{"userId", "u1"}, {"refreshToken", "r1"}, {"displayName", pad}},
         [] {
             // Forgets the account held in memory, so the answer has to come from the file.
             platform::auth::resetForNewRun();
             return !platform::auth::currentUserId();
         }},
        {"google_signin",
         {{"subject", "s1"}, {"name", pad}},
         [] { return !platform::signin::googleRememberedSubject(); }},
        {"remote_config_cache",
         {{"fetchedAt", 1}, {"entries", {{"k", "v"}, {"pad", pad}}}},
         [] {
             platform::HttpRemoteConfig rc("http://127.0.0.1:9/", "remote_config_cache");
             rc.init();
             return rc.getString("k").empty();
         }},
        {TriviaData::kFile,
         {{"version", 1}, {"books", {{"1", {{"items", items}}}}}, {"pad", pad}},
         [this] {
             remote->setActive("triviaUrl", "http://127.0.0.1:9/triv.json");
             TriviaData::resetForNewRun();
             TriviaData::setHttpGet([](const std::string&, auto) {});
             TriviaData::prepareData();
             auto fact = TriviaData::getTriviaForItem(1, 1);
             // Having no fact and having another fact are both fine; only the planted text would
             // prove that the file was read.
             return !fact || fact->text != "planted";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = c.content.dump();
        writeDoc(c.file, text);
        // Drops the lines of earlier cases and of the writing, so the message looked for below
        // comes from this reader.
        logged.clear();
        EXPECT_TRUE(c.readsAsWithout());
        // The text stops before the limit, so the limits may differ from file to file.
        EXPECT_TRUE(loggedContains(std::string(c.file) + " is 5 MB, past the"));
        EXPECT_FALSE(fs::exists(docPath(c.file)));
        // Compared with the text as written, so a file cut short while it was set aside would fail
        // too.
        EXPECT_EQ(readDoc(std::string(c.file) + ".big"), text) << "the data stays on disk";
    }
}

// A new data file needs an entry here and a branch in file(). The name also becomes the test's
// name, where the framework takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryDataFile, DataFileKillTest,
    ::testing::Values(comm_eventRecorder::kFileName, Progress::kFileName, hintsManager::kFileName,
                      FillPuzzle::kStatsFile, dailyStat::kFileName, "aches",
                      NotificationManager::kFileName, "ud_stateu1", "userDataCache", "usrImages",
                      "local_notifications", "device_cloud", "game_services", "auth_session",
                      TriviaData::kFile, "remote_config_cache", "google_signin"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace vendrix::test
