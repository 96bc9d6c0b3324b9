// The realtime database over its REST form: serverUrl/<path>.json?auth=<ID token>[&query].
// The ID token comes from the account service (platform/auth) and is held for 50 s after it was
// stored; requests in flight do not share a token request. Path segments are percent-encoded, so
// a key cannot reach another node. Answers are turned into DbResult by queryResult().
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/http.h"
#include "engine/timer.h"
#include "platform/auth_service.h"
#include "social/IDatabase.h"

namespace vendrix {

class FirebaseDbRest : public IDatabase {
  public:
    static constexpr double kTokenLifetimeMs = 50000;

    // tokens: where ID tokens come from; by default the signed-in account of platform/auth.
    explicit FirebaseDbRest(std::string serverUrl, platform::auth::TokenSource tokens = {});
    ~FirebaseDbRest() override;

    // method: "GET", "PATCH", "DELETE"...; body sent as JSON text when given; query appended
    // after "&". Without a token cb gets {isError, error "no Token"} and nothing is sent.
    void request(const std::string& path, const std::string& method, EventCallback cb,
                 std::optional<nlohmann::json> body = std::nullopt, const std::string& query = "");

    void update(const std::string& path, const nlohmann::json& value, EventCallback cb) override;
    void remove(const std::string& path, EventCallback cb) override;
    void query(const std::string& path, const DbQueryOptions& options, QueryCallback cb) override;

    // The query text of options: limitToLast=<n> and orderBy="<child>" (only for byChild).
    static std::string queryParameters(const DbQueryOptions& options);
    // The answer of a GET as a DbResult.
    static DbResult queryResult(const DbEvent& event);
    // The token as it goes into the URL: LF -> CRLF, every byte but letters, digits and space as
    // %XX (upper-case), then spaces as "+".
    static std::string encodeToken(const std::string& token);

    bool holdsToken() const { return m_state->token.has_value(); }

  private:
    struct State {
        std::optional<std::string> token;
        engine::TimerHandle expiry;
    };
    void withToken(std::function<void(std::optional<std::string>)> fn);

    std::string m_serverUrl;
    platform::auth::TokenSource m_tokens;
    // Shared with the answers in flight, which may arrive after the back-end is gone.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace vendrix
