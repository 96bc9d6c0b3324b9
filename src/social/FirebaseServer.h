// The friend-request inbox in the realtime database: requests/<receiverId>/<senderId> = {s, t}
// (s "1" for a request registered from an invite link, t ms since the epoch). Writes, deletes and
// lists requests through one back-end and runs the live listener through the plug-in back-end.
// Every id that becomes part of a path must be a plain account id (isValidUserId); the sender of
// an entry is always its key.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/Promise.h"
#include "social/FirebaseDbPlugin.h"
#include "social/IDatabase.h"

namespace vendrix {

struct FriendRequestEntry {
    std::string id;                  // the sender's account id
    std::optional<double> timestamp; // the entry's t
    bool byLink = false;             // the entry's s is "1"

    nlohmann::json toJson() const;
    static FriendRequestEntry fromJson(const nlohmann::json& j);
};

struct InboxOptions {
    bool limit = false; // the newest 20 by t, up to a day ahead of the device clock
};

class FirebaseServer {
  public:
    using InboxOptions = vendrix::InboxOptions;

    FirebaseServer(std::shared_ptr<IDatabase> db, std::shared_ptr<FirebaseDbPlugin> pluginDb);

    // Letters, digits, "_" and "-", 1 to 128 of them: the form of an account id.
    static bool isValidUserId(std::string_view id);
    static std::string inboxPath(const std::string& userId);

    // Merges the request into requests/<toId>/<fromId>; cb() once the database answered, success
    // or not (a failed or refused write is logged).
    void addRequest(const std::string& toId, const std::string& fromId, bool byLink,
                    std::function<void()> cb = {});
    // The plain request a mutual acceptance sends back: like addRequest without byLink, but it
    // also drops an s left on the entry (an earlier dismissed link banner), so the request is no
    // longer taken for a link-made one.
    void addReturnRequest(const std::string& toId, const std::string& fromId,
                          std::function<void()> cb = {});
    void deleteRequest(const std::string& toId, const std::string& fromId,
                       IDatabase::EventCallback cb = {});
    // Fulfils with {result = [FriendRequestEntry as record...] newest first, isError = false};
    // rejects with "Error fetching friend requests: " + the reason. One read per user at a time.
    Promise getAllFriendRequests(const std::string& userId, InboxOptions opts = {});
    // The entries of a read's result (a list with ids, or a record keyed by sender).
    static std::vector<FriendRequestEntry> entriesOf(const nlohmann::json& result);

    void startInvitesListener(const std::string& userId);
    void stopInvitesListener(const std::string& userId);

    const std::shared_ptr<IDatabase>& db() const { return m_db; }

  private:
    void writeRequest(const std::string& toId, const std::string& fromId, nlohmann::json value,
                      std::function<void()> cb);
    std::shared_ptr<IDatabase> m_db;
    std::shared_ptr<FirebaseDbPlugin> m_pluginDb;
    // Reads in flight by user id; shared with their answers.
    std::shared_ptr<std::map<std::string, Promise>> m_inFlight =
        std::make_shared<std::map<std::string, Promise>>();
};

} // namespace vendrix
