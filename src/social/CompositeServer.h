// The one way from the players-and-friends features to the backend: record calls go to
// ParseServer, inbox calls to FirebaseServer, and the friend-request flows that touch both run
// here in a fixed order (the friend list first, the inbox after). A sender id that is not a
// plain account id is refused before anything is sent.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "social/FirebaseServer.h"
#include "social/ParseServer.h"

namespace vendrix {

// Field lists of the "QZ_User" row, read as the keys of a record read.
namespace USER_DATA {
const std::vector<std::string>& Score();   // userId, level
const std::vector<std::string>& All();     // userId, level, country, name, img
const std::vector<std::string>& Initial(); // name, country, level, c, h1, h2, h3, s, img
} // namespace USER_DATA

class CompositeServer {
  public:
    using ReplyCallback = ParseServer::ReplyCallback;
    // The answer of a flow: the failing ParseReply, or the inbox delete's result event.
    struct FlowResult {
        std::optional<ParseReply> reply;
        std::optional<DbEvent> event;
        bool isError() const { return reply ? reply->isError : (!event || event->isError); }
    };
    using FlowCallback = std::function<void(const FlowResult&)>;

    CompositeServer(std::shared_ptr<ParseServer> parseServer,
                    std::shared_ptr<FirebaseServer> firebaseServer);

    void getUserData(const std::string& userId, const std::vector<std::string>& fields,
                     ReplyCallback cb);
    // fields may hold the DELETE marker of social/DBs.
    void setUserData(const std::string& userId, const nlohmann::json& fields, ReplyCallback cb);
    void getUserScore(const std::string& userId, ReplyCallback cb);
    void getFriendsData(const std::string& userId, const std::vector<std::string>& returnFields,
                        ParseServer::FriendsCallback cb);

    // The request goes into the player's own inbox; cb() after the write.
    void registerFriendRequest(const std::string& myId, const std::string& senderId, bool byLink,
                               std::function<void()> cb);
    // The sender joins the player's list; then (by link) a normal request goes to the sender's
    // inbox and the accepted entry is deleted. cb gets the friend-list change's reply.
    void acceptFriendRequest(const std::string& myId, const std::string& senderId, bool byLink,
                             ReplyCallback cb);
    void rejectFriendRequest(const std::string& myId, const std::string& senderId, FlowCallback cb);
    void removeFriend(const std::string& myId, const std::string& friendId, FlowCallback cb);
    Promise getAllFriendRequests(const std::string& userId, FirebaseServer::InboxOptions opts = {});
    void startInvitesListener(const std::string& userId);
    void stopInvitesListener(const std::string& userId);

    ParseServer& parseServer() { return *m_parseServer; }
    FirebaseServer& firebaseServer() { return *m_firebaseServer; }

  private:
    static bool dualRemove();
    std::shared_ptr<ParseServer> m_parseServer;
    std::shared_ptr<FirebaseServer> m_firebaseServer;
};

} // namespace vendrix
