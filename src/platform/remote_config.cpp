/*
 * Holds the service in use and the in-memory kind, whose staged texts wait for a fetch to move
 * them into the active map that reads come from.
 */
#include "platform/remote_config.h"

namespace vendrix::platform {

namespace {
std::shared_ptr<RemoteConfigService>& slot() {
    static std::shared_ptr<RemoteConfigService> s = std::make_shared<MemoryRemoteConfig>();
    return s;
}
} // namespace

RemoteConfigService& remoteConfigService() {
    return *slot();
}

void setRemoteConfigService(std::shared_ptr<RemoteConfigService> service) {
    // Passing null puts a fresh, empty memory service in place. The slot gives up its share of the
    // old one, so a reference taken earlier lasts only while another owner remains.
    slot() = service ? std::move(service) : std::make_shared<MemoryRemoteConfig>();
}

std::string MemoryRemoteConfig::getString(std::string_view key) const {
    auto it = m_active.find(key);
    return it == m_active.end() ? std::string() : it->second;
}

void MemoryRemoteConfig::setActive(const std::string& key, const std::string& text) {
    m_active[key] = text;
    // Otherwise the next fetch would overwrite this text with the older staged one.
    m_staged.erase(key);
}

// The memory service has no network to wait for: it activates what was staged at once and
// answers at once.
void MemoryRemoteConfig::fetch(double expirySec,
                               std::function<void(const RemoteFetchResult&)> done) {
    ++m_fetchCount;
    m_lastExpiry = expirySec;
    RemoteFetchResult r;
    if (m_fail) {
        r.error = "fetch failed (scripted)";
    } else {
        for (auto& [k, v] : m_staged)
            m_active[k] = v;
        m_staged.clear();
        r.ok = true;
    }
    if (done) done(r);
}

} // namespace vendrix::platform
