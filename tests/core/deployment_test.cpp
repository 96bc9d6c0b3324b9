/*
 * Checks where deployment::load takes its settings from and how it reports sources it cannot use.
 * An empty argument means deployment.json in the documents folder; a path means that file alone.
 * The tests plant files, call load, and then look at the LoadResult, the shared settings behind
 * get, getString and has, and the lines caught by the fixture's log sink. The fixture empties
 * those settings before each test.
 */
#include "core/deployment.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>

#include "core_fixture.h"

namespace vendrix::test {
namespace {

class DeploymentTest : public CoreTest {};

TEST_F(DeploymentTest, ConfigFileWinsOverTheDocumentsFile) {
    writeDoc("deployment.json", R"({"timeUrl": "http://127.0.0.1:1/", "parseAppId": "docs"})");
    EXPECT_EQ(deployment::load(""), deployment::LoadResult::Loaded);
    EXPECT_EQ(deployment::getString("parseAppId"), "docs");

    auto config = m_dir / "peers.json";
    std::ofstream(config) << R"({"parseAppId": "abc", "parseRestKey": "s3cr3t", "empty": "",
                                 "port": 1234})";
    EXPECT_EQ(deployment::load(config.string()), deployment::LoadResult::Loaded);
    EXPECT_EQ(deployment::getString("parseAppId"), "abc");
    EXPECT_FALSE(deployment::has("timeUrl")) << "one source only: the documents file is not merged";
    EXPECT_FALSE(deployment::getString("empty")) << "an empty value means the service is off";
    EXPECT_FALSE(deployment::getString("port")) << "a number is not a text";
    // get hands back the raw JSON value, so the number that getString refuses can still be read
    // here.
    EXPECT_EQ(deployment::get("port"), 1234);
    EXPECT_TRUE(deployment::get("missing").is_null());
}

TEST_F(DeploymentTest, MissingOrDamagedFileTurnsEveryServiceOffWithoutShowingValues) {
    EXPECT_EQ(deployment::load(""), deployment::LoadResult::NoFile);
    EXPECT_TRUE(logged.empty()) << "no file is the ordinary offline game";
    EXPECT_EQ(deployment::load((m_dir / "nope.json").string()), deployment::LoadResult::NoFile);
    EXPECT_TRUE(loggedContains("nope.json"));

    // The text stops after a comma, so parsing fails when the secret has already been read. The
    // loop below makes sure no logged line quotes it.
    writeDoc("deployment.json", R"({"parseRestKey": "s3cr3t-value", )");
    // Drops the nope.json line, which would otherwise satisfy the check that the damage was
    // logged.
    logged.clear();
    EXPECT_EQ(deployment::load(""), deployment::LoadResult::Damaged);
    EXPECT_FALSE(deployment::has("parseRestKey"));
    ASSERT_FALSE(logged.empty());
    for (auto& l : logged)
        EXPECT_EQ(l.find("s3cr3t"), std::string::npos) << l;

    // Valid JSON, but the top level is an array and not an object, so it counts as damaged too.
    writeDoc("deployment.json", R"(["timeUrl"])");
    EXPECT_EQ(deployment::load(""), deployment::LoadResult::Damaged);
}

TEST_F(DeploymentTest, APipeOrAFolderAsTheSettingsFileNeverHoldsUpTheStart) {
    // Opening a named pipe for reading normally blocks until someone opens it for writing, and
    // nobody does here.
    ASSERT_EQ(::mkfifo(docPath("deployment.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(docPath("peers.json").c_str(), 0600), 0);
    std::filesystem::create_directories(docPath("folder.json"));
    const std::string configs[] = {"", docPath("peers.json").string(),
                                   docPath("folder.json").string()};
    for (const auto& config : configs) {
        SCOPED_TRACE(config);
        logged.clear();
        // Loads on a second thread, so the test can give up waiting after 5 seconds and report the
        // hang.
        auto load = std::async(std::launch::async, [&] { return deployment::load(config); });
        if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the start waits on a pipe";
            for (auto name : {"deployment.json", "peers.json"}) {
                // Opening the write end frees a reader stuck on the pipe; without it load.get()
                // below would wait forever. O_NONBLOCK makes the open fail when there is no
                // reader, instead of blocking this thread as well.
                int fd = ::open(docPath(name).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        EXPECT_EQ(load.get(), deployment::LoadResult::NoFile);
        EXPECT_TRUE(
            loggedContains(config.empty() ? "deployment.json (a named pipe)" : config + " (a"));
    }
}

} // namespace
} // namespace vendrix::test
