// The persistent map from (class, user id) to the backend's object id of that player's row, and
// the look-up that fills it: a cached id answers at once, else the class is queried by userId.
// Entries live 1440 hours in the data file "parse_objects_id".
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/ParseResponseHandler.h"
#include "core/comm/DataCache.h"

namespace vendrix {

class ParseModBase;

class ObjectIdMapper {
  public:
    using ReplyCallback = std::function<void(const ParseReply&)>;
    static constexpr double kEntryHours = 1440;

    explicit ObjectIdMapper(ParseModBase& rest);

    // The cached id, with no request.
    std::optional<std::string> get(std::string_view className, std::string_view userId);
    // The look-up: a cached id answers cb({objectId, fromCache}) before this returns; otherwise
    // the class is queried for the row with that userId, asking "objectId" and extraKeys. The
    // first row of the answer wins and its id is cached; with extraKeys the row comes as data.
    // Returns the cached id when there was one.
    std::optional<std::string> get(std::string_view className, std::string_view userId,
                                   const std::vector<std::string>& extraKeys, ReplyCallback cb);
    // The same without looking at the cache (after a create lost a race).
    void query(std::string_view className, std::string_view userId,
               const std::vector<std::string>& extraKeys, ReplyCallback cb);
    void add(std::string_view className, std::string_view userId, std::string_view objectId);
    void remove(std::string_view className, std::string_view userId);

    static std::string cacheKey(std::string_view className, std::string_view userId);

  private:
    ParseModBase& m_rest;
    // Shared with the replies in flight, which may arrive after the mapper is gone.
    std::shared_ptr<DataCache> m_cache;
};

} // namespace vendrix
