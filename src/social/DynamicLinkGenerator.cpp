/*
 * Finds or makes an invite link for a player id, and takes incoming links apart.
 * createInviteLink() takes the busy mark, then tries the link saved on the device, then, if
 * configured, the backend row, and last has makeNew() build a short link. Whichever source
 * answers, the result goes through deliver(), which frees the mark before calling back; a timer
 * frees it when no answer comes. parseUrl() shares none of this state and reads back the fields
 * that inviteDeepLink() writes.
 */
#include "social/DynamicLinkGenerator.h"

#include <regex>

#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_DynamicLinks.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "social/CurrentUserData.h"
#include "social/DBs.h"

namespace vendrix::DynamicLinkGenerator {

using json = nlohmann::json;
namespace cfg = app_configuration;

namespace {

// The name of Google's user-content photo domain.
constexpr const char* kGooglePhotoHost = "googleusercontent.com";

// The state of the one request that may run at a time. The number lets a release timer tell
// whether the request it was set for is still the latest.
struct Busy {
    bool busy = false;
    engine::TimerHandle release{};
    long long request = 0; // the running request's number
};
Busy& busyState() {
    static Busy b;
    return b;
}

// A setting that is absent or not a string reads as an empty string.
std::string text(cfg::Key key) {
    auto v = cfg::get(key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string domain() {
    auto v = cfg::pick(cfg::DlgDomain);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Replaces the first "%s" of a template that holds one.
std::string fill(std::string templ, const std::string& name) {
    // "%s joined" with the name "Player1" becomes "Player1 joined". A "%s" inside the name itself
    // is left alone, as there is no second pass.
    if (auto at = templ.find("%s"); at != std::string::npos) templ.replace(at, 2, name);
    return templ;
}

void saveLink(const std::string& userId, const std::string& url, const std::string& path) {
    // The whole short link is kept, so a reuse never moves it onto another domain.
    app_settings::set(app_settings::DlgUserPath,
                      json{{"userId", userId}, {"path", path}, {"url", url}});
    // Starts the age that savedLink() checks. A saved link without this record is not reused.
    comm_eventRecorder::record(kRecorderName);
}

// The saved link of userId while it may be reused.
std::optional<std::string> savedLink(const std::string& userId) {
    json saved = app_settings::get(app_settings::DlgUserPath);
    // A link saved for another player is passed over, so switching accounts on one device never
    // hands out the previous player's link.
    if (!saved.is_object() || saved.value("userId", json()) != userId) return std::nullopt;
    auto age = comm_eventRecorder::lastOccur(kRecorderName);
    // The default of 259200 seconds is three days (3 * 24 * 3600). A link of exactly that age is
    // still reused.
    double maxAge = cfg::getNumber(cfg::DlgExpTimeSec).value_or(259200);
    if (!age || *age > maxAge) return std::nullopt;
    if (saved.contains("url") && saved["url"].is_string() &&
        !saved["url"].get<std::string>().empty())
        return saved["url"].get<std::string>();
    // An entry that holds a path but no full link is rebuilt on the domain configured now.
    if (saved.contains("path") && saved["path"].is_string() &&
        !saved["path"].get<std::string>().empty())
        return domain() + "/" + saved["path"].get<std::string>();
    return std::nullopt;
}

// Every delivery clears the busy mark and its release timer, also one that comes after the
// release (the request's own callback still gets its result).
void deliver(const LinkCallback& cb, const LinkResult& result) {
    auto& b = busyState();
    b.busy = false;
    engine::cancel(b.release);
    if (cb) cb(result);
}

void makeNew(const std::string& userId, const std::optional<std::string>& date, LinkCallback cb) {
    firebase_DynamicLinks::Builder builder;
    // The configured defaults go in first, and the player's record then overrides what it can. A
    // record without a name keeps the default title and text, and one without a picture keeps the
    // default image.
    builder.setLink(inviteDeepLink(userId, date))
        .setTitle(text(cfg::DlgInviteDfltTitle))
        .setDesc(text(cfg::DlgInviteDfltText))
        .setImageUrl(text(cfg::DlgInviteDfltImg))
        .setShorten(true);
    if (CurrentUserData::isValid()) {
        if (auto record = CurrentUserData::getData()) {
            std::optional<std::string> picture = record->photoUrl;
            if (!picture && record->img.is_string()) picture = record->img.get<std::string>();
            if (picture && !picture->empty()) builder.setImageUrl(previewPicture(*picture));
            if (record->name && !record->name->empty()) {
                builder.setTitle(fill(text(cfg::DlgInviteTitle), *record->name));
                builder.setDesc(fill(text(cfg::DlgInviteText), *record->name));
            }
        }
    }
    builder.buildUrl([userId, cb](const LinkResult& r) {
        // A link that came back unshortened is still delivered below but not saved, so the next
        // request tries again for a short one.
        if (!r.url.empty() && r.shorten.value_or(false)) {
            // Keeps what follows the last slash, for example "AbC1" from "host/AbC1". That is the
            // part which domain() + "/" + path puts together again when the backend row is read.
            auto slash = r.url.find_last_of('/');
            std::string path = slash == std::string::npos ? r.url : r.url.substr(slash + 1);
            saveLink(userId, r.url, path);
            // Nothing waits for this write and its reply is ignored, so a failure there does not
            // hold up the link.
            if (cfg::getBool(cfg::DlgStoreParse).value_or(true))
                DBs::parseServer().setDynamicLink(userId, path, [](const ParseReply&) {});
        }
        deliver(cb, r);
    });
}

} // namespace

std::string inviteDeepLink(const std::string& userId, const std::optional<std::string>& date) {
    // Both values are encoded because a raw "&" in one of them would end the field early in
    // parseUrl().
    std::string link = std::string(kInviteLinkBase) + "/" + kInviteAction +
                       "?senderId=" + DynamicLinksRest::urlEncode(userId);
    if (date) link += "&date=" + DynamicLinksRest::urlEncode(*date);
    return link;
}

// A value without "http" is taken as a built-in avatar and appended to the configured image
// address. A web address outside the Google photo domain is returned unchanged. For a Google photo
// the size suffix is replaced: with the default of 200, "=s96-c" is removed and "=s200-c" added at
// the end.
std::string previewPicture(const std::string& value) {
    if (value.find("http") == std::string::npos) return text(cfg::DlgLocalImgsUrl) + value;
    if (value.find(kGooglePhotoHost) == std::string::npos) return value;
    static const std::regex sizeSuffix("=s[0-9]+-?c?");
    auto size = cfg::getNumber(cfg::DlgInviteImgSize).value_or(200);
    // The cast drops the fraction; to_string on the double would write "200.000000" into the
    // address.
    return std::regex_replace(value, sizeSuffix, "") + "=s" +
           std::to_string(static_cast<long long>(size)) + "-c";
}

void createInviteLink(const std::optional<std::string>& userId,
                      const std::optional<std::string>& date, LinkCallback cb) {
    if (!userId || userId->empty() || *userId == CurrentUserData::kLocalId) return;
    auto& b = busyState();
    if (b.busy) {
        engine::logLine("Another invite link is being generated");
        return;
    }
    b.busy = true;
    long long number = ++b.request;
    // The time runs from here over the backend lookup and the link creation together, not over
    // each step anew.
    b.release = engine::performWithDelay(kBusyReleaseMs, [number] {
        auto& s = busyState();
        if (s.request == number) s.busy = false;
    });

    std::string id = *userId;
    // Answers within this call, so cb can run before createInviteLink() returns. deliver() also
    // cancels the timer set just above.
    if (auto saved = savedLink(id)) return deliver(cb, LinkResult{*saved, true});
    if (!cfg::getBool(cfg::DlgCheckParse).value_or(false)) return makeNew(id, date, cb);
    DBs::parseServer().getDynamicLink(id, [id, date, cb](const ParseReply& r) {
        const json data = r.data.value_or(json());
        // A failed lookup, or a row without a usable "dl", is not reported as an error but leads
        // on to makeNew().
        if (!r.isError && data.is_object() && data.contains("dl") && data["dl"].is_string() &&
            !data["dl"].get<std::string>().empty()) {
            std::string path = data["dl"];
            std::string url = domain() + "/" + path;
            // Saving the backend's path on the device lets the next request finish without this
            // lookup.
            saveLink(id, url, path);
            return deliver(cb, LinkResult{url, true});
        }
        makeNew(id, date, cb);
    });
}

bool isBusy() {
    return busyState().busy;
}

// Works by plain text search and never fails; a part that is missing or empty stays unset.
// "host/friendrequest?senderId=42&date=5" gives the action "friendrequest", the sender "42" and
// the date "5".
ParsedUrl parseUrl(const std::string& url) {
    ParsedUrl out;
    auto field = [&](const std::string& key) -> std::optional<std::string> {
        auto at = url.find(key);
        if (at == std::string::npos) return std::nullopt;
        at += key.size();
        auto end = url.find('&', at);
        std::string v = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (v.empty()) return std::nullopt;
        return v;
    };
    out.senderId = field("senderId=");
    out.date = field("date=");
    auto scheme = url.find("://");
    // Skips the "://" so that its slashes are not taken for the start of the path.
    auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    auto slash = url.find('/', hostStart);
    auto query = url.find('?', hostStart);
    // A slash after the "?" belongs to a query value, so "host?x=a/b" has no action.
    if (slash != std::string::npos && (query == std::string::npos || slash < query)) {
        auto end = url.find('?', slash);
        std::string path =
            url.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
        if (!path.empty()) out.action = path;
    }
    return out;
}

void resetForNewRun() {
    auto& b = busyState();
    // Has to happen before the state is overwritten, because the timer's handle is lost with it.
    engine::cancel(b.release);
    b = Busy{};
}

} // namespace vendrix::DynamicLinkGenerator
