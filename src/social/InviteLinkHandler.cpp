#include "social/InviteLinkHandler.h"

#include <algorithm>
#include <vector>

#include "core/TimedVariable.h"
#include "core/user_ids.h"
#include "engine/event.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "social/CurrentUserData.h"
#include "social/DynamicLinkGenerator.h"
#include "social/FriendsManager.h"
#include "social/NotificationCenter.h"
#include "social/Player.h"

namespace vendrix::InviteLinkHandler {

using json = nlohmann::json;

namespace {

struct State {
    TimedVariable<json> lastLink{kLinkMemoryMs, json()};
    TimedVariable<std::string> lastInviteSender{kInviteMemoryMs, std::string()};
    int linkListener = 0, inviteListener = 0;
};
State& state() {
    static State s;
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One round of query decoding: "%XX" becomes its byte, "+" a space; a broken escape fails.
std::optional<std::string> decodeOnce(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

void offer(const std::string& senderId, bool byLink) {
    players::getPlayerWithData(
        senderId, true, [byLink](const PlayerPtr& player, const std::string&) {
            if (!player) return;
            NotificationCenter::create({NotificationCenter::FriendRequest, player, byLink, 0});
        });
}

} // namespace

std::optional<std::string> linkSenderId(const std::string& url) {
    auto parsed = DynamicLinkGenerator::parseUrl(url);
    if (!parsed.senderId) return std::nullopt;
    auto id = decodeOnce(*parsed.senderId);
    if (!id || !user_ids::isWellFormed(*id)) {
        engine::logLine("link ignored: its sender is not a user id");
        return std::nullopt;
    }
    return id;
}

void onDynamicLink(const json& eventData) {
    if (!eventData.is_object() || !eventData.contains("url") || !eventData["url"].is_string())
        return;
    std::string url = eventData["url"];
    auto senderId = linkSenderId(url);
    if (!senderId) return;
    auto action = DynamicLinkGenerator::parseUrl(url).action.value_or("");
    bool isSigned = CurrentUserData::isValid();
    json link = {{"action", action}, {"senderId", *senderId}, {"isSigned", isSigned}};
    auto& s = state();
    if (s.lastLink.get() == link) return;
    s.lastLink.set(link);

    if (!isSigned) return offer(*senderId, true);
    if (*senderId == CurrentUserData::getId()) {
        engine::logLine("self link");
        return;
    }
    if (action != DynamicLinkGenerator::kInviteAction) return;
    std::string sender = *senderId;
    FriendsManager::getInstance().isFriend(sender).onComplete(
        [sender](const json& isFriend) {
            if (!(isFriend.is_boolean() && isFriend.get<bool>())) offer(sender, true);
        },
        [](const json&) {}); // a failed check shows nothing
}

void onInvite(const json& inboxData) {
    if (!CurrentUserData::isValid() || !inboxData.is_object()) return;
    std::string me = CurrentUserData::getId();
    std::string held = state().lastInviteSender.get();
    struct Entry {
        std::string id;
        double t = 0;
        bool byLink = false;
    };
    std::vector<Entry> entries;
    for (auto& [id, v] : inboxData.items()) {
        if (id.empty() || id == me || id == held || !user_ids::isWellFormed(id)) continue;
        Entry e{id};
        if (v.is_object()) {
            if (v.contains("t") && v["t"].is_number()) e.t = v["t"].get<double>();
            e.byLink = v.contains("s") && !v["s"].is_null();
        }
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.t > b.t; });
    auto it =
        std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.byLink; });
    if (it == entries.end()) return;
    std::string sender = it->id;
    players::getPlayerWithData(sender, true, [sender](const PlayerPtr& player, const std::string&) {
        if (!player) return;
        state().lastInviteSender.set(sender);
        NotificationCenter::create({NotificationCenter::FriendRequest, player, false, 0});
    });
}

void install() {
    uninstall();
    auto& s = state();
    auto& rt = engine::Runtime::get();
    s.linkListener = rt.addEventListener("firebaseDynamicLinks", [](engine::Event& e) {
        onDynamicLink(e.data);
        return false;
    });
    s.inviteListener = rt.addEventListener("invite", [](engine::Event& e) {
        onInvite(e.data);
        return false;
    });
}

void uninstall() {
    auto& s = state();
    auto& rt = engine::Runtime::get();
    if (s.linkListener) rt.removeEventListener("firebaseDynamicLinks", s.linkListener);
    if (s.inviteListener) rt.removeEventListener("invite", s.inviteListener);
    s.linkListener = s.inviteListener = 0;
}

void resetForNewRun() {
    auto& s = state();
    s.lastLink.reset();
    s.lastInviteSender.reset();
}

} // namespace vendrix::InviteLinkHandler
