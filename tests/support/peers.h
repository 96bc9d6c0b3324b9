// The loopback peers of one test run (scripts/peers, started by the CTest fixture "vendrix_peers"
// into the folder VENDRIX_PEERS_DIR), and plain blocking HTTP over libcurl for talking to them
// from tests: requests with the game's keys or the master key, sign-ins with the account
// service, and an event-stream reader that is pumped while the test does other requests.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace vendrix::testing {

struct HttpReply {
    long status = 0; // 0: no answer at all
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

using json = nlohmann::json;

inline size_t appendBody(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One request, waiting for its answer (at most 10 s).
inline HttpReply httpRequest(const std::string& method, const std::string& url,
                             const std::vector<std::string>& headers = {},
                             const std::string& body = "", bool sendBody = false) {
    HttpReply reply;
    CURL* c = curl_easy_init();
    curl_slist* list = nullptr;
    for (auto& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    if (sendBody || !body.empty()) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (method == "GET") curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    if (curl_easy_perform(c) == CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(c);
    return reply;
}

inline std::string urlEncode(const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

inline json readJsonFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str(), nullptr, false);
}

// A player of the account service: an account id and a signed ID token.
struct Account {
    std::string uid, idToken, refreshToken;
    json reply;
};

// Signs in with a provider through the account service at authUrl (the provider's own step
// included); an empty uid when that failed.
inline Account signIn(const std::string& authUrl, const std::string& subject,
                      const std::string& provider = "google.com") {
    Account a;
    auto cred = httpRequest("POST", authUrl + "/provider/" + provider + "/signin",
                            {"Content-Type: application/json"},
                            json{{"subject", subject}, {"name", "لاعب " + subject}}.dump())
                    .json();
    if (!cred.is_object() || !cred.contains("credential")) return a;
    std::string post =
        "id_token=" + cred["credential"].get<std::string>() + "&providerId=" + provider;
    auto r = httpRequest(
        "POST", authUrl + "/v1/accounts:signInWithIdp", {"Content-Type: application/json"},
        json{{"postBody", post}, {"requestUri", "http://localhost"}, {"returnSecureToken", true}}
            .dump());
    a.reply = r.json();
    if (r.status == 200 && a.reply.is_object()) {
        a.uid = a.reply.value("localId", "");
        a.idToken = a.reply.value("idToken", "");
        a.refreshToken = a.reply.value("refreshToken", "");
    }
    return a;
}

// Reads a text/event-stream answer: open() starts it, pump() moves it on for a while and
// collects the events that arrived.
class EventStream {
  public:
    struct Event {
        std::string name;
        json data;
    };

    explicit EventStream(const std::string& url) {
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
        m_headers = curl_slist_append(nullptr, "Accept: text/event-stream");
        curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &EventStream::onData);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        curl_multi_add_handle(m_multi, m_easy);
    }
    ~EventStream() {
        curl_multi_remove_handle(m_multi, m_easy);
        curl_easy_cleanup(m_easy);
        curl_slist_free_all(m_headers);
        curl_multi_cleanup(m_multi);
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Moves the stream on until an event satisfies `want` (true) or ms of real time pass (false).
    template <class F> bool pumpUntil(F want, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        size_t seen = 0;
        for (;;) {
            for (; seen < events.size(); ++seen)
                if (want(events[seen])) return true;
            if (m_ended || std::chrono::steady_clock::now() >= end) return false;
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(m_multi, &left))
                if (m->msg == CURLMSG_DONE) m_ended = true;
            if (running == 0) m_ended = true;
            curl_multi_poll(m_multi, nullptr, 0, 10, nullptr);
        }
    }
    bool waitFor(const std::string& name, int ms) {
        return pumpUntil([&](const Event& e) { return e.name == name; }, ms);
    }
    bool ended() const { return m_ended; }
    long status() const {
        long s = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &s);
        return s;
    }

    std::vector<Event> events;

  private:
    static size_t onData(char* data, size_t size, size_t n, void* self) {
        auto* s = static_cast<EventStream*>(self);
        s->m_buffer.append(data, size * n);
        size_t end;
        while ((end = s->m_buffer.find("\n\n")) != std::string::npos) {
            std::string block = s->m_buffer.substr(0, end);
            s->m_buffer.erase(0, end + 2);
            Event e;
            std::istringstream lines(block);
            std::string line, dataText;
            while (std::getline(lines, line)) {
                if (line.rfind("event:", 0) == 0)
                    e.name = line.substr(line.find_first_not_of(' ', 6));
                if (line.rfind("data:", 0) == 0) dataText += line.substr(5);
            }
            e.data = json::parse(dataText, nullptr, false);
            s->events.push_back(std::move(e));
        }
        return size * n;
    }

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_buffer;
    bool m_ended = false;
};

// The peers of this test run.
class Peers {
  public:
    // Empty settings when the fixture did not run (the test then fails on ok()).
    static const Peers& get() {
        static Peers p;
        return p;
    }
    bool ok() const { return m_deployment.is_object() && m_server.is_object(); }
    // The game's deployment settings: parseUrl, parseAppId, parseRestKey, realtimeDatabaseUrl...
    const json& deployment() const { return m_deployment; }
    std::string setting(const std::string& key) const { return m_deployment.value(key, ""); }
    std::string masterKey() const { return m_server.value("masterKey", ""); }
    // The upload server's own settings: the storage gateway's address and credentials, the
    // bucket and the authorization value (never in the game's settings).
    const json& uploadServer() const { return m_upload; }

    // A Parse REST request as the game sends it: application id and REST key.
    HttpReply parse(const std::string& method, const std::string& path,
                    const json& body = nullptr) const {
        return parseWith(method, path, body,
                         {"X-Parse-Application-Id: " + setting("parseAppId"),
                          "X-Parse-REST-API-Key: " + setting("parseRestKey")});
    }
    // The same as a signed-in player does it: with the account's ID token.
    HttpReply parseAs(const Account& who, const std::string& method, const std::string& path,
                      const json& body = nullptr) const {
        return parseWith(method, path, body,
                         {"X-Parse-Application-Id: " + setting("parseAppId"),
                          "X-Parse-REST-API-Key: " + setting("parseRestKey"),
                          "X-Id-Token: " + who.idToken});
    }
    HttpReply cloudAs(const Account& who, const std::string& name, const json& params) const {
        return parseAs(who, "POST", "/functions/" + name, params);
    }
    // The same with the master key, for setting up and checking what the game may not see.
    HttpReply parseMaster(const std::string& method, const std::string& path,
                          const json& body = nullptr) const {
        return parseWith(method, path, body,
                         {"X-Parse-Application-Id: " + setting("parseAppId"),
                          "X-Parse-Master-Key: " + masterKey()});
    }
    HttpReply parseWith(const std::string& method, const std::string& path, const json& body,
                        std::vector<std::string> headers) const {
        headers.push_back("Content-Type: application/json");
        headers.push_back("Accept: application/json");
        return httpRequest(method, setting("parseUrl") + path, headers,
                           body.is_null() ? "" : body.dump(), !body.is_null());
    }
    // A query: GET /classes/<className>?where=...&keys=...
    HttpReply query(const std::string& className, const json& where,
                    const std::string& keys = "") const {
        std::string path = "/classes/" + className + "?where=" + urlEncode(where.dump());
        if (!keys.empty()) path += "&keys=" + urlEncode(keys);
        return parse("GET", path);
    }
    HttpReply cloud(const std::string& name, const json& params) const {
        return parse("POST", "/functions/" + name, params);
    }
    // The account ids in a player's friend list as the server holds it, sorted.
    std::vector<std::string> friendsOf(const std::string& uid) const {
        auto j = cloud("getFriends", {{"userId", uid}, {"returnFields", {"userId"}}}).json();
        std::vector<std::string> ids;
        if (j.is_object() && j.contains("result"))
            for (auto& f : j["result"]["friends"])
                ids.push_back(f.value("userId", ""));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Empties the game's classes and the push log (between groups of tests).
    void purge() const {
        for (const char* c :
             {"QZ_User", "QZ_Friends", "QZ_DLG", "QZ_IDs", "Progress_QZ", "QZ_PushLog"})
            parseMaster("DELETE", std::string("/purge/") + c);
    }

    // A realtime-database request: <realtimeDatabaseUrl>/<path>.json?auth=<token>[&query].
    HttpReply rtdb(const std::string& method, const std::string& path, const std::string& token,
                   const std::string& body = "", const std::string& query = "") const {
        return httpRequest(method, rtdbUrl(path, token, query), {"Content-Type: application/json"},
                           body, method != "GET" && method != "DELETE");
    }
    std::string rtdbUrl(const std::string& path, const std::string& token,
                        const std::string& query = "") const {
        std::string url = setting("realtimeDatabaseUrl") + "/" + path + ".json";
        std::string q = token.empty() ? "" : "auth=" + urlEncode(token);
        if (!query.empty()) q += (q.empty() ? "" : "&") + query;
        return q.empty() ? url : url + "?" + q;
    }
    Account signIn(const std::string& subject) const {
        return testing::signIn(setting("authUrl"), subject);
    }
    // The objectId of a player's "QZ_User" row ("" when it has none).
    std::string rowIdOf(const std::string& uid) const {
        auto r =
            parseMaster("GET", "/classes/QZ_User?where=" + urlEncode(json{{"userId", uid}}.dump()));
        auto rows = r.json().value("results", json::array());
        return rows.empty() ? "" : rows[0].value("objectId", "");
    }
    // Another player, on another device, asking toUid to be friends as its game does it: signed
    // in, with a row of its own at level 5, toUid goes into its list, then the request into
    // toUid's inbox. `failure` says which step failed ("" when none did).
    struct Asker {
        Account account;
        std::string failure;
    };
    Asker askToBeFriends(const std::string& tag, const std::string& name,
                         const std::string& toUid) const;

  private:
    Peers() {
        const char* dir = std::getenv("VENDRIX_PEERS_DIR");
        if (!dir || !*dir) return;
        m_deployment = readJsonFile(std::string(dir) + "/deployment.json");
        m_server = readJsonFile(std::string(dir) + "/parse.json");
        m_upload = readJsonFile(std::string(dir) + "/upload.json");
    }
    json m_deployment, m_server, m_upload;
};

// A pointer to a "QZ_User" row, as friend lists hold them, and a change of a friend list.
inline json friendPointer(const std::string& objectId) {
    return {{"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", objectId}};
}
inline json friendsOp(const std::string& op, const std::vector<std::string>& objectIds) {
    json objects = json::array();
    for (auto& id : objectIds)
        objects.push_back(friendPointer(id));
    return {{"friends", {{"__op", op}, {"objects", objects}}}};
}

// A text unique to this process and call, so tests sharing the peers never meet: "<tag>-<pid>-<n>".
inline std::string uniqueId(const std::string& tag) {
    static int n = 0;
    return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

inline Peers::Asker Peers::askToBeFriends(const std::string& tag, const std::string& name,
                                          const std::string& toUid) const {
    Asker out;
    auto& b = out.account;
    b = signIn(uniqueId(tag));
    if (b.uid.empty()) {
        out.failure = "sign-in: " + b.reply.dump();
        return out;
    }
    auto made =
        parseAs(b, "POST", "/classes/QZ_User", {{"userId", b.uid}, {"name", name}, {"level", 5}});
    if (made.status != 201) {
        out.failure = "row: " + made.body;
        return out;
    }
    json list = friendsOp("AddUnique", {rowIdOf(toUid)});
    list["userId"] = b.uid;
    auto added = parseAs(b, "POST", "/classes/QZ_Friends", list);
    if (added.status != 201) {
        out.failure = "friend list: " + added.body;
        return out;
    }
    auto sent =
        rtdb("PUT", "requests/" + toUid + "/" + b.uid, b.idToken, R"({"t": {".sv": "timestamp"}})");
    if (sent.status != 200) out.failure = "inbox: " + sent.body;
    return out;
}

} // namespace vendrix::testing
