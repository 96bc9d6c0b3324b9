/*
 * Turns requests about a player's rows into calls on the shared ParseMod, naming the backend
 * class, the account id and the fields. Plain reads and writes are one call whose reply goes to
 * the caller's callback. Changing a friend takes two, because the friend's row must first be
 * looked up for its object id. Fetching the friends' records goes through a cloud function and
 * also refreshes the object id remembered for the player's own list row.
 */
#include "social/ParseServer.h"

namespace vendrix {

using json = nlohmann::json;

void ParseServer::setUserData(const std::string& userId, const json& fields, ReplyCallback cb) {
    mod().updateObjectWithUserId("QZ_User", userId, fields, std::move(cb), m_tokens);
}

void ParseServer::getUserData(const std::string& userId, const std::vector<std::string>& keys,
                              ReplyCallback cb) {
    mod().getObjectWithUserId("QZ_User", userId, keys, std::move(cb));
}

void ParseServer::getUserScore(const std::string& userId, ReplyCallback cb) {
    mod().getObjectWithUserId("QZ_User", userId, {"level"}, std::move(cb));
}

void ParseServer::getDynamicLink(const std::string& userId, ReplyCallback cb) {
    mod().getObjectWithUserId("QZ_DLG", userId, {"dl"}, std::move(cb));
}

void ParseServer::setDynamicLink(const std::string& userId, const std::string& path,
                                 ReplyCallback cb) {
    mod().updateObjectWithUserId("QZ_DLG", userId, json{{"dl", path}}, std::move(cb), m_tokens);
}

void ParseServer::saveEmail(const std::string& userId, const std::string& email, ReplyCallback cb) {
    mod().updateObjectWithUserId("QZ_IDs", userId, json{{"e", email}}, std::move(cb), m_tokens);
}

void ParseServer::changeFriends(const std::string& userId, const std::string& friendId,
                                const char* op, ReplyCallback cb) {
    // Copied into a string because the callback may run after this call has returned. The token
    // source is captured by value for the same reason, so this object need not outlive the
    // look-up.
    std::string o = op;
    mod().getObjId(
        "QZ_User", friendId, [userId, o, cb, tokens = m_tokens](const ParseReply& found) {
            // A reply without an object id stops here too, since no pointer can be built from it.
            if (found.isError || found.objectId.empty()) {
                if (cb) cb(found);
                return;
            }
            json pointer = {
                {"__type", "Pointer"}, {"className", "QZ_User"}, {"objectId", found.objectId}};
            // For "AddUnique" and a friend row x1 this gives {"friends": {"__op": "AddUnique",
            // "objects": [pointer to x1]}}. The backend edits the stored list itself, so the list
            // is not read first.
            json change = {{"friends", {{"__op", o}, {"objects", json::array({pointer})}}}};
            mod().updateObjectWithUserId("QZ_Friends", userId, change, cb, tokens);
        });
}

void ParseServer::addFriend(const std::string& userId, const std::string& friendId,
                            ReplyCallback cb) {
    changeFriends(userId, friendId, "AddUnique", std::move(cb));
}

void ParseServer::removeFriend(const std::string& userId, const std::string& friendId,
                               ReplyCallback cb) {
    changeFriends(userId, friendId, "Remove", std::move(cb));
}

void ParseServer::getFriendsData(const std::string& userId,
                                 const std::vector<std::string>& returnFields, FriendsCallback cb) {
    auto cached = mod().getObjId("QZ_Friends", userId);
    json request = {{"userId", userId}, {"returnFields", returnFields}};
    if (cached) request["objectId"] = *cached;
    mod().callCloud(
        "getFriends", request,
        [userId, cached, cb](const std::optional<json>& answer) {
            // No answer at all reaches the callback as JSON null.
            if (!answer || !answer->is_object() || answer->contains("error")) {
                if (cb) cb(answer.value_or(json()));
                return;
            }
            if (answer->contains("objectId") && (*answer)["objectId"].is_string()) {
                std::string id = (*answer)["objectId"];
                // Done even without a callback, so that the next request can send the current id.
                if (!cached || *cached != id) mod().setObjId("QZ_Friends", userId, id);
            }
            if (cb) {
                if (answer->contains("friends") && (*answer)["friends"].is_array())
                    cb((*answer)["friends"]);
                else
                    cb(*answer);
            }
        },
        m_tokens);
}

} // namespace vendrix
