// The game's single-threaded promise: pending until settled once, then fulfilled with a value or
// rejected with a reason. Handlers run synchronously when the promise settles, or at once inside
// onComplete when it already has; the only deferred step is the report of a rejection that no
// handler took within 1 ms of the frame clock. Promises share one pending server request among
// several waiters and join requests with all.
#pragma once
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendrix {

class Promise {
    struct Core;

  public:
    using Value = nlohmann::json;
    enum class State { Pending, Fulfilled, Rejected };

    // What settles a promise or what a handler hands on: a value, or a promise to adopt.
    class Outcome {
      public:
        Outcome() = default;
        template <class T>
        requires std::is_constructible_v<Value, T&&> &&
            (!std::is_same_v<std::remove_cvref_t<T>, Promise>)&&(
                !std::is_same_v<std::remove_cvref_t<T>, Outcome>)Outcome(T&& v)
            : m_value(std::forward<T>(v)) {}
        Outcome(const Promise& p);
        bool isPromise() const { return m_promise != nullptr; }
        const Value& value() const { return m_value; }

      private:
        friend class Promise;
        Value m_value;
        std::shared_ptr<Core> m_promise;
    };

    using Handler = std::function<Outcome(const Value&)>;

    // The two functions an executor gets; a call after the promise settled does nothing.
    class Resolver {
      public:
        void operator()(Outcome v = {}) const;

      private:
        friend class Promise;
        explicit Resolver(std::shared_ptr<Core> c) : m_core(std::move(c)) {}
        std::shared_ptr<Core> m_core;
    };
    class Rejecter {
      public:
        void operator()(Value reason = nullptr,
                        std::source_location where = std::source_location::current()) const;

      private:
        friend class Promise;
        explicit Rejecter(std::shared_ptr<Core> c) : m_core(std::move(c)) {}
        std::shared_ptr<Core> m_core;
    };
    using Executor = std::function<void(const Resolver&, const Rejecter&)>;

    // Pending until its owner settles it with resolveWith or rejectWith.
    Promise();
    // Runs executor(resolve, reject) at once; an exception it throws rejects the promise with its
    // text (unless the executor settled it first).
    explicit Promise(const Executor& executor);

    // A new promise that follows this one through the handlers. A missing fulfilment handler
    // passes the value on, a missing rejection handler the reason. A handler's return value
    // fulfils the new promise (a returned promise is adopted); a handler that throws rejects it.
    // Handlers may return nothing (the new promise gets null), a value or a promise.
    template <class F = std::nullptr_t, class G = std::nullptr_t>
    Promise onComplete(F onFulfilled = nullptr, G onRejected = nullptr) const {
        return then(toHandler(std::move(onFulfilled)), toHandler(std::move(onRejected)));
    }
    template <class G> Promise onError(G onRejected) const {
        return then(Handler{}, toHandler(std::move(onRejected)));
    }
    Promise then(Handler onFulfilled, Handler onRejected) const;

    // The owner's settling (the executor's functions do the same).
    void resolveWith(Outcome v) const;
    void rejectWith(Value reason,
                    std::source_location where = std::source_location::current()) const;

    State state() const;
    bool isPending() const { return state() == State::Pending; }
    // The value or the reason once settled; null while pending.
    const Value& value() const;
    // True once onComplete or onError was called on this promise.
    bool hasHandler() const;

    // v itself when it is a promise, else a new promise fulfilled with v.
    static Promise resolve(Outcome v = {});
    // A new promise rejected with reason (reported after 1 ms unless handled).
    static Promise reject(Value reason,
                          std::source_location where = std::source_location::current());
    // Fulfils with the values in list order once every item has fulfilled; rejects with the reason
    // of the first item that rejects. An empty list fulfils at once with an empty list.
    static Promise all(const std::vector<Outcome>& items);

    // Called with the reason of a rejection nobody handled; empty turns the report off. The
    // default writes the place of the rejection and the reason to the log.
    static std::function<void(const Value& reason)>& unhandledRejectionHandler();
    static void restoreDefaultRejectionHandler();

    bool operator==(const Promise& o) const { return m_core == o.m_core; }

  private:
    explicit Promise(std::shared_ptr<Core> c) : m_core(std::move(c)) {}
    static void settleResolve(const std::shared_ptr<Core>& c, const Outcome& v);
    static void settleReject(const std::shared_ptr<Core>& c, Value reason,
                             std::source_location where);

    template <class F> static Handler toHandler(F f) {
        if constexpr (std::is_same_v<F, std::nullptr_t>) {
            return {};
        } else if constexpr (std::is_same_v<F, Handler>) {
            return f;
        } else {
            return [f = std::move(f)](const Value& v) mutable -> Outcome {
                using R = std::invoke_result_t<F&, const Value&>;
                if constexpr (std::is_void_v<R>) {
                    f(v);
                    return Outcome{};
                } else {
                    return Outcome(f(v));
                }
            };
        }
    }

    std::shared_ptr<Core> m_core;
};

} // namespace vendrix
