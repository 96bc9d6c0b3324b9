// Stand-in for the phone's realtime-database plug-in, over the database's REST form and its event
// streams: updates, deletes and one-time reads of a node, and one live listener. Requests carry an
// ID token of the signed-in account (platform/auth), held until the database refuses it. The
// listener keeps one stream open on its node, mirrors the node's children, and hands each change
// on as the whole set of children (trimmed to the query's last n by the ordering child). A stream
// that ends, is revoked or stays silent past the keep-alive limit is opened again.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix::platform::rtdb {

// What the plug-in hands its callbacks. A read of a node that holds nothing answers
// error "no data" (not isError).
struct Event {
    bool isError = false;
    std::string error;
    std::optional<nlohmann::json> data;
};
using Callback = std::function<void(const Event&)>;

struct QueryOptions {
    std::string orderByChild;       // empty: no ordering
    std::optional<int> limitToLast; // with orderByChild
    std::optional<double> endAt;    // with orderByChild
};

void init(std::string baseUrl);
void setPersistenceEnabled(bool on);
bool persistenceEnabled();

void update(const std::string& path, const nlohmann::json& value, Callback cb);
void remove(const std::string& path, Callback cb);
void query(const std::string& path, const QueryOptions& options, Callback cb);

// Starts the one listener (a listener on another node is dropped first).
void listen(const std::string& path, const QueryOptions& options, Callback cb);
void stopListening();
bool isListening();
// Streams opened since the last reset (tests), and whether one is open and has answered.
int streamConnects();
bool streamOpen();
// How long a stream may stay silent (no data, no keep-alive) before it is opened again.
void setKeepAliveLimitMs(double ms);

// The listener's mirror of its node: applies one stream event ("put" or "patch" with
// {"path", "data"}) to the children, and keeps the last n children by the ordering child (a child
// without a number there sorts first). An event without a text path, or with a path nested
// deeper than a database nests, changes nothing and answers false; the listener drops such an
// event, and one whose text is not JSON or nests too deep, with a log line and keeps running.
bool applyStreamEvent(nlohmann::json& children, const std::string& name,
                      const nlohmann::json& payload);
nlohmann::json trimChildren(const nlohmann::json& children, const QueryOptions& options);

// A path's segments percent-encoded, "/" between them: "requests/a b" -> "requests/a%20b".
std::string encodePath(const std::string& path);

void resetForNewRun();

} // namespace vendrix::platform::rtdb
