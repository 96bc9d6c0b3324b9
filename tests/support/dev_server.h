// Starts server/dev (the loopback stand-ins) for one test: a free port, the process stopped by its
// PID when the object goes, and a stdin lifeline so a crashed test never leaves it running.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace vendrix::testing {

class DevServer {
  public:
    // services: comma-separated names, empty for all of them; extraArgs go to the server as they
    // stand (for example {"--token-lifetime-ms", "500"}).
    explicit DevServer(const std::string& services = "",
                       const std::vector<std::string>& extraArgs = {}) {
        int out[2], in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0) return;
        std::string script = std::string(VENDRIX_SOURCE_DIR) + "/server/dev/server.js";
        const char* node = std::getenv("VENDRIX_NODE");
        std::string nodePath = node && *node ? node : "/usr/bin/node";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            std::vector<std::string> args = {nodePath, script, "--port", "0", "--stdin-lifeline"};
            if (!services.empty()) args.insert(args.end(), {"--services", services});
            args.insert(args.end(), extraArgs.begin(), extraArgs.end());
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // Sanitizer builds preload their runtime into the tests; node is not ours to check.
            ::unsetenv("LD_PRELOAD");
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_lifeline = in[1];
        m_port = readPort(out[0]);
        ::close(out[0]);
    }
    ~DevServer() {
        if (m_lifeline >= 0) ::close(m_lifeline);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    static int readPort(int fd) {
        std::string line;
        for (int waited = 0; waited < 10000;) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 100);
            if (r == 0) {
                waited += 100;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            char buf[256];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return 0;
            line.append(buf, static_cast<size_t>(n));
            auto nl = line.find('\n');
            if (nl != std::string::npos) {
                auto j = nlohmann::json::parse(line.substr(0, nl), nullptr, false);
                return j.is_object() ? j.value("port", 0) : 0;
            }
        }
        return 0;
    }

    pid_t m_pid = -1;
    int m_lifeline = -1;
    int m_port = 0;
};

// A loopback port that nothing listens on (bound, then closed), for refused connections.
inline int unusedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

} // namespace vendrix::testing
