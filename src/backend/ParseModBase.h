// The connection to the backend's REST API and its six generic calls. Every call returns at once
// and answers later, from a frame's HTTP poll, with the raw reply: ok (false when no reply came),
// the body decoded from JSON (absent when it was not JSON) and the HTTP status. Requests carry
// the application id and the REST API key in their headers and nothing else; neither ever
// reaches a log line.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"

namespace vendrix {

class ParseModBase {
  public:
    using json = nlohmann::json;
    using RawReply = ParseResponseHandler::RawReply;
    using RawCallback = std::function<void(const RawReply&)>;
    // The reply's `result`, else the whole body; {"error": "network error"} when no reply came;
    // nothing when the reply was not JSON.
    using CloudCallback = std::function<void(const std::optional<json>& result)>;

    // Time-outs of row calls when the remote value is missing or not a positive number.
    static constexpr double kDefaultTimeoutSec = 10;

    virtual ~ParseModBase() = default;

    // Only the first call has an effect. Without a server URL and an application id every call
    // answers as if no reply came.
    void init(std::string serverUrl, std::string applicationId, std::string restApiKey);
    bool isConfigured() const { return m_configured && !m_serverUrl.empty() && !m_appId.empty(); }

    void createobject(std::string_view className, const json& data, RawCallback cb);
    void getObject(std::string_view className, std::string_view objectId, RawCallback cb);
    // Empty keys fetch the whole object.
    void getObjectFields(std::string_view className, std::string_view objectId,
                         const std::vector<std::string>& keys, RawCallback cb);
    void updateObject(std::string_view className, std::string_view objectId, const json& data,
                      RawCallback cb);
    // where is a condition record ({"userId": id}, {"userId": {"$in": [...]}}), sent as JSON.
    void queryKeys(std::string_view className, const json& where,
                   const std::vector<std::string>& keys, RawCallback cb);
    void callCloud(std::string_view name, const json& data, CloudCallback cb);

    // Seconds of "parseSetTimeout" (writes) and "parseGetTimeout" (reads), each falling back to
    // 10 s for a value that is missing or not positive.
    static double setTimeoutSec();
    static double getTimeoutSec();

  protected:
    // Forgets the connection (a new run, tests).
    void resetConnection();

  private:
    void send(std::string method, std::string path, std::string query, std::optional<json> body,
              double timeoutMs, RawCallback cb);

    bool m_configured = false;
    std::string m_serverUrl, m_appId, m_restKey;
};

} // namespace vendrix
