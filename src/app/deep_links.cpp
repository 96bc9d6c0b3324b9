#include "app/deep_links.h"

#include <algorithm>
#include <vector>

#include "core/TimedVariable.h"
#include "core/user_ids.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "social/CurrentUserData.h"
#include "social/FriendsManager.h"
#include "social/SignIn.h"
#include "social/notifications_handler.h"

namespace vendrix::deep_links {

using json = nlohmann::json;

namespace {

constexpr double kLinkMemoryMs = 15000;
constexpr double kInviteMemoryMs = 20000;

struct LastLink {
    std::string action, senderId;
    bool isSigned = false;
    bool operator==(const LastLink&) const = default;
};

struct State {
    TimedVariable<std::optional<LastLink>> lastLink{kLinkMemoryMs, std::nullopt};
    TimedVariable<std::string> lastInviteSender{kInviteMemoryMs, ""};
    Banner banner;
    PlayerFetch fetch;
    json banners = json::array();
    json links = json::array();
};

State& state() {
    static State s;
    return s;
}

void fetchPlayer(const std::string& id, std::function<void(const PlayerPtr&)> done) {
    if (state().fetch) {
        state().fetch(id, std::move(done));
        return;
    }
    players::getPlayerWithData(id, true,
                               [done = std::move(done)](const PlayerPtr& p, const std::string&) {
                                   if (p) done(p);
                               });
}

void showBanner(const PlayerPtr& player, bool byLink) {
    state().banners.push_back({{"player", player->getId()}, {"byLink", byLink}});
    if (state().banner) state().banner(player, byLink);
}

void noteLink(const std::string& outcome, const std::string& senderId = "") {
    json one = {{"outcome", outcome}};
    if (!senderId.empty()) one["senderId"] = senderId;
    state().links.push_back(std::move(one));
}

// The text after key up to the next "&"; nothing when key is absent.
std::optional<std::string> after(const std::string& url, const std::string& key) {
    auto at = url.find(key);
    if (at == std::string::npos) return std::nullopt;
    at += key.size();
    return url.substr(at, url.find('&', at) - at);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> urlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

LinkParts parseUrl(const std::string& url) {
    LinkParts parts;
    parts.senderId = after(url, "senderId=");
    parts.date = after(url, "date=");
    // The path begins after the host of an absolute link, else at the start.
    size_t path = 0;
    if (auto scheme = url.find("://"); scheme != std::string::npos) {
        path = url.find('/', scheme + 3);
        if (path == std::string::npos) return parts;
        ++path;
    } else if (!url.empty() && url[0] == '/') {
        path = 1;
    }
    size_t end = url.find_first_of("/?", path);
    std::string segment = url.substr(path, end == std::string::npos ? end : end - path);
    if (!segment.empty() && segment.find_first_of("=&") == std::string::npos)
        parts.action = segment;
    return parts;
}

bool handleNotification(const json& event) {
    if (!event.is_object()) return false;
    auto type = event.value("type", "");
    if ((type != "remote" && type != "local") || !event.contains("custom") ||
        event["custom"].is_null())
        return false;
    notifications_handler::handleMsg(event["custom"]);
    return true;
}

void onDynamicLink(const json& event) {
    if (!event.is_object() || !event.contains("url") || !event["url"].is_string()) return;
    auto parts = parseUrl(event["url"].get<std::string>());
    if (!parts.senderId) return;
    // Anyone can make a link: its sender id is decoded once and must be a plain user id before
    // it names a player, a query or a file.
    auto sender = urlDecode(*parts.senderId);
    if (!sender || !user_ids::isWellFormed(*sender)) {
        noteLink("bad sender");
        return;
    }
    LastLink link{parts.action.value_or(""), *sender, SignIn::isSignedIn()};
    auto& s = state();
    if (s.lastLink.get() == link) {
        noteLink("repeated", *sender);
        return;
    }
    s.lastLink.set(link);
    if (link.isSigned) {
        if (!CurrentUserData::isValid()) return;
        if (*sender == CurrentUserData::getId()) {
            engine::logLine("self link");
            noteLink("self link", *sender);
            return;
        }
        if (link.action != "friendrequest") {
            noteLink("other action", *sender);
            return;
        }
        noteLink("friend check", *sender);
        FriendsManager::getInstance(CurrentUserData::getId())
            .isFriend(*sender)
            .onComplete(
                [id = *sender](const json& isFriend) {
                    if (isFriend.is_boolean() && isFriend.get<bool>()) return;
                    fetchPlayer(id, [](const PlayerPtr& p) { showBanner(p, true); });
                },
                [](const json&) {});
        return;
    }
    noteLink("fetch", *sender);
    fetchPlayer(*sender, [](const PlayerPtr& p) { showBanner(p, true); });
}

void onInvite(const json& event) {
    if (!SignIn::isSignedIn()) return;
    const json& data = event.is_object() && event.contains("data") ? event["data"] : json();
    if (!data.is_object()) return;
    struct Request {
        std::string sender;
        double t = 0;
        bool byLink = false;
    };
    std::vector<Request> requests;
    auto& s = state();
    std::string self = CurrentUserData::getId();
    std::string recent = s.lastInviteSender.get();
    for (const auto& [sender, entry] : data.items()) {
        // Inbox keys come from other players: only plain user ids are taken.
        if (!user_ids::isWellFormed(sender) || sender == self || sender == recent) continue;
        Request r{sender};
        if (entry.is_object()) {
            if (entry.contains("t") && entry["t"].is_number()) r.t = entry["t"].get<double>();
            r.byLink = entry.contains("s") && !entry["s"].is_null();
        }
        requests.push_back(std::move(r));
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const Request& a, const Request& b) { return a.t > b.t; });
    auto inGame =
        std::find_if(requests.begin(), requests.end(), [](const Request& r) { return !r.byLink; });
    if (inGame == requests.end()) return;
    fetchPlayer(inGame->sender, [](const PlayerPtr& p) {
        state().lastInviteSender.set(p->getId());
        showBanner(p, false);
    });
}

void setFriendRequestBanner(Banner banner) {
    state().banner = std::move(banner);
}

void setPlayerFetch(PlayerFetch fetch) {
    state().fetch = std::move(fetch);
}

void installListeners() {
    auto& rt = engine::Runtime::get();
    rt.addEventListener("notification", [](engine::Event& e) {
        handleNotification(e.data);
        return false;
    });
    rt.addEventListener("firebaseDynamicLinks", [](engine::Event& e) {
        onDynamicLink(e.data);
        return false;
    });
    rt.addEventListener("invite", [](engine::Event& e) {
        // The event's data is the inbox's map of sender ids to requests.
        onInvite(json{{"data", e.data}});
        return false;
    });
}

json dumpSection() {
    return {{"banners", state().banners}, {"links", state().links}};
}

void resetForNewRun() {
    state() = State{};
}

} // namespace vendrix::deep_links
