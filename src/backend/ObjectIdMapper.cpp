/*
 * Finds the object id behind a class and user id, from a cache when it can and otherwise by a
 * query whose result it stores. Both paths answer through the same ParseReply, where fromCache
 * tells the caller whether the id may be stale. A caller that finds a cached id dead must call
 * remove before it looks again, or the same id comes back.
 */
#include "backend/ObjectIdMapper.h"

#include <algorithm>

#include "backend/ParseModBase.h"

namespace vendrix {

namespace rh = ParseResponseHandler;

ObjectIdMapper::ObjectIdMapper(ParseModBase& rest)
    : m_rest(rest), m_cache(std::make_shared<DataCache>(
                        DataCache::Options{"parse_objects_id", kEntryHours, false})) {}

// Class and user joined by an underscore: "Player" and "u1" give "Player_u1". Reading, storing and
// removing all build the key here, so a change of format orphans the entries already stored.
std::string ObjectIdMapper::cacheKey(std::string_view className, std::string_view userId) {
    std::string key(className);
    key += '_';
    key += userId;
    return key;
}

std::optional<std::string> ObjectIdMapper::get(std::string_view className,
                                               std::string_view userId) {
    auto v = m_cache->get(cacheKey(className, userId));
    // A damaged entry (not a text, or empty) counts as none.
    if (!v || !v->is_string() || v->get<std::string>().empty()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::string> ObjectIdMapper::get(std::string_view className, std::string_view userId,
                                               const std::vector<std::string>& extraKeys,
                                               ReplyCallback cb) {
    if (auto cached = get(className, userId)) {
        ParseReply r = ParseReply::success(*cached);
        r.fromCache = true;
        // On a hit the callback runs inside this call, so a caller must be ready for its answer
        // before get returns. The extra keys are not fetched in this case and the reply carries no
        // data.
        if (cb) cb(r);
        return cached;
    }
    query(className, userId, extraKeys, std::move(cb));
    return std::nullopt;
}

void ObjectIdMapper::query(std::string_view className, std::string_view userId,
                           const std::vector<std::string>& extraKeys, ReplyCallback cb) {
    // The id is always asked for, and a key that repeats is sent once: extra keys "objectId",
    // "name", "name" give "objectId", "name".
    std::vector<std::string> keys{"objectId"};
    for (const auto& k : extraKeys)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    bool withData = !extraKeys.empty();
    // The closure holds the cache and copies of both names but not this mapper, because the views
    // and the mapper may be gone when the reply comes.
    m_rest.queryKeys(
        className, {{"userId", std::string(userId)}}, keys,
        [cache = m_cache, cls = std::string(className), uid = std::string(userId), withData,
         cb = std::move(cb)](const rh::RawReply& raw) {
            auto c = rh::handleQueryKeys(raw);
            if (c.status != Status::SUCCESS) {
                if (cb) cb(ParseReply::failure(c.status, c.message()));
                return;
            }
            // The query sets no order: whichever row the server lists first is the player's.
            const auto& first = c.value.front();
            auto id = first.is_object() ? first.find("objectId") : first.end();
            // The object test comes first, since a field can be looked up only in an object. An
            // empty id is refused here, as get would treat it as no entry.
            if (!first.is_object() || id == first.end() || !id->is_string() ||
                id->get<std::string>().empty()) {
                if (cb)
                    cb(ParseReply::failure(Status::UNKNOWN_ERROR, "Unexpected response format"));
                return;
            }
            std::string objectId = id->get<std::string>();
            // Stored before the callback runs, so a look-up made from inside the callback already
            // hits the cache.
            cache->add(cacheKey(cls, uid), objectId, kEntryHours);
            ParseReply r = ParseReply::success(objectId);
            if (withData) r.data = first;
            if (cb) cb(r);
        });
}

void ObjectIdMapper::add(std::string_view className, std::string_view userId,
                         std::string_view objectId) {
    m_cache->add(cacheKey(className, userId), std::string(objectId), kEntryHours);
}

void ObjectIdMapper::remove(std::string_view className, std::string_view userId) {
    m_cache->remove(cacheKey(className, userId));
}

} // namespace vendrix
