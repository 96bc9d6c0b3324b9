/*
 * Keeps friend requests as small database entries, one per sender under the receiver's inbox path.
 * Writes from addRequest() and addReturnRequest() meet in writeRequest(), which checks both ids
 * before they become part of a path; deletes, reads and the listener make their own check. Reads
 * are shared while in flight and pass through entriesOf(), which brings both result shapes into
 * one sorted list. One-time operations use m_db, while the live listener runs on m_pluginDb.
 */
#include "social/FirebaseServer.h"

#include <algorithm>

#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/user_ids.h"
#include "engine/clock.h"
#include "engine/log.h"

namespace vendrix {

using json = nlohmann::json;

json FriendRequestEntry::toJson() const {
    json j = {{"id", id}, {"byLink", byLink}};
    // A missing timestamp is written as null, which fromJson() reads back as missing because it
    // accepts just numbers.
    j["timestamp"] = timestamp ? json(*timestamp) : json();
    return j;
}

FriendRequestEntry FriendRequestEntry::fromJson(const json& j) {
    FriendRequestEntry e;
    if (!j.is_object()) return e;
    e.id = j.value("id", "");
    if (j.contains("timestamp") && j["timestamp"].is_number())
        e.timestamp = j["timestamp"].get<double>();
    e.byLink = j.value("byLink", false);
    return e;
}

FirebaseServer::FirebaseServer(std::shared_ptr<IDatabase> db,
                               std::shared_ptr<FirebaseDbPlugin> pluginDb)
    : m_db(std::move(db)), m_pluginDb(std::move(pluginDb)) {}

bool FirebaseServer::isValidUserId(std::string_view id) {
    return user_ids::isWellFormed(id);
}

std::string FirebaseServer::inboxPath(const std::string& userId) {
    return "requests/" + userId;
}

void FirebaseServer::addRequest(const std::string& toId, const std::string& fromId, bool byLink,
                                std::function<void()> cb) {
    json value;
    if (byLink) {
        double offset =
            app_configuration::getNumber(app_configuration::linkInviteOffset).value_or(864000);
        // Link requests are dated back by the configured seconds, turned into milliseconds. The
        // default of 864000 s puts t ten days before the server time, so the entry sorts below
        // fresh plain requests.
        value = {{"s", "1"},
                 {"t", static_cast<double>(NetworkClock::serverTimeStamp()) - offset * 1000}};
    } else {
        // The database replaces this placeholder with its own clock when it writes, so the device
        // clock plays no part.
        value = {{"t", {{".sv", "timestamp"}}}};
    }
    writeRequest(toId, fromId, std::move(value), std::move(cb));
}

void FirebaseServer::addReturnRequest(const std::string& toId, const std::string& fromId,
                                      std::function<void()> cb) {
    // In a merging update a null removes the child, which is how s is dropped; leaving it out
    // would keep the old value.
    writeRequest(toId, fromId, json{{"t", {{".sv", "timestamp"}}}, {"s", nullptr}}, std::move(cb));
}

void FirebaseServer::writeRequest(const std::string& toId, const std::string& fromId, json value,
                                  std::function<void()> cb) {
    // A refused write still calls cb, at once and before this method returns, so a caller waiting
    // for it is not left hanging.
    if (!isValidUserId(toId) || !isValidUserId(fromId)) {
        engine::logLine("friend request not written: not a valid user id");
        if (cb) cb();
        return;
    }
    m_db->update(inboxPath(toId) + "/" + fromId, value, [cb](const DbEvent& e) {
        if (e.isError) engine::logLine("friend request not written: " + e.describe());
        if (cb) cb();
    });
}

void FirebaseServer::deleteRequest(const std::string& toId, const std::string& fromId,
                                   IDatabase::EventCallback cb) {
    if (!isValidUserId(toId) || !isValidUserId(fromId)) {
        DbEvent e;
        e.isError = true;
        e.error = "not a valid user id";
        engine::logLine("friend request not deleted: not a valid user id");
        if (cb) cb(e);
        return;
    }
    m_db->remove(inboxPath(toId) + "/" + fromId, std::move(cb));
}

// Accepts the list that FirebaseDbRest::queryResult() builds, with the key in "id", and a record
// keyed by sender. A child that is not an object still gives an entry, with no timestamp and
// byLink false.
std::vector<FriendRequestEntry> FirebaseServer::entriesOf(const json& result) {
    std::vector<FriendRequestEntry> out;
    auto add = [&](const std::string& key, const json& child) {
        // The key is the sender; an entry whose key is no account id is nobody's request.
        if (!isValidUserId(key)) return;
        FriendRequestEntry e;
        e.id = key;
        if (child.is_object()) {
            if (child.contains("t") && child["t"].is_number())
                e.timestamp = child["t"].get<double>();
            e.byLink = child.contains("s") && child["s"] == "1";
        }
        out.push_back(std::move(e));
    };
    if (result.is_array()) {
        for (auto& child : result)
            if (child.is_object() && child.contains("id") && child["id"].is_string())
                add(child["id"], child);
    } else if (result.is_object()) {
        for (auto& [key, child] : result.items())
            add(key, child);
    }
    // Entries without a timestamp count as 0 and go behind those with a positive one; equal times
    // keep their order. Times 300, none, 500 come out as 500, 300, none.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        return a.timestamp.value_or(0) > b.timestamp.value_or(0);
    });
    return out;
}

Promise FirebaseServer::getAllFriendRequests(const std::string& userId, InboxOptions opts) {
    auto inFlight = m_inFlight;
    // A call made during a read gets that read's promise, so its own opts have no effect.
    if (auto it = inFlight->find(userId); it != inFlight->end()) return it->second;
    Promise p;
    if (!isValidUserId(userId)) {
        p.rejectWith("Error fetching friend requests: not a valid user id");
        return p;
    }
    (*inFlight)[userId] = p;
    // The promise is already in the map here: a back-end that answers inside query() erases it
    // again, whereas entering it afterwards would leave a settled promise there for good.
    DbQueryOptions q;
    if (opts.limit) {
        q.sort = "byChild";
        q.sortChild = "t";
        q.limitedToLast = 20;
        // Seconds plus one day, then milliseconds to match t: a device at 1700000000 s gives
        // 1700086400000. The extra day keeps entries stamped by a server whose clock runs ahead of
        // the device.
        q.endingAtValue = (engine::Clock::get().deviceUnixSeconds() + 86400) * 1000;
    }
    m_db->query(inboxPath(userId), q, [inFlight, userId, p](const DbResult& r) {
        // Erased before the promise settles, so a callback that asks again starts a new read. The
        // lambda holds the map itself and does not need this server to be alive.
        inFlight->erase(userId);
        if (r.isError || r.result.is_null()) {
            std::string why = r.errorMessage.empty() ? "Unknown error" : r.errorMessage;
            p.rejectWith("Error fetching friend requests: " + why);
            return;
        }
        json list = json::array();
        for (auto& e : entriesOf(r.result))
            list.push_back(e.toJson());
        p.resolveWith(json{{"result", list}, {"isError", false}});
    });
    return p;
}

void FirebaseServer::startInvitesListener(const std::string& userId) {
    if (!isValidUserId(userId)) {
        engine::logLine("invites listener not started: not a valid user id");
        return;
    }
    DbQueryOptions q;
    q.sort = "byChild";
    q.sortChild = "t";
    // Without a configured count the listener covers the last two entries by t.
    q.limitedToLast = static_cast<int>(
        app_configuration::getNumber(app_configuration::InviteFetchCount).value_or(2));
    m_pluginDb->setListener(inboxPath(userId), q);
}

// The plug-in back-end keeps a single listened path, so the user id is not needed and whichever
// listener is set gets stopped.
void FirebaseServer::stopInvitesListener(const std::string&) {
    m_pluginDb->setListener(std::nullopt);
}

} // namespace vendrix
