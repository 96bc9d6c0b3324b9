// A chain of asynchronous steps run one after another: each step starts something that takes time
// and calls the continuation it was handed when done. next() or next(true) goes on, next(false)
// stops. The chain clears itself before it calls done, so done may refill and run it again.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vendrix {

class CallSeq : public std::enable_shared_from_this<CallSeq> {
  public:
    // The continuation handed to a step: next() or next(true) goes on, next(false) stops.
    struct Next {
        std::function<void(std::optional<bool>)> fn;
        void operator()() const { fn(std::nullopt); }
        void operator()(bool goOn) const { fn(goOn); }
    };
    using Step = std::function<void(Next)>;
    using Done = std::function<void(std::optional<bool>)>;

    static std::shared_ptr<CallSeq> create();

    CallSeq& addFunc(Step step);
    void runAll(Done done = nullptr);
    void runNext(Done done = nullptr);
    // Starts every remaining step at once without waiting, ends the chain, then calls done2.
    void flush(std::function<void()> done2 = nullptr);
    void clear();
    // Final: nothing more happens and done is never called.
    void destroy();

    bool isDestroyed() const { return m_destroyed; }
    int curFuncIndex() const { return m_curFuncIndex; }
    size_t size() const { return m_list.size(); }

  private:
    CallSeq() = default;
    std::vector<Step> m_list;
    bool m_destroyed = false;
    int m_curFuncIndex = 1;
};

} // namespace vendrix
