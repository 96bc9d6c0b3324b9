// The friend-request actions the screens offer, on the backend facade: list the inbox, accept,
// reject, register a request that came through an invite link, remove a friend. A change that
// alters the player's own friend list is carried into the current friend manager (friend set, board
// and "leaders") without a new fetch. Failures go to the callback unchanged; nothing is shown or
// retried here.
#pragma once
#include <functional>
#include <string>
#include <variant>

#include "backend/ParseResponseHandler.h"
#include "backend/Promise.h"
#include "social/CompositeServer.h"
#include "social/UserData.h"

namespace vendrix::Invite {

// Accepting answers the sender's record reply after a stored friendship (its isError set when
// only the record read failed), or the failed friend-list reply.
using AcceptAnswer = std::variant<UserData::UserDataReply, ParseReply>;
using AcceptCallback = std::function<void(const AcceptAnswer&)>;

// {result = [FriendRequestEntry records] newest first, isError = false}; limit: the newest 20.
Promise getAllFriendRequests(const std::string& userId, InboxOptions options = {});
// mutual: the request's byLink (the sender gets a plain request back).
void acceptFriendRequest(const std::string& userId, const std::string& senderId, bool mutual,
                         AcceptCallback cb);
void rejectFriendRequest(const std::string& userId, const std::string& senderId,
                         CompositeServer::FlowCallback cb);
// Into the player's own inbox, marked as from a link; cb() whatever the write's outcome.
void registerFriendRequest(const std::string& userId, const std::string& senderId,
                           std::function<void()> cb);
void removeFriend(const std::string& userId, const std::string& friendId,
                  CompositeServer::FlowCallback cb);

// True when an accept answer is a failure of either kind.
bool isError(const AcceptAnswer& answer);
// True when the friendship was stored (its record read may still have failed).
bool isAccepted(const AcceptAnswer& answer);

// The facade calls behind the operations; the game's CompositeServer for each one left empty
// (tests set others).
struct Server {
    std::function<Promise(const std::string& userId, InboxOptions options)> getAllFriendRequests;
    std::function<void(const std::string& userId, const std::string& senderId, bool mutual,
                       CompositeServer::ReplyCallback cb)>
        acceptFriendRequest;
    std::function<void(const std::string& userId, const std::string& senderId,
                       CompositeServer::FlowCallback cb)>
        rejectFriendRequest;
    std::function<void(const std::string& userId, const std::string& friendId,
                       CompositeServer::FlowCallback cb)>
        removeFriend;
};
void setServer(Server server);

} // namespace vendrix::Invite
