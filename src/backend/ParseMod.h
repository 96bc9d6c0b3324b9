// The per-player row calls over the backend's REST API: a player's row in a class is the one
// whose userId field holds the player's account id. The object ids behind those rows stay inside
// this layer (ObjectIdMapper); a cached id that turned stale is dropped and the call made once
// more. A row is created only when the server said that none exists. Offers every generic call
// of ParseModBase as well.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ObjectIdMapper.h"
#include "backend/ParseModBase.h"

namespace vendrix {

class ParseMod : public ParseModBase {
  public:
    using ReplyCallback = std::function<void(const ParseReply&)>;

    // Parse's error code for a value that a unique index already holds.
    static constexpr int kDuplicateValue = 137;

    static ParseMod& getInstance();

    // Configures the connection (only the first call has an effect) and makes the id mapper.
    void init(std::string serverUrl, std::string applicationId, std::string restApiKey);

    // With cb: the id look-up, answered through cb. Without: the cached id, with no request.
    std::optional<std::string> getObjId(std::string_view className, std::string_view userId,
                                        ReplyCallback cb = {});
    void setObjId(std::string_view className, std::string_view userId, std::string_view objectId);

    // Writes the fields of data (a record; Parse operators and pointers pass unchanged) into the
    // player's row. A player the server has no row for gets one, made from data plus userId
    // (created = true). A look-up that failed otherwise (no reply, a server error) is answered
    // as it failed: a transient failure never makes a second row. A create refused because
    // another create made the row first looks the row up once more and updates it. The writes
    // carry the ID token of `tokens` (the signed-in account's when empty). Writes to one row run
    // one after another, in the order they were asked for, so an older write never lands last.
    void updateObjectWithUserId(std::string_view className, std::string_view userId,
                                nlohmann::json data, ReplyCallback cb, TokenSource tokens = {});
    // Reads the listed fields of the player's row (all fields when keys is empty). A player
    // without a row gets NOT_FOUND.
    void getObjectWithUserId(std::string_view className, std::string_view userId,
                             std::vector<std::string> keys, ReplyCallback cb);

    ObjectIdMapper& objectIds();

    // Forgets the connection and the mapper: what a new run sees (tests).
    static void resetForNewRun();

  private:
    ParseMod() = default;
    void update(std::string cls, std::string uid, nlohmann::json data, ReplyCallback cb,
                bool repeat, TokenSource tokens);
    void create(std::string cls, std::string uid, nlohmann::json data, ReplyCallback cb,
                TokenSource tokens);
    void updateAfterLostRace(std::string cls, std::string uid, nlohmann::json data,
                             ReplyCallback cb, TokenSource tokens);
    void read(std::string cls, std::string uid, std::vector<std::string> keys, ReplyCallback cb,
              bool repeat);
    std::shared_ptr<ObjectIdMapper> mapper();

    void nextWrite(const std::string& row, unsigned run);

    std::shared_ptr<ObjectIdMapper> m_ids;
    // The writes waiting per row ("class\nuserId"); the front one is in flight.
    std::map<std::string, std::deque<std::function<void()>>> m_writes;
    unsigned m_run = 0; // a reply of an earlier run never starts this run's writes
};

} // namespace vendrix
