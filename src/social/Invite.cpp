#include "social/Invite.h"

#include "social/DBs.h"
#include "social/FriendsManager.h"

namespace vendrix::Invite {

Promise getAllFriendRequests(const std::string& userId, InboxOptions options) {
    return DBs::compositeServer().getAllFriendRequests(userId, options);
}

void acceptFriendRequest(const std::string& userId, const std::string& senderId, bool mutual,
                         AcceptCallback cb) {
    DBs::compositeServer().acceptFriendRequest(
        userId, senderId, mutual, [senderId, cb](const ParseReply& r) {
            if (r.isError) {
                if (cb) cb(AcceptAnswer{r});
                return;
            }
            FriendsManager::getInstance().addFriend(senderId,
                                                    [cb](const UserData::UserDataReply& record) {
                                                        if (cb) cb(AcceptAnswer{record});
                                                    });
        });
}

void rejectFriendRequest(const std::string& userId, const std::string& senderId,
                         CompositeServer::FlowCallback cb) {
    DBs::compositeServer().rejectFriendRequest(userId, senderId, std::move(cb));
}

void registerFriendRequest(const std::string& userId, const std::string& senderId,
                           std::function<void()> cb) {
    DBs::compositeServer().registerFriendRequest(userId, senderId, true, std::move(cb));
}

void removeFriend(const std::string& userId, const std::string& friendId,
                  CompositeServer::FlowCallback cb) {
    DBs::compositeServer().removeFriend(
        userId, friendId, [friendId, cb](const CompositeServer::FlowResult& r) {
            if (!r.isError()) FriendsManager::getInstance().removeFriend(friendId);
            if (cb) cb(r);
        });
}

bool isError(const AcceptAnswer& answer) {
    if (auto* p = std::get_if<ParseReply>(&answer)) return p->isError;
    const auto& u = std::get<UserData::UserDataReply>(answer);
    return u.isError.value_or(false);
}

} // namespace vendrix::Invite
