// The connection to the backend's REST API and its six generic calls. Every call returns at once
// and answers later, from a frame's HTTP poll, with the raw reply: ok (false when no reply came),
// the body decoded from JSON (absent when it was not JSON) and the HTTP status. Requests carry
// the application id and the REST API key, and for a signed-in player the account's ID token in
// the header "X-Id-Token" (the server lets a player write only their own rows); none of them ever
// reaches a log line. A reply saying the token is not valid (code 209) sends the request once
// more with a new token.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ParseResponseHandler.h"
#include "platform/auth_service.h"

namespace vendrix {

class ParseModBase {
  public:
    using json = nlohmann::json;
    using RawReply = ParseResponseHandler::RawReply;
    using RawCallback = std::function<void(const RawReply&)>;
    // The reply's `result`, else the whole body; {"error": "network error"} when no reply came;
    // nothing when the reply was not JSON.
    using CloudCallback = std::function<void(const std::optional<json>& result)>;
    // Whose ID token a request carries; empty: the signed-in account's (none for a guest).
    using TokenSource = platform::auth::TokenSource;
    static constexpr const char* kIdTokenHeader = "X-Id-Token";
    // Parse's error code for a session (here: ID token) that is not valid.
    static constexpr int kInvalidToken = 209;

    // Time-outs of row calls when the remote value is missing or not a positive number.
    static constexpr double kDefaultTimeoutSec = 10;

    virtual ~ParseModBase() = default;

    // Only the first call has an effect. Without a server URL and an application id every call
    // answers as if no reply came.
    void init(std::string serverUrl, std::string applicationId, std::string restApiKey);
    bool isConfigured() const { return m_configured && !m_serverUrl.empty() && !m_appId.empty(); }

    void createobject(std::string_view className, const json& data, RawCallback cb,
                      TokenSource tokens = {});
    void getObject(std::string_view className, std::string_view objectId, RawCallback cb);
    // Empty keys fetch the whole object.
    void getObjectFields(std::string_view className, std::string_view objectId,
                         const std::vector<std::string>& keys, RawCallback cb);
    void updateObject(std::string_view className, std::string_view objectId, const json& data,
                      RawCallback cb, TokenSource tokens = {});
    // where is a condition record ({"userId": id}, {"userId": {"$in": [...]}}), sent as JSON.
    void queryKeys(std::string_view className, const json& where,
                   const std::vector<std::string>& keys, RawCallback cb);
    void callCloud(std::string_view name, const json& data, CloudCallback cb,
                   TokenSource tokens = {});

    // Seconds of "parseSetTimeout" (writes) and "parseGetTimeout" (reads), each falling back to
    // 10 s for a value that is missing or not positive.
    static double setTimeoutSec();
    static double getTimeoutSec();

  protected:
    // Forgets the connection (a new run, tests).
    void resetConnection();

  private:
    struct Outgoing {
        std::string method, path, query;
        std::optional<json> body;
        double timeoutMs = 0;
        TokenSource tokens;
        bool repeat = false; // sent once more after its token was refused
    };
    void send(std::string method, std::string path, std::string query, std::optional<json> body,
              double timeoutMs, RawCallback cb, TokenSource tokens = {});
    void dispatch(Outgoing out, std::optional<std::string> idToken, RawCallback cb);

    bool m_configured = false;
    std::string m_serverUrl, m_appId, m_restKey;
};

} // namespace vendrix
