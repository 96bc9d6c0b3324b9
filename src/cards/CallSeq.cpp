#include "cards/CallSeq.h"

namespace vendrix {

std::shared_ptr<CallSeq> CallSeq::create() {
    return std::shared_ptr<CallSeq>(new CallSeq());
}

CallSeq& CallSeq::addFunc(Step step) {
    if (!m_destroyed) m_list.push_back(std::move(step));
    return *this;
}

void CallSeq::runAll(Done done) {
    runNext(std::move(done));
}

void CallSeq::runNext(Done done) {
    if (m_destroyed) return;
    if (m_curFuncIndex > static_cast<int>(m_list.size())) {
        clear();
        if (done) done(std::nullopt);
        return;
    }
    Step step = m_list[static_cast<size_t>(m_curFuncIndex - 1)];
    ++m_curFuncIndex;
    // The continuation keeps the chain alive and acts once; a late call after destroy does nothing.
    auto self = shared_from_this();
    auto used = std::make_shared<bool>(false);
    step(Next{[self, done, used](std::optional<bool> result) {
        if (*used) return;
        *used = true;
        if (self->m_destroyed) return;
        if (result.has_value() && !*result) {
            self->clear();
            if (done) done(false);
            return;
        }
        self->runNext(done);
    }});
}

void CallSeq::flush(std::function<void()> done2) {
    if (m_destroyed) return;
    // A step may drop its owner's last hold on the chain; the chain lives until the flush ends.
    auto self = shared_from_this();
    while (m_curFuncIndex <= static_cast<int>(m_list.size())) {
        Step step = m_list[static_cast<size_t>(m_curFuncIndex - 1)];
        ++m_curFuncIndex;
        step(Next{[](std::optional<bool>) {}});
        if (m_destroyed) return;
    }
    clear();
    if (done2) done2();
}

void CallSeq::clear() {
    if (m_destroyed) return;
    m_list.clear();
    m_curFuncIndex = 1;
}

void CallSeq::destroy() {
    m_destroyed = true;
    m_list.clear();
}

} // namespace vendrix
