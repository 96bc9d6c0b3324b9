/*
 * Reads and writes a player's row by user id, turning that id into an object id first and
 * recovering when the cached one is stale. A write goes through a queue per row, then update,
 * which looks up the id and either updates the row or creates it; nextWrite starts the following
 * write once the reply is in. Reads skip the queue, so a read asked for during a write may see the
 * row before or after it. Each recovery is tried once, after which the failure goes to the caller.
 */
#include "backend/ParseMod.h"

#include "engine/numbers.h"

namespace vendrix {

namespace rh = ParseResponseHandler;

namespace {

// Judges by the error code in the body, not by the HTTP status. A reply with no body or no code is
// no duplicate and stays an ordinary failure.
bool isDuplicateValue(const rh::RawReply& raw) {
    if (!raw.body || !raw.body->is_object()) return false;
    auto code = raw.body->find("code");
    return code != raw.body->end() &&
           engine::jsonInteger<long long>(*code) == ParseMod::kDuplicateValue;
}

ParseReply failureOf(const rh::Classification& c) {
    return ParseReply::failure(c.status, c.message());
}

} // namespace

ParseMod& ParseMod::getInstance() {
    // Never destroyed: replies in flight may still reach it at the end of a run.
    static ParseMod* p = new ParseMod();
    return *p;
}

// The base ignores a second call, and mapper() keeps the one it has, so calling this again changes
// nothing.
void ParseMod::init(std::string serverUrl, std::string applicationId, std::string restApiKey) {
    ParseModBase::init(std::move(serverUrl), std::move(applicationId), std::move(restApiKey));
    mapper();
}

void ParseMod::resetForNewRun() {
    auto& p = getInstance();
    p.resetConnection();
    p.m_ids.reset();
    // Dropping the queues discards writes that have not started, and their callbacks never run.
    // One already sent can still be answered; the raised run number then keeps that answer from
    // popping a queue of the new run.
    p.m_writes.clear();
    ++p.m_run;
}

// Made on first use, so calls before init work as well. Callers keep the shared pointer in their
// closures, which keeps the mapper alive if a reset drops it while a request is out.
std::shared_ptr<ObjectIdMapper> ParseMod::mapper() {
    if (!m_ids) m_ids = std::make_shared<ObjectIdMapper>(*this);
    return m_ids;
}

ObjectIdMapper& ParseMod::objectIds() {
    return *mapper();
}

std::optional<std::string> ParseMod::getObjId(std::string_view className, std::string_view userId,
                                              ReplyCallback cb) {
    if (!cb) return mapper()->get(className, userId);
    return mapper()->get(className, userId, {}, std::move(cb));
}

void ParseMod::setObjId(std::string_view className, std::string_view userId,
                        std::string_view objectId) {
    mapper()->add(className, userId, objectId);
}

void ParseMod::updateObjectWithUserId(std::string_view className, std::string_view userId,
                                      nlohmann::json data, ReplyCallback cb, TokenSource tokens) {
    std::string cls(className), uid(userId);
    // The line break separates the two parts of the queue key, in the form that m_writes expects.
    std::string row = cls + '\n' + uid;
    auto& queue = m_writes[row];
    // The run number is copied when the write is queued, not when it is answered, so nextWrite can
    // tell which run the write belongs to.
    queue.push_back([this, row, run = m_run, cls, uid, data = std::move(data), cb = std::move(cb),
                     tokens = std::move(tokens)] {
        update(
            cls, uid, data,
            [this, row, run, cb](const ParseReply& r) {
                // The caller hears the result while this write still heads the queue. If its
                // callback asks for another write to the row, that one finds the queue occupied
                // and waits its turn instead of starting at once.
                if (cb) cb(r);
                nextWrite(row, run);
            },
            false, tokens);
    });
    // A size of one means nothing was in flight. With writes A and B, A starts here, B makes the
    // size two and waits, and A's reply starts B through nextWrite.
    if (queue.size() == 1) {
        // A copy is called because nextWrite pops the front element; if the answer came inside the
        // call, the function would be destroyed while it ran.
        auto first = queue.front();
        first();
    }
}

void ParseMod::nextWrite(const std::string& row, unsigned run) {
    if (run != m_run) return;
    auto it = m_writes.find(row);
    if (it == m_writes.end() || it->second.empty()) return;
    // The finished write leaves only now, having held its place while in flight. When none is left
    // the entry is erased, so the map keeps only rows with writes pending.
    it->second.pop_front();
    if (it->second.empty()) {
        m_writes.erase(it);
        return;
    }
    auto next = it->second.front();
    next();
}

void ParseMod::getObjectWithUserId(std::string_view className, std::string_view userId,
                                   std::vector<std::string> keys, ReplyCallback cb) {
    read(std::string(className), std::string(userId), std::move(keys), std::move(cb), false);
}

void ParseMod::update(std::string cls, std::string uid, nlohmann::json data, ReplyCallback cb,
                      bool repeat, TokenSource tokens) {
    auto ids = mapper();
    ids->get(cls, uid, {}, [this, ids, cls, uid, data, cb, repeat, tokens](const ParseReply& look) {
        // Only a definite "no row" leads to a create. Any other failure ends the write below,
        // since the row may well exist.
        if (look.status == Status::NOT_FOUND) {
            create(cls, uid, data, cb, tokens);
            return;
        }
        if (look.status != Status::SUCCESS) {
            if (cb) cb(look);
            return;
        }
        updateObject(
            cls, look.objectId, data,
            [this, ids, cls, uid, data, cb, repeat, tokens, objectId = look.objectId,
             fromCache = look.fromCache](const rh::RawReply& raw) {
                auto c = rh::handleUpdateObject(raw);
                if (c.status == Status::SUCCESS) {
                    if (cb) cb(ParseReply::success(objectId));
                } else if (c.status == Status::NOT_FOUND && fromCache && !repeat) {
                    // The row behind the cached id is gone: look again, or create.
                    ids->remove(cls, uid);
                    update(cls, uid, data, cb, true, tokens);
                } else if (cb) {
                    cb(failureOf(c));
                }
            },
            tokens);
    });
}

void ParseMod::create(std::string cls, std::string uid, nlohmann::json data, ReplyCallback cb,
                      TokenSource tokens) {
    // Null data still makes a row, holding only userId. Any other value that is not an object is
    // refused before anything is sent.
    if (data.is_null()) data = nlohmann::json::object();
    if (!data.is_object()) {
        if (cb) cb(ParseReply::refusal("Row data must be a record"));
        return;
    }
    // Overwrites a userId given in data, so the new row is always found again under the id that
    // the look-up queries by.
    data["userId"] = uid;
    auto ids = mapper();
    createobject(
        cls, data,
        [this, ids, cls, uid, data, cb, tokens](const rh::RawReply& raw) {
            auto c = rh::handleCreateObject(raw);
            if (c.status == Status::SUCCESS) {
                // A missing objectId reads as null here and fails the string test, so it is
                // reported rather than cached.
                const auto& id = c.value["objectId"];
                if (!id.is_string() || id.get<std::string>().empty()) {
                    if (cb)
                        cb(ParseReply::failure(Status::UNKNOWN_ERROR,
                                               "Unexpected response format"));
                    return;
                }
                ids->add(cls, uid, id.get<std::string>());
                ParseReply r = ParseReply::success(id.get<std::string>());
                r.created = true;
                if (cb) cb(r);
            } else if (isDuplicateValue(raw)) {
                updateAfterLostRace(cls, uid, data, cb, tokens);
            } else if (cb) {
                cb(failureOf(c));
            }
        },
        tokens);
}

// Another create for the same player got there first: that row is the player's.
void ParseMod::updateAfterLostRace(std::string cls, std::string uid, nlohmann::json data,
                                   ReplyCallback cb, TokenSource tokens) {
    // Asks the server directly, which also stores the winner's id in the cache. There is no way
    // back to create from here: if the row is not found now, the caller gets that failure, so the
    // two paths cannot loop.
    mapper()->query(cls, uid, {}, [this, cls, data, cb, tokens](const ParseReply& look) {
        if (look.status != Status::SUCCESS) {
            if (cb) cb(look);
            return;
        }
        updateObject(
            cls, look.objectId, data,
            [cb, objectId = look.objectId](const rh::RawReply& raw) {
                auto c = rh::handleUpdateObject(raw);
                if (!cb) return;
                if (c.status == Status::SUCCESS)
                    cb(ParseReply::success(objectId));
                else
                    cb(failureOf(c));
            },
            tokens);
    });
}

void ParseMod::read(std::string cls, std::string uid, std::vector<std::string> keys,
                    ReplyCallback cb, bool repeat) {
    auto ids = mapper();
    // The keys go along with the look-up, so an uncached player with keys {"score"} costs one
    // request. A cached id, or an empty key list, brings no data, and the fields are fetched below
    // by object id.
    ids->get(cls, uid, keys, [this, ids, cls, uid, keys, cb, repeat](const ParseReply& look) {
        // No row, a failed look-up, or a query that already brought the fields.
        if (look.status != Status::SUCCESS || look.data) {
            if (cb) cb(look);
            return;
        }
        getObjectFields(cls, look.objectId, keys,
                        [this, ids, cls, uid, keys, cb, repeat, objectId = look.objectId,
                         fromCache = look.fromCache](const rh::RawReply& raw) {
                            auto c = rh::handleGetObject(raw);
                            if (c.status == Status::SUCCESS) {
                                ParseReply r = ParseReply::success(objectId);
                                r.data = c.value;
                                if (cb) cb(r);
                            } else if (c.status == Status::NOT_FOUND && fromCache && !repeat) {
                                ids->remove(cls, uid);
                                read(cls, uid, keys, cb, true);
                            } else if (cb) {
                                cb(failureOf(c));
                            }
                        });
    });
}

} // namespace vendrix
