// The loopback peers (scripts/peers): how long they take to start, beside the same script asked
// for their status, and a request's round trip to each over one kept-alive connection (a Parse
// query by userId, a cloud function, and a realtime-database read) beside a round trip to the
// network-time stand-in of server/dev. Prints the four ratios. Run: build/bench/bench_peers
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "ratios.h"
#include "support/peers.h"

using namespace vendrix::testing;

namespace {

const std::string kDir = std::string(VENDRIX_BINARY_DIR) + "/peers-bench";

bool peersCommand(const std::string& what) {
    std::string cmd = "'" + std::string(VENDRIX_SOURCE_DIR) + "/scripts/peers' " + what +
                      " --dir '" + kDir + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Peers for the round-trip benchmarks, started on first use and stopped at exit.
const Peers* runningPeers() {
    static const Peers* peers = [] {
        if (!peersCommand("up")) return static_cast<const Peers*>(nullptr);
        std::atexit([] { peersCommand("down"); });
        ::setenv("VENDRIX_PEERS_DIR", kDir.c_str(), 1);
        return Peers::get().ok() ? &Peers::get() : nullptr;
    }();
    return peers;
}

// One easy handle reused, so the connection stays open as the game's would.
class Connection {
  public:
    Connection() : m_curl(curl_easy_init()) {
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    }
    ~Connection() {
        curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_headers);
    }
    void header(const std::string& h) { m_headers = curl_slist_append(m_headers, h.c_str()); }
    long send(const std::string& url, const std::string& post = "") {
        m_body.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        if (post.empty()) {
            curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, post.c_str());
        }
        long status = 0;
        if (curl_easy_perform(m_curl) == CURLE_OK)
            curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

  private:
    CURL* m_curl;
    curl_slist* m_headers = nullptr;
    std::string m_body;
};

void parseHeaders(Connection& c, const Peers& p) {
    c.header("X-Parse-Application-Id: " + p.setting("parseAppId"));
    c.header("X-Parse-REST-API-Key: " + p.setting("parseRestKey"));
    c.header("Content-Type: application/json");
}

} // namespace

// From nothing to peers answering: PostgreSQL initialised and started, Parse Server with its
// classes, server/dev. Stopping is not counted.
static void BM_PeersStartUp(benchmark::State& state) {
    const std::string dir = kDir + "-startup";
    auto run = [&](const std::string& what) {
        std::string cmd = "'" + std::string(VENDRIX_SOURCE_DIR) + "/scripts/peers' " + what +
                          " --dir '" + dir + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = run("up");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        run("down");
        if (!ok) {
            state.SkipWithError("scripts/peers up failed");
            break;
        }
    }
}
BENCHMARK(BM_PeersStartUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// The reference of the start: the same script asked for the status of running peers.
static void BM_PeersStatusQuery(benchmark::State& state) {
    if (!runningPeers()) return state.SkipWithError("peers did not start");
    for (auto _ : state)
        if (!peersCommand("status")) return state.SkipWithError("scripts/peers status failed");
}
BENCHMARK(BM_PeersStatusQuery)->Iterations(3)->Unit(benchmark::kSecond);

// The reference of the round trips: the network-time stand-in of server/dev, the least a
// loopback peer answers.
static void BM_NetworkTimeRoundTrip(benchmark::State& state) {
    const Peers* p = runningPeers();
    if (!p) return state.SkipWithError("peers did not start");
    Connection c;
    const std::string url = p->setting("timeUrl");
    for (auto _ : state)
        if (c.send(url) != 200) return state.SkipWithError("time failed");
}
BENCHMARK(BM_NetworkTimeRoundTrip)->Unit(benchmark::kMillisecond);

static void BM_ParseQueryRoundTrip(benchmark::State& state) {
    const Peers* p = runningPeers();
    if (!p) return state.SkipWithError("peers did not start");
    std::string uid = uniqueId("bench");
    p->parse("POST", "/classes/QZ_User", {{"userId", uid}, {"name", "قياس"}, {"level", 5}});
    Connection c;
    parseHeaders(c, *p);
    std::string url = p->setting("parseUrl") +
                      "/classes/QZ_User?where=" + urlEncode(json{{"userId", uid}}.dump()) +
                      "&keys=objectId,name,level";
    for (auto _ : state)
        if (c.send(url) != 200) return state.SkipWithError("query failed");
}
BENCHMARK(BM_ParseQueryRoundTrip)->Unit(benchmark::kMillisecond);

static void BM_ParseCloudFunctionRoundTrip(benchmark::State& state) {
    const Peers* p = runningPeers();
    if (!p) return state.SkipWithError("peers did not start");
    Connection c;
    parseHeaders(c, *p);
    std::string url = p->setting("parseUrl") + "/functions/getFriends";
    std::string body =
        json{{"userId", uniqueId("bench")}, {"returnFields", {"name", "level"}}}.dump();
    for (auto _ : state)
        if (c.send(url, body) != 200) return state.SkipWithError("getFriends failed");
}
BENCHMARK(BM_ParseCloudFunctionRoundTrip)->Unit(benchmark::kMillisecond);

static void BM_RealtimeDatabaseReadRoundTrip(benchmark::State& state) {
    const Peers* p = runningPeers();
    if (!p) return state.SkipWithError("peers did not start");
    auto who = p->signIn(uniqueId("bench"));
    Connection c;
    std::string url =
        p->rtdbUrl("requests/" + who.uid, who.idToken, "orderBy=%22t%22&limitToLast=20");
    for (auto _ : state)
        if (c.send(url) != 200) return state.SkipWithError("read failed");
}
BENCHMARK(BM_RealtimeDatabaseReadRoundTrip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vendrix::bench::runWithRatios(
        argc, argv,
        {{"BM_PeersStartUp", "BM_PeersStatusQuery", "the script's status query"},
         {"BM_ParseQueryRoundTrip", "BM_NetworkTimeRoundTrip",
          "the network-time stand-in's round trip"},
         {"BM_ParseCloudFunctionRoundTrip", "BM_NetworkTimeRoundTrip",
          "the network-time stand-in's round trip"},
         {"BM_RealtimeDatabaseReadRoundTrip", "BM_NetworkTimeRoundTrip",
          "the network-time stand-in's round trip"}});
}
