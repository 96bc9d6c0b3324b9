// The player's rows on the backend, by account id: the public record "QZ_User", the friend list
// "QZ_Friends" (pointers to QZ_User rows, changed only with AddUnique / Remove), the invite link
// path "QZ_DLG" and the e-mail address "QZ_IDs"; and the friends' records through the cloud
// function "getFriends". Callbacks get a ParseReply unless said otherwise. Writes carry the ID
// token of the player this object acts for: the signed-in account's, unless made for another.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ParseMod.h"

namespace vendrix {

class ParseServer {
  public:
    using ReplyCallback = ParseMod::ReplyCallback;
    // The friends' records (a list), or the failure answer (a record with error, or null).
    using FriendsCallback = std::function<void(const nlohmann::json&)>;
    using TokenSource = ParseMod::TokenSource;

    ParseServer() = default;
    // Acting for another player (a second player on one machine, in tests).
    explicit ParseServer(TokenSource tokens) : m_tokens(std::move(tokens)) {}

    void setUserData(const std::string& userId, const nlohmann::json& fields, ReplyCallback cb);
    void getUserData(const std::string& userId, const std::vector<std::string>& keys,
                     ReplyCallback cb);
    void getUserScore(const std::string& userId, ReplyCallback cb);
    void getDynamicLink(const std::string& userId, ReplyCallback cb);
    void setDynamicLink(const std::string& userId, const std::string& path, ReplyCallback cb);
    void saveEmail(const std::string& userId, const std::string& email, ReplyCallback cb);
    // A friend without a QZ_User row answers the look-up's NOT_FOUND and nothing is written.
    void addFriend(const std::string& userId, const std::string& friendId, ReplyCallback cb);
    void removeFriend(const std::string& userId, const std::string& friendId, ReplyCallback cb);
    void getFriendsData(const std::string& userId, const std::vector<std::string>& returnFields,
                        FriendsCallback cb);

  private:
    void changeFriends(const std::string& userId, const std::string& friendId, const char* op,
                       ReplyCallback cb);
    static ParseMod& mod() { return ParseMod::getInstance(); }

    TokenSource m_tokens;
};

} // namespace vendrix
