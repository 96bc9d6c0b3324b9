/*
 * Answers requests for a player's public record or level from the nearest source: the player's own
 * data, then the cache, then the backend. Records and levels each have a map of running requests
 * by user id, and a later request for the same id joins the promise found there. A backend answer
 * is cached, its map entry removed and the promise resolved, in that order; the reply crosses the
 * promise as JSON and is rebuilt for each callback. A reset swaps the generation token, so answers
 * to older requests are ignored.
 */
#include "social/UserData.h"

#include <map>
#include <memory>

#include "backend/Promise.h"
#include "core/comm/comm_datasaver.h"
#include "social/CompositeServer.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"
#include "social/UserDataCache.h"

namespace vendrix::UserData {

using json = nlohmann::json;

namespace {

struct State {
    Backend backend;
    std::map<std::string, Promise> pendingUserDataRequests;
    std::map<std::string, Promise> pendingScoreRequests;
    // Bumped by resetForNewRun: an answer to an older generation's fetch is dropped.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
};

State& state() {
    static State s;
    return s;
}

// Each backend function falls back to the composite server on its own, so a Backend may set just
// one of them.
void askRecord(const std::string& userId, std::function<void(const ParseReply&)> cb) {
    auto& b = state().backend;
    if (b.getUserData) return b.getUserData(userId, USER_DATA::All(), std::move(cb));
    DBs::compositeServer().getUserData(userId, USER_DATA::All(), std::move(cb));
}

void askScore(const std::string& userId, std::function<void(const ParseReply&)> cb) {
    auto& b = state().backend;
    if (b.getUserScore) return b.getUserScore(userId, std::move(cb));
    DBs::compositeServer().getUserScore(userId, std::move(cb));
}

// The status is "SUCCESS" even when there is no data, and isError stays absent, so callers must
// look at data itself.
UserDataReply fromDevice(std::optional<json> data) {
    UserDataReply r;
    r.data = std::move(data);
    r.status = "SUCCESS";
    r.fromCache = true;
    return r;
}

// The request already running for userId, or a new one registered under it: p is set to its
// promise, and the answer says whether one was running (then nothing more is to be sent).
bool joinPending(std::map<std::string, Promise>& pending, const std::string& userId, Promise& p) {
    if (auto it = pending.find(userId); it != pending.end()) {
        p = it->second;
        return true;
    }
    // The map and the caller each keep a copy of the promise. This relies on copies sharing one
    // state, so that resolving the caller's copy reaches callbacks queued through the map's.
    pending.emplace(userId, p);
    return false;
}

// Without a callback nothing is queued, but the request still runs and can fill the cache.
void queue(const Promise& p, Callback cb) {
    if (!cb) return;
    p.onComplete([cb = std::move(cb)](const json& v) { cb(UserDataReply::fromJson(v)); });
}

// Runs fn only while the module is in the generation it was started in.
template <class F> auto whileCurrent(F fn) {
    // The token is judged by whether it has expired; the number in it is not read. State must stay
    // its only lasting owner, since another shared copy would keep old answers valid after a
    // reset.
    std::weak_ptr<int> token = state().generation;
    return [token, fn = std::move(fn)](const ParseReply& reply) {
        if (token.expired()) return;
        fn(reply);
    };
}

} // namespace

// Absent data and isError are left out instead of written as null, so fromJson finds them absent
// again.
json UserDataReply::toJson() const {
    json j = {{"status", status}, {"fromCache", fromCache}};
    if (data) j["data"] = *data;
    if (isError) j["isError"] = *isError;
    return j;
}

// Members that are missing or of the wrong type keep the struct's defaults, and null data reads as
// absent.
UserDataReply UserDataReply::fromJson(const json& j) {
    UserDataReply r;
    if (!j.is_object()) return r;
    if (auto it = j.find("data"); it != j.end() && !it->is_null()) r.data = *it;
    if (auto it = j.find("status"); it != j.end() && it->is_string()) r.status = *it;
    if (auto it = j.find("fromCache"); it != j.end() && it->is_boolean()) r.fromCache = *it;
    if (auto it = j.find("isError"); it != j.end() && it->is_boolean()) r.isError = *it;
    return r;
}

void setBackend(Backend backend) {
    state().backend = std::move(backend);
}

std::string localUserId() {
    return CurrentUserData::getId();
}

std::optional<json> localUserData() {
    return CurrentUserData::getPublicData();
}

// When the level is known it arrives twice, through the callback during the call and as the return
// value. No return value means the callback will be answered by a fetch.
std::optional<long long> getUserScore(const std::string& userId, Callback cb) {
    if (userId == localUserId()) {
        long long level = CurrentUserData::getScore();
        if (cb) cb(fromDevice(json(level)));
        return level;
    }
    if (auto level = UserDataCache::getInstance().getScore(userId)) {
        if (cb) cb(fromDevice(json(*level)));
        return level;
    }
    Promise p;
    bool running = joinPending(state().pendingScoreRequests, userId, p);
    // Queued before the request goes out, so a backend that answers within the call finds the
    // callback waiting.
    queue(p, std::move(cb));
    if (running) return std::nullopt;
    askScore(userId, whileCurrent([userId, p](const ParseReply& reply) {
                 UserDataReply out;
                 if (reply.data && reply.data->is_object()) {
                     if (auto it = reply.data->find("level");
                         it != reply.data->end() && !it->is_null())
                         out.data = *it;
                 }
                 // An answer without a level caches nothing, so the next call asks the backend
                 // again.
                 if (out.data) UserDataCache::getInstance().addScore(userId, *out.data);
                 out.isError = reply.isError;
                 out.status = std::string(toString(reply.status));
                 out.fromCache = false;
                 // Removed before resolving, so a callback that asks for the same player again
                 // does not join a request that is already finished.
                 state().pendingScoreRequests.erase(userId);
                 p.resolveWith(out.toJson());
             }));
    return std::nullopt;
}

std::optional<json> getUserData(const std::string& userId, bool ignoreExpiry, Callback cb) {
    if (userId == localUserId()) {
        auto own = localUserData();
        if (cb) cb(fromDevice(own));
        return own;
    }
    if (auto cached = UserDataCache::getInstance().getData(userId, ignoreExpiry)) {
        // The record is shared with the level's answer, which may come later.
        auto record = std::make_shared<json>(std::move(*cached));
        // With a known level the callback runs inside this call, before the record is returned.
        // Otherwise it waits for the level's fetch, and if that brings no level it gets the record
        // as cached.
        auto level = getUserScore(userId, [record, cb](const UserDataReply& r) {
            if (r.data && record->is_object()) (*record)["level"] = *r.data;
            if (cb) cb(fromDevice(*record));
        });
        if (level && record->is_object()) (*record)["level"] = *level;
        // This is a copy, so a level that arrives later reaches only the callback.
        return *record;
    }
    if (!cb) return std::nullopt;
    Promise p;
    bool running = joinPending(state().pendingUserDataRequests, userId, p);
    queue(p, std::move(cb));
    if (running) return std::nullopt;
    askRecord(userId, whileCurrent([userId, p](const ParseReply& reply) {
                  std::optional<json> data = reply.data;
                  // Data that is not an object is dropped: it is not cached, and the waiters get a
                  // reply without data.
                  if (data && data->is_object()) {
                      // "id" is taken from the record's own "userId" when that is a string, else
                      // from the id asked for. The cache key is the id asked for in both cases.
                      auto it = data->find("userId");
                      (*data)["id"] = (it != data->end() && it->is_string()) ? *it : json(userId);
                      auto& cache = UserDataCache::getInstance();
                      cache.addData(userId, *data);
                      // A level that came with the record also goes into the score cache, so a
                      // following getUserScore can do without a fetch.
                      if (data->contains("level")) cache.addScore(userId, (*data)["level"]);
                  } else {
                      data.reset();
                  }
                  UserDataReply out;
                  out.isError = reply.isError;
                  out.data = data;
                  out.status = std::string(toString(reply.status));
                  out.fromCache = false;
                  state().pendingUserDataRequests.erase(userId);
                  p.resolveWith(out.toJson());
              }));
    return std::nullopt;
}

// Waiting callbacks are dropped without an answer. Clearing the maps lets the next request go out
// afresh, and the new token makes late answers to the old ones expire.
void resetForNewRun() {
    auto& s = state();
    s.pendingUserDataRequests.clear();
    s.pendingScoreRequests.clear();
    s.generation = std::make_shared<int>(0);
}

} // namespace vendrix::UserData
