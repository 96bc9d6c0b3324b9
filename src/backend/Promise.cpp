/*
 * Keeps a promise's state, value and waiting handlers in one shared core, so copies of a Promise
 * are handles on the same outcome. Settling moves a core out of Pending at most once and runs the
 * waiting handlers inside that call; then queues its handlers or runs them at once, and settles a
 * new core with what they return. Whoever settles a promise must therefore expect other code to
 * run before the call returns. A rejection without a handler is reported later, from a timer.
 */
#include "backend/Promise.h"

#include <exception>

#include "engine/error.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace vendrix {

// The lists fill only while the state is Pending and are emptied on settling. rejectedAt means
// something only once the state is Rejected.
struct Promise::Core {
    using Step = std::function<void(const Value&)>;
    State state = State::Pending;
    Value value;
    std::vector<Step> callbacks, errbacks;
    // Set by any then, even one without a rejection handler: the promise made by that then carries
    // the rejection on and answers for its report.
    bool hasHandler = false;
    std::source_location rejectedAt;
};

namespace {

std::string reasonText(const Promise::Value& reason) {
    return reason.is_string() ? reason.get<std::string>() : reason.dump();
}

std::string errorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

// Where the last unreported rejection came from, for the default report's trace.
std::string& lastRejectionTrace() {
    // Written just before a report is called, so the default report reads the place of the
    // rejection it was given.
    static std::string t;
    return t;
}

void defaultReport(const Promise::Value& reason) {
    engine::logLine("Stack trace:");
    engine::logLine("Unhandled promise rejection:\n" + lastRejectionTrace());
    engine::logLine("Unhandled promise rejection: " + reasonText(reason));
}

} // namespace

Promise::Outcome::Outcome(const Promise& p) : m_promise(p.m_core) {}

void Promise::Resolver::operator()(Outcome v) const {
    Promise::settleResolve(m_core, v);
}

void Promise::Rejecter::operator()(Value reason, std::source_location where) const {
    Promise::settleReject(m_core, std::move(reason), where);
}

Promise::Promise() : m_core(std::make_shared<Core>()) {}

Promise::Promise(const Executor& executor) : Promise() {
    // Without an executor the promise stays pending until resolveWith or rejectWith is called on
    // it.
    if (!executor) return;
    try {
        executor(Resolver(m_core), Rejecter(m_core));
    } catch (...) {
        settleReject(m_core, errorText(std::current_exception()), std::source_location::current());
    }
}

void Promise::settleResolve(const std::shared_ptr<Core>& c, const Outcome& v) {
    if (c->state != State::Pending) return;
    // Adopting itself would leave the promise waiting for its own result forever.
    if (v.m_promise == c) {
        settleReject(c, "Promise resolved with itself", std::source_location::current());
        return;
    }
    // The state remains Pending during the wait, so a direct settle in the meantime wins and the
    // adopted result is then ignored. Calling then also marks the other promise as handled, which
    // leaves the report of a rejection to this one.
    if (v.m_promise) {
        // Adopt the other promise: this one stays pending until that one settles.
        Promise(v.m_promise)
            .then(
                [c](const Value& x) -> Outcome {
                    settleResolve(c, x);
                    return {};
                },
                [c, src = std::weak_ptr<Core>(v.m_promise)](const Value& r) -> Outcome {
                    auto from = src.lock();
                    settleReject(c, r, from ? from->rejectedAt : std::source_location::current());
                    return {};
                });
        return;
    }
    c->state = State::Fulfilled;
    c->value = v.m_value;
    // The list is moved out first, so handlers run from a local copy. One that calls then on this
    // promise finds it Fulfilled and runs at once instead of growing the list under the loop.
    auto callbacks = std::move(c->callbacks);
    c->callbacks.clear();
    c->errbacks.clear();
    for (auto& step : callbacks)
        step(c->value);
}

void Promise::settleReject(const std::shared_ptr<Core>& c, Value reason,
                           std::source_location where) {
    if (c->state != State::Pending) return;
    c->state = State::Rejected;
    c->value = std::move(reason);
    c->rejectedAt = where;
    auto errbacks = std::move(c->errbacks);
    c->callbacks.clear();
    c->errbacks.clear();
    for (auto& step : errbacks)
        step(c->value);
    if (c->hasHandler) return;
    // A handler attached within the next millisecond still takes the rejection.
    engine::performWithDelay(1, [c] {
        auto& report = unhandledRejectionHandler();
        // Both are checked when the timer fires: a handler may have come in the meantime, and the
        // report function may have been replaced or emptied.
        if (c->hasHandler || !report) return;
        lastRejectionTrace() = engine::traceLine(c->rejectedAt);
        report(c->value);
    });
}

// Builds a new core d and two steps that settle it, then queues both steps or runs the fitting
// one. On a promise that has already settled, the handler finishes before the caller receives the
// returned promise.
Promise Promise::then(Handler onFulfilled, Handler onRejected) const {
    auto d = std::make_shared<Core>();
    m_core->hasHandler = true;
    // Runs one handler under protection and settles d with its outcome.
    auto run = [d](const Handler& h, const Value& v) {
        Outcome out;
        try {
            out = h(v);
        } catch (...) {
            settleReject(d, errorText(std::current_exception()), std::source_location::current());
            // Needed so that a handler that threw does not go on to settle d with the empty
            // outcome.
            return;
        }
        settleResolve(d, out);
    };
    Core::Step fulfilled = [d, run, h = std::move(onFulfilled)](const Value& v) {
        if (!h)
            settleResolve(d, v);
        else
            run(h, v);
    };
    // A reason passed on without a handler keeps its first place, so a report at the end of a long
    // chain still points to where the rejection arose.
    Core::Step rejected = [d, run, h = std::move(onRejected),
                           src = std::weak_ptr<Core>(m_core)](const Value& r) {
        auto from = src.lock();
        if (!h)
            settleReject(d, r, from ? from->rejectedAt : std::source_location::current());
        else
            run(h, r);
    };
    switch (m_core->state) {
    case State::Pending:
        m_core->callbacks.push_back(std::move(fulfilled));
        m_core->errbacks.push_back(std::move(rejected));
        break;
    case State::Fulfilled:
        fulfilled(m_core->value);
        break;
    case State::Rejected:
        rejected(m_core->value);
        break;
    }
    return Promise(d);
}

void Promise::resolveWith(Outcome v) const {
    settleResolve(m_core, v);
}

void Promise::rejectWith(Value reason, std::source_location where) const {
    settleReject(m_core, std::move(reason), where);
}

Promise::State Promise::state() const {
    return m_core->state;
}

const Promise::Value& Promise::value() const {
    return m_core->value;
}

bool Promise::hasHandler() const {
    return m_core->hasHandler;
}

Promise Promise::resolve(Outcome v) {
    // Hands back the same core, so the result compares equal to the promise passed in.
    if (v.m_promise) return Promise(v.m_promise);
    Promise p;
    settleResolve(p.m_core, v);
    return p;
}

Promise Promise::reject(Value reason, std::source_location where) {
    Promise p;
    settleReject(p.m_core, std::move(reason), where);
    return p;
}

Promise Promise::all(const std::vector<Outcome>& items) {
    Promise all;
    if (items.empty()) {
        all.resolveWith(Value::array());
        return all;
    }
    // Shared by the handlers of all items. With two items where the second fulfils first, results
    // is [null, b] and fulfilled is 1; the first then makes it 2, which equals n, and the list is
    // handed on. Counting is needed because results has its full length from the start.
    struct Join {
        Value results;
        size_t fulfilled = 0;
    };
    auto join = std::make_shared<Join>();
    join->results = Value::array();
    for (size_t i = 0; i < items.size(); ++i)
        join->results.push_back(nullptr);
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        // Plain values become fulfilled promises, so their handlers run inside this loop. After
        // one item rejects, later results are still stored but can no longer change the joined
        // promise.
        resolve(items[i]).then(
            [all, join, i, n](const Value& v) -> Outcome {
                join->results[i] = v;
                if (++join->fulfilled == n) all.resolveWith(join->results);
                return {};
            },
            [all](const Value& r) -> Outcome {
                settleReject(all.m_core, r, std::source_location::current());
                return {};
            });
    }
    return all;
}

std::function<void(const Promise::Value&)>& Promise::unhandledRejectionHandler() {
    // Returned by reference, so callers replace the report by assigning to the result.
    static std::function<void(const Value&)> handler = defaultReport;
    return handler;
}

void Promise::restoreDefaultRejectionHandler() {
    unhandledRejectionHandler() = defaultReport;
}

} // namespace vendrix
