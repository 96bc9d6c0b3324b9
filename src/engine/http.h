// HTTP requests on libcurl's multi interface, driven by poll() once per frame on the main thread.
// A request never blocks and never calls back from inside request(): every outcome, a network
// failure included, arrives later as a Response record from poll(). Every request has a time-out
// (a stream's covers its connection; its owner watches it for silence).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrix::engine::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to case ("date" finds "Date").
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

struct Request {
    std::string url;
    std::string method = "GET"; // any verb: GET, POST, PUT, PATCH, DELETE, HEAD ...
    Headers headers;
    std::string body;
    double timeoutMs = 30000; // the whole request, connection included; never unlimited
    bool followRedirects = true;
    // The longest body taken, counted after decompression (a small gzip answer can unpack to
    // gigabytes). A longer answer is refused (isError, tooLarge) and its body dropped. Set it to
    // what the use needs: a few hundred KB for settings, more for a download.
    size_t maxBodyBytes = 4 * 1024 * 1024;
    // A stream (an event stream that stays open): the body is handed to onChunk piece by piece
    // from poll() as it arrives, never kept, and timeoutMs limits only the connection, so the
    // owner watches the stream's liveness itself. The callback runs when the stream ends.
    std::function<void(std::string_view chunk)> onChunk;
};

struct Response {
    uint64_t requestId = 0;
    // True when no usable HTTP answer came back (refused, time-out, bad address, cancelled by
    // shutdown, a body over the request's limit or in an encoding we do not take). An answer
    // with status 404 or 500 is not a network error.
    bool isError = false;
    bool timedOut = false;
    bool tooLarge = false; // the body passed maxBodyBytes
    std::string errorMessage;
    long status = 0;      // 0 when isError
    std::string response; // the body
    Headers responseHeaders;
    std::string url; // the address finally answered (after redirects)

    std::optional<std::string> header(std::string_view name) const {
        return findHeader(responseHeaders, name);
    }
    bool ok() const { return !isError && status >= 200 && status < 300; }
};

using Callback = std::function<void(const Response&)>;

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~), for a query
// value or a path segment.
std::string urlEncode(std::string_view text);
// The address as it may appear in a log line: the values of key- and token-bearing query
// parameters (auth, key, token, access_token, signatures ...) and any user:password part are
// replaced by "***".
std::string redactUrl(std::string_view url);

// Opens the network library (libcurl, read when first needed) on a thread of its own, so the
// first request finds it ready; the game's start calls it. Calling it again does nothing.
void preload();

// Starts a request; the callback runs from a later poll(). Returns its id (never 0). A method, a
// header name or a header value holding control characters (a CR LF would start another header)
// is refused: the request is not sent, it answers isError, and a log line says so.
uint64_t request(Request req, Callback callback);
// Drops a running request; its callback is not called.
void cancel(uint64_t requestId);
// Moves every transfer on and delivers finished requests' callbacks. The main loop calls it once
// per frame. waitMs > 0 lets the call wait up to that long for network activity (tests, tools).
void poll(int waitMs = 0);
// Requests started and not yet delivered.
int pendingCount();
// The same without open streams (an event stream stays open as long as its owner keeps it): what
// a caller waits for when it waits until the network is quiet.
int busyCount();

// What was answered: one entry per delivered request, numbered from 1 in delivery order. Only the
// last kAnsweredKept are kept; the address is redacted as for the log.
struct Answered {
    uint64_t seq = 0;
    std::string method;
    std::string url;
    long status = 0;
    bool isError = false;
};
inline constexpr size_t kAnsweredKept = 256;
// The number of the last answer delivered (0 before the first).
uint64_t answeredSeq();
// The kept answers numbered after `since`, oldest first.
std::vector<Answered> answeredSince(uint64_t since);
// Cancels everything without callbacks (end of run, tests).
void reset();

// Answers requests in the process instead of the network: while one is set, every request that
// request() accepts goes to it, and the answer it makes arrives from a later poll() as a network
// answer would (a stream's body through onChunk first; a body over the request's limit refused
// as too large). The fuzz targets feed server replies of every shape to the game's readers this
// way. nullptr sends requests to the network again.
using Answerer = std::function<Response(const Request& request)>;
void answerInProcess(Answerer answerer);

} // namespace vendrix::engine::http
