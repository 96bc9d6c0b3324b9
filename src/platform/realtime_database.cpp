/*
 * Reads and writes a JSON database over HTTP, with single requests through send() and one long
 * event stream for a listener. Both get their token from withToken(), which holds one per account.
 * For the stream, listen() calls connect(), arriving text is cut into blocks, onBlock() merges
 * each put or patch into a mirror of the node, and the callback gets a trimmed copy. Every delayed
 * step of the stream carries the generation it began with and stops if that has moved on. init()
 * has to come before listen(), as connect() gives up without a base URL.
 */
#include "platform/realtime_database.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/clock.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "platform/auth_service.h"

namespace vendrix::platform::rtdb {

namespace {

using json = nlohmann::json;

constexpr double kRequestTimeoutMs = 15000;
constexpr double kDefaultKeepAliveLimitMs = 60000;
// The wait doubles after each failure up to the longest: 1, 2, 4, 8, 16, then 30 seconds. A whole
// block from the stream sets it back to the first.
constexpr double kFirstRetryMs = 1000;
constexpr double kLongestRetryMs = 30000;
// The database nests at most 32 keys deep; an event's path (with a patch's key) deeper than that
// comes from no database.
constexpr size_t kMaxPathSegments = 32;

struct Listener {
    std::string path;
    QueryOptions options;
    Callback cb;
    // The mirror is kept untrimmed; trimming is done on a copy for each callback.
    json children = json::object();
    // 0 while no stream request is running, as between a failure and its retry.
    uint64_t requestId = 0;
    // Set by the first whole block, not by the start of the request.
    bool open = false;
    double lastActivityMs = 0;
    double retryMs = kFirstRetryMs;
    // Kept so that stopListening() can cancel both timers.
    engine::TimerHandle watch, retry;
    std::string buffer; // stream text not yet split into events
};

struct State {
    std::string baseUrl;
    bool persistence = false;
    // Reused until the account changes, a request gets 401, or the stream reports auth_revoked or
    // cancel.
    std::optional<std::string> token;
    std::string tokenOwner; // the account the held token belongs to
    std::unique_ptr<Listener> listener;
    int generation = 0; // a new listener or a reset makes older answers stale
    int connects = 0;
    double keepAliveLimitMs = kDefaultKeepAliveLimitMs;
};

State& state() {
    static State s;
    return s;
}

// Empty pieces are left out: "/a//b/" gives a and b, while "" and "/" give no segments, which
// stands for the node itself.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string queryText(const QueryOptions& o) {
    // Without an ordering child the limit and the end are not sent either.
    if (o.orderByChild.empty()) return "";
    // The name goes out as a JSON string, so the quotes are added before the encoding.
    std::string q = "orderBy=" + engine::http::urlEncode("\"" + o.orderByChild + "\"");
    if (o.limitToLast) q += "&limitToLast=" + std::to_string(*o.limitToLast);
    if (o.endAt) q += "&endAt=" + json(*o.endAt).dump();
    return q;
}

std::string urlOf(const std::string& path, const std::string& token, const std::string& query) {
    std::string url =
        state().baseUrl + "/" + encodePath(path) + ".json?auth=" + engine::http::urlEncode(token);
    if (!query.empty()) url += "&" + query;
    return url;
}

// Runs fn with a token: the held one, else a new one from the account service.
void withToken(std::function<void(std::optional<std::string>)> fn) {
    // An empty owner stands for nobody signed in. It is compared again when the token arrives,
    // since the account may change during the wait.
    std::string owner = auth::currentUserId().value_or("");
    if (state().token && state().tokenOwner == owner) return fn(state().token);
    state().token.reset();
    auth::getIdToken([fn = std::move(fn), owner](const auth::TokenResult& r) {
        // A token that arrives after a change of account still goes to fn but is not held, so the
        // next request asks for a new one.
        if (!r.isError && auth::currentUserId().value_or("") == owner) {
            state().token = r.token;
            state().tokenOwner = owner;
        }
        fn(r.isError ? std::nullopt : std::optional<std::string>(r.token));
    });
}

// A request refused with 401 is sent once more with a new token (the held one may have expired).
void send(const std::string& method, const std::string& path, std::optional<json> body,
          const std::string& query, Callback cb, bool again = false) {
    if (state().baseUrl.empty()) {
        if (cb) cb(Event{true, "no database", std::nullopt});
        return;
    }
    // Everything is captured by value, because the caller's arguments are gone by the time a token
    // or an answer arrives.
    withToken([=](std::optional<std::string> token) {
        if (!token) {
            if (cb) cb(Event{true, "no token", std::nullopt});
            return;
        }
        engine::http::Request req;
        req.url = urlOf(path, *token, query);
        req.method = method;
        req.timeoutMs = kRequestTimeoutMs;
        if (body) {
            req.body = body->dump();
            req.headers = {{"Content-Type", "application/json"}};
        }
        engine::http::request(std::move(req), [=](const engine::http::Response& res) {
            // The again flag allows one repeat; a second 401 falls through to the error branches
            // below.
            if (res.status == 401 && !again) {
                state().token.reset();
                send(method, path, body, query, cb, true);
                return;
            }
            Event e;
            if (res.isError) {
                e.isError = true;
                e.error = "network error";
            } else if (res.status != 200) {
                e.isError = true;
                e.error = "HTTP " + std::to_string(res.status);
            } else {
                auto j = engine::parseJson(res.response);
                if (j.is_discarded()) {
                    e.isError = true;
                    e.error = "unreadable answer";
                } else if (j.is_null()) {
                    // A null answer is no error: isError stays false and data stays empty. Callers
                    // must test isError, not whether the error text is empty.
                    e.error = "no data";
                } else {
                    e.data = std::move(j);
                }
            }
            if (cb) cb(e);
        });
    });
}

// ---- the listener's mirror of its node ----

void setAt(json& node, const std::vector<std::string>& segs, size_t i, const json& value) {
    // The path is used up, so the value replaces whatever is here. With no segments at all that is
    // the whole mirror.
    if (i == segs.size()) {
        node = value;
        return;
    }
    if (!node.is_object()) node = json::object();
    // Deleting something that is not there must not create empty objects on the way to it.
    if (value.is_null() && !node.contains(segs[i])) return;
    setAt(node[segs[i]], segs, i + 1, value);
    // Emptied parents go too: in {"a": {"b": 1}}, writing null at a/b erases b, then the empty a,
    // and leaves {}.
    if (node[segs[i]].is_null() || (node[segs[i]].is_object() && node[segs[i]].empty()))
        node.erase(segs[i]);
}

// False, with nothing changed, for an event no database sends: no text path, or one (with a
// patch's keys) nested deeper than the database nests. The data itself was decoded with the
// depth limit of parseJson, so the mirror stays a few hundred levels deep at most.
bool applyEvent(json& children, const std::string& name, const json& payload) {
    auto path = payload.is_object() ? payload.find("path") : payload.end();
    if (!payload.is_object() || path == payload.end() || !path->is_string()) return false;
    auto segs = segments(path->get<std::string>());
    if (segs.size() > kMaxPathSegments) return false;
    // Missing data counts as null, so such a put deletes the node at its path.
    const json& data = payload.contains("data") ? payload["data"] : json();
    if (name == "put") {
        setAt(children, segs, 0, data);
    } else if (data.is_object()) {
        // All writes of a patch are gathered before the first is made, so one key nested too deep
        // refuses the patch with the mirror untouched. The pointers lead into data, which lives to
        // the end of the function.
        std::vector<std::pair<std::vector<std::string>, const json*>> writes;
        for (auto& [key, value] : data.items()) {
            // A patch key may itself be a path: with path "/a", the key "b/c" writes at a, b, c.
            // Children the patch does not name stay.
            auto sub = segs;
            for (auto& s : segments(key))
                sub.push_back(s);
            if (sub.size() > kMaxPathSegments) return false;
            writes.emplace_back(std::move(sub), &value);
        }
        for (auto& [sub, value] : writes)
            setAt(children, sub, 0, *value);
    }
    // A put of null or of a plain value at the root would leave no object; the mirror then becomes
    // empty.
    if (!children.is_object()) children = json::object();
    return true;
}

// The children that the query keeps: ordered by the ordering child, the last n of them.
json trimmed(const json& children, const QueryOptions& o) {
    // Both an ordering child and a limit are needed to trim; endAt is not applied here.
    if (o.orderByChild.empty() || !o.limitToLast) return children;
    std::vector<std::pair<std::string, const json*>> kids;
    for (auto& [key, value] : children.items())
        kids.emplace_back(key, &value);
    // Children without a number to order by sort before the others, so they are the first to be
    // cut.
    auto order = [&](const json* v) {
        return v->is_object() && (*v).contains(o.orderByChild) && (*v)[o.orderByChild].is_number()
                   ? (*v)[o.orderByChild].get<double>()
                   : -1e300;
    };
    std::stable_sort(kids.begin(), kids.end(), [&](auto& a, auto& b) {
        double x = order(a.second), y = order(b.second);
        // Equal values are ordered by key, so the same children are kept each time.
        return x != y ? x < y : a.first < b.first;
    });
    size_t keep = static_cast<size_t>(std::max(0, *o.limitToLast));
    json out = json::object();
    // With 5 children and a limit of 3 the copy starts at index 2. The result is a JSON object
    // sorted by key, so a receiver that wants the ranking has to sort again.
    for (size_t i = kids.size() > keep ? kids.size() - keep : 0; i < kids.size(); ++i)
        out[kids[i].first] = *kids[i].second;
    return out;
}

void connect(int generation);

// Cancelling the earlier timer keeps at most one reconnect pending. Even a delay of 0 goes through
// the timer, so a stream is not reopened from inside its own chunk handler.
void scheduleReconnect(int generation, double delayMs) {
    auto& l = state().listener;
    if (!l || state().generation != generation) return;
    engine::cancel(l->retry);
    l->retry = engine::performWithDelay(delayMs, [generation] { connect(generation); });
}

// The buffer is cleared because half an event from the old stream must not be joined to the text
// of the next. The mirror is left as it is.
void dropStream(Listener& l) {
    if (l.requestId) engine::http::cancel(l.requestId);
    l.requestId = 0;
    l.open = false;
    l.buffer.clear();
}

// One text/event-stream block: "event: NAME" and "data: JSON" lines.
void onBlock(int generation, const std::string& block) {
    auto& l = state().listener;
    if (!l || state().generation != generation) return;
    std::string name, dataText;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos) end = block.size();
        std::string line = block.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto value = [&](size_t n) {
            std::string v = line.substr(n);
            // Only one space after the colon belongs to the format; further ones are part of the
            // value.
            if (!v.empty() && v.front() == ' ') v.erase(0, 1);
            return v;
        };
        if (line.rfind("event:", 0) == 0) name = value(6);
        if (line.rfind("data:", 0) == 0) dataText += value(5);
        start = end + 1;
    }
    // Any whole block, a keep-alive included, proves the stream works, so this comes before the
    // names are looked at.
    l->lastActivityMs = engine::getTimer();
    l->open = true;
    l->retryMs = kFirstRetryMs;
    if (name == "keep-alive" || name.empty()) return;
    if (name == "auth_revoked" || name == "cancel") {
        // The token ran out (or reading was refused): open the stream again with a new token.
        engine::logLine("rtdb: listener stream " + name + ", opening it again");
        state().token.reset();
        dropStream(*l);
        // The retry wait was just reset above, so a refused read gets the longest wait explicitly
        // instead of asking again at once. A revoked token is replaced without delay.
        scheduleReconnect(generation, name == "cancel" ? kLongestRetryMs : 0);
        return;
    }
    if (name != "put" && name != "patch") return;
    // A malformed event is dropped; the stream and the mirror go on as they were.
    auto payload = engine::parseJson(dataText);
    if (payload.is_discarded() || !applyEvent(l->children, name, payload)) {
        engine::logLine("rtdb: dropped a malformed " + name + " event of the listener stream");
        return;
    }
    Event e;
    e.data = trimmed(l->children, l->options);
    // The callback may call listen() or stopListening(), which destroys the Listener, so a copy is
    // run and l is not used afterwards.
    auto cb = l->cb;
    if (cb) cb(e);
}

void connect(int generation) {
    auto& l = state().listener;
    if (!l || state().generation != generation || state().baseUrl.empty()) return;
    dropStream(*l);
    withToken([generation](std::optional<std::string> token) {
        auto& l = state().listener;
        // The listener may have been stopped or replaced while the token was on its way.
        if (!l || state().generation != generation) return;
        if (!token) {
            double wait = l->retryMs;
            l->retryMs = std::min(kLongestRetryMs, l->retryMs * 2);
            scheduleReconnect(generation, wait);
            return;
        }
        engine::http::Request req;
        req.url = urlOf(l->path, *token, queryText(l->options));
        req.headers = {{"Accept", "text/event-stream"}};
        req.timeoutMs = kRequestTimeoutMs;
        req.maxBodyBytes = 1024 * 1024;
        req.onChunk = [generation](std::string_view chunk) {
            auto& l = state().listener;
            if (!l || state().generation != generation) return;
            l->buffer.append(chunk);
            l->lastActivityMs = engine::getTimer();
            // A chunk can hold part of an event or several. Blocks end at an empty line, and the
            // unfinished rest waits in the buffer for the next chunk.
            size_t end;
            // Tested again on each turn, because onBlock() may have ended or replaced the
            // listener, or dropped the stream and emptied the buffer.
            while (l && state().generation == generation &&
                   (end = l->buffer.find("\n\n")) != std::string::npos) {
                std::string block = l->buffer.substr(0, end);
                // The block is taken out before it is handled, as the buffer may be gone
                // afterwards.
                l->buffer.erase(0, end + 2);
                onBlock(generation, block);
            }
        };
        // Counts stream requests made, so an attempt that got no token is not included.
        ++state().connects;
        l->lastActivityMs = engine::getTimer();
        l->requestId =
            engine::http::request(std::move(req), [generation](const engine::http::Response& r) {
                auto& l = state().listener;
                if (!l || state().generation != generation) return;
                // The request has ended, so there is nothing left to cancel. Whatever ended it,
                // even a normal close, leads to a reconnect after the current wait.
                l->requestId = 0;
                l->open = false;
                if (r.status == 401) state().token.reset();
                double wait = l->retryMs;
                l->retryMs = std::min(kLongestRetryMs, l->retryMs * 2);
                scheduleReconnect(generation, wait);
            });
    });
}

} // namespace

bool applyStreamEvent(json& children, const std::string& name, const json& payload) {
    return applyEvent(children, name, payload);
}

json trimChildren(const json& children, const QueryOptions& options) {
    return trimmed(children, options);
}

std::string encodePath(const std::string& path) {
    std::string out;
    // The path is split before encoding, so the slashes between segments stay as they are:
    // "/a//b/" becomes "a/b".
    for (auto& s : segments(path)) {
        if (!out.empty()) out += '/';
        out += engine::http::urlEncode(s);
    }
    return out;
}

void init(std::string baseUrl) {
    // urlOf() adds its own slash. A text of nothing but slashes ends up empty, which means no
    // database.
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.pop_back();
    state().baseUrl = std::move(baseUrl);
}

void setPersistenceEnabled(bool on) {
    state().persistence = on;
}

bool persistenceEnabled() {
    return state().persistence;
}

// Single requests do not look at the generation, so their callbacks still run after
// stopListening().
void update(const std::string& path, const json& value, Callback cb) {
    send("PATCH", path, value, "", std::move(cb));
}

void remove(const std::string& path, Callback cb) {
    send("DELETE", path, std::nullopt, "", std::move(cb));
}

void query(const std::string& path, const QueryOptions& options, Callback cb) {
    send("GET", path, std::nullopt, queryText(options), std::move(cb));
}

void listen(const std::string& path, const QueryOptions& options, Callback cb) {
    stopListening();
    auto l = std::make_unique<Listener>();
    l->path = path;
    l->options = options;
    l->cb = std::move(cb);
    // Read after stopListening(), which has just raised it; an earlier value would make every step
    // of this listener stale.
    int generation = state().generation;
    state().listener = std::move(l);
    state().listener->watch = engine::performWithDelay(
        1000,
        [generation] {
            auto& l = state().listener;
            // Without a running request a token or a retry is already awaited, so silence is
            // expected.
            if (!l || state().generation != generation || !l->requestId) return;
            if (engine::getTimer() - l->lastActivityMs > state().keepAliveLimitMs) {
                engine::logLine("rtdb: listener stream silent, opening it again");
                dropStream(*l);
                scheduleReconnect(generation, 0);
            }
        },
        0);
    // Comes last, because connect() returns at once unless the listener is in place.
    connect(generation);
}

void stopListening() {
    State& s = state();
    // Raised even without a listener. The stream and the timers are cancelled before the reset,
    // since their handles live in the Listener.
    ++s.generation;
    if (!s.listener) return;
    dropStream(*s.listener);
    engine::cancel(s.listener->watch);
    engine::cancel(s.listener->retry);
    s.listener.reset();
}

bool isListening() {
    return state().listener != nullptr;
}

int streamConnects() {
    return state().connects;
}

// False while a request is running but has not yet delivered a whole block.
bool streamOpen() {
    return state().listener && state().listener->open;
}

void setKeepAliveLimitMs(double ms) {
    state().keepAliveLimitMs = ms > 0 ? ms : kDefaultKeepAliveLimitMs;
}

void resetForNewRun() {
    stopListening();
    State& s = state();
    // The count is carried over the reset. From 3, stopListening() makes it 4 and this 5; starting
    // again at 0 would let a callback from the old run match once the count came back to its
    // number.
    int generation = s.generation + 1;
    // This clears the base URL and the held token too, so init() is needed again before the next
    // request.
    s = State{};
    s.generation = generation;
}

} // namespace vendrix::platform::rtdb
