// Folders and the atomic write: the data files of the whole game rely on a write either landing
// whole or not at all, even when the process is killed in the middle of it.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/files.h"
#include "support/kill_loop.h"
#include "support/unprivileged.h"

using namespace vendrix::engine;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("vendrix-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(FilesTest, BaseFoldersResolveNamesWithSubfolders) {
    fs::path saved = baseDir(BaseDir::Documents);
    setBaseDir(BaseDir::Documents, m_dir);
    EXPECT_EQ(pathForFile("settings.json", BaseDir::Documents), m_dir / "settings.json");
    EXPECT_EQ(pathForFile("a/b.json", BaseDir::Documents), m_dir / "a" / "b.json");
    setBaseDir(BaseDir::Documents, saved);
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    fs::path f = m_dir / "sub" / "data.json";
    ASSERT_TRUE(writeFileAtomic(f, "first")); // creates the folder
    ASSERT_TRUE(writeFileAtomic(f, std::string("sec\0nd", 6)));
    EXPECT_EQ(readFile(f), std::string("sec\0nd", 6));
    EXPECT_TRUE(fileExists(f));
    int entries = 0;
    for (auto& e : fs::directory_iterator(f.parent_path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, TemporariesOfDeadWritersAreSweptOnTheNextWrite) {
    fs::path f = m_dir / "data.json";
    // A child that dies at once: its pid is free afterwards, as after a kill mid-write.
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    fs::path litter = f;
    litter += ".tmp" + std::to_string(dead);
    fs::path other = m_dir / "other.json.tmp1"; // another file's temporary stays
    for (const auto& p : {litter, other})
        ASSERT_TRUE(writeFileAtomic(p, "x"));
    ASSERT_TRUE(writeFileAtomic(f, "new"));
    EXPECT_FALSE(fs::exists(litter));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(readFile(f), "new");
}

TEST_F(FilesTest, MissingOrUnwritableFilesReportFailure) {
    EXPECT_FALSE(readFile(m_dir / "absent").has_value());
    EXPECT_FALSE(fileExists(m_dir / "absent"));
    EXPECT_FALSE(fileExists(m_dir)); // a folder is not a file
    EXPECT_FALSE(readFile(m_dir).has_value());

    // The target is a folder: the write fails and the folder stays.
    fs::create_directories(m_dir / "taken");
    EXPECT_FALSE(writeFileAtomic(m_dir / "taken", "x"));
    EXPECT_TRUE(fs::is_directory(m_dir / "taken"));
    // A folder that cannot be made.
    ASSERT_TRUE(writeFileAtomic(m_dir / "plain", "old"));
    EXPECT_FALSE(writeFileAtomic(m_dir / "plain" / "under", "x"));
    EXPECT_EQ(readFile(m_dir / "plain"), "old");
}

TEST_F(FilesTest, AtomicWriteNeverFollowsALinkPlantedAsItsTemporaryFile) {
    fs::path outside = m_dir / "outside";
    fs::create_directories(outside);
    fs::path victim = outside / "victim";
    ASSERT_TRUE(writeFileAtomic(victim, "keep"));
    fs::path docs = m_dir / "docs";
    fs::path f = docs / "settings.json";
    ASSERT_TRUE(writeFileAtomic(f, "old"));
    fs::path tmp = f;
    tmp += ".tmp" + std::to_string(::getpid()); // the name our own write will use
    struct Case {
        const char* what;
        fs::path target;
    } cases[] = {{"a link to a file outside", victim},
                 {"a link to a file not there yet", outside / "created"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(tmp);
        fs::create_symlink(c.target, tmp);
        EXPECT_TRUE(writeFileAtomic(f, "new"));
        EXPECT_EQ(readFile(f), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
    }
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_FALSE(fs::exists(outside / "created"));
}

// The read must come back at once; should it block after all, a writer is opened to release it.
std::optional<std::string> readWithoutBlocking(const fs::path& path, bool& blocked) {
    auto read = std::async(std::launch::async, [path] { return readFile(path); });
    blocked = read.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    if (blocked) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return read.get();
}

TEST_F(FilesTest, ReadsTakeOnlyRegularFilesAndNeverWait) {
    ASSERT_TRUE(writeFileAtomic(m_dir / "plain", "text"));
    fs::create_symlink(m_dir / "plain", m_dir / "link");
    fs::create_symlink(m_dir / "gone", m_dir / "dangling");
    fs::create_symlink(m_dir / "loop", m_dir / "loop");
    fs::create_directories(m_dir / "folder");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        ReadStatus status;
        const char* reason;
    } cases[] = {
        {"plain", ReadStatus::Ok, ""},
        {"link", ReadStatus::Ok, ""}, // a link to a regular file is read through
        {"absent", ReadStatus::Missing, "no file"},
        {"dangling", ReadStatus::NotRegular, "a link to nothing"},
        {"loop", ReadStatus::NotRegular, "a loop of links"},
        {"folder", ReadStatus::NotRegular, "a folder"},
        {"pipe", ReadStatus::NotRegular, "a named pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool blocked = false;
        auto text = readWithoutBlocking(m_dir / c.name, blocked);
        EXPECT_FALSE(blocked);
        EXPECT_EQ(text.has_value(), c.status == ReadStatus::Ok);
        if (blocked) continue;
        auto r = readRegularFile(m_dir / c.name);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.text, c.status == ReadStatus::Ok ? "text" : "");
    }
    bool blocked = false;
    EXPECT_FALSE(readWithoutBlocking("/dev/zero", blocked)) << "a device is not a file";
}

// A data file past its size is never read into memory: it is moved aside whole, so the reader
// starts afresh without destroying it. A folder where it cannot be moved leaves it in place and
// reads as Failed, which the stores take as "do not write over it".
TEST_F(FilesTest, DataFilesPastTheirSizeAreSetAsideWhole) {
    const fs::path f = m_dir / "settings2";
    const std::string big(5000, 'x');
    ASSERT_TRUE(writeFileAtomic(f, big));
    auto r = readDataFile(f, 4096);
    EXPECT_EQ(r.status, ReadStatus::TooLarge);
    EXPECT_EQ(r.reason, "4.8 KB");
    EXPECT_TRUE(r.text.empty());
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(readFile(setAsideName(f)), big);
    // At the limit it is an ordinary file; a text past it is not written.
    ASSERT_TRUE(writeFileAtomic(f, std::string(4096, 'y')));
    EXPECT_EQ(readDataFile(f, 4096).status, ReadStatus::Ok);
    EXPECT_FALSE(writeDataFile(f, big, 4096));
    EXPECT_EQ(readFile(f), std::string(4096, 'y'));
    EXPECT_TRUE(writeDataFile(f, "small", 4096));
    EXPECT_EQ(readDataFile(f, 4096).text, "small");

    ASSERT_TRUE(writeFileAtomic(f, big));
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    std::string report = vendrix::testing::runWithoutFileOverride([&]() -> std::string {
        auto r = readDataFile(f, 4096);
        if (r.status != ReadStatus::Failed) return "not Failed";
        if (!fs::exists(f)) return "moved after all";
        return {};
    });
    fs::permissions(m_dir, fs::perms::owner_all);
    EXPECT_EQ(report, "");
    EXPECT_EQ(readFile(f), big);
}

TEST(SizeText, ReadsAsTheLogsNeedIt) {
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1126, "1 KB"},
        {1127, "1.1 KB"},
        {4095, "3.9 KB"},
        {10 * 1024 + 900, "10 KB"},
        {1024 * 1024, "1 MB"},
        {62914560, "60 MB"},
        {(1ull << 30) * 3 / 2, "1.5 GB"},
    };
    for (auto [bytes, text] : cases)
        EXPECT_EQ(sizeText(bytes), text) << bytes;
}

// A writer child rewrites the file in a loop and is killed with SIGKILL at a random moment, 200
// times over. Every version has its own length and filling, so a torn or mixed file shows.
TEST_F(FilesTest, KilledWriterNeverLeavesATornFile) {
    fs::path f = m_dir / "save.json";
    std::vector<std::string> versions;
    for (int v = 0; v < 4; ++v) {
        std::string s = "{\"version\":" + std::to_string(v) + ",\"fill\":\"";
        s += std::string(64 * 1024 + v * 4099, static_cast<char>('a' + v));
        s += "\"}";
        versions.push_back(std::move(s));
    }
    ASSERT_TRUE(writeFileAtomic(f, versions[0]));

    std::mt19937 rng(20260301);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int sawNew = 0;
    ASSERT_NO_FATAL_FAILURE(vendrix::testing::runKillLoop(
        200, vendrix::testing::FirstKill::Anytime, [&] { return unsigned(delayUs(rng)); },
        [&](const vendrix::testing::ReportProgress&) {
            for (size_t i = 1;; ++i)
                writeFileAtomic(f, versions[i % versions.size()]);
        },
        [&](int round, std::optional<long long>) {
            auto content = readFile(f);
            ASSERT_TRUE(content.has_value()) << "round " << round;
            bool whole = false;
            for (const auto& v : versions)
                whole = whole || *content == v;
            ASSERT_TRUE(whole) << "round " << round << ": torn file of " << content->size()
                               << " bytes";
            if (*content != versions[0]) ++sawNew;
        }));
    // The kills landed while the child was writing, not only before it started.
    EXPECT_GT(sawNew, 0);
}

} // namespace
