/*
 * Sends database operations as HTTP requests and turns the answers into events or results.
 * Updates, deletes and reads all pass through request(), which gets a token from withToken(),
 * builds the URL around it and hands the answer to the callback as a DbEvent; reads then run that
 * event through queryResult(). The held token and its expiry timer sit in a shared state that late
 * answers reach through weak pointers, so the object may be destroyed while requests are in
 * flight.
 */
#include "social/FirebaseDbRest.h"

#include "engine/log.h"
#include "engine/json_text.h"
#include "platform/realtime_database.h"

namespace vendrix {

using json = nlohmann::json;

FirebaseDbRest::FirebaseDbRest(std::string serverUrl, platform::auth::TokenSource tokens)
    : m_serverUrl(std::move(serverUrl)), m_tokens(std::move(tokens)) {
    if (!m_tokens)
        m_tokens = [](platform::auth::TokenCallback cb) {
            platform::auth::getIdToken(std::move(cb));
        };
    // request() puts its own slash before the path, so trailing ones go: "host//" becomes "host".
    while (!m_serverUrl.empty() && m_serverUrl.back() == '/')
        m_serverUrl.pop_back();
}

FirebaseDbRest::~FirebaseDbRest() {
    engine::cancel(m_state->expiry);
}

// A literal "+" comes out as %2B, so it cannot be mistaken for the "+" that stands for a space: "a
// b/" becomes "a+b%2F".
std::string FirebaseDbRest::encodeToken(const std::string& token) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : token) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside hex below.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "%0D%0A";
        } else if (c == ' ') {
            out += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void FirebaseDbRest::withToken(std::function<void(std::optional<std::string>)> fn) {
    // With a held token fn runs before withToken() returns; otherwise it runs when the token
    // source answers.
    if (m_state->token) return fn(m_state->token);
    std::weak_ptr<State> weak = m_state;
    m_tokens([weak, fn = std::move(fn)](const platform::auth::TokenResult& r) {
        auto state = weak.lock();
        if (r.isError) return fn(std::nullopt);
        if (state) {
            state->token = r.token;
            // Requests that start without a token each ask for one. The later answer cancels the
            // earlier timer, which would otherwise clear the newer token too soon.
            engine::cancel(state->expiry);
            state->expiry = engine::performWithDelay(kTokenLifetimeMs, [weak] {
                if (auto s = weak.lock()) s->token.reset();
            });
        }
        // Runs even when the object is gone; just the storing of the token is skipped then.
        fn(r.token);
    });
}

void FirebaseDbRest::request(const std::string& path, const std::string& method, EventCallback cb,
                             std::optional<json> body, const std::string& query) {
    // Built before the token is asked for, so that the callback works on copies and needs no
    // member of an object that may be gone by then.
    std::string base = m_serverUrl + "/" + platform::rtdb::encodePath(path) + ".json?auth=";
    withToken([=](std::optional<std::string> token) {
        if (!token) {
            DbEvent e;
            e.isError = true;
            e.error = "no Token";
            if (cb) cb(e);
            return;
        }
        engine::http::Request req;
        req.url = base + encodeToken(*token);
        if (!query.empty()) req.url += "&" + query;
        req.method = method;
        req.timeoutMs = 15000;
        if (body) {
            req.body = body->dump();
            req.headers = {{"Content-Type", "application/json"}};
        }
        engine::http::request(std::move(req), [cb](const engine::http::Response& res) {
            DbEvent e;
            e.isError = !res.ok();
            e.status = res.status;
            e.response = res.response;
            if (res.isError) e.error = res.errorMessage;
            if (cb) cb(e);
        });
    });
}

void FirebaseDbRest::update(const std::string& path, const json& value, EventCallback cb) {
    // PATCH changes the children named in value and leaves their siblings; a child given as null
    // is deleted.
    request(path, "PATCH", orDefaultListener(std::move(cb)), value);
}

void FirebaseDbRest::remove(const std::string& path, EventCallback cb) {
    request(path, "DELETE", orDefaultListener(std::move(cb)));
}

std::string FirebaseDbRest::queryParameters(const DbQueryOptions& o) {
    std::string q;
    if (o.limitedToLast) q = "limitToLast=" + std::to_string(*o.limitedToLast);
    // The REST form wants the child name as a JSON string, hence the quotes inside the encoded
    // text. A limit, when set, comes first and the "&" is added just then.
    if (o.sort == "byChild" && !o.sortChild.empty())
        q += (q.empty() ? "" : "&") + std::string("orderBy=") +
             engine::http::urlEncode("\"" + o.sortChild + "\"");
    return q;
}

DbResult FirebaseDbRest::queryResult(const DbEvent& event) {
    DbResult r;
    auto fail = [&](std::string message) {
        r.isError = true;
        r.result = nullptr;
        r.errorMessage = std::move(message);
        return r;
    };
    // Tested before the status check, which would otherwise report a request that got no answer as
    // "HTTP error: 0".
    if (event.isError && event.status == 0) return fail("Network error occurred");
    if (event.status != 200) {
        std::string m = "HTTP error: " + std::to_string(event.status);
        if (event.status == 401) m += " (Permission denied)";
        if (event.status == 404) m += " (Not found)";
        return fail(m);
    }
    // The database answers "null" for a node that does not exist. Taken here as an empty success;
    // further down it would fail as an unexpected format.
    if (event.response == "null") {
        r.result = json::object();
        r.empty = true;
        return r;
    }
    auto decoded = engine::parseJson(event.response);
    if (decoded.is_discarded()) return fail("Failed to parse response");
    if (!decoded.is_object()) return fail("Unexpected data format");
    if (decoded.contains("error")) {
        const auto& err = decoded["error"];
        return fail("Firebase error: " + (err.is_string() ? err.get<std::string>() : err.dump()));
    }
    r.result = json::array();
    for (auto& [key, child] : decoded.items()) {
        // A plain child is wrapped so that it can carry an id: {"a": 5} becomes [{"value": 5,
        // "id": "a"}].
        json c = child.is_object() ? child : json{{"value", child}};
        // The key names the child; a field of the same name inside it never does.
        c["id"] = key;
        r.result.push_back(std::move(c));
    }
    r.empty = r.result.empty();
    return r;
}

void FirebaseDbRest::query(const std::string& path, const DbQueryOptions& options,
                           QueryCallback cb) {
    request(
        path, "GET",
        [cb](const DbEvent& e) {
            if (cb) cb(queryResult(e));
        },
        std::nullopt, queryParameters(options));
}

} // namespace vendrix
