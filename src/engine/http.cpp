/*
 * Runs HTTP requests through libcurl's multi interface, driven by poll(). request() checks and
 * starts a transfer, or has the in-process answerer reply; it returns an id, and the answer, even
 * a refusal, reaches the callback from a poll. Inside a poll curl works first, then stream bytes
 * go to their owners, finished transfers move from the running map to the ready queue, and
 * callbacks run from that queue. The free functions share one Client without a lock, so they
 * belong on one thread; the loading of the library has a lock of its own.
 */
#include "engine/http.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <curl/curl.h>
#include <dlfcn.h>

#include "engine/log.h"
#include "engine/runtime.h"

namespace vendrix::engine::http {

namespace {

constexpr double kDefaultTimeoutMs = 30000;

// libcurl and its many libraries are opened when first needed, or ahead of that by preload() on
// a thread of its own, so the game starts without binding them.
struct CurlApi {
    bool ok = false;
    std::string error; // why it could not be opened
    // decltype only borrows each function's type from the header, so the game does not link
    // against the library for it.
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// ok turns true only after every function was found and the set-up succeeded; on an earlier return
// error says why, and names the missing function if there is one. On success the library stays
// open, as the pointers lead into it.
CurlApi openCurl() {
    CurlApi api;
    void* lib = dlopen(VENDRIX_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        api.error = why ? why : "not found";
        return api;
    }
    auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        if (!fn) api.error = std::string("no ") + name;
        return fn != nullptr;
    };
    if (!find(api.easy_cleanup, "curl_easy_cleanup")) return api;
    if (!find(api.easy_getinfo, "curl_easy_getinfo")) return api;
    if (!find(api.easy_init, "curl_easy_init")) return api;
    if (!find(api.easy_setopt, "curl_easy_setopt")) return api;
    if (!find(api.easy_strerror, "curl_easy_strerror")) return api;
    if (!find(api.global_cleanup, "curl_global_cleanup")) return api;
    if (!find(api.global_init, "curl_global_init")) return api;
    if (!find(api.multi_add_handle, "curl_multi_add_handle")) return api;
    if (!find(api.multi_cleanup, "curl_multi_cleanup")) return api;
    if (!find(api.multi_info_read, "curl_multi_info_read")) return api;
    if (!find(api.multi_init, "curl_multi_init")) return api;
    if (!find(api.multi_perform, "curl_multi_perform")) return api;
    if (!find(api.multi_poll, "curl_multi_poll")) return api;
    if (!find(api.multi_remove_handle, "curl_multi_remove_handle")) return api;
    if (!find(api.slist_append, "curl_slist_append")) return api;
    if (!find(api.slist_free_all, "curl_slist_free_all")) return api;
    // The library's own set-up (its TLS library's among it) is done here too; the client's
    // later call only counts.
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        api.error = "its set-up failed";
        return api;
    }
    api.ok = true;
    return api;
}

struct CurlLoad {
    std::mutex lock;
    std::thread thread;
    bool started = false;
    bool reported = false;
    CurlApi api; // written by the thread, read once it is joined
    ~CurlLoad() {
        // A thread still joinable when destroyed would end the program.
        if (thread.joinable()) thread.join();
    }
};

CurlLoad& curlLoad() {
    static CurlLoad load;
    return load;
}

} // namespace

void preload() {
    auto& load = curlLoad();
    std::lock_guard hold(load.lock);
    if (load.started) return;
    load.started = true;
    // The thread does not take the lock, so curl() may join it while holding the lock.
    load.thread = std::thread([&load] { load.api = openCurl(); });
}

namespace {

// The functions of libcurl, opened now if preload() did not start it; an unusable library has
// null functions and ok false (with one console line).
const CurlApi& curl() {
    // Whoever needs the library first waits here: for the thread if preload() started one, or for
    // the opening itself. After that api is no longer written, so the returned reference may be
    // read without the lock.
    auto& load = curlLoad();
    std::lock_guard hold(load.lock);
    if (!load.started) {
        load.started = true;
        load.api = openCurl();
    } else if (load.thread.joinable()) {
        load.thread.join();
    }
    if (!load.api.ok && !load.reported) {
        load.reported = true;
        logLine("network: libcurl cannot be used (" + load.api.error + "), requests fail");
    }
    return load.api;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many chars from b as a has. tolower
    // needs unsigned values, as a negative char is outside its range.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// For header lines this also strips the line end that curl leaves on them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A token of RFC 9110: what a method or a header name may be made of.
bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (std::isalnum(c)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) ==
            std::string_view::npos)
            return false;
    }
    return true;
}

// A header value: any byte but the controls (a tab is allowed).
bool isFieldValue(std::string_view s) {
    // Unsigned, since a signed char would put bytes from 0x80 up below 0x20. Refusing CR and LF
    // keeps one value from becoming several header lines; an empty value passes.
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    return true;
}

// Why the request cannot go out as written; empty when it can. Never names the values.
std::string malformed(const Request& req) {
    if (!req.method.empty() && !isToken(req.method))
        return "the method holds characters no method may hold";
    for (const auto& [name, value] : req.headers)
        if (!isToken(name) || !isFieldValue(value))
            return "a header name or value holds control characters";
    return "";
}

// curl keeps plain pointers to this object, its body and its error buffer, so it lives behind a
// unique_ptr and must leave the multi handle before it is destroyed.
struct Transfer {
    uint64_t id = 0;
    std::string method;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body; // curl reads the request body from here while the transfer runs
    Response response;
    Callback callback;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;
    std::function<void(std::string_view)> onChunk;
    std::string pendingChunk;    // stream bytes not yet handed to onChunk
    std::string refusedEncoding; // a Content-Encoding we do not take; the body is refused
    bool answeredHere = false;   // answered by the in-process answerer, not sent
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The handle goes before the header list it refers to.
        if (easy) curl().easy_cleanup(easy);
        if (headerList) curl().slist_free_all(headerList);
    }
};

// The encodings we ask for, one layer at most; curl would unpack others (and stacks of them) too.
constexpr const char* kAcceptedEncodings = "gzip, deflate";

// A list such as "gzip, br" matches no single name and is refused; an empty value counts as plain
// content.
bool isAcceptedEncoding(std::string_view value) {
    return value.empty() || equalsNoCase(value, "identity") || equalsNoCase(value, "gzip") ||
           equalsNoCase(value, "x-gzip") || equalsNoCase(value, "deflate");
}

// Returning less than given makes curl stop the transfer at once.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A refused encoding stops the transfer when the first body bytes arrive.
    if (!t->refusedEncoding.empty()) return 0;
    if (t->onChunk) {
        // The limit holds for the bytes waiting to be handed on, not for the whole stream, as each
        // poll empties pendingChunk. With a limit of 100 and 90 waiting, 11 more are refused. The
        // subtraction cannot wrap below zero because the stored size stays within the limit.
        if (n > t->maxBodyBytes - t->pendingChunk.size()) {
            t->tooLarge = true;
            return 0;
        }
        t->pendingChunk.append(data, n);
        return n;
    }
    if (n > t->maxBodyBytes - t->response.response.size()) {
        t->tooLarge = true;
        return 0;
    }
    t->response.response.append(data, n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // A status line starts a new answer (after a redirect or "100 Continue"): forget the old one.
    if (line.starts_with("HTTP/")) {
        t->response.responseHeaders.clear();
        t->refusedEncoding.clear();
        return size * count;
    }
    auto colon = line.find(':');
    // The blank line that ends the headers has no colon and is skipped.
    if (colon != std::string_view::npos) {
        auto name = trim(line.substr(0, colon));
        auto value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Encoding") && !isAcceptedEncoding(value))
            t->refusedEncoding = std::string(value);
        t->response.responseHeaders.emplace_back(std::string(name), std::string(value));
    }
    return size * count;
}

// An answer waiting for delivery. seq comes from m_seq and grows along the queue, which lets
// poll() tell answers that were ready from those added meanwhile.
struct Ready {
    uint64_t seq;
    Response response;
    Callback callback;
    std::string method;
};

class Client {
  public:
    // Calling curl() here also completes the static CurlLoad before this object, so it is
    // destroyed after the Client, whose destructor still needs the functions.
    Client() {
        if (!curl().ok) return;
        curl().global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl().multi_init();
    }
    ~Client() {
        reset();
        if (!curl().ok) return;
        if (m_multi) curl().multi_cleanup(m_multi);
        curl().global_cleanup();
    }

    // Every path returns a fresh id, from 1 up. Failures are queued by fail() instead of being
    // reported at once, so the callback runs from a poll and not inside this call.
    uint64_t start(Request req, Callback cb) {
        uint64_t id = ++m_lastId;
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->callback = std::move(cb);
        t->response.requestId = id;
        t->response.url = req.url;
        t->method = req.method.empty() ? "GET" : req.method;
        // Checked before the answerer is asked, so an in-process answer is held to the same rules
        // as one from the network.
        if (auto why = malformed(req); !why.empty()) {
            fail(std::move(t), "refused: " + why);
            return id;
        }
        if (m_answerer) {
            answerHere(std::move(t), std::move(req));
            return id;
        }
        t->easy = m_multi ? curl().easy_init() : nullptr;
        if (!m_multi || !t->easy) {
            fail(std::move(t), "cannot start a request");
            return id;
        }
        // configure hands t's address to curl; moving the unique_ptr into m_running below does not
        // move the Transfer itself.
        configure(*t, std::move(req));
        if (curl().multi_add_handle(m_multi, t->easy) != CURLM_OK) {
            fail(std::move(t), "cannot start a request");
            return id;
        }
        m_running[id] = std::move(t);
        return id;
    }

    // Looks in both places an answer may be: still running, or finished and waiting. The callback
    // is dropped uncalled; an unknown id does nothing.
    void cancel(uint64_t id) {
        auto it = m_running.find(id);
        if (it != m_running.end()) {
            if (it->second->easy) curl().multi_remove_handle(m_multi, it->second->easy);
            m_running.erase(it);
        }
        std::erase_if(m_ready, [id](const Ready& r) { return r.response.requestId == id; });
    }

    void poll(int waitMs) {
        if (m_polling) return; // a callback that polls again would only re-enter curl
        m_polling = true;
        if (!m_running.empty()) {
            int active = 0;
            // With an answerer set the replies are already there, so the wait for sockets is
            // skipped.
            if (waitMs > 0 && !m_answerer) curl().multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
            curl().multi_perform(m_multi, &active);
            // Chunks go before finished transfers: collectFinished() removes the transfer, and its
            // last bytes must reach onChunk before the callback ends the stream.
            deliverChunks();
            collectFinished();
            collectAnsweredHere();
        }
        // Deliver what finished before this poll began; a callback may start or cancel requests.
        uint64_t until = m_seq;
        // A callback that starts a refused request appends an answer with seq above until. It
        // waits for the next poll, so such a callback cannot keep this loop going for ever.
        while (!m_ready.empty() && m_ready.front().seq <= until) {
            // Taken out of the queue first, as the callback may call reset() or cancel().
            Ready r = std::move(m_ready.front());
            m_ready.pop_front();
            note(r);
            // A callback that throws is reported like any other game error; the others of this
            // poll still get their answers and the client keeps working.
            if (r.callback) Runtime::get().guard([&] { r.callback(r.response); });
        }
        m_polling = false;
    }

    int pending() const { return static_cast<int>(m_running.size() + m_ready.size()); }

    // Running streams are left out, as they may stay open with no end in sight; pending() counts
    // them.
    int busy() const {
        int n = static_cast<int>(m_ready.size());
        for (const auto& [id, t] : m_running)
            if (!t->onChunk) ++n;
        return n;
    }

    uint64_t answeredSeq() const { return m_answered; }

    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    // The log keeps the latest kAnsweredKept entries, so a caller that asks rarely may miss older
    // ones.
    std::vector<Answered> answeredSince(uint64_t since) const {
        std::vector<Answered> out;
        for (const auto& a : m_log)
            if (a.seq > since) out.push_back(a);
        return out;
    }

    // Drops everything without calling a callback. The counters go on, so an old id cannot match a
    // later request.
    void reset() {
        for (auto& [id, t] : m_running)
            if (t->easy) curl().multi_remove_handle(m_multi, t->easy);
        m_running.clear();
        m_ready.clear();
    }

  private:
    // Answers are numbered when they are delivered, not when they arrive, hence a counter apart
    // from m_seq. The URL is stored redacted.
    void note(const Ready& r) {
        Answered a;
        a.seq = ++m_answered;
        a.method = r.method;
        a.url = redactUrl(r.response.url);
        a.status = r.response.status;
        a.isError = r.response.isError;
        m_log.push_back(std::move(a));
        if (m_log.size() > kAnsweredKept) m_log.pop_front();
    }

    // Hands stream bytes to their owners; an owner may cancel any stream meanwhile.
    void deliverChunks() {
        // Ids are gathered first and looked up again one by one, because an owner's call may
        // change m_running and break an iterator over it.
        std::vector<uint64_t> ids;
        for (auto& [id, t] : m_running)
            if (t->onChunk && !t->pendingChunk.empty()) ids.push_back(id);
        for (uint64_t id : ids) {
            auto it = m_running.find(id);
            if (it == m_running.end()) continue;
            std::string chunk = std::move(it->second->pendingChunk);
            it->second->pendingChunk.clear();
            auto onChunk = it->second->onChunk; // the transfer may be gone after the call
            Runtime::get().guard([&] { onChunk(chunk); });
        }
    }

    void configure(Transfer& t, Request req) {
        CURL* e = t.easy;
        // curl copies this string, so req may go after the call; a request body it does not copy,
        // which is why t.body keeps it.
        curl().easy_setopt(e, CURLOPT_URL, req.url.c_str());
        curl().easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        // curl_easy_setopt takes variable arguments and cannot convert them: numbers must be
        // passed as long, hence 1L and the casts.
        curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Only web addresses, also after a redirect: a reply must not send us to file:// or else.
        curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
        curl().easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        double timeout = req.timeoutMs > 0 ? req.timeoutMs : kDefaultTimeoutMs;
        // A stream has a time limit only for connecting; any other request must finish as a whole
        // within it.
        if (req.onChunk) {
            curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
            t.onChunk = std::move(req.onChunk);
        } else {
            curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
        }
        curl().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, kAcceptedEncodings);
        t.maxBodyBytes = req.maxBodyBytes;
        curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl().easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl().easy_setopt(e, CURLOPT_HEADERDATA, &t);

        std::string method = req.method.empty() ? "GET" : req.method;
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        t.body = std::move(req.body);
        // POST, PUT and PATCH go out with a body even when it is empty, so that its length of 0 is
        // stated.
        bool hasBody = !t.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
        if (method == "GET" && t.body.empty()) {
            curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
            hasBody = false;
        } else {
            if (hasBody) {
                curl().easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
                curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                   static_cast<curl_off_t>(t.body.size()));
            }
            // POSTFIELDS turns the request into a POST; this puts the real method name back, for
            // example PUT, or GET with a body. DELETE without a body gets just the name.
            if (method != "POST") curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        bool hasExpect = false;
        for (const auto& [name, value] : req.headers) {
            if (equalsNoCase(name, "Expect")) hasExpect = true;
            // curl reads "Name:" as a wish to leave the header out; "Name;" sends it with an empty
            // value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headerList = curl().slist_append(t.headerList, line.c_str());
        }
        // No "100 Continue" round trip before a body: our servers answer at once.
        if (hasBody && !hasExpect) t.headerList = curl().slist_append(t.headerList, "Expect:");
        if (t.headerList) curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    }

    // The answer is made at once and kept as a running transfer, so that it arrives from the
    // next poll, a stream's body through its onChunk first, and can be cancelled meanwhile.
    void answerHere(std::unique_ptr<Transfer> t, Request req) {
        // Called inside request(), so the answerer runs before the caller has its id.
        Response r = m_answerer(req);
        r.requestId = t->id;
        if (r.url.empty()) r.url = t->response.url;
        // An error carries no status, body or headers, the same as a failed transfer.
        if (r.isError) {
            r.status = 0;
            r.response.clear();
            r.responseHeaders.clear();
        } else if (r.response.size() > req.maxBodyBytes) {
            refuse(r, "the answer is longer than " + std::to_string(req.maxBodyBytes) + " bytes");
            r.tooLarge = true;
        }
        t->response = std::move(r);
        // The body leaves the response and becomes a single chunk, so a stream's callback sees an
        // empty body.
        if (req.onChunk && !t->response.isError) {
            t->onChunk = std::move(req.onChunk);
            t->pendingChunk = std::move(t->response.response);
            t->response.response.clear();
        }
        t->answeredHere = true;
        m_running[t->id] = std::move(t);
    }

    void collectAnsweredHere() {
        for (auto it = m_running.begin(); it != m_running.end();) {
            if (!it->second->answeredHere) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> t = std::move(it->second);
            it = m_running.erase(it);
            m_ready.push_back({++m_seq, std::move(t->response), std::move(t->callback), t->method});
        }
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl().multi_info_read(m_multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Copied now, because msg is no longer valid after multi_remove_handle.
            CURLcode code = msg->data.result;
            auto it = raw ? m_running.find(raw->id) : m_running.end();
            if (it == m_running.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            m_running.erase(it);
            Response& r = t->response;
            // Our own reasons come first: when onBody refuses bytes, curl reports just a write
            // error.
            if (t->tooLarge) {
                refuse(r,
                       "the answer is longer than " + std::to_string(t->maxBodyBytes) + " bytes");
                r.tooLarge = true;
            } else if (!t->refusedEncoding.empty()) {
                refuse(r, "the answer comes in an encoding we do not take (" + t->refusedEncoding +
                              ")");
            } else if (code == CURLE_OK) {
                // The transfer worked, whatever the status: a 404 does not set isError.
                curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
                char* effective = nullptr;
                curl().easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
                // The address after redirects, copied because the pointer belongs to the handle.
                if (effective) r.url = effective;
            } else {
                r.isError = true;
                r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
                r.status = 0;
                // The buffer has the more exact text when curl filled it; otherwise the general
                // one for the code is used.
                r.errorMessage = t->errorBuffer[0] ? t->errorBuffer : curl().easy_strerror(code);
                r.response.clear();
                r.responseHeaders.clear();
            }
            // Taken off before t goes out of scope and cleans the handle up.
            curl().multi_remove_handle(m_multi, t->easy);
            m_ready.push_back({++m_seq, std::move(r), std::move(t->callback), t->method});
        }
    }

    // Gives the response the same shape as a transport error, so a callback needs one check. r.url
    // must be set by now, as it goes into the log.
    static void refuse(Response& r, std::string message) {
        logLine("http: " + message + ": " + redactUrl(r.url));
        r.isError = true;
        r.status = 0;
        r.errorMessage = std::move(message);
        r.response.clear();
        r.responseHeaders.clear();
    }

    // Destroys t at the end, and with it a curl handle, if there is one, that did not get into the
    // multi handle.
    void fail(std::unique_ptr<Transfer> t, std::string message) {
        logLine("http: " + message + " for " + redactUrl(t->response.url));
        t->response.isError = true;
        t->response.errorMessage = std::move(message);
        m_ready.push_back({++m_seq, std::move(t->response), std::move(t->callback), t->method});
    }

    CURLM* m_multi = nullptr;
    Answerer m_answerer;
    std::map<uint64_t, std::unique_ptr<Transfer>> m_running;
    std::deque<Ready> m_ready;
    std::deque<Answered> m_log;
    uint64_t m_answered = 0;
    uint64_t m_lastId = 0;
    uint64_t m_seq = 0;
    bool m_polling = false;
};

Client& client() {
    static Client c;
    return c;
}

} // namespace

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
    // The first match wins if a header is repeated.
    for (const auto& [k, v] : headers)
        if (equalsNoCase(k, name)) return v;
    return std::nullopt;
}

std::string urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Works on bytes, not characters: a space becomes %20 and a two-byte UTF-8 letter two
        // escapes, such as %C3%A9.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// Compares whole names without regard to case: Token matches, tokens does not.
bool isSecretParameter(std::string_view name) {
    static const char* const names[] = {"auth",
                                        "key",
                                        "apikey",
                                        "api_key",
                                        "token",
                                        "id_token",
                                        "access_token",
                                        "refresh_token",
                                        "password",
                                        "secret",
                                        "signature",
                                        "sig",
                                        "x-amz-signature",
                                        "x-amz-credential",
                                        "x-amz-security-token",
                                        "client_secret"};
    for (const char* n : names)
        if (equalsNoCase(name, n)) return true;
    return false;
}

} // namespace

// Behind the scheme, u:p@host/x?token=abc&n=1#top becomes ***@host/x?token=***&n=1#top. Names,
// order and fragment stay, so a log line still shows which request it was.
std::string redactUrl(std::string_view url) {
    std::string out(url);
    // user:password@ before the host
    if (auto scheme = out.find("://"); scheme != std::string::npos) {
        size_t hostStart = scheme + 3;
        // An @ after the host part, in a path or query, does not end a user name. Within that part
        // the last one counts, as a password may hold an @ itself.
        size_t hostEnd = out.find_first_of("/?#", hostStart);
        size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart)
            out.replace(hostStart, at - hostStart, "***");
    }
    size_t q = out.find('?');
    if (q == std::string::npos) return out;
    size_t end = out.find('#', q);
    if (end == std::string::npos) end = out.size();
    std::string result = out.substr(0, q + 1);
    // The view points into out, which must not change from here on; the pieces go to result.
    std::string_view query(out.data() + q + 1, end - q - 1);
    bool first = true;
    while (true) {
        size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        if (!first) result += '&';
        first = false;
        size_t eq = part.find('=');
        // A part without = has no value to hide and is copied whole.
        if (eq != std::string_view::npos && isSecretParameter(part.substr(0, eq))) {
            result.append(part.substr(0, eq + 1));
            result += "***";
        } else {
            result.append(part);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    result.append(out, end, std::string::npos);
    return result;
}

uint64_t request(Request req, Callback callback) {
    return client().start(std::move(req), std::move(callback));
}

void cancel(uint64_t requestId) {
    client().cancel(requestId);
}

void poll(int waitMs) {
    client().poll(waitMs);
}

int pendingCount() {
    return client().pending();
}

int busyCount() {
    return client().busy();
}

uint64_t answeredSeq() {
    return client().answeredSeq();
}

std::vector<Answered> answeredSince(uint64_t since) {
    return client().answeredSince(since);
}

void answerInProcess(Answerer answerer) {
    client().setAnswerer(std::move(answerer));
}

void reset() {
    client().reset();
}

} // namespace vendrix::engine::http
