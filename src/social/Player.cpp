/*
 * Keeps one shared Player per user id and merges incoming records into it. Records pass through
 * updateData, which updates the registered object or creates it; Player::update then tells the
 * listeners which fields really changed. getPlayer answers at once, if need be with a placeholder
 * that a later fetch fills in, while getPlayerWithData holds its callback back until there is
 * data. The registry is shared by all the functions in the players namespace.
 */
#include "social/Player.h"

#include <algorithm>
#include <map>

#include "engine/numbers.h"
#include "social/UserData.h"

namespace vendrix {

using json = nlohmann::json;

namespace {

std::optional<std::string> textField(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<long long> levelField(const json& j) {
    auto it = j.find("level");
    if (it == j.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_integer() || it->is_number_unsigned())
        return engine::jsonInteger<long long>(*it);
    // A level is whole: a fraction, or a number past any level, is none.
    double v = it->get<double>();
    // 12.0 truncates to 12 and compares equal, so it is level 12; 12.5 also truncates to 12 but
    // differs from it, so it gives no level.
    auto n = engine::truncateTo<long long>(v);
    if (!n || static_cast<double>(*n) != v) return std::nullopt;
    return n;
}

std::map<std::string, PlayerPtr>& registry() {
    static std::map<std::string, PlayerPtr> r;
    return r;
}

} // namespace

std::string getDefaultImagePath(bool isMe, bool isBig) {
    if (isBig)
        return isMe ? "res2/popup/profile/avatar_me_big.png"
                    : "res2/popup/profile/avatar_other_big.png";
    return isMe ? "res2/map/avatar_me.png" : "res2/map/avatar_other.png";
}

Player::Player(const json& record) {
    const json& r = record.is_object() ? record : json::object();
    id = textField(r, "id").value_or(textField(r, "userId").value_or(""));
    name = textField(r, "name");
    country = textField(r, "country");
    level = levelField(r);
    if (auto it = r.find("img"); it != r.end() && !it->is_null()) img = *it;
}

void Player::update(const json& data) {
    if (!data.is_object()) return;
    json changed = json::object();
    // A missing or non-text field leaves the old value alone, so partial records can be merged
    // without erasing anything. An empty text does count as a value.
    if (auto v = textField(data, "name"); v && v != name) {
        name = v;
        changed["name"] = *v;
    }
    if (auto v = textField(data, "country"); v && v != country) {
        country = v;
        changed["country"] = *v;
    }
    if (auto v = levelField(data); v && v != level) {
        level = v;
        changed["level"] = *v;
    }
    // Any JSON value but null is taken, not just text, because the picture may also be the
    // backend's delete marker.
    if (auto it = data.find("img"); it != data.end() && !it->is_null() && (!img || *img != *it)) {
        img = *it;
        changed["img"] = *it;
    }
    if (changed.empty()) return;
    // A listener may remove itself while it is told.
    auto listeners = m_listeners;
    for (auto& [_, fn] : listeners)
        fn(*this, changed);
}

std::string Player::getName() const {
    if (!name || *name == "local") return kGuestName;
    return *name;
}

bool Player::isReady() const {
    // "local" stands for no name at all.
    return name && !name->empty() && *name != kGuestName && *name != "local";
}

bool Player::isMe() const {
    return id == "local" || id == UserData::localUserId();
}

std::string Player::getDefaultAvatar(bool isBig) const {
    return getDefaultImagePath(isMe(), isBig);
}

int Player::addListener(Listener fn) {
    // Numbers are not reused within a player, so removing a listener twice cannot drop another
    // one.
    int n = m_nextListener++;
    m_listeners.emplace_back(n, std::move(fn));
    return n;
}

void Player::removeListener(int n) {
    std::erase_if(m_listeners, [n](const auto& l) { return l.first == n; });
}

namespace players {

PlayerPtr updateData(const std::string& id, json data) {
    auto& r = registry();
    if (auto it = r.find(id); it != r.end()) {
        it->second->update(data);
        return it->second;
    }
    if (!data.is_object()) data = json::object();
    // Overrides any id inside the record, so that a new player's id equals its registry key.
    data["id"] = id;
    auto p = std::make_shared<Player>(data);
    r[id] = p;
    return p;
}

PlayerPtr getPlayer(const std::string& id, bool ignoreExpiry, const std::optional<json>& defaults) {
    auto& r = registry();
    if (auto it = r.find(id); it != r.end()) {
        if (defaults) it->second->update(*defaults);
        return it->second;
    }
    // A stored record comes back as the return value and is used below; the callback skips cached
    // replies and merges only fetched ones, which may arrive after this function has returned.
    auto record =
        UserData::getUserData(id, ignoreExpiry, [id](const UserData::UserDataReply& reply) {
            if (!reply.fromCache && reply.data && reply.data->is_object())
                updateData(id, *reply.data);
        });
    // The fetch may have answered (and registered the player) already.
    if (auto it = r.find(id); it != r.end()) return it->second;
    if (record && record->is_object()) return updateData(id, *record);
    const json d = defaults && defaults->is_object() ? *defaults : json::object();
    // Without a default name the placeholder's name is empty, so isReady() stays false until a
    // record brings a real one. That record updates this same object, so holders of the pointer
    // see it through their listeners.
    json placeholder = {{"name", textField(d, "name").value_or("")},
                        {"country", textField(d, "country").value_or("")}};
    if (auto it = d.find("level"); it != d.end()) placeholder["level"] = *it;
    if (auto it = d.find("img"); it != d.end()) placeholder["img"] = *it;
    return updateData(id, placeholder);
}

void getPlayerWithData(const std::string& id, bool ignoreExpiry,
                       std::function<void(const PlayerPtr&, const std::string& status)> cb) {
    auto& r = registry();
    // A registered placeholder is not ready and goes on to the fetch; a ready player is answered
    // without one, whatever ignoreExpiry says.
    if (auto it = r.find(id); it != r.end() && it->second->isReady()) {
        if (cb) cb(it->second, "SUCCESS");
        return;
    }
    UserData::getUserData(id, ignoreExpiry, [id, cb](const UserData::UserDataReply& reply) {
        if (!reply.data || !reply.data->is_object()) return;
        auto p = updateData(id, *reply.data);
        if (cb) cb(p, reply.status);
    });
}

PlayerPtr getCurrentPlayer() {
    // Passed as defaults, the picture is merged on each call even when the player is already
    // registered, so a changed own picture reaches the listeners.
    json defaults = json::object();
    if (auto own = UserData::localUserData(); own && own->is_object())
        if (auto it = own->find("img"); it != own->end() && !it->is_null()) defaults["img"] = *it;
    return getPlayer(UserData::localUserId(), false, defaults);
}

void resetForNewRun() {
    // Pointers still held elsewhere stay valid, but later records go to newly created players and
    // no longer reach them.
    registry().clear();
}

} // namespace players

} // namespace vendrix
