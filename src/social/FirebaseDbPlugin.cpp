/*
 * Carries database calls to the platform's realtime database and turns its events into the types
 * the callers use. Writes reply with a DbEvent, queries with a DbResult sorted into data, empty or
 * error. A single listener path is remembered, and its changes go to the given callback or,
 * without one, out as an "invite" runtime event.
 */
#include "social/FirebaseDbPlugin.h"

#include "engine/device_profile.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/realtime_database.h"

namespace vendrix {

using json = nlohmann::json;

namespace {

platform::rtdb::QueryOptions pluginOptions(const DbQueryOptions& o) {
    platform::rtdb::QueryOptions p;
    // Limit and end value count only together with a child to sort by; otherwise the platform's
    // default options are used and both are dropped.
    if (o.sort == "byChild" && !o.sortChild.empty()) {
        p.orderByChild = o.sortChild;
        p.limitToLast = o.limitedToLast;
        p.endAt = o.endingAtValue;
    }
    return p;
}

DbEvent toEvent(const platform::rtdb::Event& e) {
    DbEvent out;
    out.isError = e.isError;
    out.error = e.error;
    if (e.data) out.response = e.data->dump();
    return out;
}

} // namespace

FirebaseDbPlugin::FirebaseDbPlugin() {
    if (!engine::currentDevice().isSimulator) platform::rtdb::setPersistenceEnabled(true);
}

void FirebaseDbPlugin::update(const std::string& path, const json& value, EventCallback cb) {
    // The lambda calls cb unchecked, so an empty callback has to be replaced here first.
    cb = orDefaultListener(std::move(cb));
    platform::rtdb::update(path, value, [cb](const platform::rtdb::Event& e) { cb(toEvent(e)); });
}

void FirebaseDbPlugin::remove(const std::string& path, EventCallback cb) {
    engine::logLine("fb plugin delete " + path);
    cb = orDefaultListener(std::move(cb));
    platform::rtdb::remove(path, [cb](const platform::rtdb::Event& e) { cb(toEvent(e)); });
}

DbResult FirebaseDbPlugin::handleDatabaseResponse(const std::optional<json>& data, bool isError,
                                                  const std::string& error) {
    DbResult r;
    // The error text "no data" counts as an empty result, not a failure, even when isError is set.
    if (error == "no data" || (!isError && (!data || data->is_null()))) {
        r.result = json::object();
        r.empty = true;
        return r;
    }
    if (isError) {
        r.isError = true;
        return r;
    }
    // Data is present here, since the first branch took the missing and null cases. Only {} counts
    // as empty from here on; 0 or [] does not.
    r.result = *data;
    r.empty = data->is_object() && data->empty();
    return r;
}

void FirebaseDbPlugin::query(const std::string& path, const DbQueryOptions& options,
                             QueryCallback cb) {
    platform::rtdb::query(path, pluginOptions(options), [cb](const platform::rtdb::Event& e) {
        if (cb) cb(handleDatabaseResponse(e.data, e.isError, e.error));
    });
}

void FirebaseDbPlugin::setListener(std::optional<std::string> path, const DbQueryOptions& options,
                                   ListenerCallback cb) {
    // No path means stop listening.
    if (!path) {
        platform::rtdb::stopListening();
        m_path.reset();
        return;
    }
    // A second path only logs a warning and then takes the place of the first.
    if (m_path && *m_path != *path) engine::logLine("Warning already listening on another path");
    m_path = path;
    // In the simulator the path is remembered but nothing is listened to.
    if (engine::currentDevice().isSimulator) return;
    platform::rtdb::listen(*path, pluginOptions(options), [cb](const platform::rtdb::Event& e) {
        if (e.isError) return;
        // An event without data is passed on as {}.
        json data = e.data.value_or(json::object());
        if (cb) {
            cb(data);
        } else {
            engine::Runtime::get().dispatchEvent("invite", data);
        }
    });
}

} // namespace vendrix
