/*
 * Checks the analytics and crash-report facades by what they leave behind. Calls through A and C
 * end up in events(), in platform::reportRecord() and in JSON-lines files in the documents folder,
 * and the tests compare those with the expected fields. Remote settings decide whether analytics
 * is loaded and how many stack frames an error gets. newRun() marks a restart within a test:
 * once-only marks survive it, while the dropped state of the plugin does not.
 */
#include "core/comm/firebase_analytics.h"

#include <sstream>

#include "core/comm/crash_report.h"
#include "services_fixture.h"

namespace vendrix::test {
namespace {

using nlohmann::json;
namespace A = firebase_analytics;
namespace C = firebase_crash;

class AnalyticsTest : public ServicesTest {
  protected:
    // Reduces the recorded events to their names, in the order sent, for tests that do not care
    // about the fields.
    json names() {
        json out = json::array();
        for (auto& e : events())
            out.push_back(e["name"]);
        return out;
    }
};

// A numeric level completed gives two events, level_up with the number 12 and level_end with the
// text "12". A level named by a date has no number to level up to, so it gives level_end alone.
TEST_F(AnalyticsTest, OperationsSendTheCatalogueFields) {
    A::showScene("main_menu");
    A::levelStarted(12);
    A::levelCompleted(12);
    A::levelCompleted("2026-03-01");
    EXPECT_EQ(A::report("Daily", "Solved", "2026-03-01", 3), true);
    A::spendVirtualCurrency("hint", 30);
    A::earnVirtualCurrency(10);
    const json expected = json::parse(R"([
        {"name": "screen_view", "fields": {"screen_name": "main_menu"}},
        {"name": "level_start", "fields": {"level_name": "12"}},
        {"name": "level_up", "fields": {"level": 12}},
        {"name": "level_end", "fields": {"level_name": "12"}},
        {"name": "level_end", "fields": {"level_name": "2026-03-01"}},
        {"name": "custom_event", "fields": {"category": "Daily", "action": "Solved",
                                            "label": "2026-03-01", "num": 3.0}},
        {"name": "spend_virtual_currency", "fields": {"item_name": "hint",
            "virtual_currency_name": "coins", "value": 30.0}},
        {"name": "earn_virtual_currency", "fields": {"virtual_currency_name": "coins",
                                                     "value": 10.0}}
    ])");
    EXPECT_EQ(json(events()), expected);
    // the level also goes to the crash reports, as a number or as a text
    EXPECT_EQ(platform::reportRecord().keys["level"], "2026-03-01");
    // the stand-in keeps a line per event in the documents folder
    EXPECT_NE(readDoc("analytics.jsonl").find("\"level_up\""), std::string::npos);
}

TEST_F(AnalyticsTest, TheRemoteSwitchDropsThePluginForTheRun) {
    remote->setActive("firebaseAnalytics", "false");
    EXPECT_FALSE(A::reportEvent("a"));
    // Being off before the first event means the plugin was never initialised, which is why
    // switching on below can still load it.
    EXPECT_EQ(platform::reportRecord().analyticsInits, 0);
    remote->setActive("firebaseAnalytics", "true"); // never loaded yet: loads now
    EXPECT_EQ(A::reportEvent("b"), true);
    remote->setActive("firebaseAnalytics", "false");
    EXPECT_FALSE(A::report("c", "d"));
    remote->setActive("firebaseAnalytics", "true"); // dropped once: stays off this run
    EXPECT_FALSE(A::reportEvent("e"));
    // Events refused while the switch is off are discarded and not queued: a, c and e do not turn
    // up later.
    EXPECT_EQ(names(), json::array({"b"}));
    EXPECT_EQ(platform::reportRecord().analyticsInits, 1);
    // a wrong type for the switch keeps its default (on)
    newRun();
    // The value is the JSON text "yes" and not a boolean, so it cannot switch anything.
    remote->setActive("firebaseAnalytics", "\"yes\"");
    EXPECT_EQ(A::reportEvent("f"), true);
}

TEST_F(AnalyticsTest, OnceOnlyReportsAreRememberedOnlyWhenSent) {
    remote->setActive("firebaseAnalytics", "false");
    // If the mark were stored while analytics is off, the event would never be sent in a later
    // run.
    A::reportOnce("No-coins");
    EXPECT_FALSE(comm_eventRecorder::hasOccured("report_once_No-coins"));
    newRun();
    remote->setActive("firebaseAnalytics", "true");
    A::reportOnce("No-coins");
    A::reportOnce("No-coins");
    // The label becomes part of the stored mark, so the same action with another label counts as a
    // separate report.
    A::reportOnce("reached_level_5", "x");
    A::openPopup("scene_wheel");
    A::openPopup("scene_wheel");
    // Five calls leave three events, as the second No-coins and the second scene_wheel are held
    // back by their marks. A popup is sent as a screen_view but shares the once-only store, under
    // a key of its own.
    EXPECT_EQ(json(events()), json::parse(R"([
        {"name": "custom_event", "fields": {"category": "report_once", "action": "No-coins"}},
        {"name": "custom_event", "fields": {"category": "report_once",
                                            "action": "reached_level_5", "label": "x"}},
        {"name": "screen_view", "fields": {"screen_name": "scene_wheel"}}])"));
    EXPECT_TRUE(comm_eventRecorder::hasOccured("report_once_reached_level_5_x"));
    EXPECT_TRUE(comm_eventRecorder::hasOccured("report_once__open__scene_wheel"));
    newRun(); // a restart remembers
    A::reportOnce("No-coins");
    A::openPopup("scene_wheel");
    EXPECT_TRUE(events().empty());
}

// Turns traceback text into frames of function, file name, line and class. It needs no stores, so
// it runs without a fixture.
TEST(CrashTrace, FramesFromTraceText) {
    using F = C::Frame;
    const std::string k = C::kDeclaringClass;
    struct Case {
        const char* trace;
        int depth;
        std::vector<F> frames;
    };
    // Holds a header line, a leading tab and a Windows line end, none of which may reach the
    // frames. Depth 2 keeps the first two of its five frames.
    const std::string five = "stack traceback:\n"
                             "\tsrc/board/level.lua:12: in function 'onTap'\n"
                             "src/ui/button.lua:40: in function <src/ui/button.lua:31>\r\n"
                             "a.lua:1: in function 'x'\n"
                             "b.lua:2: in function 'y'\n"
                             "c.lua:3: in function 'z'\n";
    // Folders are cut from the path, so src/board/level.lua becomes level.lua. Text without a
    // usable frame, or a depth of 0, still gives one "unknown" frame, so a report has something to
    // show. The [C] line for pcall adds no frame after draw. A line number too large for an int
    // becomes 0, while its function and file are kept.
    const Case cases[] = {
        {five.c_str(),
         2,
         {{"onTap", "level.lua", 12, k}, {"<src/ui/button.lua:31>", "button.lua", 40, k}}},
        {five.c_str(), 0, {{"unknown", "unknown", 0, k}}},
        {"?: in function '?'", 6, {{"unknown", "unknown", 0, k}}},
        {"?: in function 'draw'\n[C]: in function 'pcall'", 6, {{"draw", "unknown", 0, k}}},
        {"'?'\nsomething <init>\nbroken frame name>",
         6,
         {{"unknown", "unknown", 0, k},
          {"init", "unknown", 0, k},
          {"broken frame name", "unknown", 0, k}}},
        {"nothing here\nat all", 6, {{"unknown", "unknown", 0, k}}},
        {"", 6, {{"unknown", "unknown", 0, k}}},
        {"main.lua:99999999999999: in function 'big'", 6, {{"big", "main.lua", 0, k}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::framesFromTrace(c.trace, c.depth), c.frames) << c.trace;
}

TEST_F(AnalyticsTest, CrashFacadeRecordsBreadcrumbsKeysAndErrors) {
    remote->setActive("stackDepth", "2");
    C::configure();
    EXPECT_EQ(platform::reportRecord().crashService, "android-crash");
    EXPECT_TRUE(loggedContains("fbCrash.init"));
    C::log("app event applicationResume");
    C::setUserId("u1");
    C::setIntValue("level", 4);
    C::setBoolValue("guest", true);
    // An explicit frame list is used as given; the next call passes none, so its frames come from
    // the running stack.
    C::recordError("boom", 7, std::vector<C::Frame>{{"f", "a.lua", 1, C::kDeclaringClass}});
    C::recordError("no frames given"); // the current call stack, at most stackDepth frames
    C::crash();
    // A reference to the live record, so the error reported further down shows up in r without
    // fetching it again.
    const auto& r = platform::reportRecord();
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0]["log"], json::array({"app event applicationResume"}));
    EXPECT_EQ(r.errors[0]["code"], 7);
    EXPECT_EQ(r.errors[0]["keys"], json({{"level", 4}, {"guest", true}}));
    EXPECT_EQ(r.errors[1]["code"], 0);
    // The real stack differs between builds, so only the bounds are checked: at least one frame,
    // and no more than the stackDepth of 2.
    EXPECT_GE(r.errors[1]["frames"].size(), 1u);
    EXPECT_LE(r.errors[1]["frames"].size(), 2u);
    EXPECT_EQ(r.userId, "u1");
    EXPECT_TRUE(loggedContains("Crash!!"));

    // The unhandled-error listener records the error and leaves the engine's handling in place.
    engine::Runtime::get().reportError("attempt to index nil",
                                       "src/board/grid.cpp:77: in function 'layout'");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[2]["message"], "attempt to index nil");
    // The frame comes from the trace text given to reportError, read in the same form as in the
    // CrashTrace test.
    EXPECT_EQ(r.errors[2]["frames"][0]["methodName"], "layout");
    EXPECT_EQ(engine::Runtime::get().takeUnhandledErrors().size(), 1u);
}

TEST_F(AnalyticsTest, ReportsKeepTheirNewestPartOnDiskAndInMemory) {
    // Sets small limits and puts the defaults back in its destructor, so an ASSERT that leaves the
    // test early does not pass them on to later tests.
    struct Limits {
        explicit Limits(const platform::ReportLimits& l) { platform::setReportLimits(l); }
        ~Limits() { platform::setReportLimits(platform::ReportLimits{}); }
    } limits(platform::ReportLimits{.fileBytes = 1500, .events = 5, .breadcrumbs = 3, .errors = 2});
    // Parses line by line and throws on bad JSON, so a line cut in half by rotation fails the
    // test.
    auto lines = [this](const std::string& file) {
        std::vector<json> out;
        std::string text = readDoc(file), line;
        std::istringstream in(text);
        while (std::getline(in, line))
            out.push_back(json::parse(line));
        return out;
    };
    // A file grown by earlier runs is rotated at the first new line.
    writeDoc("analytics.jsonl", std::string(5000, 'x') + "\n");
    for (int i = 0; i < 60; ++i)
        A::reportEvent("e" + std::to_string(i));
    // Memory holds the newest 5 of the 60 events, independent of how many fit in the files.
    EXPECT_EQ(names(), json({"e55", "e56", "e57", "e58", "e59"}));
    // The .1 file holds the older part, so it is read first and the current file is appended,
    // giving oldest to newest.
    std::vector<json> kept = lines("analytics.jsonl.1");
    for (auto& l : lines("analytics.jsonl"))
        kept.push_back(l);
    ASSERT_FALSE(kept.empty());
    for (size_t i = 0; i < kept.size(); ++i) // one unbroken run of the newest events
        EXPECT_EQ(kept[i]["name"], "e" + std::to_string(60 - kept.size() + i));
    // The byte limit holds for each file on its own, so the pair may take up to twice that on
    // disk.
    for (const char* f : {"analytics.jsonl", "analytics.jsonl.1"})
        EXPECT_LE(readDoc(f).size(), 1500u) << f;

    C::configure();
    for (int i = 0; i < 10; ++i)
        C::log("c" + std::to_string(i));
    EXPECT_EQ(platform::reportRecord().breadcrumbs, (std::vector<std::string>{"c7", "c8", "c9"}));
    // The errors share the same rules: two stay in memory, boom 38 and boom 39, and the file
    // rotates by size.
    for (int i = 0; i < 40; ++i)
        C::recordError("boom " + std::to_string(i), i, std::vector<C::Frame>{});
    const auto& errors = platform::reportRecord().errors;
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1]["message"], "boom 39");
    auto onDisk = lines("crashlog.jsonl");
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk.back()["message"], "boom 39");
    // The first error carried breadcrumbs c7 to c9. An empty log at the front of the older file
    // shows that this error has been rotated out.
    EXPECT_EQ(lines("crashlog.jsonl.1").front()["log"], json::array()); // the oldest went
    for (const char* f : {"crashlog.jsonl", "crashlog.jsonl.1"})
        EXPECT_LE(readDoc(f).size(), 1500u) << f;
}

TEST_F(AnalyticsTest, WithoutCrashLogTheDummyOnlyPrints) {
    useDevice("simulator"); // useCrashLog defaults to false there
    C::configure();
    C::log("crumb");
    // The dummy prints the message followed by the code, here "oops 1", and leaves the platform
    // record untouched.
    C::recordError("oops", 1, std::vector<C::Frame>{});
    EXPECT_TRUE(platform::reportRecord().errors.empty());
    EXPECT_TRUE(platform::reportRecord().breadcrumbs.empty());
    EXPECT_TRUE(loggedContains("addLog crumb"));
    EXPECT_TRUE(loggedContains("error: oops 1"));
}

} // namespace
} // namespace vendrix::test
