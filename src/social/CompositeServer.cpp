/*
 * Passes calls that need one backend straight to it and chains the calls of the flows that need
 * both. In accepting, rejecting and removing, the inbox is touched from the reply callback of the
 * friend-list change, so a failed change leaves the inbox as it was. The callbacks hold copies of
 * the shared pointers and ids instead of this object, so a flow under way can finish even after
 * the CompositeServer is destroyed.
 */
#include "social/CompositeServer.h"

#include "core/app_configuration.h"

namespace vendrix {

using json = nlohmann::json;

namespace USER_DATA {
// The lists are function-local statics, built at the first call and kept until the program ends,
// so callers may hold the returned reference.
const std::vector<std::string>& Score() {
    static const std::vector<std::string> v = {"userId", "level"};
    return v;
}
const std::vector<std::string>& All() {
    static const std::vector<std::string> v = {"userId", "level", "country", "name", "img"};
    return v;
}
const std::vector<std::string>& Initial() {
    static const std::vector<std::string> v = {"name", "country", "level", "c",  "h1",
                                               "h2",   "h3",      "s",     "img"};
    return v;
}
} // namespace USER_DATA

namespace {
const char* kNotValid = "User is not valid";

// Both ids are checked because the flows pass them in either order: each can be the owner of a
// list or inbox in one call and the entry in the next.
bool validPair(const std::string& a, const std::string& b) {
    return FirebaseServer::isValidUserId(a) && FirebaseServer::isValidUserId(b);
}
} // namespace

CompositeServer::CompositeServer(std::shared_ptr<ParseServer> parseServer,
                                 std::shared_ptr<FirebaseServer> firebaseServer)
    : m_parseServer(std::move(parseServer)), m_firebaseServer(std::move(firebaseServer)) {}

bool CompositeServer::dualRemove() {
    // An absent setting counts as true, so both friend lists are cleaned unless the configuration
    // turns it off.
    return app_configuration::getBool(app_configuration::friendsDualRemove).value_or(true);
}

void CompositeServer::getUserData(const std::string& userId, const std::vector<std::string>& fields,
                                  ReplyCallback cb) {
    m_parseServer->getUserData(userId, fields, std::move(cb));
}

void CompositeServer::setUserData(const std::string& userId, const json& fields, ReplyCallback cb) {
    m_parseServer->setUserData(userId, fields, std::move(cb));
}

void CompositeServer::getUserScore(const std::string& userId, ReplyCallback cb) {
    m_parseServer->getUserScore(userId, std::move(cb));
}

void CompositeServer::getFriendsData(const std::string& userId,
                                     const std::vector<std::string>& returnFields,
                                     ParseServer::FriendsCallback cb) {
    m_parseServer->getFriendsData(userId, returnFields, std::move(cb));
}

void CompositeServer::registerFriendRequest(const std::string& myId, const std::string& senderId,
                                            bool byLink, std::function<void()> cb) {
    m_firebaseServer->addRequest(myId, senderId, byLink, std::move(cb));
}

void CompositeServer::acceptFriendRequest(const std::string& myId, const std::string& senderId,
                                          bool byLink, ReplyCallback cb) {
    if (!validPair(myId, senderId)) {
        if (cb) cb(ParseReply::refusal(kNotValid));
        return;
    }
    auto fb = m_firebaseServer;
    m_parseServer->addFriend(myId, senderId, [fb, myId, senderId, byLink, cb](const ParseReply& r) {
        if (!r.isError) {
            // The ids are swapped here: if A accepts B's link, B is on A's list by now, the return
            // request goes to B's inbox, and the next line deletes B's entry from A's inbox.
            if (byLink) fb->addReturnRequest(senderId, myId);
            fb->deleteRequest(myId, senderId);
        }
        // This reply tells of the friend list alone; the inbox calls above get no callback, so
        // their outcome does not reach the caller.
        if (cb) cb(r);
    });
}

void CompositeServer::rejectFriendRequest(const std::string& myId, const std::string& senderId,
                                          FlowCallback cb) {
    if (!validPair(myId, senderId)) {
        if (cb) cb(FlowResult{ParseReply::refusal(kNotValid), std::nullopt});
        return;
    }
    auto fb = m_firebaseServer;
    // Shared by both paths below: run at once without dual removal, else after the friend-list
    // change has succeeded.
    auto deleteIt = [fb, myId, senderId, cb] {
        fb->deleteRequest(myId, senderId, [cb](const DbEvent& e) {
            if (cb) cb(FlowResult{std::nullopt, e});
        });
    };
    if (!dualRemove()) return deleteIt();
    // The sender's id comes first, so the player is taken off the sender's list, the reverse of
    // the first call in removeFriend.
    m_parseServer->removeFriend(senderId, myId, [cb, deleteIt](const ParseReply& r) {
        if (r.isError) {
            if (cb) cb(FlowResult{r, std::nullopt});
            return;
        }
        deleteIt();
    });
}

void CompositeServer::removeFriend(const std::string& myId, const std::string& friendId,
                                   FlowCallback cb) {
    if (!validPair(myId, friendId)) {
        if (cb) cb(FlowResult{ParseReply::refusal(kNotValid), std::nullopt});
        return;
    }
    auto fb = m_firebaseServer;
    auto ps = m_parseServer;
    // Read before the request goes out, so a configuration change while waiting does not alter a
    // flow already begun.
    bool dual = dualRemove();
    m_parseServer->removeFriend(myId, friendId,
                                [fb, ps, myId, friendId, dual, cb](const ParseReply& r) {
                                    if (r.isError) {
                                        if (cb) cb(FlowResult{r, std::nullopt});
                                        return;
                                    }
                                    // Clears a request from the player that may still wait in the
                                    // friend's inbox; the result of this delete is what the caller
                                    // gets.
                                    fb->deleteRequest(friendId, myId, [cb](const DbEvent& e) {
                                        if (cb) cb(FlowResult{std::nullopt, e});
                                    });
                                    // The friend's own list is cleaned with an empty callback, so
                                    // the flow's result does not depend on it.
                                    if (dual) ps->removeFriend(friendId, myId, {});
                                });
}

Promise CompositeServer::getAllFriendRequests(const std::string& userId,
                                              FirebaseServer::InboxOptions opts) {
    return m_firebaseServer->getAllFriendRequests(userId, opts);
}

void CompositeServer::startInvitesListener(const std::string& userId) {
    m_firebaseServer->startInvitesListener(userId);
}

void CompositeServer::stopInvitesListener(const std::string& userId) {
    m_firebaseServer->stopInvitesListener(userId);
}

} // namespace vendrix
