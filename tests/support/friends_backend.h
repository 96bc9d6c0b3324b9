// A backend kept in this process that answers the friend features as the real one does: the
// players' public records, each player's friend list (one-way, as the "QZ_Friends" rows hold
// them) and each player's friend-request inbox. A test fills it, may hold any kind of answer to
// release it later, and makes calls fail. Used by the friends dialog's scenarios and benchmark.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Promise.h"
#include "social/FriendsManager.h"
#include "social/Invite.h"
#include "social/UserData.h"

namespace vendrix::testing {

// Plays the server side of the friend features from plain containers that a test fills and
// inspects. install() hooks lambdas into UserData, FriendsManager and Invite; each passes its work
// to answer(), which logs the kind and either runs the work at once or parks it for release(). The
// work reads the containers and the failure set when it runs, so a held call sees what the test
// changed in the meantime. The lambdas capture this object, so uninstall() has to come before it
// is destroyed.
class FriendsBackend {
  public:
    struct Request {
        std::string sender;
        double t = 0;
        bool byLink = false;
    };
    // Players' public records by id.
    std::map<std::string, nlohmann::json> records;
    // Who each player has added.
    std::map<std::string, std::set<std::string>> lists;
    // Each player's inbox, newest last.
    std::map<std::string, std::vector<Request>> inbox;
    // Calls that fail with a network error, by kind: "records", "friends", "requests", "accept",
    // "reject", "remove".
    std::set<std::string> failing;
    // Kinds whose answers wait in `held` until release() (in the order they were asked).
    std::set<std::string> holding;
    std::deque<std::pair<std::string, std::function<void()>>> held;
    // Kinds in the order asked, written before the hold and failure checks, so held and failed
    // calls count too. Nothing here clears it.
    std::vector<std::string> calls;

    // Replaces the whole record of an id that already exists.
    void player(const std::string& id, const std::string& name, long long level,
                const std::string& country = "") {
        records[id] = {{"userId", id}, {"name", name}, {"level", level}, {"country", country}};
    }
    // Writes both directions, since a list holds one side of a friendship.
    void befriend(const std::string& a, const std::string& b) {
        lists[a].insert(b);
        lists[b].insert(a);
    }
    // Leaves the lists alone and does not look for duplicates: asking twice from the same sender
    // gives two entries.
    void request(const std::string& to, const std::string& from, double t, bool byLink = false) {
        inbox[to].push_back({from, t, byLink});
    }
    // Looks the inbox up with find, as operator[] would add an empty one and cannot be used in a
    // const method.
    bool hasRequest(const std::string& to, const std::string& from) const {
        auto it = inbox.find(to);
        if (it == inbox.end()) return false;
        for (const auto& r : it->second)
            if (r.sender == from) return true;
        return false;
    }
    // Answers the oldest held call of kind (any kind when empty); false when none waits.
    bool release(const std::string& kind = "") {
        for (auto it = held.begin(); it != held.end(); ++it)
            if (kind.empty() || it->first == kind) {
                // The work is moved out and its entry erased before it runs, because its callback
                // may make a new call that is held as well, and adding to the deque would
                // invalidate the iterator.
                auto fn = std::move(it->second);
                held.erase(it);
                fn();
                return true;
            }
        return false;
    }

    void install() {
        UserData::setBackend(
            {[this](const std::string& id, const std::vector<std::string>&, auto cb) {
                 // The requested field names are ignored and the full record goes back. An unknown
                 // id gives NOT_FOUND here, while the second lookup below reports it as a network
                 // error.
                 answer("records", [this, id, cb] {
                     if (failing.contains("records"))
                         return cb(ParseReply::failure(Status::NETWORK_ERROR, "offline"));
                     auto it = records.find(id);
                     if (it == records.end())
                         return cb(ParseReply::failure(Status::NOT_FOUND, "no row"));
                     ParseReply r;
                     r.status = Status::SUCCESS;
                     r.data = it->second;
                     cb(r);
                 });
             },
             [this](const std::string& id, auto cb) {
                 answer("records", [this, id, cb] {
                     auto it = records.find(id);
                     if (failing.contains("records") || it == records.end())
                         return cb(ParseReply::failure(Status::NETWORK_ERROR, "offline"));
                     ParseReply r;
                     r.status = Status::SUCCESS;
                     // This lookup returns just the id and the level, without name or country.
                     r.data = nlohmann::json{{"userId", id}, {"level", it->second["level"]}};
                     cb(r);
                 });
             }});
        // Success is an array and failure an object with an "error" key. Friends without a record
        // are left out, so a list of two ids with one record gives one entry.
        FriendsManager::setBackend([this](const std::string& id, const auto&, auto cb) {
            answer("friends", [this, id, cb] {
                if (failing.contains("friends")) return cb(nlohmann::json{{"error", "offline"}});
                nlohmann::json out = nlohmann::json::array();
                for (const auto& f : lists[id])
                    if (records.contains(f)) out.push_back(records[f]);
                cb(out);
            });
        });
        Invite::Server s;
        s.getAllFriendRequests = [this](const std::string& id, InboxOptions) {
            Promise p;
            // Unless the kind is held, the promise is settled before it is returned to the caller.
            answer("requests", [this, id, p] {
                if (failing.contains("requests")) return p.rejectWith("Network error");
                nlohmann::json list = nlohmann::json::array();
                auto& box = inbox[id];
                // Walks backwards to send the newest first: requests added from a, then b, are
                // listed as b, a.
                for (auto it = box.rbegin(); it != box.rend(); ++it)
                    list.push_back(
                        {{"id", it->sender}, {"timestamp", it->t}, {"byLink", it->byLink}});
                p.resolveWith(nlohmann::json{{"result", list}, {"isError", false}});
            });
            return p;
        };
        s.acceptFriendRequest = [this](const std::string& me, const std::string& sender, bool,
                                       auto cb) {
            answer("accept", [this, me, sender, cb] {
                if (failing.contains("accept"))
                    return cb(ParseReply::failure(Status::NETWORK_ERROR, "offline"));
                // A sender without a record fails the accept and leaves both the request and the
                // list as they were.
                if (!records.contains(sender))
                    return cb(ParseReply::failure(Status::NOT_FOUND, "no row"));
                // Adds one direction only; the sender's own list is not touched, so a test that
                // wants a mutual friendship must have put "me" there beforehand.
                lists[me].insert(sender);
                drop(me, sender);
                ParseReply r;
                r.status = Status::SUCCESS;
                cb(r);
            });
        };
        s.rejectFriendRequest = [this](const std::string& me, const std::string& sender, auto cb) {
            answer("reject", [this, me, sender, cb] {
                CompositeServer::FlowResult r;
                if (failing.contains("reject")) {
                    r.reply = ParseReply::failure(Status::NETWORK_ERROR, "offline");
                } else {
                    // Rejecting also takes the player off the sender's list, undoing the sender's
                    // side of the friendship.
                    lists[sender].erase(me);
                    drop(me, sender);
                    // Success is told by a set event, failure by the reply; removeFriend below
                    // follows the same form.
                    r.event = DbEvent{};
                }
                cb(r);
            });
        };
        s.removeFriend = [this](const std::string& me, const std::string& other, auto cb) {
            answer("remove", [this, me, other, cb] {
                CompositeServer::FlowResult r;
                if (failing.contains("remove")) {
                    r.reply = ParseReply::failure(Status::NETWORK_ERROR, "offline");
                } else {
                    // Both directions go, while requests waiting in either inbox stay.
                    lists[me].erase(other);
                    lists[other].erase(me);
                    r.event = DbEvent{};
                }
                cb(r);
            });
        };
        Invite::setServer(std::move(s));
    }
    static void uninstall() {
        UserData::setBackend({});
        FriendsManager::setBackend({});
        Invite::setServer({});
    }

  private:
    // Without a hold the callback runs before the asking call returns. Taking a kind out of the
    // holding set does not free calls already parked, so a later call can be answered ahead of
    // them.
    void answer(const std::string& kind, std::function<void()> fn) {
        calls.push_back(kind);
        if (holding.contains(kind))
            held.emplace_back(kind, std::move(fn));
        else
            fn();
    }
    // Removes every request from that sender, so duplicates go together.
    void drop(const std::string& to, const std::string& from) {
        std::erase_if(inbox[to], [&](const Request& r) { return r.sender == from; });
    }
};

} // namespace vendrix::testing
