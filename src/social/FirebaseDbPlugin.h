// The realtime database through the phone's plug-in (platform/rtdb): updates, deletes, one-time
// reads with offline persistence on a device, and one listened node whose changes become the
// global "invite" event {name = "invite", data = the node's children keyed by their keys}. In
// the simulator the plug-in does not work: persistence stays off and no listener ever starts.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "social/IDatabase.h"

namespace vendrix {

class FirebaseDbPlugin : public IDatabase {
  public:
    using ListenerCallback = std::function<void(const nlohmann::json& data)>;

    FirebaseDbPlugin();

    void update(const std::string& path, const nlohmann::json& value, EventCallback cb) override;
    void remove(const std::string& path, EventCallback cb) override;
    void query(const std::string& path, const DbQueryOptions& options, QueryCallback cb) override;

    // The plug-in's event as a DbResult: "no data" and a missing data are an empty result.
    static DbResult handleDatabaseResponse(const std::optional<nlohmann::json>& data, bool isError,
                                           const std::string& error);

    // Keeps one listened path. Nothing stops the listener and forgets the path. Each change goes
    // to cb when given, else it is dispatched as "invite"; errors are dropped.
    void setListener(std::optional<std::string> path, const DbQueryOptions& options = {},
                     ListenerCallback cb = {});
    const std::optional<std::string>& listenedPath() const { return m_path; }

  private:
    std::optional<std::string> m_path;
};

} // namespace vendrix
