// The recording proxy of server/dev ("recorder") for tests of the backend clients: every request
// the game sends to base() is logged, and answered by a scripted rule (a reply, a stall, a
// dropped connection) or forwarded to the target, when one is set.
#pragma once
#include <string>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "support/dev_server.h"

namespace vendrix::testing {

class Recorder {
  public:
    Recorder() : m_server("recorder") {}
    // atRoot: every path outside /recorder/ is proxied as it stands, its Host header kept (for
    // clients that sign the host and the path, pointed at host()).
    explicit Recorder(bool atRoot)
        : m_server("recorder", atRoot ? std::vector<std::string>{"--recorder-at-root"}
                                      : std::vector<std::string>{}) {}
    bool ok() const { return m_server.ok(); }
    // "127.0.0.1:<port>": the proxy's own address.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_server.port()); }
    // Where the game is pointed instead of the real server.
    std::string base() const { return m_server.url("/recorder/to"); }

    void target(const std::string& url) const {
        call("PUT", "/recorder/target", nlohmann::json{{"url", url}});
    }
    // {"method", "path", "action", "status", "body", "text", "times", "ms"}: see recorder.js.
    void script(const nlohmann::json& rule) const { call("POST", "/recorder/script", rule); }
    void reply(const std::string& method, const std::string& path, long status,
               const nlohmann::json& body, int times = 1) const {
        script({{"method", method},
                {"path", path},
                {"action", "reply"},
                {"status", status},
                {"body", body},
                {"times", times}});
    }
    void fault(const std::string& method, const std::string& path, const std::string& action,
               int times = 1) const {
        script({{"method", method}, {"path", path}, {"action", action}, {"times", times}});
    }
    // Requests matching method and path wait ms before they go on to the target.
    void delay(const std::string& method, const std::string& path, int ms, int times = 1) const {
        script({{"method", method},
                {"path", path},
                {"action", "delay"},
                {"ms", ms},
                {"times", times}});
    }
    // The requests logged so far: {method, path, query, headers, body}.
    nlohmann::json requests() const {
        auto j = call("GET", "/recorder/log", nullptr);
        return j.is_object() ? j["requests"] : nlohmann::json::array();
    }
    // Forgets the rules and the log.
    void clear() const {
        call("DELETE", "/recorder/script", nullptr);
        call("DELETE", "/recorder/log", nullptr);
    }

  private:
    static size_t append(char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    }
    nlohmann::json call(const char* method, const std::string& path,
                        const nlohmann::json& body) const {
        std::string out, text = body.is_null() ? "" : body.dump();
        CURL* c = curl_easy_init();
        curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/json");
        std::string url = m_server.url(path);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 5000L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
        if (!text.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, text.c_str());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(text.size()));
        }
        curl_easy_perform(c);
        curl_slist_free_all(h);
        curl_easy_cleanup(c);
        return nlohmann::json::parse(out, nullptr, false);
    }

    DevServer m_server;
};

} // namespace vendrix::testing
