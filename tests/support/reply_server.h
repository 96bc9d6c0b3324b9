// A loopback HTTP server for one test that answers every request with the same reply (status and
// body), so a reader of server replies can be fed a reply of any shape. It runs on a thread of
// its own and stops when the object goes.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vendrix::testing {

class ReplyServer {
  public:
    ReplyServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ReplyServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_port > 0; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // What every later request gets.
    void reply(std::string body, int status = 200) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body = std::move(body);
        m_status = status;
    }

  private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            answer(c);
            ::close(c);
        }
    }
    // Reads the request's head and its body (by Content-Length), then answers and closes.
    void answer(int c) {
        std::string in;
        char buf[4096];
        size_t headEnd = std::string::npos, want = 0;
        while (true) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
            if (headEnd == std::string::npos) {
                headEnd = in.find("\r\n\r\n");
                if (headEnd == std::string::npos) continue;
                auto at = in.find("Content-Length:");
                if (at == std::string::npos) at = in.find("content-length:");
                if (at != std::string::npos && at < headEnd) want = std::stoul(in.substr(at + 15));
            }
            if (in.size() >= headEnd + 4 + want) break;
        }
        std::string body;
        int status;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            body = m_body;
            status = m_status;
        }
        std::string out = "HTTP/1.1 " + std::to_string(status) +
                          " Reply\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        size_t sent = 0;
        while (sent < out.size()) {
            ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int m_fd = -1, m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_body = "{}";
    int m_status = 200;
};

} // namespace vendrix::testing
