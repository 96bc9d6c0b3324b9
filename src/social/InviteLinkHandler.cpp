/*
 * Turns opened links and inbox changes into friend-request banners and records what became of each
 * link. Both listeners lead to the same last steps: the sender is looked up with fetchPlayer and
 * shown by showBanner. Links pass more gates first: for a signed-in player, their own link, links
 * of other actions and links from existing friends stop before the lookup. The memories, hooks,
 * record and listener ids sit in one process-wide State, which the callbacks read when they run.
 */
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
#include "social/SignIn.h"

namespace vendrix::InviteLinkHandler {

using json = nlohmann::json;

namespace {

struct State {
    // The null default never equals the object that onDynamicLink builds, so with nothing
    // remembered no link counts as repeated.
    TimedVariable<json> lastLink{kLinkMemoryMs, json()};
    TimedVariable<std::string> lastInviteSender{kInviteMemoryMs, std::string()};
    Banner banner;
    PlayerFetch fetch;
    json links = json::array();
    json banners = json::array();
    // 0 stands for no listener installed; uninstall relies on it.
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

void note(const std::string& outcome, const std::string& senderId = "") {
    json one = {{"outcome", outcome}};
    if (!senderId.empty()) one["senderId"] = senderId;
    state().links.push_back(std::move(one));
}

void fetchPlayer(const std::string& id, std::function<void(const PlayerPtr&)> done) {
    // A hook replaces the lookup entirely. The default path drops the error text, so callers see
    // only the player or null.
    if (state().fetch) return state().fetch(id, std::move(done));
    players::getPlayerWithData(
        id, true, [done = std::move(done)](const PlayerPtr& p, const std::string&) { done(p); });
}

void showBanner(const PlayerPtr& player, bool byLink) {
    // Recorded before the choice of banner, so the record is the same with and without a hook.
    state().banners.push_back({{"player", player->getId()}, {"byLink", byLink}});
    if (state().banner)
        state().banner(player, byLink);
    else
        NotificationCenter::create({NotificationCenter::FriendRequest, player, byLink, 0});
}

// A link's sender, looked up and offered; a fetch that brings nobody shows nothing.
void offerLinkSender(const std::string& senderId) {
    fetchPlayer(senderId, [senderId](const PlayerPtr& player) {
        if (!player) return note("no player", senderId);
        showBanner(player, true);
    });
}

} // namespace

std::optional<std::string> decodeOnce(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must be present: "%4" gives nothing since 0 + 2 >= 2, while "%41" passes
            // and yields 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            // Steps over the two digits, and the decoded byte is not read again: "%2541" gives
            // "%41", not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

void setFriendRequestBanner(Banner banner) {
    state().banner = std::move(banner);
}

void setPlayerFetch(PlayerFetch fetch) {
    state().fetch = std::move(fetch);
}

void onDynamicLink(const json& eventData) {
    if (!eventData.is_object() || !eventData.contains("url") || !eventData["url"].is_string())
        return;
    const std::string url = eventData["url"];
    auto parsed = DynamicLinkGenerator::parseUrl(url);
    if (!parsed.senderId) return;
    auto senderId = linkSenderId(url);
    // This link did name a sender, so its refusal is recorded; a link with no sender at all has
    // already left without a record.
    if (!senderId) return note("bad sender");
    const std::string sender = *senderId;
    const std::string action = parsed.action.value_or("");
    const bool isSigned = SignIn::isSignedIn();
    // The signed-in state is part of the comparison, so a link opened while signed out is handled
    // anew when opened again after signing in.
    json link = {{"action", action}, {"senderId", sender}, {"isSigned", isSigned}};
    auto& s = state();
    if (s.lastLink.get() == link) return note("repeated", sender);
    // A repeat returns before this line, so it does not set the memory again.
    s.lastLink.set(link);

    if (!isSigned) {
        // Signed out, a link of any action offers its sender (the banner then asks to sign in).
        note("fetch", sender);
        return offerLinkSender(sender);
    }
    if (sender == CurrentUserData::getId()) {
        engine::logLine("self link");
        return note("self link", sender);
    }
    if (action != DynamicLinkGenerator::kInviteAction) return note("other action", sender);
    note("friend check", sender);
    FriendsManager::getInstance(CurrentUserData::getId())
        .isFriend(sender)
        .onComplete(
            [sender](const json& isFriend) {
                // Only a clear true stops the offer; false or an answer of another type goes on to
                // the lookup.
                if (isFriend.is_boolean() && isFriend.get<bool>())
                    return note("already a friend", sender);
                offerLinkSender(sender);
            },
            [sender](const json&) { note("check failed", sender); }); // shows nothing
}

void onInvite(const json& inboxData) {
    if (!SignIn::isSignedIn() || !inboxData.is_object()) return;
    const std::string me = CurrentUserData::getId();
    const std::string held = state().lastInviteSender.get();
    struct Entry {
        std::string id;
        double t = 0;
        bool byLink = false;
    };
    std::vector<Entry> entries;
    for (const auto& [id, v] : inboxData.items()) {
        // Leaving out the sender shown last lets another waiting request have its turn.
        if (id == me || id == held || !user_ids::isWellFormed(id)) continue;
        Entry e{id};
        if (v.is_object()) {
            // A missing or non-numeric time stays 0, which sorts behind positive times.
            if (v.contains("t") && v["t"].is_number()) e.t = v["t"].get<double>();
            e.byLink = v.contains("s") && !v["s"].is_null();
        }
        entries.push_back(std::move(e));
    }
    // Newest first; entries with equal times keep the order in which the inbox listed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.t > b.t; });
    // Link-made requests carry the mark: their banner was offered when the link was opened.
    auto it =
        std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.byLink; });
    if (it == entries.end()) return;
    fetchPlayer(it->id, [](const PlayerPtr& player) {
        if (!player) return;
        // Remembered only when a player came back, so a failed lookup leaves the sender eligible
        // at the next inbox event.
        state().lastInviteSender.set(player->getId());
        showBanner(player, false);
    });
}

void install() {
    // Without this, a second install would overwrite the stored ids and leave the earlier
    // listeners running beside the new ones.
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

json record() {
    return {{"links", state().links}, {"banners", state().banners}};
}

void resetForNewRun() {
    // The fields are reset one by one because the two listener ids must survive: uninstall needs
    // them to remove the listeners that stay installed.
    auto& s = state();
    s.lastLink.reset();
    s.lastInviteSender.reset();
    s.banner = nullptr;
    s.fetch = nullptr;
    s.links = json::array();
    s.banners = json::array();
}

} // namespace vendrix::InviteLinkHandler
