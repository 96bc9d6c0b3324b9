/*
 * Routes each friend-request action to the function installed with setServer, or to the composite
 * server when that one is empty; registering a request goes straight to the composite server.
 * Accepting and removing wrap the caller's callback, so the friend manager changes only after the
 * server reports success.
 */
#include "social/Invite.h"

#include "social/DBs.h"
#include "social/FriendsManager.h"

namespace vendrix::Invite {

namespace {
Server& server() {
    static Server s;
    return s;
}
} // namespace

void setServer(Server s) {
    server() = std::move(s);
}

Promise getAllFriendRequests(const std::string& userId, InboxOptions options) {
    if (server().getAllFriendRequests) return server().getAllFriendRequests(userId, options);
    return DBs::compositeServer().getAllFriendRequests(userId, options);
}

void acceptFriendRequest(const std::string& userId, const std::string& senderId, bool mutual,
                         AcceptCallback cb) {
    // The ids and callback are captured by value because the reply may come after this call has
    // returned. A failed reply ends here as a ParseReply and addFriend is not run; otherwise the
    // answer is addFriend's record reply. That choice of alternative is what isAccepted reads.
    auto onList = [senderId, cb](const ParseReply& r) {
        if (r.isError) {
            if (cb) cb(AcceptAnswer{r});
            return;
        }
        FriendsManager::getInstance().addFriend(senderId,
                                                [cb](const UserData::UserDataReply& record) {
                                                    if (cb) cb(AcceptAnswer{record});
                                                });
    };
    if (server().acceptFriendRequest)
        server().acceptFriendRequest(userId, senderId, mutual, onList);
    else
        DBs::compositeServer().acceptFriendRequest(userId, senderId, mutual, onList);
}

void rejectFriendRequest(const std::string& userId, const std::string& senderId,
                         CompositeServer::FlowCallback cb) {
    if (server().rejectFriendRequest)
        server().rejectFriendRequest(userId, senderId, std::move(cb));
    else
        DBs::compositeServer().rejectFriendRequest(userId, senderId, std::move(cb));
}

void registerFriendRequest(const std::string& userId, const std::string& senderId,
                           std::function<void()> cb) {
    DBs::compositeServer().registerFriendRequest(userId, senderId, true, std::move(cb));
}

void removeFriend(const std::string& userId, const std::string& friendId,
                  CompositeServer::FlowCallback cb) {
    // The friend leaves the manager before cb runs, so cb already sees the shortened set; after an
    // error the manager stays as it was.
    auto onRemoved = [friendId, cb](const CompositeServer::FlowResult& r) {
        if (!r.isError()) FriendsManager::getInstance().removeFriend(friendId);
        if (cb) cb(r);
    };
    if (server().removeFriend)
        server().removeFriend(userId, friendId, onRemoved);
    else
        DBs::compositeServer().removeFriend(userId, friendId, onRemoved);
}

// Looks at the alternative only: a record reply with isError = true makes both isAccepted and
// isError true.
bool isAccepted(const AcceptAnswer& answer) {
    return std::holds_alternative<UserData::UserDataReply>(answer);
}

bool isError(const AcceptAnswer& answer) {
    if (auto* p = std::get_if<ParseReply>(&answer)) return p->isError;
    const auto& u = std::get<UserData::UserDataReply>(answer);
    // An unset isError counts as success.
    return u.isError.value_or(false);
}

} // namespace vendrix::Invite
