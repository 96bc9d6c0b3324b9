// Every reader of JSON from outside the program (data files, deployment settings, levels, sheet
// tables, particle files, remote values and their cache) takes a text nested a reasonable depth
// and refuses one nested deeper than the shared limit, with its usual default for bad input.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/puzzles.h"
#include "core/comm/comm_datasaver.h"
#include "core/comm/firebase_config.h"
#include "core/deployment.h"
#include "engine/emitter.h"
#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "platform/remote_config.h"

using namespace vendrix;
namespace fs = std::filesystem;

namespace {

// Arrays n deep: "[[[...]]]".
std::string nested(size_t n) {
    return std::string(n, '[') + std::string(n, ']');
}

TEST(JsonDepth, TheScanCountsOnlyRealNesting) {
    struct Case {
        const char* what;
        std::string text;
        bool tooDeep;
    };
    const std::string quoted = "\"" + std::string(500, '[') + "\"";
    const Case cases[] = {
        {"at the limit", nested(engine::kMaxJsonDepth), false},
        {"one past it", nested(engine::kMaxJsonDepth + 1), true},
        {"objects count as well", std::string(200, '{'), true},
        {"mixed", "{\"a\":" + nested(engine::kMaxJsonDepth) + "}", true},
        {"brackets inside a text", "[" + quoted + "]", false},
        {"an escaped quote keeps the text open", "[\"\\\"" + std::string(500, '[') + "\"]", false},
        {"siblings do not add up", "[" + nested(100) + "," + nested(100) + "]", false},
        {"left open", std::string(100000, '['), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::jsonNestsTooDeep(c.text), c.tooDeep) << c.what;
        // every text here that is not too deep is good JSON
        EXPECT_EQ(engine::parseJson(c.text).is_discarded(), c.tooDeep) << c.what;
    }
}

class OutsideJsonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vendrix-outside-json-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_oldDocs = engine::baseDir(engine::BaseDir::Documents);
        m_oldRes = engine::baseDir(engine::BaseDir::Resource);
        engine::setBaseDir(engine::BaseDir::Documents, m_dir);
        engine::setBaseDir(engine::BaseDir::Resource, m_dir);
        m_prevSink = engine::setLogSink([](std::string_view) {});
    }
    void TearDown() override {
        engine::setLogSink(m_prevSink);
        engine::setBaseDir(engine::BaseDir::Documents, m_oldDocs);
        engine::setBaseDir(engine::BaseDir::Resource, m_oldRes);
        deployment::setAll({});
        fs::remove_all(m_dir);
    }
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(engine::writeFileAtomic(m_dir / name, text));
    }

    fs::path m_dir, m_oldDocs, m_oldRes;
    engine::LogSink m_prevSink;
};

TEST_F(OutsideJsonTest, EveryReaderRefusesTextNestedPastTheLimit) {
    // Each reader gets `value` inside the shape it expects and says whether it took the text.
    struct Reader {
        const char* name;
        std::function<bool(const std::string& value)> takes;
    };
    const Reader readers[] = {
        {"data file",
         [&](const std::string& v) {
             write("fans", "{\"deep\":" + v + "}");
             return DataSaver("fans").loadedFrom() == DataSaver::Source::File;
         }},
        {"deployment settings",
         [&](const std::string& v) {
             write("deployment.json", "{\"deep\":" + v + "}");
             return deployment::load("") == deployment::LoadResult::Loaded;
         }},
        {"level list",
         [](const std::string& v) {
             std::vector<PuzzleRecord> out;
             std::string error;
             return puzzles::parseList("[{\"id\":\"r1\",\"deep\":" + v + "}]", out, error);
         }},
        {"sheet table",
         [&](const std::string& v) {
             write("sheet.json", "{\"width\":4,\"height\":4,\"frames\":[],\"deep\":" + v + "}");
             return engine::readJsonResource("sheet.json", "image sheet").has_value();
         }},
        {"particle file",
         [&](const std::string& v) {
             write("fire.json", "{\"maxParticles\":1,\"deep\":" + v + "}");
             return engine::Emitter::fromFile("fire.json") != nullptr;
         }},
        {"remote value",
         [](const std::string& v) {
             return firebase_config::decode("[" + v + "]").kind ==
                    firebase_config::Decoded::Kind::Value;
         }},
        {"remote cache",
         [&](const std::string& v) {
             write("rc_cache", "{\"fetchedAt\":1,\"entries\":{\"deep\":" + v + "}}");
             platform::HttpRemoteConfig rc("http://127.0.0.1:9/", "rc_cache");
             rc.init();
             return !rc.getString("deep").empty();
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.takes(nested(100)));
        EXPECT_FALSE(r.takes(nested(engine::kMaxJsonDepth)));
        EXPECT_FALSE(r.takes(nested(100000)));
    }
}

} // namespace
