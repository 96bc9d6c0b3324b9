/*
 * Carries a share from a display group to another app, as a picture or as a short link.
 * shareContent finds or creates the group's state, takes its guard and draws between the two
 * forms. A stored link goes out at once; otherwise a kept or fresh snapshot is passed on, and
 * plainShare sends it or uploadAndLink and buildLink turn it into a link. The later steps run from
 * timers and callbacks, each holding a copied Share that points to the same state. The step that
 * hands the content over also finishes the guard, which a new ending has to do as well.
 */
#include "backend/ShareUtils.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "backend/ImageUploader.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/comm/Cooldown.h"
#include "core/comm/firebase_DynamicLinks.h"
#include "core/comm/firebase_analytics.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "platform/share_service.h"
#include "core/colors.h"

namespace vendrix::ShareUtils {

using nlohmann::json;
using namespace engine;
namespace cfg = app_configuration;

namespace {

// Held through a shared pointer by the map and by the callbacks of a running share, so erasing the
// map entry does not pull it away from a share still under way.
struct ShareState {
    Cooldown handler{kGuardMs};
    std::optional<std::string> shareImagePath, shareDynamicLink;
};
using StatePtr = std::shared_ptr<ShareState>;

// The map key is a bare address and can't tell whether its group still lives; the weak pointer
// answers that without keeping the popup's group alive.
struct Entry {
    std::weak_ptr<const DisplayObject> group;
    StatePtr state;
};

std::map<const Group*, Entry>& states() {
    static std::map<const Group*, Entry> s;
    return s;
}

// Drops the state of groups that are gone, so a new group at an old address starts afresh.
void forgetGone() {
    std::erase_if(states(), [](const auto& e) { return e.second.group.expired(); });
}

constexpr TypeInfo kTypes[] = {
    {SHARE_TYPES::DEFEAT_FRIEND, "vic.jpg", ImageUploader::IMAGE_TYPES::DEFEAT_FRIEND},
    {SHARE_TYPES::PAGE_COMPLETED, "page_comp.jpg", ImageUploader::IMAGE_TYPES::PAGE_COMPLETE},
    {SHARE_TYPES::BOOK_COMPLETED, "book_comp.jpg", ImageUploader::IMAGE_TYPES::BOOK_COMPLETE},
    {SHARE_TYPES::REVEAL_SECRET, "secret.jpg", ImageUploader::IMAGE_TYPES::REVEAL_SECRET},
    {SHARE_TYPES::TRIVIA_SHARE, "trivia.jpg", ImageUploader::IMAGE_TYPES::TRIVIA_SHARE},
};

// A network's index here is its index in the configured chance list, so reordering these names
// would give networks each other's chances.
constexpr const char* kNetworkOrder[] = {"whatsapp", "facebook", "twitter", "other"};

// A piece of share text: a text as it stands, a number in decimal.
std::string piece(const json& data, const char* key) {
    // Data that is no object, a missing key and a value of another kind all give an empty piece,
    // so a share text is built even from incomplete data.
    if (!data.is_object()) return "";
    auto it = data.find(key);
    if (it == data.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned())
        return std::to_string(it->get<long long>());
    if (it->is_number_float()) return it->dump();
    return "";
}

// Zero and negative settings count as missing, so a remote 0 gives the fallback: 0 for the picture
// size gives 1000, not an empty picture.
double numberOr(cfg::Key key, double fallback) {
    auto v = cfg::getNumber(key);
    return v && *v > 0 ? *v : fallback;
}

// The plain share: the group's saved picture, with the full text to a named app, alone (no
// text) on the share sheet. The share ends.
void plainShare(const StatePtr& st, const std::string& network, const std::string& fullText) {
    namespace share = platform::share_service;
    if (network == "other")
        share::showShareSheet(std::nullopt, st->shareImagePath);
    else
        share::shareToApp(network, fullText, st->shareImagePath);
    st->handler.finish();
}

// A link is shared as the text alone, to the app or on the share sheet.
void shareLink(const std::string& network, const std::string& link) {
    namespace share = platform::share_service;
    if (network == "other")
        share::showShareSheet(link);
    else
        share::shareToApp(network, link);
}

// Copied by value into each callback, because shareContent has returned by the time most of them
// run. info points into the static kTypes table, so the copies can share it; it is null for an
// unknown type, which shareContent sends off before any step that reads it.
struct Share {
    StatePtr st;
    std::string network, type, text, fullText;
    const TypeInfo* info;
};

void buildLink(const Share& s, const std::string& pictureUrl) {
    firebase_DynamicLinks::Builder b;
    b.setTitle(s.text).setDesc(kLinkText).setImageUrl(pictureUrl).setShorten(true);
    b.buildUrl([s](const LinkResult& result) {
        // Without a link the share falls back to the picture, which was already saved before the
        // upload.
        if (result.url.empty()) {
            plainShare(s.st, s.network, s.fullText);
            return;
        }
        performWithDelay(numberOr(cfg::dlgImgShareDelay, 0), [s, url = result.url] {
            shareLink(s.network, url);
            // Kept so that the next link share of this group can skip the snapshot, the upload and
            // the link building.
            s.st->shareDynamicLink = url;
            s.st->handler.finish();
        });
    });
}

void uploadAndLink(const Share& s) {
    const double delay = s.type == SHARE_TYPES::PAGE_COMPLETED ? 30 : 10;
    performWithDelay(delay, [s] {
        // Runs when the upload reports back; a success without an address is treated like a
        // failure, since the link preview needs a picture address.
        auto uploaded = [s](bool ok, std::optional<std::string> url) {
            if (!ok || !url || url->empty()) {
                logLine("share: the picture upload failed; sharing the picture itself");
                plainShare(s.st, s.network, s.fullText);
                return;
            }
            performWithDelay(1, [s, url = *url] { buildLink(s, url); });
        };
        // The bare file name with the documents folder names the same file that takeSnapshot
        // wrote, so both have to keep using info->fileName.
        if (!ImageUploader::getInstance().upload(s.info->imageKind, std::string(s.info->fileName),
                                                 BaseDir::Documents, uploaded))
            logLine("share: the picture upload did not start");
    });
}

std::shared_ptr<Text> hashtagLabel(Group& group) {
    // Measured before the label joins the group, so the label can't shift the bounds it is placed
    // by. With x from -200 to 200, yMax 400 and a label 60 high, it lands at x = 0 and y = 400 -
    // 150 - 30 = 220.
    const Bounds b = group.localBounds();
    TextOptions t;
    t.text = kHashtagLabel;
    t.font = engine::fontForRole(app_consts::bold).value_or("");
    t.fontSize = 52;
    t.align = TextAlign::Center;
    auto label = Text::create(t, &group);
    label->name = "shareHashtag";
    label->setFillColor(colors::toRGB(colors::ultraDarkYellow));
    label->x = b.empty() ? 0 : (b.xMin + b.xMax) / 2;
    label->y = (b.empty() ? 0 : b.yMax) - 150 - label->height() / 2;
    return label;
}

} // namespace

// The result points into a static table: callers may keep it for the whole run and must not free
// it. An unknown type gives null.
const TypeInfo* typeInfo(std::string_view type) {
    for (const auto& t : kTypes)
        if (t.value == type) return &t;
    return nullptr;
}

std::string shareText(std::string_view type, const json& data) {
    if (type == SHARE_TYPES::DEFEAT_FRIEND)
        return piece(data, "winnerName") + " تجاوز " + piece(data, "loserName") + " في المرحلة " +
               piece(data, "levelNum");
    if (type == SHARE_TYPES::PAGE_COMPLETED)
        return "أكملت الصفحة " + piece(data, "pageNumber") + " في كتاب " + piece(data, "bookTitle");
    if (type == SHARE_TYPES::BOOK_COMPLETED) return "أكملت كتاب " + piece(data, "bookTitle");
    if (type == SHARE_TYPES::REVEAL_SECRET) return "كشفت السر من أسرار اللعبة 💰👀 ";
    if (type == SHARE_TYPES::TRIVIA_SHARE) {
        auto text = piece(data, "text");
        return "هل تعلم" + (text.empty() ? std::string("معلومة من فندريكس") : text);
    }
    return "";
}

// An unknown network, a missing list and a list that is too short all give 0, which means a
// picture each time. With the list [10, 50], facebook has index 1 and gets 50, while twitter has
// index 2, past the end, and gets 0.
double linkChance(std::string_view network) {
    auto list = cfg::getList(cfg::dlgNetworkProb);
    if (!list || !list->is_array()) return 0;
    for (size_t i = 0; i < std::size(kNetworkOrder); ++i) {
        if (network != kNetworkOrder[i]) continue;
        if (i >= list->size() || !(*list)[i].is_number()) return 0;
        return (*list)[i].get<double>();
    }
    return 0;
}

bool isGoodSnapshot(const std::string& path) {
    // The error code keeps a missing file from throwing; it just counts as no good snapshot. The
    // limit itself fails: 18000 bytes is refused, 18001 is accepted.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return !ec && std::filesystem::is_regular_file(path, ec) &&
           static_cast<long long>(size) > kGoodSnapshotBytes;
}

// Changes the live group for a short time: adds the label, scales the group and hides objects,
// then saves and undoes it all in a timer. The old scale and visibility are recorded before they
// are changed, and cb runs last, when the group is back as it was.
void takeSnapshot(const GroupPtr& group, const std::string& network, const std::string& fileName,
                  const std::vector<DisplayObjectPtr>& toHide,
                  std::function<void(std::optional<std::string>)> cb) {
    if (!group || group->isRemoved()) {
        // Even this failure is reported from a timer, so cb does not run before takeSnapshot has
        // returned, whichever way it goes.
        performWithDelay(0, [cb] { cb(std::nullopt); });
        return;
    }
    std::shared_ptr<Text> label = network == "whatsapp" ? nullptr : hashtagLabel(*group);
    const auto& d = Display::get();
    const double pxPerUnit = d.contentWidth() > 0 ? d.pixelWidth() / d.contentWidth() : 1;
    // Read after the label was added and before anything is hidden, so the fit takes the label
    // into account.
    const Bounds b = group->contentBounds();
    const double size = numberOr(cfg::dlgImgSize, 1000);
    const double pw = b.empty() ? 0 : b.width() * pxPerUnit,
                 ph = b.empty() ? 0 : b.height() * pxPerUnit;
    // The smaller ratio makes both sides fit. A group of 400 x 800 units at 2 pixels per unit is
    // 800 x 1600 pixels; for size 1000 the ratios are 1.25 and 0.625, so it shrinks by 0.625. A
    // small group is enlarged, as the factor may exceed 1, and an empty one keeps its scale, which
    // avoids dividing by zero.
    const double fit = pw > 0 && ph > 0 ? std::min(size / pw, size / ph) : 1;
    const double sx = group->xScale, sy = group->yScale;
    group->xScale = sx * fit;
    group->yScale = sy * fit;
    std::vector<std::pair<std::weak_ptr<DisplayObject>, bool>> hidden;
    for (const auto& o : toHide) {
        if (!o) continue;
        // The former visibility is stored with the object, so one that was already hidden is not
        // shown by the restore.
        hidden.emplace_back(o, o->isVisible);
        o->isVisible = false;
    }
    std::weak_ptr<Group> weak = group;
    std::weak_ptr<Text> weakLabel = label;
    // Weak pointers let the popup close during the wait. If the group is gone, saving is skipped,
    // but the hidden objects that remain are shown again and cb still gets its empty result, so
    // the share can go on to its end.
    performWithDelay(10, [weak, weakLabel, hidden, sx, sy, fileName, pxPerUnit, cb] {
        auto g = weak.lock();
        std::optional<std::string> out;
        if (g && !g->isRemoved()) {
            const std::string path = pathForFile(fileName, BaseDir::Documents).string();
            auto* renderer = Renderer::current();
            const double quality = numberOr(cfg::dlgImgQuality, 0.8);
            if (renderer && renderer->saveObjectJpeg(*g, path, quality, pxPerUnit) &&
                isGoodSnapshot(path))
                out = path;
            else
                logLine("share: the snapshot " + fileName + " failed");
            // Put back whether or not the save worked; the stored values are used rather than
            // dividing by fit, which could leave a rounding error.
            g->xScale = sx;
            g->yScale = sy;
        }
        for (const auto& [o, visible] : hidden)
            if (auto obj = o.lock()) obj->isVisible = visible;
        if (auto l = weakLabel.lock()) l->removeSelf();
        cb(out);
    });
}

bool shareContent(const ShareRequest& request) {
    if (!request.displayGroup) return false;
    // Has to come before the lookup: otherwise a new group at a reused address would inherit the
    // picture, link and guard of the old one.
    forgetGone();
    auto& entry = states()[request.displayGroup.get()];
    entry.group = request.displayGroup;
    if (!entry.state) entry.state = std::make_shared<ShareState>();
    const StatePtr st = entry.state;
    // A refused request changes nothing and is not queued; the caller learns of it only through
    // the return value.
    if (st->handler.busy()) return false;
    st->handler.start();

    Share s{st,
            request.network,
            request.shareType,
            shareText(request.shareType, request.data),
            "",
            typeInfo(request.shareType)};
    s.fullText = s.text + "\n" + cfg::getString(cfg::shareHashTags).value_or("");
    // A chance of 25 is met by the draws 1 to 25 out of 100; 0 is met by none and 100 by each of
    // them.
    const bool linkMode =
        static_cast<double>(Clock::get().randomInt(1, 100)) <= linkChance(request.network);
    firebase_analytics::reportEvent("popup_shared", {{"popup", request.shareType},
                                                     {"network", request.network},
                                                     {"dlg", linkMode ? "true" : "false"}});
    if (linkMode && st->shareDynamicLink) {
        shareLink(s.network, *st->shareDynamicLink);
        st->handler.finish();
        return true;
    }
    if (!s.info) {
        logLine("share: " + request.shareType + " is no share type");
        plainShare(st, s.network, s.fullText);
        return true;
    }
    // The common next step for a kept and a new picture. Without a path it goes straight to
    // plainShare, even in link mode, because there is nothing to upload.
    auto withPicture = [s, linkMode](std::optional<std::string> path) {
        if (!path) {
            plainShare(s.st, s.network, s.fullText);
            return;
        }
        s.st->shareImagePath = *path;
        if (!linkMode) {
            performWithDelay(50, [s] { plainShare(s.st, s.network, s.fullText); });
            return;
        }
        uploadAndLink(s);
    };
    // The file is checked again, since it may have been deleted or replaced after its path was
    // stored.
    if (st->shareImagePath && isGoodSnapshot(*st->shareImagePath)) {
        withPicture(st->shareImagePath);
        return true;
    }
    takeSnapshot(request.displayGroup, request.network, std::string(s.info->fileName),
                 request.toHide, withPicture);
    return true;
}

void cleanShareContent(const Group* group) {
    auto it = states().find(group);
    if (it == states().end()) return;
    // Finished before the erase because a pending callback may still hold this state; erasing
    // drops only the map's share of it.
    it->second.state->handler.finish();
    states().erase(it);
}

std::optional<StateView> stateOf(const Group* group) {
    auto it = states().find(group);
    // An entry whose group is gone may stay in the map until the next shareContent, so it is
    // reported as absent here.
    if (it == states().end() || it->second.group.expired()) return std::nullopt;
    const auto& st = *it->second.state;
    return StateView{st.handler.busy(), st.shareImagePath, st.shareDynamicLink};
}

void resetForNewRun() {
    states().clear();
}

} // namespace vendrix::ShareUtils
