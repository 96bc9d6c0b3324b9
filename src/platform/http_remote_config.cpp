#include "engine/clock.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "platform/remote_config.h"

#include <nlohmann/json.hpp>

namespace vendrix::platform {

using json = nlohmann::json;

namespace {

// A few hundred short texts: a reply larger than this is not ours, and is neither used nor cached.
constexpr size_t kMaxReplyBytes = 256 * 1024;
// The cache holds one such reply.
constexpr std::uintmax_t kMaxCacheBytes = 1024 * 1024;

// The service keeps texts; a value of another kind is kept as its JSON text.
bool takeEntries(const json& entries, std::map<std::string, std::string, std::less<>>& out) {
    if (!entries.is_object()) return false;
    out.clear();
    for (auto& [k, v] : entries.items())
        out[k] = v.is_string() ? v.get<std::string>() : v.dump();
    return true;
}

} // namespace

HttpRemoteConfig::HttpRemoteConfig(std::string url, std::string cacheFile, double timeoutMs)
    : m_url(std::move(url)), m_cacheFile(std::move(cacheFile)), m_timeoutMs(timeoutMs) {}

void HttpRemoteConfig::init() {
    auto read = engine::readDataFile(engine::pathForFile(m_cacheFile, engine::BaseDir::Documents),
                                     kMaxCacheBytes);
    if (read.status != engine::ReadStatus::Ok) return;
    json j = engine::parseJson(read.text);
    std::map<std::string, std::string, std::less<>> entries;
    if (!j.is_object() || !takeEntries(j.value("entries", json()), entries) ||
        !j.value("fetchedAt", json()).is_number()) {
        engine::logLine("remote config: the cached values are unreadable; starting from defaults");
        return;
    }
    m_active = std::move(entries);
    m_fetchedAt = j["fetchedAt"].get<double>();
}

std::string HttpRemoteConfig::getString(std::string_view key) const {
    auto it = m_active.find(key);
    return it == m_active.end() ? std::string() : it->second;
}

void HttpRemoteConfig::save() const {
    json j = {{"fetchedAt", m_fetchedAt}, {"entries", m_active}};
    if (!engine::writeDataFile(engine::pathForFile(m_cacheFile, engine::BaseDir::Documents),
                               j.dump(-1, ' ', false, json::error_handler_t::replace),
                               kMaxCacheBytes))
        engine::logLine("remote config: could not save the fetched values");
}

void HttpRemoteConfig::fetch(double expirySec, std::function<void(const RemoteFetchResult&)> done) {
    double now = engine::Clock::get().deviceUnixSeconds();
    // A clock set back before the last fetch makes the cache look young for ever: count it stale.
    bool fresh = m_fetchedAt >= 0 && now >= m_fetchedAt && now - m_fetchedAt < expirySec;
    if (fresh || m_inFlight) {
        RemoteFetchResult r;
        r.ok = fresh;
        r.fromCache = fresh;
        if (!fresh) r.error = "a fetch is already running";
        if (done) done(r);
        return;
    }
    m_inFlight = true;
    ++m_networkFetches;
    engine::http::Request req;
    req.url = m_url;
    req.timeoutMs = m_timeoutMs;
    req.maxBodyBytes = kMaxReplyBytes;
    req.headers.push_back({"Accept", "application/json"});
    std::weak_ptr<int> alive = m_alive;
    engine::http::request(std::move(req), [this, alive, done](const engine::http::Response& resp) {
        if (alive.expired()) return;
        m_inFlight = false;
        RemoteFetchResult r;
        std::map<std::string, std::string, std::less<>> entries;
        if (!resp.ok()) {
            r.error = resp.isError ? resp.errorMessage : "status " + std::to_string(resp.status);
        } else {
            json j = engine::parseJson(resp.response);
            if (j.is_object() && j.contains("entries") && takeEntries(j["entries"], entries)) {
                // A backend master key has no business on a phone: never keep one, not even in
                // the cache file.
                entries.erase("masterKey");
                m_active = std::move(entries);
                m_fetchedAt = engine::Clock::get().deviceUnixSeconds();
                save();
                r.ok = true;
            } else {
                r.error = "the reply is not a set of entries";
            }
        }
        if (!r.ok) engine::logLine("remote config: fetch failed (" + r.error + ")");
        if (done) done(r);
    });
}

} // namespace vendrix::platform
