// The friend-request inbox listener as the current user drives it: started for the signed-in
// player's id, stopped when that player leaves. The backend facade provides the real one
// (it listens on the player's inbox and raises "invite"); until one is installed the listener
// does nothing, as on a device without a backend.
#pragma once
#include <memory>
#include <string>

namespace vendrix {

class InboxListener {
  public:
    virtual ~InboxListener() = default;
    virtual void startInvitesListener(const std::string& userId) = 0;
    virtual void stopInvitesListener() = 0;
};

// The listener in force; one that does nothing unless another was installed.
InboxListener& inboxListener();
// nullptr puts back the one that does nothing.
void setInboxListener(std::shared_ptr<InboxListener> listener);

} // namespace vendrix
