// scripts/peers itself, on a run folder of its own: a taken port is tried again, the game's
// settings never hold the master key nor the storage credentials, and down stops every process it
// started, the storage gateway before its storage daemon and monitor.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/peers.h"

using namespace vendrix::testing;

namespace {

struct Run {
    int status;
    std::string output;
};

Run peersScript(const std::string& args, const std::string& env = "") {
    std::string cmd = (env.empty() ? "" : "env " + env + " ") + "'" +
                      std::string(VENDRIX_SOURCE_DIR) + "/scripts/peers' " + args + " 2>&1";
    Run r{-1, ""};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A loopback port held open by this test until the object goes.
class HeldPort {
  public:
    HeldPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(m_fd, 1) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~HeldPort() { ::close(m_fd); }
    int port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
};

// Alive and not a zombie waiting for its parent: a zombie has an empty command line.
bool running(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text;
    std::getline(in, text, '\n');
    return !text.empty();
}

TEST(PeersScript, UpRetriesATakenPortKeepsTheMasterKeyAndDownStopsEverything) {
    const std::string dir = std::string(VENDRIX_BINARY_DIR) + "/peers-script-test";
    HeldPort taken;
    ASSERT_GT(taken.port(), 0);

    // A moderation upstream with its key in a file: the key lands in the service's settings only.
    const std::string keyFile = dir + "-moderation-key";
    const std::string aiKey = "sk-ant-api03-" + std::string(95, 'k');
    std::ofstream(keyFile) << aiKey << "\n";
    auto up = peersScript("up --dir '" + dir + "' --pg-port " + std::to_string(taken.port()),
                          "VENDRIX_MODERATION_UPSTREAM=https://ai.example/v1/messages "
                          "VENDRIX_MODERATION_KEY_FILE='" +
                              keyFile + "'");
    std::filesystem::remove(keyFile);
    ASSERT_EQ(up.status, 0) << up.output;
    EXPECT_NE(up.output.find("was taken"), std::string::npos) << up.output;

    auto server = readJsonFile(dir + "/parse.json");
    auto settings = readJsonFile(dir + "/deployment.json");
    ASSERT_TRUE(server.is_object() && settings.is_object());
    std::string uri = server["databaseURI"];
    EXPECT_EQ(uri.find(":" + std::to_string(taken.port()) + "/"), std::string::npos)
        << "another port";
    EXPECT_EQ(httpRequest("GET", settings.value("parseUrl", "") + "/health").status, 200);
    for (auto& [key, value] : settings.items())
        EXPECT_NE(value, server["masterKey"])
            << key << ": the game's settings never hold the master key";
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/parse.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "only its owner reads the server's keys";
    // The storage credentials stay with the upload server.
    auto upload = readJsonFile(dir + "/upload.json");
    ASSERT_TRUE(upload.is_object());
    ASSERT_EQ(::stat((dir + "/upload.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "only its owner reads the storage credentials";
    for (auto& [key, value] : settings.items()) {
        EXPECT_NE(value, upload["secretAccessKey"]) << key;
        EXPECT_NE(value, upload["accessKeyId"]) << key;
    }
    EXPECT_EQ(httpRequest("GET", upload.value("storeUrl", "") + "/").status, 200)
        << "the gateway answers";
    // The moderation service's settings hold the upstream's key; the game's name the service.
    auto moderation = readJsonFile(dir + "/moderation.json");
    ASSERT_TRUE(moderation.is_object());
    ASSERT_EQ(::stat((dir + "/moderation.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "only its owner reads the AI key";
    EXPECT_EQ(moderation["upstream"].value("apiKey", ""), aiKey);
    EXPECT_TRUE(settings.value("moderationUrl", "").ends_with("/moderation/v1/messages"));
    EXPECT_EQ(settings.dump().find(aiKey), std::string::npos) << "the game's settings hold no key";

    std::vector<int> pids;
    std::ifstream list(dir + "/pids");
    std::string name;
    int pid;
    std::string mark;
    while (list >> name >> pid >> mark)
        pids.push_back(pid);
    // Start order; the gateway's three come in the order they must stop in reverse: gateway,
    // storage, monitor.
    std::vector<std::string> names;
    {
        std::ifstream again(dir + "/pids");
        std::string line;
        while (std::getline(again, line))
            names.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(pids.size(), 6u) << "postgres, parse, the gateway's three, dev";
    auto at = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    EXPECT_LT(at("gateway-monitor"), at("gateway-storage"));
    EXPECT_LT(at("gateway-storage"), at("gateway"));
    EXPECT_LT(at("gateway"), static_cast<long>(names.size()));
    EXPECT_EQ(peersScript("status --dir '" + dir + "'").status, 0);

    auto down = peersScript("down --dir '" + dir + "'");
    EXPECT_EQ(down.status, 0) << down.output;
    for (int p : pids)
        EXPECT_FALSE(running(p)) << "process " << p << " still runs";
    EXPECT_NE(peersScript("status --dir '" + dir + "'").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/parse.json")) << "the keys go with the peers";
    EXPECT_EQ(httpRequest("GET", settings.value("parseUrl", "") + "/health").status, 0);
    EXPECT_EQ(httpRequest("GET", upload.value("storeUrl", "") + "/").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/upload.json")) << "the credentials go too";
    EXPECT_FALSE(std::filesystem::exists(dir + "/moderation.json")) << "and the AI key";
}

// True when some process still names the folder in its command line (a leaked daemon).
bool processNames(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "cmdline");
        std::string cmd;
        std::getline(in, cmd, '\n');
        if (cmd.find(folder) != std::string::npos) return true;
    }
    return false;
}

TEST(PeersScript, AGatewayThatDoesNotStartIsNamedAndEverythingStops) {
    const std::string dir = std::string(VENDRIX_BINARY_DIR) + "/peers-script-fail-test";
    const std::string bin = dir + "-bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream fake(bin + "/radosgw");
        fake << "#!/bin/sh\necho 'radosgw: cannot start here' >&2\nexit 1\n";
    }
    std::filesystem::permissions(bin + "/radosgw", std::filesystem::perms::owner_all);
    auto up = peersScript("up --dir '" + dir + "'", "PATH='" + bin + "':\"$PATH\"");
    EXPECT_NE(up.status, 0) << up.output;
    EXPECT_NE(up.output.find("gateway: radosgw did not start, see"), std::string::npos)
        << up.output;
    EXPECT_NE(up.output.find("stopping what started"), std::string::npos) << up.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/pids"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/deployment.json"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/upload.json"));
    // The message names the cluster's folder; its monitor and storage daemon were stopped.
    auto at = up.output.find("/tmp/vendrix-rgw.");
    ASSERT_NE(at, std::string::npos) << up.output;
    std::string folder = up.output.substr(at, up.output.find('/', at + 5) - at);
    EXPECT_FALSE(processNames(folder + "/ceph.conf")) << folder;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the cluster's folder goes too";
    std::filesystem::remove_all(bin);
}

} // namespace
