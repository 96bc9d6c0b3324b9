/*
 * Keeps one process-wide listener in a static slot, which the first use fills with a do-nothing
 * one.
 */
#include "social/InboxListener.h"

namespace vendrix {

namespace {

class NoInboxListener : public InboxListener {
  public:
    void startInvitesListener(const std::string&) override {}
    void stopInvitesListener() override {}
};

std::shared_ptr<InboxListener>& slot() {
    static std::shared_ptr<InboxListener> s;
    return s;
}

} // namespace

InboxListener& inboxListener() {
    auto& s = slot();
    if (!s) s = std::make_shared<NoInboxListener>();
    return *s;
}

// References got earlier from inboxListener() must not be kept across this call.
void setInboxListener(std::shared_ptr<InboxListener> listener) {
    slot() = std::move(listener);
}

} // namespace vendrix
