// The developer log: what an entry prints, showing by tag and level, the keys that open the
// picker and clear the log without taking the key from the game, and switching it off.
#include "core/Logger.h"

#include "core_fixture.h"

using namespace vendrix;
using nlohmann::json;

namespace {

// Logger keeps its entries and switches in static state, so the fixture resets it on both sides of
// a test; otherwise entries or a disabled log would leak into the next one.
class LoggerTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Logger::reset();
        // 10:04:05.250 local time.
        engine::Clock::get().setUtcOffsetSeconds(3600);
        // The start time is 09:04:05.25 UTC, and the offset of 3600 s set above moves it to
        // 10:04:05.250.
        engine::Clock::get().setDeviceStart(1772355845.25);
    }
    void TearDown() override {
        Logger::reset();
        CoreTest::TearDown();
    }
};

TEST_F(LoggerTest, AnEntryPrintsTagTimeMessageAndIndentedData) {
    logged.clear();
    Logger::log("net", "got \"reply\"", {{"code", 200}});
    ASSERT_EQ(logged.size(), 1u);
    // The time is taken from the entry itself, so this line checks only the layout; the shape of
    // the time is checked below. Quotes in the message come out escaped, and the data is indented
    // by two spaces.
    EXPECT_EQ(logged[0], "net   ========>   " + Logger::entries()[0].time +
                             "\"got \\\"reply\\\"\":{\n  \"code\": 200\n}");
    // No level was passed, so the entry gets the default one.
    EXPECT_EQ(Logger::entries()[0].level, "DEBUG");
    auto t = Logger::entries()[0].time;
    ASSERT_EQ(t.size(), 12u) << t;
    EXPECT_EQ(t.substr(8), ".250");
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
}

TEST_F(LoggerTest, ShowPicksATagAndALevel) {
    Logger::log("a", "one", nullptr, "INFO");
    Logger::log("b", "two", nullptr, "WARN");
    Logger::log("a", "three", nullptr, "WARN");
    struct Case {
        const char* tag;
        const char* level;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a", "", {"one", "three"}},
        {"a", "WARN", {"three"}},
        {Logger::kAllTags, "", {"one", "two", "three"}},
        {Logger::kAllTags, "WARN", {"two", "three"}},
        {"c", "", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " " + k.level);
        logged.clear();
        Logger::show(k.tag, k.level);
        // One header line precedes the matches, so tag "a" without a level gives 3 lines and the
        // unknown tag "c" gives the header alone. An empty level lets every level through.
        ASSERT_EQ(logged.size(), k.messages.size() + 1);
        EXPECT_EQ(logged[0], std::string("******** ") + k.tag + "  ********");
        for (size_t i = 0; i < k.messages.size(); ++i)
            EXPECT_NE(logged[i + 1].find("\"" + k.messages[i] + "\""), std::string::npos);
    }
    EXPECT_EQ(Logger::tags(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LoggerTest, KeysToggleThePickerAndClearWithoutTakingTheKey) {
    Logger::installKeys();
    Logger::log("a", "one");
    Logger::log("b", "two");
    auto& rt = engine::Runtime::get();
    // Cleared so that the three lines counted below are the header and the two entries.
    logged.clear();
    // A false result means that the key was not consumed, so the game still receives it.
    EXPECT_FALSE(rt.injectKey("p"));
    EXPECT_TRUE(Logger::pickerOpen());
    EXPECT_EQ(Logger::pickerChoices(), (std::vector<std::string>{Logger::kAllTags, "a", "b"}));
    // Opening the picker shows every entry.
    EXPECT_EQ(logged.size(), 3u);
    Logger::choose("b");
    EXPECT_FALSE(Logger::pickerOpen());
    // Only the press toggles. If the release did too, one keystroke would open the picker and
    // close it again.
    EXPECT_FALSE(rt.injectKey("p", "up"));
    EXPECT_FALSE(Logger::pickerOpen());
    EXPECT_FALSE(rt.injectKey("c"));
    EXPECT_TRUE(Logger::entries().empty());
}

TEST_F(LoggerTest, ADisabledLogKeepsNothing) {
    Logger::enable(false);
    logged.clear();
    Logger::log("a", "one");
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(Logger::entries().empty());
    Logger::enable(true);
    // Without timestamps the entry is still kept. The count of 1 also shows that the entry logged
    // while disabled was dropped, not held back until the log was enabled.
    Logger::timestamp(false);
    Logger::log("a", "two");
    EXPECT_EQ(Logger::entries().size(), 1u);
}

} // namespace
