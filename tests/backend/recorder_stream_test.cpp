// The recording proxy of server/dev hands an event stream on as it comes: the events reach the
// client while the stream stays open, as the realtime database's listener needs them. Started at
// the root, it proxies every other path as it stands, with the client's Host header kept.
#include <gtest/gtest.h>

#include "support/dev_server.h"
#include "support/peers.h"
#include "support/recorder.h"

namespace vt = vendrix::testing;
using json = nlohmann::json;

namespace {

// One server plays both ends here: its recorder forwards to its own /test/sse. The target and the
// script must therefore be in place before the stream is opened, because the connection is what
// starts the forwarding.
TEST(RecorderStream, AForwardedEventStreamArrivesWhileItStaysOpen) {
    vt::DevServer dev("recorder,test");
    ASSERT_TRUE(dev.ok());
    ASSERT_EQ(vt::httpRequest("PUT", dev.url("/recorder/target"),
                              {"Content-Type: application/json"},
                              json{{"url", dev.url("/test/sse")}}.dump())
                  .status,
              200);
    // Each data value is JSON held as text, the form an event stream carries; the client parses
    // it, so data["data"] below can be compared with a number.
    json events = json::array({{{"event", "put"}, {"data", R"({"path": "/", "data": 1})"}},
                               {{"event", "patch"}, {"data", R"({"path": "/a", "data": 2})"}}});
    ASSERT_EQ(vt::httpRequest("POST", dev.url("/test/sse/script"),
                              {"Content-Type: application/json"}, json{{"events", events}}.dump())
                  .status,
              200);

    vt::EventStream stream(dev.url("/recorder/to/inbox"));
    // patch is the last scripted event, so once it is seen the put before it has arrived too and
    // the size check needs no wait of its own.
    ASSERT_TRUE(stream.waitFor("patch", 5000)) << "the events came through the proxy";
    EXPECT_EQ(stream.status(), 200);
    ASSERT_EQ(stream.events.size(), 2u);
    EXPECT_EQ(stream.events[0].name, "put");
    EXPECT_EQ(stream.events[1].data["data"], 2);
    EXPECT_FALSE(stream.ended()) << "the stream stays open after its events";

    auto log = vt::httpRequest("GET", dev.url("/recorder/log")).json();
    // Only forwarded requests are logged: setting the target and reading the log leave no entry,
    // and the path is kept without its /recorder/to prefix.
    ASSERT_EQ(log["requests"].size(), 1u);
    EXPECT_EQ(log["requests"][0]["path"], "/inbox");
}

TEST(RecorderStream, AtTheRootEveryPathGoesOnAsItStandsWithItsHostHeader) {
    vt::DevServer upstream("test");
    ASSERT_TRUE(upstream.ok());
    vt::Recorder rec(true);
    ASSERT_TRUE(rec.ok());
    rec.target(upstream.url(""));
    auto echoed = vt::httpRequest("PUT", "http://" + rec.host() + "/test/echo?a=%2F",
                                  {"Content-Type: text/plain"}, "body")
                      .json();
    ASSERT_TRUE(echoed.is_object());
    EXPECT_EQ(echoed["method"], "PUT");
    EXPECT_EQ(echoed["path"], "/test/echo");
    EXPECT_EQ(echoed["query"]["a"], "/");
    EXPECT_EQ(echoed["headers"]["host"], rec.host()) << "the signed host arrives unchanged";
    EXPECT_EQ(echoed["body"], "body");

    // The rule for /test/ covers /test/echo. A dropped connection gives no HTTP status, which the
    // client reports as 0, yet the request is still logged as the second entry.
    rec.fault("PUT", "/test/", "drop");
    EXPECT_EQ(vt::httpRequest("PUT", "http://" + rec.host() + "/test/echo", {}, "x").status, 0);
    auto log = rec.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["path"], "/test/echo");
}

} // namespace
