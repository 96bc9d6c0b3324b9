// The single-threaded promise: settling once, adoption, handlers run at once or on settling,
// recovery and errors along a chain, all, and the unhandled-rejection report on the frame clock.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/Promise.h"
#include "engine/log.h"
#include "engine/runtime.h"

using namespace vendrix;
using json = nlohmann::json;
using State = Promise::State;

namespace {

class PromiseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::resetEngine();
        Promise::unhandledRejectionHandler() = [this](const json& r) { reported.push_back(r); };
    }
    void TearDown() override {
        Promise::restoreDefaultRejectionHandler();
        engine::setLogSink(nullptr);
    }
    void frames(int n = 2) { engine::Runtime::get().stepVirtual(n); }
    std::vector<json> reported;
};

TEST_F(PromiseTest, SettlesOnceAndKeepsTheFirstOutcome) {
    Promise p([](const auto& resolve, const auto& reject) {
        resolve(1);
        resolve(2);
        reject("late");
    });
    EXPECT_EQ(p.state(), State::Fulfilled);
    EXPECT_EQ(p.value(), 1);

    Promise q;
    EXPECT_TRUE(q.isPending());
    q.rejectWith("no");
    q.resolveWith(5);
    EXPECT_EQ(q.state(), State::Rejected);
    EXPECT_EQ(q.value(), "no");
    q.onError([](const json&) {});
    frames();
    EXPECT_TRUE(reported.empty());
}

TEST_F(PromiseTest, ExecutorThatThrowsRejectsUnlessItSettledFirst) {
    Promise thrown([](const auto&, const auto&) { throw std::runtime_error("executor broke"); });
    EXPECT_EQ(thrown.state(), State::Rejected);
    EXPECT_EQ(thrown.value(), "executor broke");
    thrown.onError([](const json&) {});

    Promise settled([](const auto& resolve, const auto&) {
        resolve("done");
        throw std::runtime_error("after");
    });
    EXPECT_EQ(settled.state(), State::Fulfilled);
    EXPECT_EQ(settled.value(), "done");
}

TEST_F(PromiseTest, ResolvingWithItselfRejects) {
    Promise p;
    p.resolveWith(p);
    EXPECT_EQ(p.state(), State::Rejected);
    EXPECT_EQ(p.value(), "Promise resolved with itself");
}

TEST_F(PromiseTest, AdoptsAnotherPromiseUntilItSettles) {
    for (bool fulfil : {true, false}) {
        SCOPED_TRACE(fulfil);
        Promise inner, outer;
        outer.resolveWith(inner);
        EXPECT_TRUE(outer.isPending());
        std::vector<std::string> seen;
        outer.onComplete([&](const json& v) { seen.push_back("ok " + v.dump()); },
                         [&](const json& r) { seen.push_back("err " + r.dump()); });
        if (fulfil)
            inner.resolveWith(7);
        else
            inner.rejectWith("bad");
        EXPECT_EQ(outer.state(), fulfil ? State::Fulfilled : State::Rejected);
        EXPECT_EQ(seen, std::vector<std::string>{fulfil ? "ok 7" : "err \"bad\""});
    }
    Promise ready = Promise::resolve(3);
    EXPECT_TRUE(Promise::resolve(ready) == ready) << "a promise comes back as it is";
}

TEST_F(PromiseTest, HandlersRunInOrderOnSettlingOrAtOnceWhenSettled) {
    std::vector<std::string> order;
    Promise p;
    p.onComplete([&](const json&) { order.push_back("first"); });
    p.onComplete([&](const json&) { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    p.resolveWith("v");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    p.onComplete([&](const json& v) { order.push_back("late " + v.get<std::string>()); });
    EXPECT_EQ(order.back(), "late v") << "ran before onComplete returned";
}

TEST_F(PromiseTest, ChainsCarryValuesErrorsAndRecoveries) {
    struct Case {
        const char* name;
        bool sourceFulfils;
        std::function<Promise(const Promise&)> chain;
        State state;
        json value;
    } cases[] = {
        {"value passes a missing handler", true,
         [](const Promise& s) { return s.onError([](const json&) { return json("never"); }); },
         State::Fulfilled, "src"},
        {"reason passes a missing handler", false,
         [](const Promise& s) { return s.onComplete([](const json&) { return 1; }); },
         State::Rejected, "src"},
        {"handler's return fulfils", true,
         [](const Promise& s) {
             return s.onComplete([](const json& v) { return v.dump() + "!"; });
         },
         State::Fulfilled, "\"src\"!"},
        {"throwing handler rejects", true,
         [](const Promise& s) {
             return s.onComplete([](const json&) -> json { throw std::runtime_error("bad"); });
         },
         State::Rejected, "bad"},
        {"rejection handler recovers", false,
         [](const Promise& s) {
             return s.onError([](const json& r) { return "got " + r.get<std::string>(); });
         },
         State::Fulfilled, "got src"},
        {"rejection handler that throws", false,
         [](const Promise& s) {
             return s.onError([](const json&) -> json { throw std::runtime_error("again"); });
         },
         State::Rejected, "again"},
        {"handler returning nothing", true,
         [](const Promise& s) { return s.onComplete([](const json&) {}); }, State::Fulfilled,
         nullptr},
        {"returned promise is adopted", true,
         [](const Promise& s) {
             return s.onComplete([](const json&) { return Promise::resolve("inner"); });
         },
         State::Fulfilled, "inner"},
        {"returned rejected promise", true,
         [](const Promise& s) {
             return s.onComplete([](const json&) {
                 auto r = Promise::reject("inner bad");
                 return r;
             });
         },
         State::Rejected, "inner bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Promise src;
        Promise d = c.chain(src);
        EXPECT_TRUE(d.isPending());
        if (c.sourceFulfils)
            src.resolveWith("src");
        else
            src.rejectWith("src");
        EXPECT_EQ(d.state(), c.state);
        EXPECT_EQ(d.value(), c.value);
        d.onError([](const json&) {});
    }
    frames();
    EXPECT_TRUE(reported.empty());
}

TEST_F(PromiseTest, UnhandledRejectionIsReportedAfterOneMillisecond) {
    Promise::reject("nobody listens");
    EXPECT_TRUE(reported.empty()) << "never inside the call";
    frames(1);
    EXPECT_EQ(reported, std::vector<json>{"nobody listens"});

    // Handled in the same call chain, or within the millisecond: no report.
    reported.clear();
    Promise::reject("handled").onError([](const json&) {});
    auto late = Promise::reject("late handler");
    late.onError([](const json&) {});
    frames(2);
    EXPECT_TRUE(reported.empty());

    // A chain without a rejection handler passes the reason on; the end of the chain reports.
    Promise src;
    auto end = src.onComplete([](const json&) { return 1; });
    src.rejectWith("passed on");
    frames(1);
    EXPECT_EQ(reported, std::vector<json>{"passed on"});
    EXPECT_EQ(end.state(), State::Rejected);

    // Switched off.
    reported.clear();
    Promise::unhandledRejectionHandler() = nullptr;
    Promise::reject("silent");
    frames(1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(PromiseTest, DefaultReportWritesTheReasonToTheLog) {
    Promise::restoreDefaultRejectionHandler();
    std::vector<std::string> lines;
    engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    Promise::reject("lost reply");
    frames(1);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Stack trace:");
    EXPECT_EQ(lines[1].rfind("Unhandled promise rejection:", 0), 0u);
    EXPECT_NE(lines[1].find("Promise_test.cpp"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Unhandled promise rejection: lost reply");
}

TEST_F(PromiseTest, AllJoinsInListOrderAndTheFirstRejectionWins) {
    auto empty = Promise::all({});
    EXPECT_EQ(empty.state(), State::Fulfilled);
    EXPECT_EQ(empty.value(), json::array());

    Promise a, b;
    auto joined = Promise::all({a, 10, b});
    b.resolveWith("b");
    EXPECT_TRUE(joined.isPending());
    a.resolveWith("a");
    EXPECT_EQ(joined.state(), State::Fulfilled);
    EXPECT_EQ(joined.value(), json::array({"a", 10, "b"}));

    Promise x, y, z;
    auto failed = Promise::all({x, y, z});
    failed.onError([](const json&) {});
    y.rejectWith("y first");
    x.rejectWith("x later");
    z.resolveWith(1);
    EXPECT_EQ(failed.state(), State::Rejected);
    EXPECT_EQ(failed.value(), "y first");
    frames();
    EXPECT_TRUE(reported.empty()) << "the items' rejections count as handled by all";
}

} // namespace
