// The HTTP client against the loopback dev server: answers, error statuses, network failures,
// time-outs, and callbacks that only ever run from poll().
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "support/dev_server.h"

using namespace vendrix::engine;
using vendrix::testing::DevServer;

namespace {

// Leaves the method, headers and size limit at the defaults of Request; tests that need others set
// them on the result.
http::Request get(std::string url, double timeoutMs = 30000) {
    http::Request r;
    r.url = std::move(url);
    r.timeoutMs = timeoutMs;
    return r;
}

// One server process serves the whole suite, while the client is reset after each test so that no
// request carries over into the next.
class HttpTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<DevServer>("test"); }
    static void TearDownTestSuite() { server.reset(); }
    // The pointer is tested before ok() is called on it. A fatal failure in SetUp keeps the test
    // body from running.
    void SetUp() override { ASSERT_TRUE(server && server->ok()) << "dev server did not start"; }
    void TearDown() override { http::reset(); }

    // Polls as a frame loop would until `done` holds or the wall-clock budget runs out.
    static bool pollUntil(const std::function<bool()>& done, int budgetMs = 5000) {
        // The steady clock does not jump when the system time is set, so the budget is real
        // elapsed time.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        // The condition is checked before the first poll, so one that holds already returns true
        // without running any callback.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            http::poll(10);
        }
        return true;
    }
    // One request, waited for.
    static http::Response fetch(http::Request req) {
        std::optional<http::Response> got;
        http::request(std::move(req), [&](const http::Response& r) { got = r; });
        // EXPECT and not ASSERT, because an ASSERT can only return from a void function. When no
        // answer comes, the test is marked failed and goes on with an empty Response.
        EXPECT_TRUE(pollUntil([&] { return got.has_value(); }));
        return got.value_or(http::Response{});
    }

    static std::unique_ptr<DevServer> server;
};
// Held by pointer, so the server starts with the suite and not when the program loads.
std::unique_ptr<DevServer> HttpTest::server;

TEST_F(HttpTest, MethodsHeadersAndBodiesReachTheServer) {
    struct Case {
        const char* method;
        const char* body;
    } cases[] = {
        {"GET", ""}, {"POST", "{\"a\":1}"}, {"PUT", "كلمة"}, {"PATCH", "p"}, {"DELETE", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        http::Request req;
        req.url = server->url("/test/echo?q=1");
        // The PUT case sends Arabic text, which checks that the body travels as UTF-8 bytes and
        // that its length is counted in bytes, not letters.
        req.method = c.method;
        req.headers = {{"X-Token", "t-42"}, {"Content-Type", "application/json"}};
        req.body = c.body;
        http::Response r = fetch(req);
        ASSERT_FALSE(r.isError) << r.errorMessage;
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.ok());
        auto echo = nlohmann::json::parse(r.response);
        EXPECT_EQ(echo["method"], c.method);
        EXPECT_EQ(echo["body"], c.body);
        EXPECT_EQ(echo["query"]["q"], "1");
        // Sent as X-Token and looked up in lower case, since the echo lists header names that way.
        EXPECT_EQ(echo["headers"]["x-token"], "t-42");
        // curl may add an Expect header to requests with a body and then hold the body back until
        // the server agrees; none may reach the server.
        EXPECT_FALSE(echo["headers"].contains("expect"));
    }
}

// isError means that no usable answer came. An error status is an answer: its code and body are
// kept, and only ok() turns false.
TEST_F(HttpTest, ErrorStatusesAreAnswersNotNetworkErrors) {
    for (int code : {400, 401, 404, 500, 503}) {
        SCOPED_TRACE(code);
        http::Response r = fetch(get(server->url("/test/status/" + std::to_string(code))));
        EXPECT_FALSE(r.isError);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, code);
        EXPECT_EQ(r.response, "status " + std::to_string(code));
    }
}

TEST_F(HttpTest, ResponseHeadersAreFoundWhateverTheCase) {
    // The server turns the query's name and value into a response header.
    http::Response r = fetch(get(server->url("/test/headers?X-Custom-Thing=abc")));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("x-custom-thing"), "abc");
    EXPECT_EQ(r.header("X-CUSTOM-THING"), "abc");
    EXPECT_TRUE(r.header("date").has_value()); // what the network clock reads
    EXPECT_FALSE(r.header("x-absent").has_value());
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToWebAddresses) {
    http::Response r = fetch(get(server->url("/test/redirect?to=/test/echo")));
    EXPECT_EQ(r.status, 200);
    // url holds the address that answered last, not the one asked for.
    EXPECT_TRUE(r.url.ends_with("/test/echo")) << r.url;
    // Only the final answer's headers are kept.
    EXPECT_FALSE(r.header("location").has_value());

    // A web server must not be able to point the client at a local file: the redirect ends in an
    // error and no content is handed over.
    http::Response bad = fetch(get(server->url("/test/redirect?to=file:///etc/passwd")));
    EXPECT_TRUE(bad.isError);
    EXPECT_TRUE(bad.response.empty());
}

TEST_F(HttpTest, BodiesPastTheLimitAfterDecompressionAreRefused) {
    // /test/large sends a body of exactly that many bytes, compressed as asked.
    struct Case {
        const char* what;
        std::string query;
        bool ok;
        bool tooLarge;
    } cases[] = {
        {"plain, at the limit", "bytes=5000", true, false},
        {"plain, one byte over", "bytes=5001", false, true},
        {"gzip unpacking to the limit", "bytes=5000&encoding=gzip", true, false},
        {"gzip of 60 bytes unpacking past it", "bytes=5001&encoding=gzip", false, true},
        {"a gzip bomb", "bytes=50000000&encoding=gzip", false, true},
        {"deflate past it", "bytes=9000&encoding=deflate", false, true},
        {"an encoding we did not ask for", "bytes=100&encoding=br", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        http::Request req = get(server->url("/test/large?" + c.query));
        // The limit counts unpacked bytes: 5000 pass and 5001 do not, however few bytes the
        // compressed form takes on the wire.
        req.maxBodyBytes = 5000;
        http::Response r = fetch(req);
        EXPECT_EQ(r.ok(), c.ok) << r.errorMessage;
        // The server answers these requests with a success status, so here isError is exactly the
        // opposite of ok().
        EXPECT_EQ(r.isError, !c.ok);
        // The encoding that was not asked for fails too, but not for its size, so tooLarge must
        // stay false there.
        EXPECT_EQ(r.tooLarge, c.tooLarge);
        if (c.ok) {
            EXPECT_EQ(r.response.size(), 5000u);
            EXPECT_TRUE(r.response.starts_with("{\"entries\""));
        } else {
            // A refused body is dropped whole; the part that arrived before the limit is not
            // handed over as if it were the answer.
            EXPECT_TRUE(r.response.empty());
            EXPECT_FALSE(r.errorMessage.empty());
        }
    }
}

// The cases fail at different points: one at the connection, the others already at the address.
TEST_F(HttpTest, NetworkFailuresComeBackAsErrorRecords) {
    struct Case {
        std::string name, url;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(vendrix::testing::unusedPort()) + "/x"},
        {"not a web address", "file:///etc/hostname"},
        {"malformed", "http://[::1"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http::Response r = fetch(get(c.url));
        EXPECT_TRUE(r.isError);
        // Only a time-out sets timedOut, so a caller can tell it from these failures. Status 0
        // means that no HTTP answer came.
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.errorMessage.empty());
    }
}

TEST_F(HttpTest, SilentServerTimesOut) {
    auto started = std::chrono::steady_clock::now();
    http::Response r = fetch(get(server->url("/test/hang"), 300));
    auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    // A little under the 300 ms asked for, to allow for coarse timers. The upper bound is the 5 s
    // budget in pollUntil().
    EXPECT_GE(tookMs, 250);

    // A slow answer inside its time-out still arrives.
    http::Response slow = fetch(get(server->url("/test/delay/100"), 3000));
    EXPECT_FALSE(slow.isError) << slow.errorMessage;
    EXPECT_EQ(slow.response, "waited 100");
}

TEST_F(HttpTest, StreamsHandOnPiecesAsTheyComeAndOutliveTheTimeOut) {
    std::vector<std::string> pieces;
    std::optional<http::Response> end;
    // Six pieces 100 ms apart take about 600 ms, well past the 250 ms time-out. An ordinary
    // request would be cut off.
    http::Request req = get(server->url("/test/drip?count=6&ms=100"), 250);
    req.onChunk = [&](std::string_view chunk) { pieces.emplace_back(chunk); };
    auto id = http::request(std::move(req), [&](const http::Response& r) { end = r; });
    ASSERT_TRUE(pollUntil([&] { return !pieces.empty(); }));
    EXPECT_FALSE(end.has_value()) << "the first piece comes while the answer is still running";
    ASSERT_TRUE(pollUntil([&] { return end.has_value(); }));
    EXPECT_FALSE(end->isError) << "600 ms of answer, a 250 ms time-out for the connection only: "
                               << end->errorMessage;
    EXPECT_EQ(end->status, 200);
    EXPECT_EQ(end->response, "") << "a stream's body is not kept";
    // The network may join or split pieces, so only the text put together is compared, not the
    // number of chunks.
    std::string all;
    for (auto& p : pieces)
        all += p;
    EXPECT_EQ(all, "piece 1\npiece 2\npiece 3\npiece 4\npiece 5\npiece 6\n");
    (void)id;

    // The owner may cancel its stream from a piece; nothing more arrives.
    int seen = 0;
    bool ended = false;
    http::Request again = get(server->url("/test/drip?count=5&ms=50"));
    // Declared before the callback that captures it by reference and filled in when request()
    // returns. This works because chunks arrive only from poll(), after the assignment.
    uint64_t streamId = 0;
    again.onChunk = [&](std::string_view) {
        ++seen;
        http::cancel(streamId);
    };
    streamId = http::request(std::move(again), [&](const http::Response&) { ended = true; });
    ASSERT_TRUE(pollUntil([&] { return seen > 0; }));
    // The whole stream would take about 250 ms, so polling for 400 ms would show a further piece
    // or an end callback.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until)
        http::poll(10);
    // One piece only, although cancel() was called from inside the stream's own callback. The end
    // callback is dropped as well.
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(ended);
    EXPECT_EQ(http::pendingCount(), 0);
}

TEST_F(HttpTest, CallbacksRunOnlyFromPollNeverInsideTheCall) {
    int calls = 0;
    // Failures that curl knows at once must wait for poll() too.
    http::request(get("file:///etc/hostname"), [&](const http::Response&) { ++calls; });
    http::request(get(server->url("/test/echo")), [&](const http::Response&) { ++calls; });
    EXPECT_EQ(calls, 0);
    // The address that cannot be fetched counts as pending too, until its callback has run.
    EXPECT_EQ(http::pendingCount(), 2);
    ASSERT_TRUE(pollUntil([&] { return calls == 2; }));
    EXPECT_EQ(http::pendingCount(), 0);
}

TEST_F(HttpTest, CancelledRequestsNeverCallBack) {
    int calls = 0;
    auto slow =
        http::request(get(server->url("/test/delay/50")), [&](const http::Response&) { ++calls; });
    // This one fails without any network, so its answer may be waiting already; cancel must drop
    // that as well.
    auto quick = http::request(get("file:///x"), [&](const http::Response&) { ++calls; });
    http::cancel(slow);
    http::cancel(quick);
    // Cancelling takes effect at once, with no poll in between.
    EXPECT_EQ(http::pendingCount(), 0);
    // Four times the 50 ms delay of the slow request, so an answer that was not cancelled would
    // have come.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end)
        http::poll(10);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, CallbackMayStartAndCancelRequests) {
    std::vector<std::string> order;
    // The first callback cancels this id, though the request is made only after that callback is
    // handed over. No callback runs before poll(), so the id is set by then.
    uint64_t second = 0;
    http::request(get(server->url("/test/status/201")), [&](const http::Response& r) {
        order.push_back("first " + std::to_string(r.status));
        // Started from a callback: answered in a later poll, not in this one.
        http::request(get(server->url("/test/status/202")), [&](const http::Response& r2) {
            order.push_back("third " + std::to_string(r2.status));
        });
        http::cancel(second);
    });
    // The 200 ms delay keeps this request open while the first is answered and cancels it.
    second = http::request(get(server->url("/test/delay/200")),
                           [&](const http::Response&) { order.push_back("cancelled"); });
    // Two entries are enough to stop: the first answer and the one started from inside it. The
    // cancelled request may add none.
    ASSERT_TRUE(pollUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first 201", "third 202"}));
}

TEST_F(HttpTest, ACallbackThatThrowsIsReportedAndTheClientGoesOn) {
    resetEngine();
    std::vector<std::string> errors;
    // An exception from a callback does not leave poll(); it arrives here as an event carrying the
    // exception's text.
    Runtime::get().addEventListener("unhandledError", [&](Event& e) {
        errors.push_back(e.errorMessage);
        return true;
    });
    int answered = 0;
    http::request(get("file:///x"), [](const http::Response&) { throw std::runtime_error("bad"); });
    // Asked after the request whose callback throws; its answer shows that the exception does not
    // take the other callbacks with it.
    http::request(get("file:///y"), [&](const http::Response&) { ++answered; });
    ASSERT_TRUE(pollUntil([&] { return answered == 1; }));
    EXPECT_EQ(errors, std::vector<std::string>{"bad"});
    // Later requests are still answered.
    http::Response r = fetch(get(server->url("/test/status/204")));
    EXPECT_EQ(r.status, 204);
    // The listener holds a reference to errors, so it is removed before that vector goes.
    resetEngine();
}

} // namespace

// Secret parameters keep their name and lose their value, whatever the case of the name. A name
// match must be whole: keys stays readable although key is hidden. A user and password before the
// host are hidden together, and the fragment is kept.
TEST(HttpText, AddressesInLogLinesLoseTheirSecrets) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://db.example/requests/u1.json?auth=eyJhbGc.x.y&orderBy=%22t%22",
         "https://db.example/requests/u1.json?auth=***&orderBy=%22t%22"},
        {"https://s/v1/shortLinks?key=AIza123", "https://s/v1/shortLinks?key=***"},
        {"https://a/b?X-Amz-Credential=AK%2F1&X-Amz-Signature=ff&x=1",
         "https://a/b?X-Amz-Credential=***&X-Amz-Signature=***&x=1"},
        {"https://a/p?ACCESS_TOKEN=t#frag", "https://a/p?ACCESS_TOKEN=***#frag"},
        {"https://user:pw@host/x?keys=name,level", "https://***@host/x?keys=name,level"},
        {"http://h/classes/QZ_User?where=%7B%7D&keys=objectId",
         "http://h/classes/QZ_User?where=%7B%7D&keys=objectId"},
        {"http://h/plain", "http://h/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http::redactUrl(c.url), c.logged);
    // Letters and the marks - . _ ~ stay as they are. Everything else is written byte by byte, so
    // the Arabic letter, two bytes in UTF-8, becomes %D9%83.
    EXPECT_EQ(http::urlEncode("a b/\"ك&=~-._"), "a%20b%2F%22%D9%83%26%3D~-._");
}

TEST_F(HttpTest, RefusedAnswerIsLoggedWithoutTheToken) {
    std::vector<std::string> lines;
    setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    auto req = get(server->url("/test/large?bytes=5000&auth=tok-SECRET-1"));
    // Far below the 5000 bytes sent, so the answer is refused and the refusal is logged.
    req.maxBodyBytes = 100;
    http::Response r = fetch(req);
    // The sink writes into a local vector, so it is removed before the checks and before the
    // vector goes.
    setLogSink(nullptr);
    EXPECT_TRUE(r.tooLarge);
    // Without any line the loop below would pass without checking anything.
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines)
        EXPECT_EQ(l.find("tok-SECRET-1"), std::string::npos) << l;
}

// A deployment value is outside input: a CR LF in it would end the header and start another one.
TEST_F(HttpTest, ControlCharactersInMethodsAndHeadersAreRefusedWithALogLine) {
    std::vector<std::string> lines;
    setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    struct Case {
        const char* name;
        // Strings and not char pointers, because the NUL case has a zero byte in the middle and is
        // built with its length of 3.
        std::string method, header, value;
        bool sent;
    } cases[] = {
        {"CR LF in a value", "GET", "X-Parse-REST-API-Key", "k\r\nX-Evil: injected", false},
        {"LF alone", "GET", "X-Key", "k\nX-Evil: injected", false},
        {"NUL", "GET", "X-Key", std::string("k\0x", 3), false},
        {"DEL", "GET", "X-Key", "k\x7f", false},
        {"CR LF in a name", "GET", "X-Key\r\nX-Evil", "v", false},
        {"space in a name", "GET", "X Key", "v", false},
        {"CR LF in the method", "GET /x HTTP/1.1\r\nX-Evil: injected\r\n", "X-Key", "v", false},
        {"a tab stays allowed", "GET", "X-Key", "a\tb", true},
        {"Arabic text in a value", "GET", "X-Key", "كلمة", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        http::Request req = get(server->url("/test/echo"));
        req.method = c.method;
        req.headers = {{c.header, c.value}};
        http::Response r = fetch(req);
        // The two allowed cases mark the edge of the rule: a tab is a control character but legal
        // in a value, and Arabic letters are bytes above 0x7F, which a signed char holds as
        // negative numbers.
        if (c.sent) {
            ASSERT_FALSE(r.isError) << r.errorMessage;
            auto echo = nlohmann::json::parse(r.response);
            EXPECT_FALSE(echo["headers"].contains("x-evil"));
            continue;
        }
        EXPECT_TRUE(r.isError);
        // Refused before anything is sent, so there is no status.
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(lines.empty());
        // The last line must name the refusal; the loop then checks each line of this round, since
        // the list is cleared for every case.
        EXPECT_NE(lines.back().find("refused"), std::string::npos) << lines.back();
        for (auto& l : lines)
            EXPECT_EQ(l.find("injected"), std::string::npos) << "the value stays out of the log";
    }
    setLogSink(nullptr);
}

TEST_F(HttpTest, BusyCountLeavesOpenStreamsOutAndAnswersAreNumbered) {
    // 50 pieces 100 ms apart keep the stream open for about 5 s, longer than the rest of the test
    // needs.
    http::Request stream = get(server->url("/test/drip?count=50&ms=100"));
    bool pieces = false;
    stream.onChunk = [&](std::string_view) { pieces = true; };
    auto streamId = http::request(std::move(stream), [](const http::Response&) {});
    // Waits for the first piece, so that the stream is open when the counts are read.
    ASSERT_TRUE(pollUntil([&] { return pieces; }));
    EXPECT_EQ(http::pendingCount(), 1);
    EXPECT_EQ(http::busyCount(), 0) << "an open stream is not a request in flight";

    // Taken before the request, so answeredSince() returns only what was answered later. The
    // stream is still running and is not in that list.
    uint64_t before = http::answeredSeq();
    bool done = false;
    http::request(get(server->url("/test/delay/100")), [&](const http::Response&) { done = true; });
    EXPECT_EQ(http::busyCount(), 1);
    ASSERT_TRUE(pollUntil([&] { return done; }));
    EXPECT_EQ(http::busyCount(), 0);
    auto answered = http::answeredSince(before);
    ASSERT_EQ(answered.size(), 1u);
    // Numbers go up by one for each answer, so a reader that keeps the last number can ask for
    // just the new ones.
    EXPECT_EQ(answered[0].seq, before + 1);
    EXPECT_EQ(answered[0].method, "GET");
    EXPECT_NE(answered[0].url.find("/test/delay/100"), std::string::npos);
    EXPECT_EQ(answered[0].status, 200);
    // The stream would run on for seconds, and its callback refers to a local variable.
    http::cancel(streamId);
}

// Needs no server and so no fixture. The host names end in .invalid, which is reserved and never
// resolves, so a request that slipped past the answerer could not succeed.
TEST(HttpAnswerer, AnswersInProcessFromTheNextPollAsTheNetworkWould) {
    std::vector<std::string> asked;
    // The answerer runs inside request(), as the count of asked before the first poll shows; only
    // the callbacks wait for poll().
    http::answerInProcess([&](const http::Request& req) {
        asked.push_back(req.method + " " + req.url);
        http::Response r;
        r.status = req.url.ends_with("/missing") ? 404 : 200;
        // 64 bytes against a limit of 16 below: size limits hold for answers made in process too.
        r.response = req.url.ends_with("/big") ? std::string(64, 'x') : "event: put\n\n";
        return r;
    });
    std::vector<std::string> got;
    http::Request plain = get("http://peer.invalid/missing");
    http::request(plain, [&](const http::Response& r) {
        // The answerer leaves url empty, so the address seen here was filled in by the client.
        got.push_back(std::to_string(r.status) + " " + r.url);
    });
    http::Request big = get("http://peer.invalid/big");
    big.maxBodyBytes = 16;
    http::request(big, [&](const http::Response& r) {
        got.push_back(r.tooLarge ? "too large" : "kept " + r.response);
    });
    http::Request stream = get("http://peer.invalid/stream");
    std::string pieces;
    stream.onChunk = [&](std::string_view chunk) { pieces += chunk; };
    http::request(stream, [&](const http::Response& r) {
        got.push_back("stream ended, body kept: " + r.response);
    });
    auto dropped = http::request(get("http://peer.invalid/dropped"),
                                 [&](const http::Response&) { got.push_back("dropped"); });
    // Already asked, so it counts among the four, but its callback must not run.
    http::cancel(dropped);
    http::Request refused = get("http://peer.invalid/refused");
    // The same header check as for real requests, made before the answerer is called.
    refused.headers = {{"X-Bad", "a\r\nb"}};
    http::request(refused,
                  [&](const http::Response& r) { got.push_back(r.isError ? "refused" : "sent"); });
    EXPECT_TRUE(got.empty()) << "never inside the call";
    EXPECT_EQ(asked.size(), 4u) << "the refused request never reaches the answerer";
    // One poll delivers everything: the refusal, the two plain answers, and the stream's piece and
    // end.
    http::poll();
    // The answerer holds references to locals and would otherwise stay in place for later tests.
    http::answerInProcess(nullptr);
    // The refusal was settled at once; the answers come in the order they were asked.
    EXPECT_EQ(got, (std::vector<std::string>{"refused", "404 http://peer.invalid/missing",
                                             "too large", "stream ended, body kept: "}));
    EXPECT_EQ(pieces, "event: put\n\n");
    EXPECT_EQ(http::pendingCount(), 0);
    http::reset();
}
