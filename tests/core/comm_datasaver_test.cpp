#include "core/comm/comm_datasaver.h"

#include <functional>
#include <optional>
#include <random>

#include <sys/stat.h>

#include "core_fixture.h"
#include "support/kill_loop.h"
#include "support/unprivileged.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
using Source = DataSaver::Source;

class DataSaverTest : public CoreTest {};

TEST_F(DataSaverTest, GetSetRemoveAndRestart) {
    {
        DataSaver s("fans");
        EXPECT_EQ(s.loadedFrom(), Source::Missing);
        EXPECT_EQ(s.get("coins", 100), 100);
        s.set("off", false);
        s.set("zero", 0);
        s.set("list", {1, 2});
        s.set("gone", "x");
        s.set("gone", nullptr);
        // Several changes, one write.
        s.set("a", 1, true);
        s.set("b", 2, true);
        EXPECT_TRUE(s.save());
    }
    EXPECT_EQ(readDocJson("fans"),
              json({{"off", false}, {"zero", 0}, {"list", {1, 2}}, {"a", 1}, {"b", 2}}));
    DataSaver again("fans");
    EXPECT_EQ(again.loadedFrom(), Source::File);
    EXPECT_EQ(again.get("off", true), false) << "a stored false is not the default";
    EXPECT_EQ(again.get("zero", 5), 0);
    EXPECT_EQ(again.get("gone", "d"), "d");
}

TEST_F(DataSaverTest, DamagedFileFallsBackToThePreviousWrite) {
    {
        DataSaver s("fans");
        s.set("coins", 100);
        s.set("coins", 70); // the previous copy now holds 100
    }
    EXPECT_EQ(readDocJson("fans.bak"), json({{"coins", 100}}));
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {{"cut in the middle", "{\"coins\":7"},
                          {"empty", ""},
                          {"not an object", "[1,2]"},
                          {"garbage bytes", std::string("\x00\xff{\"c", 5)},
                          {"absurd nesting", std::string(100000, '[')}};
    for (auto& c : cases) {
        writeDoc("fans", c.text);
        logged.clear();
        DataSaver s("fans");
        EXPECT_EQ(s.loadedFrom(), Source::PreviousCopy) << c.what;
        EXPECT_EQ(s.get("coins"), 100) << c.what;
        EXPECT_TRUE(loggedContains("damaged")) << c.what;
        EXPECT_FALSE(loggedContains("100")) << "values stay out of the log";
    }
    // Writing over a damaged file must not rotate the damage into the copy.
    DataSaver s("fans");
    s.set("coins", 90);
    EXPECT_EQ(readDocJson("fans.bak"), json({{"coins", 100}}));
    EXPECT_EQ(DataSaver("fans").get("coins"), 90);
}

TEST_F(DataSaverTest, BothDamagedStartsEmptyAndTheNextWriteReplacesThem) {
    writeDoc("fans", "{\"coins\":");
    writeDoc("fans.bak", "nope");
    DataSaver s("fans");
    EXPECT_EQ(s.loadedFrom(), Source::Nothing);
    EXPECT_TRUE(s.data().empty());
    s.set("coins", 5);
    EXPECT_EQ(DataSaver("fans").get("coins"), 5);
}

TEST_F(DataSaverTest, SomethingElseInPlaceOfTheFileKeepsAndReadsThePreviousCopy) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a link to nothing", [this](const fs::path& p) { fs::create_symlink(m_dir / "gone", p); }},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    const std::string copy = R"({"coins":100})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(docPath("fans"));
        writeDoc("fans.bak", copy);
        c.plant(docPath("fans"));
        logged.clear();
        DataSaver s("fans");
        EXPECT_EQ(s.loadedFrom(), Source::PreviousCopy);
        EXPECT_EQ(s.get("coins"), 100);
        EXPECT_TRUE(loggedContains("\"fans\" is not a file but " + std::string(c.what)));
        EXPECT_EQ(readDoc("fans.bak"), copy);
        s.set("coins", 90);
        EXPECT_EQ(readDoc("fans.bak"), copy) << "a write keeps the copy as well";
    }
}

// The unreadable files are made so by mode 000 in a child that has given up root's right to
// ignore it; an I/O error takes the same path (any failed open or read of an existing file).
TEST_F(DataSaverTest, AnUnreadableFileIsLeftAsItIsAndTheRunKeepsItsChangesInMemory) {
    struct Case {
        const char* what;
        std::optional<std::string> file, copy;
        const char* unreadable;
        json startsWith;    // coins in memory at the start
        json readableAgain; // coins when the file can be read again
    };
    const Case cases[] = {
        {"the file", R"({"coins":70})", R"({"coins":100})", "fans", 100, 70},
        {"the file, no copy", R"({"coins":70})", std::nullopt, "fans", nullptr, 70},
        {"the copy, behind a damaged file", "{\"coins\":", R"({"coins":100})", "fans.bak", nullptr,
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto name : {"fans", "fans.bak"})
            std::filesystem::remove(docPath(name));
        if (c.file) writeDoc("fans", *c.file);
        if (c.copy) writeDoc("fans.bak", *c.copy);
        std::filesystem::permissions(docPath(c.unreadable), std::filesystem::perms::none);
        std::string report = testing::runWithoutFileOverride([&] {
            std::string bad;
            logged.clear();
            DataSaver s("fans");
            if (s.loadedFrom() != Source::Unreadable) bad += "not seen as unreadable; ";
            if (s.get("coins") != c.startsWith) bad += "starts with " + s.get("coins").dump();
            if (s.set("coins", 5) || s.set("coins", 6)) bad += "a write was made; ";
            if (s.get("coins") != 6) bad += "the change is not kept in memory; ";
            if (!loggedContains("cannot be read (Permission denied)")) bad += "no log line; ";
            return bad;
        });
        EXPECT_EQ(report, "");
        std::filesystem::permissions(docPath(c.unreadable), std::filesystem::perms::owner_all);
        EXPECT_EQ(readDoc("fans"), c.file.value_or("<missing>"));
        EXPECT_EQ(readDoc("fans.bak"), c.copy.value_or("<missing>"));
        std::vector<std::string> left;
        for (auto& e : std::filesystem::directory_iterator(m_dir))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left.size(), c.copy ? 2u : 1u) << "no other file was made";
        EXPECT_EQ(DataSaver("fans").get("coins"), c.readableAgain) << "nothing was lost";
    }
}

TEST_F(DataSaverTest, ClearedOrDeletedDataNeverComesBack) {
    {
        DataSaver s("puzzles_stats_file_1");
        s.set("solved", {1, 2, 3});
        s.set("solved", {1, 2, 3, 4});
        s.clear();
    }
    EXPECT_EQ(readDoc("puzzles_stats_file_1"), "{}");
    // The file damaged after the clear: nothing older may come back.
    writeDoc("puzzles_stats_file_1", "{");
    EXPECT_TRUE(DataSaver("puzzles_stats_file_1").data().empty());

    DataSaver s2("daily_stat");
    s2.set("x", 1);
    s2.set("x", 2);
    DataSaver::removeFiles("daily_stat");
    EXPECT_FALSE(std::filesystem::exists(docPath("daily_stat.bak")));
    EXPECT_TRUE(DataSaver("daily_stat").data().empty());
    // A copy left without its file (deleted from outside) is dropped, not revived.
    writeDoc("hint_status.bak", "{\"a\":1}");
    logged.clear();
    EXPECT_TRUE(DataSaver("hint_status").data().empty());
    EXPECT_FALSE(std::filesystem::exists(docPath("hint_status.bak")));
    EXPECT_TRUE(loggedContains("\"hint_status\" is gone; its previous copy is dropped"));
}

TEST_F(DataSaverTest, FailedWriteKeepsTheValueForTheRun) {
    // The documents folder is a plain file: nothing can be created under it.
    auto blocked = m_dir / "blocked";
    writeDoc("blocked", "x");
    engine::setBaseDir(engine::BaseDir::Documents, blocked);
    DataSaver s("fans");
    EXPECT_FALSE(s.set("coins", 3));
    EXPECT_EQ(s.get("coins"), 3);
    EXPECT_TRUE(loggedContains("cannot write"));
}

TEST_F(DataSaverTest, ANameThatLeavesTheFolderGetsNoFile) {
    // Store names are built from outside text such as user ids.
    auto outside = m_dir.parent_path() / ("vendrix-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "victim") << R"({"keep": 1})";
    const std::string names[] = {"../" + outside.filename().string() + "/victim",
                                 (outside / "victim").string(),
                                 "sub/dir",
                                 "..",
                                 ".",
                                 ""};
    for (auto& name : names) {
        DataSaver s(name);
        EXPECT_TRUE(s.data().empty()) << name;
        EXPECT_FALSE(s.set("coins", 5)) << name;
        EXPECT_EQ(s.get("coins"), 5) << name << ": the value stays for the run";
        EXPECT_FALSE(s.clear()) << name;
        DataSaver::removeFiles(name);
    }
    EXPECT_EQ(engine::readFile(outside / "victim"), R"({"keep": 1})");
    EXPECT_FALSE(std::filesystem::exists(outside / "victim.bak"));
    std::filesystem::remove_all(outside);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(m_dir))
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(DataSaverTest, InvalidUtf8InAValueStillWrites) {
    DataSaver s("fans");
    EXPECT_TRUE(s.set("name", std::string("ab\xD9", 3)));
    EXPECT_TRUE(DataSaver("fans").get("name").is_string());
}

// Every cut and many random corruptions of a real settings file: the load never crashes, and
// with a good previous copy it always ends on that copy.
TEST_F(DataSaverTest, FuzzedAndTruncatedSettingsNeverCrashTheLoad) {
    app_settings::set(app_settings::volume, 0.3);
    app_settings::setAtIndex(app_settings::hintExplained, 2, 3);
    app_settings::set(app_settings::dailyBought, {{"26-03-01", true}, {"26-03-02", {1, 2}}});
    app_settings::set(app_settings::associatedWith,
                      app_settings::get(app_settings::associatedWith));
    app_settings::set(app_settings::userCountry, "sa");
    app_settings::set(app_settings::secretRevealed, {1, 4, "نص"});
    const std::string good = readDoc("settings2");
    const std::string copy = readDoc("settings2.bak");
    const json copyJson = json::parse(copy);

    auto loadWith = [&](const std::string& text, bool withCopy) {
        writeDoc("settings2", text);
        if (withCopy)
            writeDoc("settings2.bak", copy);
        else
            std::filesystem::remove(docPath("settings2.bak"));
        app_settings::reload();
        const json& d = app_settings::store().data();
        EXPECT_TRUE(d.is_object());
        // The accessors cope with whatever types the damage left.
        app_settings::get(app_settings::soundOn);
        app_settings::getAtIndex(app_settings::hintExplained, 1);
        return d;
    };

    for (size_t n = 0; n < good.size(); ++n) {
        json d = loadWith(good.substr(0, n), true);
        ASSERT_EQ(d, copyJson) << "prefix of " << n << " bytes";
    }
    std::mt19937 rng(6);
    for (int round = 0; round < 400; ++round) {
        std::string t = good;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % t.size();
            switch (rng() % 4) {
            case 0:
                t[at] = static_cast<char>(rng() % 256);
                break;
            case 1:
                t.erase(at, 1 + rng() % 8);
                break;
            case 2:
                t.insert(at, 1, static_cast<char>(rng() % 256));
                break;
            default:
                t.insert(at, std::string(rng() % 300, "[{\""[rng() % 3]));
                break;
            }
            if (t.empty()) t = "{";
        }
        json d = loadWith(t, round % 2 == 0);
        // Either the edit kept a valid object, or the copy (or nothing) took over.
        auto parsed = json::parse(t, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            ASSERT_EQ(d, round % 2 == 0 ? copyJson : json::object()) << "round " << round;
        }
        if (round % 8 != 0) continue;
        // Whatever came back, the next write succeeds and reads back.
        app_settings::inc(app_settings::rateTimes);
        app_settings::setAtIndex(app_settings::hintExplained, 1, 3);
        app_settings::reload();
        ASSERT_EQ(app_settings::getAtIndex(app_settings::hintExplained, 1), 3) << round;
    }
}

// A child writes the settings in a loop and reports each completed write; it is killed at a random
// moment, 200 times. Each next start must read the last completed write or the one in flight,
// and go on from there; never the defaults once anything was stored.
TEST_F(DataSaverTest, KilledWhileWritingNeverLosesTheSettings) {
    std::mt19937 rng(1234);
    long long lastSeen = 0;
    std::string payload(1500, 'x'); // a file of a few kilobytes widens the window of a write
    ASSERT_NO_FATAL_FAILURE(testing::runKillLoop(
        200, testing::FirstKill::AfterFirstReport, [&] { return unsigned(rng() % 3000); },
        [&](const testing::ReportProgress& report) {
            engine::setLogSink([](std::string_view) {});
            app_settings::reload();
            long long i = app_settings::get(app_settings::maxSolvedLevelKey).get<long long>();
            if (i != lastSeen && i != lastSeen + 1) ::_exit(3);
            for (;;) {
                ++i;
                auto& s = app_settings::store();
                s.set("padding", payload + std::to_string(i), true);
                s.set(app_settings::maxSolvedLevelKey, i);
                report(i);
            }
        },
        [&](int run, std::optional<long long> lastReport) {
            long long reported = lastReport.value_or(lastSeen);
            app_settings::reload();
            long long stored = app_settings::get(app_settings::maxSolvedLevelKey).get<long long>();
            ASSERT_TRUE(stored == reported || stored == reported + 1)
                << "run " << run << ": stored " << stored << ", last completed write " << reported;
            ASSERT_NE(app_settings::store().loadedFrom(), DataSaver::Source::Nothing);
            if (stored > 0) {
                ASSERT_EQ(app_settings::get("padding"), payload + std::to_string(stored));
            }
            lastSeen = stored;
        }));
    EXPECT_GE(lastSeen, 200);
}

// A file past its store's size is never read or rewritten: it is kept aside as "<name>.big",
// the previous copy (when it fits) takes over and becomes the file again at once.
TEST_F(DataSaverTest, AFilePastItsSizeIsSetAsideAndItsCopyTakesOver) {
    const DataSaver::Rules rules{.maxBytes = 4096};
    const std::string big = R"({"coins":1,"pad":")" + std::string(8000, 'x') + "\"}";
    const std::string copy = R"({"coins":70})";
    struct Case {
        const char* what;
        std::optional<std::string> copy;
        Source source;
        json coins;
    };
    const Case cases[] = {
        {"a good copy", copy, Source::PreviousCopy, 70},
        {"a copy past the size as well", big, Source::Nothing, nullptr},
        {"no copy", std::nullopt, Source::Nothing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto name : {"fans", "fans.bak", "fans.big", "fans.bak.big"})
            std::filesystem::remove(docPath(name));
        writeDoc("fans", big);
        if (c.copy) writeDoc("fans.bak", *c.copy);
        logged.clear();
        DataSaver s("fans", rules);
        EXPECT_EQ(s.loadedFrom(), c.source);
        EXPECT_EQ(s.get("coins"), c.coins);
        EXPECT_TRUE(loggedContains("fans is 7.8 KB, past the 4 KB it may hold; not read, kept as "
                                   "fans.big"));
        EXPECT_EQ(readDoc("fans.big"), big) << "the data stays on disk";
        EXPECT_EQ(readDoc("fans.bak.big"), c.copy == big ? big : "<missing>");
        EXPECT_EQ(readDoc("fans"), c.source == Source::PreviousCopy ? copy : "<missing>")
            << "the copy is the file again, so the next start does not take it for deleted data";
        // The next start reads what the run wrote, and the big file stays where it was put.
        s.set("coins", 5);
        EXPECT_EQ(DataSaver("fans", rules).get("coins"), 5);
        EXPECT_EQ(readDoc("fans.big"), big);
    }
    // Clearing the store deletes what was set aside as well.
    DataSaver("fans", rules).clear();
    EXPECT_EQ(readDoc("fans.big"), "<missing>");
}

TEST_F(DataSaverTest, ATableGrownPastItsSizeIsNotWritten) {
    DataSaver s("fans", DataSaver::Rules{.maxBytes = 4096});
    ASSERT_TRUE(s.set("coins", 1));
    logged.clear();
    EXPECT_FALSE(s.set("pad", std::string(9000, 'x')));
    EXPECT_FALSE(s.set("coins", 2));
    EXPECT_EQ(readDocJson("fans"), json({{"coins", 1}})) << "the file keeps its last write";
    EXPECT_EQ(s.get("coins"), 2) << "the run goes on with its changes";
    EXPECT_EQ(logged.size(), 1u) << "said once, not at every change";
    EXPECT_TRUE(loggedContains("\"fans\" would be 8.8 KB, past the 4 KB it may hold"));
    // Back under the size, writing goes on.
    EXPECT_TRUE(s.set("pad", nullptr));
    EXPECT_EQ(readDocJson("fans"), json({{"coins", 2}}));
}

// Values of the wrong kind are damage as well: the load prefers a previous copy without any,
// and otherwise the keys concerned read their defaults. Unchecked keys may hold anything.
TEST_F(DataSaverTest, ValuesOfTheWrongKindPreferAGoodCopy) {
    const DataSaver::Rules rules{
        .keys = {{"coins", DataSaver::Kind::WholeNumber}, {"sound", DataSaver::Kind::Boolean}}};
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> copy;
        Source source;
        json data;
        const char* line;
    };
    const Case cases[] = {
        {"a good copy",
         R"({"coins": [], "sound": true})",
         R"({"coins": 70, "sound": false})",
         Source::PreviousCopy,
         {{"coins", 70}, {"sound", false}},
         "holds values of the wrong kind under coins; using its previous copy"},
        {"a copy with the same damage",
         R"({"coins": [], "sound": "on", "note": 3})",
         R"({"coins": "lots"})",
         Source::File,
         {{"note", 3}},
         "coins, sound take their defaults"},
        {"no copy",
         R"({"coins": 1.5, "sound": false})",
         std::nullopt,
         Source::File,
         {{"sound", false}},
         "coins take their defaults"},
        {"numbers a whole number cannot hold", R"({"coins": 1e300})", std::nullopt, Source::File,
         json::object(), "coins take their defaults"},
        {"a damaged file and a copy with a wrong kind", "{\"coins\": 7", R"({"coins": {}})",
         Source::PreviousCopy, json::object(), "coins take their defaults"},
        {"unchecked keys hold anything",
         R"({"coins": 80.0, "other": [], "sound": null})",
         std::nullopt,
         Source::File,
         {{"coins", 80.0}, {"other", json::array()}, {"sound", nullptr}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(docPath("fans.bak"));
        writeDoc("fans", c.file);
        if (c.copy) writeDoc("fans.bak", *c.copy);
        logged.clear();
        DataSaver s("fans", rules);
        EXPECT_EQ(s.loadedFrom(), c.source);
        EXPECT_EQ(s.data(), c.data);
        if (c.line) {
            EXPECT_TRUE(loggedContains(c.line));
        } else {
            EXPECT_TRUE(logged.empty());
        }
    }
    // Keyed by ids: every key holds one kind.
    writeDoc("EventRecorder", R"({"a": 1, "a_n": "2", "b": [3]})");
    DataSaver recorder("EventRecorder", DataSaver::Rules{.otherKeys = DataSaver::Kind::Number});
    EXPECT_EQ(recorder.data(), json({{"a", 1}}));
    // Writing over a file with the wrong kinds keeps the good copy it gave way to.
    writeDoc("fans", R"({"coins": []})");
    writeDoc("fans.bak", R"({"coins": 70})");
    DataSaver s("fans", rules);
    s.set("coins", 71);
    EXPECT_EQ(readDocJson("fans.bak"), json({{"coins", 70}}));
    EXPECT_EQ(DataSaver("fans", rules).get("coins"), 71);
}

// A store in a folder keeps its file and previous copy there and nowhere else.
TEST_F(DataSaverTest, StoreInAFolderStaysThere) {
    {
        DataSaver s("settings2", false, "users");
        s.set("a", 1);
        s.set("a", 2);
    }
    EXPECT_EQ(readDocJson("users/settings2"), json({{"a", 2}}));
    EXPECT_EQ(readDocJson("users/settings2.bak"), json({{"a", 1}}));
    EXPECT_EQ(readDoc("settings2"), "<missing>");
    EXPECT_EQ(DataSaver("settings2", false, "users").get("a"), 2);
    // A folder that is not one plain name gives no file at all.
    DataSaver bad("x", false, "../up");
    EXPECT_FALSE(bad.set("a", 1));
    EXPECT_FALSE(std::filesystem::exists(m_dir.parent_path() / "up"));
}

} // namespace
} // namespace vendrix::test
