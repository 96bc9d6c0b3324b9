// The remote-configuration service: a text per key, a fetch with a cache expiry in seconds, and
// fetched values made active for the next reads. The game reads it only through
// comm/firebase_config. Two services: a memory one (tests, and the game with no service set up)
// and one that fetches from an HTTP endpoint and caches what it got in the documents folder.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vendrix::platform {

struct RemoteFetchResult {
    bool ok = false;
    bool fromCache = false; // the cache had not expired, so the network was not asked
    std::string error;
};

class RemoteConfigService {
  public:
    virtual ~RemoteConfigService() = default;
    virtual void init() {}
    // The active text of a key; the empty text when the service holds none.
    virtual std::string getString(std::string_view key) const = 0;
    // Fetches unless the active values are younger than expirySec, then activates what came.
    // A fetch that goes to the network answers done (optional) from a later poll; one that needs
    // no network (young values, the memory service) answers at once. A failed fetch keeps the
    // active values.
    virtual void fetch(double expirySec, std::function<void(const RemoteFetchResult&)> done) = 0;
};

// In-memory values: set() stages a text that the next fetch activates, setActive() makes it
// active at once. Fetches are counted and their expiry kept, and can be scripted to fail.
class MemoryRemoteConfig : public RemoteConfigService {
  public:
    std::string getString(std::string_view key) const override;
    void fetch(double expirySec, std::function<void(const RemoteFetchResult&)> done) override;

    void set(const std::string& key, const std::string& text) { m_staged[key] = text; }
    void setActive(const std::string& key, const std::string& text);
    void failFetches(bool fail) { m_fail = fail; }
    int fetchCount() const { return m_fetchCount; }
    double lastExpirySec() const { return m_lastExpiry; }

  private:
    std::map<std::string, std::string, std::less<>> m_active, m_staged;
    bool m_fail = false;
    int m_fetchCount = 0;
    double m_lastExpiry = -1;
};

// Fetches GET <url>, whose answer is {"entries": {key: text, ...}}. The active values and the
// device time of the last good fetch live in the documents file cacheFile, so a new run starts
// from what an earlier run fetched. Answers that are not of that shape are a failed fetch.
class HttpRemoteConfig : public RemoteConfigService {
  public:
    HttpRemoteConfig(std::string url, std::string cacheFile = "remote_config_cache",
                     double timeoutMs = 10000);
    void init() override;
    std::string getString(std::string_view key) const override;
    void fetch(double expirySec, std::function<void(const RemoteFetchResult&)> done) override;
    int networkFetches() const { return m_networkFetches; }

  private:
    void save() const;
    std::string m_url, m_cacheFile;
    double m_timeoutMs;
    std::map<std::string, std::string, std::less<>> m_active;
    double m_fetchedAt = -1; // device Unix seconds of the last good fetch, -1 when never
    bool m_inFlight = false;
    int m_networkFetches = 0;
    // Replies that arrive after the service is gone find the token expired and do nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The service in use. Without one set, an empty memory service: every key reads its default.
RemoteConfigService& remoteConfigService();
void setRemoteConfigService(std::shared_ptr<RemoteConfigService> service);

} // namespace vendrix::platform
