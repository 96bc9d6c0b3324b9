// The realtime database as the friend-request inbox uses it: merge a value into a node, delete a
// node, read a node's children. Two back-ends: FirebaseDbRest (the REST form, desktop simulator)
// and FirebaseDbPlugin (the phone's plug-in, with the live listener). Paths are slash-separated
// node paths without a leading slash ("requests/<receiverId>/<senderId>"). Every outcome arrives
// through the callback, later, on the main thread.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vendrix {

struct DbQueryOptions {
    std::string sort;                    // "byChild": order the children by one of their fields
    std::string sortChild;               // that field, e.g. "t"
    std::optional<int> limitedToLast;    // keep the last n children in that order
    std::optional<double> endingAtValue; // keep children whose field is at most this (plug-in)
};

// The answer of query. result: REST, a list of the children each with id = its key; plug-in, the
// children keyed by their keys; an empty record when the node holds nothing.
struct DbResult {
    nlohmann::json result; // null when isError
    bool empty = false;
    bool isError = false;
    std::string errorMessage;
};

// The answer of update and remove: the back-end's own result. REST: the HTTP status and the
// answer's text, or error "no Token" when no token could be had.
struct DbEvent {
    bool isError = false;
    long status = 0;
    std::string response;
    std::string error;
    std::string describe() const; // for the log; holds no address and no token
};

class IDatabase {
  public:
    using EventCallback = std::function<void(const DbEvent&)>;
    using QueryCallback = std::function<void(const DbResult&)>;

    virtual ~IDatabase() = default;
    // Each base version throws "This method must be overridden in a child class".
    virtual void update(const std::string& path, const nlohmann::json& value, EventCallback cb);
    // Deletes the node (the operation called delete of the database).
    virtual void remove(const std::string& path, EventCallback cb);
    virtual void query(const std::string& path, const DbQueryOptions& options, QueryCallback cb);

  protected:
    // What update and remove do without a callback: the event goes to the log.
    static EventCallback orDefaultListener(EventCallback cb);
};

} // namespace vendrix
