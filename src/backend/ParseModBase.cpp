/*
 * Turns row and function calls into HTTP requests against one configured server and hands the
 * decoded replies back. The public calls build a method, path and query for send, which obtains an
 * ID token and passes all to dispatch; that sends the request and, if the token is refused, goes
 * through the token step once more. Closures hold a plain pointer to this object, so it must
 * outlive its requests. Replies come back raw: ok says only that the server answered, and judging
 * status and body is left to the callback.
 */
#include "backend/ParseModBase.h"

#include "core/app_configuration.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace vendrix {

namespace {

namespace cfg = app_configuration;

// A path segment from outside the code (an object id read from a file, a class or function
// name) stays one segment.
std::string segment(std::string_view s) {
    return engine::http::urlEncode(s);
}

// Texts that are not valid UTF-8 go out with replacement characters rather than failing.
std::string encode(const nlohmann::json& v) {
    // The -1 asks for compact output without line breaks, and the replace handler is what keeps
    // dump from throwing on a bad byte.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives the comma list used by the "keys" parameter: "objectId" and "score" become
// "objectId,score".
std::string joinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) {
        if (!out.empty()) out += ',';
        out += k;
    }
    return out;
}

// The configured value is in seconds. A missing, zero or negative one gives the default.
double timeoutOf(cfg::Key key) {
    auto v = cfg::getNumber(key);
    return v && *v > 0 ? *v : ParseModBase::kDefaultTimeoutSec;
}

// The caller's ID token: the given source's, or the signed-in account's; nothing for a guest or
// when none could be had (the request then goes without, and the server refuses what needs one).
void withIdToken(const ParseModBase::TokenSource& source,
                 std::function<void(std::optional<std::string>)> fn) {
    // With no source the account's token is used. Reads always come this way, as their calls take
    // no token source.
    if (!source) return platform::auth::sessionTokenIfSignedIn(std::move(fn));
    source([fn](const platform::auth::TokenResult& r) {
        if (r.isError) engine::logLine("backend: no ID token for the request: " + r.error);
        fn(r.isError ? std::nullopt : std::optional<std::string>(r.token));
    });
}

// Looks for the invalid-token code in the body whatever the HTTP status is. The integer test
// guards the conversion, which would throw on a code sent as text.
bool tokenRefused(const ParseModBase::RawReply& r) {
    if (!r.body || !r.body->is_object()) return false;
    auto code = r.body->find("code");
    return code != r.body->end() && code->is_number_integer() &&
           code->get<long long>() == ParseModBase::kInvalidToken;
}

// Stands for a request that got no answer. The body is filled so that callbacks find an error
// text, and ok is what sets it apart from a server's reply.
ParseModBase::RawReply noReply() {
    ParseModBase::RawReply r;
    r.ok = false;
    r.body = nlohmann::json{{"error", "network error"}};
    return r;
}

} // namespace

void ParseModBase::init(std::string serverUrl, std::string applicationId, std::string restApiKey) {
    // The first configuration stays until resetConnection clears the flag, so a later call cannot
    // redirect a running connection.
    if (m_configured) return;
    m_configured = true;
    // Every path built here begins with a slash, so those at the end of the base are removed:
    // "host/api//" and "/classes/X" join as "host/api/classes/X".
    while (!serverUrl.empty() && serverUrl.back() == '/')
        serverUrl.pop_back();
    m_serverUrl = std::move(serverUrl);
    m_appId = std::move(applicationId);
    m_restKey = std::move(restApiKey);
}

void ParseModBase::resetConnection() {
    m_configured = false;
    m_serverUrl.clear();
    m_appId.clear();
    m_restKey.clear();
}

double ParseModBase::setTimeoutSec() {
    return timeoutOf(cfg::parseSetTimeout);
}

double ParseModBase::getTimeoutSec() {
    return timeoutOf(cfg::parseGetTimeout);
}

void ParseModBase::send(std::string method, std::string path, std::string query,
                        std::optional<json> body, double timeoutMs, RawCallback cb,
                        TokenSource tokens) {
    if (!isConfigured()) {
        engine::logLine("backend: not configured; " + method + " " + path + " not sent");
        // Answers come later, never inside the call.
        engine::performWithDelay(0, [cb = std::move(cb)] {
            if (cb) cb(noReply());
        });
        return;
    }
    // The last field is the repeat flag, false for a first attempt. The request is kept in this
    // form, not as an HTTP request, so that it can be built again with another token.
    Outgoing out{std::move(method),
                 std::move(path),
                 std::move(query),
                 std::move(body),
                 timeoutMs,
                 std::move(tokens),
                 false};
    // Copied out first because the closure takes over out by move, and out.tokens would already be
    // empty when withIdToken reads its argument.
    auto source = out.tokens;
    withIdToken(source, [this, out = std::move(out),
                         cb = std::move(cb)](std::optional<std::string> idToken) mutable {
        dispatch(std::move(out), std::move(idToken), std::move(cb));
    });
}

void ParseModBase::dispatch(Outgoing out, std::optional<std::string> idToken, RawCallback cb) {
    engine::http::Request req;
    req.method = out.method;
    // The query arrives already escaped and without its question mark, which is added only when
    // there is a query.
    req.url = m_serverUrl + out.path + (out.query.empty() ? "" : "?" + out.query);
    req.headers = {{"X-Parse-Application-Id", m_appId},
                   {"X-Parse-REST-API-Key", m_restKey},
                   {"Content-Type", "application/json"},
                   {"Accept", "application/json"}};
    // Without a token the header is left out altogether, not sent empty.
    if (idToken) req.headers.emplace_back(kIdTokenHeader, *idToken);
    if (out.body) req.body = encode(*out.body);
    req.timeoutMs = out.timeoutMs;
    const bool sentToken = idToken.has_value();
    // The closure copies out, which may be needed again for a second attempt, and is mutable so
    // that it can change and move that copy.
    engine::http::request(std::move(req), [this, out, sentToken, cb = std::move(cb)](
                                              const engine::http::Response& r) mutable {
        if (!cb) return;
        if (r.isError) {
            cb(noReply());
            return;
        }
        RawReply reply;
        // Set for any answer, a 500 included; only a transport error gives ok = false.
        reply.ok = true;
        reply.httpStatus = r.status;
        auto decoded = engine::parseJson(r.response);
        // A reply that is not JSON leaves the body unset, which callers can tell from a JSON null.
        if (!decoded.is_discarded()) reply.body = std::move(decoded);
        // All three conditions are needed: a request sent without a token gains nothing from a new
        // one, and the repeat flag limits the renewal to one. A second refusal reaches the
        // callback as an ordinary reply.
        if (sentToken && !out.repeat && tokenRefused(reply)) {
            // The held token ran out on its way: once more with a new one.
            if (!out.tokens) platform::auth::forgetSessionToken();
            // Must be set before out moves into the closure below, or the second attempt would
            // count as a first and could repeat without end.
            out.repeat = true;
            auto source = out.tokens;
            withIdToken(source, [this, out = std::move(out),
                                 cb = std::move(cb)](std::optional<std::string> idToken) mutable {
                dispatch(std::move(out), std::move(idToken), std::move(cb));
            });
            return;
        }
        cb(reply);
    });
}

void ParseModBase::createobject(std::string_view className, const json& data, RawCallback cb,
                                TokenSource tokens) {
    // The time-outs are kept in seconds and send takes milliseconds, so 10 seconds go out as
    // 10000. The other row calls convert in the same way.
    send("POST", "/classes/" + segment(className), "", data, setTimeoutSec() * 1000, std::move(cb),
         std::move(tokens));
}

void ParseModBase::getObject(std::string_view className, std::string_view objectId,
                             RawCallback cb) {
    // An empty key list leaves out the "keys" parameter, so no selection of fields is asked for.
    getObjectFields(className, objectId, {}, std::move(cb));
}

void ParseModBase::getObjectFields(std::string_view className, std::string_view objectId,
                                   const std::vector<std::string>& keys, RawCallback cb) {
    std::string query = keys.empty() ? "" : "keys=" + engine::http::urlEncode(joinKeys(keys));
    send("GET", "/classes/" + segment(className) + "/" + segment(objectId), std::move(query),
         std::nullopt, getTimeoutSec() * 1000, std::move(cb));
}

void ParseModBase::updateObject(std::string_view className, std::string_view objectId,
                                const json& data, RawCallback cb, TokenSource tokens) {
    send("PUT", "/classes/" + segment(className) + "/" + segment(objectId), "", data,
         setTimeoutSec() * 1000, std::move(cb), std::move(tokens));
}

void ParseModBase::queryKeys(std::string_view className, const json& where,
                             const std::vector<std::string>& keys, RawCallback cb) {
    // dump() escapes every text as JSON requires; the query value is then URL-escaped.
    std::string query = "where=" + engine::http::urlEncode(encode(where));
    // Each part is escaped by itself and the "&" and "=" are added afterwards; escaping the whole
    // query would turn the separators into data.
    if (!keys.empty()) query += "&keys=" + engine::http::urlEncode(joinKeys(keys));
    send("GET", "/classes/" + segment(className), std::move(query), std::nullopt,
         getTimeoutSec() * 1000, std::move(cb));
}

void ParseModBase::callCloud(std::string_view name, const json& data, CloudCallback cb,
                             TokenSource tokens) {
    // No time-out of its own: the HTTP client's default bounds it.
    send(
        "POST", "/functions/" + segment(name), "", data, engine::http::Request{}.timeoutMs,
        [cb = std::move(cb)](const RawReply& r) {
            if (!cb) return;
            // Nothing is passed when the reply was not JSON. A network failure does have a body,
            // so it arrives as the object with "error" and not as an empty value.
            if (!r.body) {
                cb(std::nullopt);
                return;
            }
            const json& body = *r.body;
            // The answer is unwrapped when it has a "result": {"result": 5} gives 5, and a null
            // result gives a JSON null. Anything else, such as an error object, is passed on whole
            // for the caller to tell apart.
            if (body.is_object() && body.contains("result"))
                cb(body["result"]);
            else
                cb(body);
        },
        std::move(tokens));
}

} // namespace vendrix
