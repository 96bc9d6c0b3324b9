/*
 * Turns a list of game rows into icons, links and an animated strip, with the list, the current
 * strip and the pending icon downloads kept in one shared state. The list is read on first use and
 * then reshuffled in place, so show and getGameList work on the same order. A web icon starts as a
 * plain square in a waiting list, and one download per address fills the squares when it ends. For
 * the strip, show starts transitions under the show tag and registers it as current; hide then
 * acts on that current strip under the hide tag, while close ends a strip without the flight out.
 */
#include "screens/AdBanner.h"

#include <algorithm>
#include <map>

#include "core/comm/Browser.h"
#include "backend/S3Signer.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/comm/PopupContainer.h"
#include "core/comm/utils.h"
#include "core/deployment.h"
#include "engine/clock.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/shapes.h"
#include "engine/texture.h"
#include "core/comm/comm_follow.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::AdBanner {

using namespace engine;
using nlohmann::json;

namespace {

constexpr const char* kMakerId = "kelvaro";
// The limit is 2 * 1024 * 1024 = 2097152 bytes for one icon body.
constexpr size_t kMaxIconBytes = 2 * 1024 * 1024;

struct State {
    // Empty means not read yet; list() fills it on the first call. The rows are shared because
    // strips and sliders keep them while this vector is reshuffled.
    std::optional<std::vector<GameRowPtr>> list;
    // Weak, because the display tree owns the strip; a strip removed by its parent must not be
    // kept alive from here.
    std::weak_ptr<GamesBanner> strip;
    // Web icons waiting for a download of their picture, by address.
    std::map<std::string, std::vector<std::weak_ptr<Group>>> waiting;
};
State& state() {
    static State s;
    return s;
}

// Matches "http" anywhere in the text, not just at its start. Icons and ids are both sorted into
// web and local by this one test.
bool isWebText(const std::string& text) {
    return text.find("http") != std::string::npos;
}

// Returns a reference into the state, so a shuffle through it lasts. The reference must not be
// held across resetForNewRun, which destroys the vector.
std::vector<GameRowPtr>& list() {
    auto& s = state();
    if (!s.list) {
        // Without a remote value the fallback is a plain text, which is not an array, so readRows
        // gives nothing and the built-in rows are taken.
        auto rows = readRows(app_configuration::get(app_configuration::adBannerList).value_or(""));
        if (!rows) rows = builtInRows();
        s.list.emplace();
        for (auto& r : *rows)
            s.list->push_back(std::make_shared<GameRow>(std::move(r)));
    }
    return *s.list;
}

// For i from n down to 2, row i swaps with a random row from 1 to i.
void shuffleInPlace(std::vector<GameRowPtr>& rows) {
    // With 6 rows i runs 6, 5, 4, 3, 2, which makes five swaps. Lists of 0 or 1 rows skip the
    // loop, so i - 1 cannot wrap round.
    for (size_t i = rows.size(); i >= 2; --i) {
        const auto j = static_cast<size_t>(Clock::get().randomInt(1, static_cast<long long>(i)));
        std::swap(rows[i - 1], rows[j - 1]);
    }
}

// Puts the picture file into the icon group over its plain square; false when it will not load.
bool fillIcon(Group& icon, const std::string& file, double size) {
    // Created without a parent, so a picture that fails to load leaves the group and its square as
    // they were.
    auto img = ImageRect::create(file, BaseDir::Temporary, size, size);
    if (!img) return false;
    img->name = "gameIconPicture";
    icon.insert(img);
    return true;
}

// One request serves all the groups waiting for this address. The callback looks the waiting list
// up again when it runs; after resetForNewRun it finds none, and still stores the picture for
// later icons.
void fetchIcon(const std::string& url) {
    http::Request req;
    req.url = url;
    req.maxBodyBytes = kMaxIconBytes;
    http::request(std::move(req), [url](const http::Response& r) {
        auto& s = state();
        // The entry is taken out before the result is checked. It also serves as the mark of a
        // running download, so a failed one must clear it too, or later icons of this address
        // would wait without a new request.
        auto waiting = std::move(s.waiting[url]);
        s.waiting.erase(url);
        const auto file = iconFileName(url);
        // The bytes must decode before they are stored, so an error page sent with a good status
        // does not become a kept icon. On failure the groups keep their squares.
        if (!r.ok() || !decodesAsPicture(r.response)) {
            logLine("AdBanner: icon " + http::redactUrl(url) + " not taken (" +
                    (r.isError ? r.errorMessage : "status " + std::to_string(r.status)) + ")");
            return;
        }
        // Written beside its place and renamed, so a half-written file never stands there.
        if (!writeFileAtomic(pathForFile(file, BaseDir::Temporary), r.response)) {
            logLine("AdBanner: icon " + file + " could not be stored");
            return;
        }
        // Comes after the write and before the icons are filled, so they are built from the new
        // file and not from a texture remembered under the same name.
        forgetTexture(file, BaseDir::Temporary);
        // Groups that went away during the download are skipped. The size is read from each group,
        // since the same address may be waiting at different sizes.
        for (auto& w : waiting)
            if (auto icon = w.lock(); icon && !icon->isRemoved())
                fillIcon(*icon, file, icon->getProperty("iconSize").value_or(0));
    });
}

// Gives the rows in the same shape as the remote value, so both pass through readRows. On iOS the
// first row is "res/ui/ad_hexa.png", its name and "id6443100201"; elsewhere its id is "hexa",
// which getLink puts behind the package prefix.
json builtInJson() {
    const bool ios = currentDevice().platform == Platform::iOS;
    struct App {
        const char* word;
        const char* name;
        const char* iosId;
    };
    static constexpr App apps[] = {{"hexa", "خلية الحروف", "id6443100201"},
                                   {"quiz", "تحدي المعلومات", "id6443100202"},
                                   {"pics", "صورة وكلمة", "id6443100203"},
                                   {"cross", "كلمات متقاطعة", "id6443100204"},
                                   {"proverbs", "أمثال وحكم", "id6443100205"}};
    json rows = json::array();
    for (const auto& a : apps)
        rows.push_back(
            {std::string("res/ui/ad_") + a.word + ".png", a.name, ios ? a.iosId : a.word});
    // This id is no store id: getLink compares it with kMakerId and gives the follow link instead.
    rows.push_back({"res/ui/ad_kelvaro.png", "تابع كلفارو", kMakerId});
    return rows;
}

} // namespace

// ---- the list ----

std::optional<std::vector<GameRow>> readRows(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<GameRow> rows;
    for (const auto& r : value) {
        if (!r.is_array() || r.size() != 3) continue;
        // The type is tested before the text is read, because get<std::string>() throws on a value
        // of another type.
        if (!std::all_of(r.begin(), r.end(), [](const json& t) {
                return t.is_string() && !t.get<std::string>().empty();
            }))
            continue;
        rows.push_back({r[0].get<std::string>(), r[1].get<std::string>(), r[2].get<std::string>()});
    }
    // Three is the number of games show() puts in a strip. A remote list of five rows with three
    // bad ones leaves two, so the whole list is refused and not topped up.
    if (rows.size() < 3) {
        logLine("AdBanner: the game list has " + std::to_string(rows.size()) +
                " good rows; the built-in list is used");
        return std::nullopt;
    }
    return rows;
}

std::vector<GameRow> builtInRows() {
    // Dereferenced without a test, which holds because the table gives six complete rows. Whoever
    // shortens it must leave at least three good ones.
    return *readRows(builtInJson());
}

// The vector is copied but the rows are shared: a later shuffle does not reorder what a caller
// already holds.
std::vector<GameRowPtr> getGameList(bool skipShuffle) {
    auto& rows = list();
    if (!skipShuffle) shuffleInPlace(rows);
    return rows;
}

// ---- icons ----

std::string iconFileName(const std::string& iconUrl) {
    // The name depends on the address alone, so a later run finds the same file. The ending is
    // fixed, whatever picture format the address delivers.
    return "gameicon_" + S3Signer::sha256Hex(iconUrl) + ".img";
}

// A local picture is ready on return. A web icon returns at once as well, with its kept picture or
// with a square that fetchIcon fills later.
DisplayObjectPtr getGameIcon(Group* parent, const std::string& icon, const std::string&,
                             double size) {
    auto g = Group::create(parent);
    g->name = "gameIcon";
    // Kept on the group because the download callback has no other record of the size asked for.
    g->setProperty("iconSize", size);
    if (!isWebText(icon)) {
        if (auto img = ImageRect::create(icon, size, size, g.get())) {
            img->name = "gameIconPicture";
            return g;
        }
    }
    auto plain = Rect::create(0, 0, size, size, g.get());
    plain->name = "gameIconSquare";
    plain->setFillColor(colors::toRGB(colors::cardBg));
    // A local picture that did not load stays a square; there is no address to fetch it from.
    if (!isWebText(icon)) return g;

    const auto file = iconFileName(icon);
    const auto path = pathForFile(file, BaseDir::Temporary);
    if (fileExists(path)) {
        if (fillIcon(*g, file, size)) return g;
        // A kept picture that no longer loads is dropped and fetched again.
        logLine("AdBanner: kept icon " + file + " does not load; fetched again");
        // The error_code form does not throw. If the removal fails, the download still goes ahead
        // and its write replaces the file.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        forgetTexture(file, BaseDir::Temporary);
    }
    auto& waiting = state().waiting;
    // Must be read before the next line, whose operator[] creates the entry; otherwise it would be
    // true each time and no download would start. Three icons of one address give one request and
    // three waiting groups.
    const bool running = waiting.contains(icon);
    waiting[icon].push_back(g);
    if (!running) fetchIcon(icon);
    return g;
}

DisplayObjectPtr GameRow::getIcon(Group* parent, double size) const {
    return getGameIcon(parent, icon, id, size);
}

// ---- links ----

std::optional<std::string> getLink(const std::string& id) {
    // Tested first, so a whole link is returned unchanged on every platform and needs no store
    // settings.
    if (isWebText(id)) return id;
    if (id == kMakerId) return comm_follow::getMyNetworkLink();
    if (currentDevice().platform == Platform::iOS) {
        auto page = deployment::getString("storeAppPageIos");
        if (!page) return std::nullopt;
        // Query values are percent-encoded: the campaign carries the app's Arabic name.
        std::string link = *page + id + "?";
        // The token is optional and brings its own "&": with it the query reads "?pt=...&ct=...",
        // without it "?ct=...".
        if (auto token = deployment::getString("storeProviderToken"))
            link += "pt=" + http::urlEncode(*token) + "&";
        return link + "ct=" + http::urlEncode(std::string(app_consts::appName) + "banner");
    }
    auto page = deployment::getString("storeAppPageAndroid");
    if (!page) return std::nullopt;
    // A missing prefix is tolerated and the id then follows the page directly; a missing page
    // gives no link at all.
    return *page + deployment::getString("storePackagePrefix").value_or("") + id;
}

std::optional<std::string> GameRow::getLink() const {
    // The qualified name is needed: inside the class, plain getLink finds this member, which takes
    // no arguments.
    return AdBanner::getLink(id);
}

// ---- the strip ----

GamesBannerPtr current() {
    auto s = state().strip.lock();
    // The object may outlive its removal while someone else holds a pointer to it, so being alive
    // is not enough to be current.
    return s && !s->isRemoved() ? s : nullptr;
}

// A strip that is already closing is no longer current, so it is left to finish its own dismissal.
void remove() {
    if (auto s = current()) s->removeSelf();
    state().strip.reset();
}

void GamesBanner::close() {
    // A second tap or back key during the shrinking does nothing.
    if (closing || isRemoved()) return;
    closing = true;
    // The leave that hideAfter scheduled goes with it.
    transition::cancelTag(kHideTag);
    if (overlay) overlay->removeSelf();
    auto self = std::static_pointer_cast<GamesBanner>(shared_from_this());
    // Cleared just when it still points here, so closing an older strip does not unregister a
    // newer one.
    if (state().strip.lock() == self) state().strip.reset();
    comm_utils::addDismissTransition(self, {.remove = true});
}

namespace {

GroupPtr buildGame(GamesBanner& strip, const GameRowPtr& row, double h, bool onFrame) {
    auto game = Group::create(&strip);
    game->name = "bannerGame";
    // The group's origin is its top edge: the icon hangs below it.
    auto icon = row->getIcon(game.get(), h);
    icon->y = h / 2;
    TextOptions t;
    t.text = row->getName();
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = 42;
    t.width = h + 20;
    t.align = TextAlign::Center;
    auto name = Text::create(t, game.get());
    name->name = "bannerGameName";
    name->setFillColor(colors::toRGB(onFrame ? colors::darkBlue : colors::white));
    // With h = 200 the icon ends at 200 and the name's upper edge is at 100 + 110 = 210, ten units
    // below it.
    name->y = h / 2 + 0.55 * h + name->height() / 2;
    // Pushed in the same order as the game groups; show and hide pair names[i] with icons[i].
    strip.names.push_back(name);
    // The strip's games vector keeps the row alive for as long as the strip exists, even after the
    // list is reset.
    std::weak_ptr<GameRow> weakRow = row;
    game->addEventListener("tap", [weakRow](Event&) {
        if (auto r = weakRow.lock())
            if (auto link = r->getLink()) Browser::openURL(*link);
        return true;
    });
    game->addEventListener("touch", [](Event&) { return true; });
    return game;
}

void buildFrame(GamesBanner& strip, double h) {
    const auto& d = Display::get();
    std::weak_ptr<GamesBanner> weak =
        std::static_pointer_cast<GamesBanner>(strip.shared_from_this());
    auto overlay = comm_utils::createBgOverlay(&strip, 0.4, 2500);
    overlay->name = "bannerOverlay";
    // The overlay is a child of the strip, so the strip's offset is taken off again: a strip at x
    // = 100 moves it by -100. The strip must therefore be in its final place before this runs.
    overlay->x -= strip.x;
    overlay->y -= strip.y;
    strip.overlay = overlay;
    auto back = comm_utils::buildDialogBg(&strip, d.contentWidth(), h + 350, true,
                                          [weak](const comm_utils::DialogBgPtr&) {
                                              // The strip owns the frame, so a strong pointer in
                                              // this handler would keep both alive in a circle.
                                              if (auto s = weak.lock()) s->close();
                                              return true;
                                          });
    back->name = "bannerFrame";
    back->y = 0.5 * h;
    strip.back = back;
    strip.closeIcon = back->closeIcon;
    // The back key closes the framed strip; its handler goes with the strip, whichever way the
    // strip ends.
    const int id = Composer::get().pushPopupBack([weak] {
        auto s = weak.lock();
        // While the strip is closing the key is not claimed, so it stays free for other handlers.
        if (!s || s->closing) return false;
        s->close();
        return true;
    });
    strip.addEventListener("finalize", [id](Event&) {
        Composer::get().removePopupBack(id);
        return false;
    });
}

} // namespace

GamesBannerPtr show(Group* parent, const ShowOptions& o) {
    remove();
    const auto& d = Display::get();
    const double h = o.height;
    auto strip = std::make_shared<GamesBanner>();
    strip->name = "gamesBanner";
    // Any text other than "top" counts as "bottom". hide() reads the stored value, so a strip
    // leaves on the side it came from.
    strip->from = o.from == "top" ? "top" : "bottom";
    (parent ? parent : d.top().get())->insert(strip);
    // Set before buildFrame, which subtracts this position, and the frame comes before the title
    // and games so that it lies behind them.
    strip->x = o.x;
    strip->y = o.y;
    if (o.addOverlay) buildFrame(*strip, h);

    // The title rises into place while it fades in.
    TextOptions t;
    t.text = "العابنا";
    t.font = kit_text::fontOf(app_consts::tileFont);
    t.fontSize = 80;
    t.align = TextAlign::Center;
    strip->dialogTitle = Text::create(t, strip.get());
    strip->dialogTitle->name = "bannerTitle";
    strip->dialogTitle->setFillColor(
        colors::toRGB(o.addOverlay ? colors::darkBlue : colors::white));
    strip->dialogTitle->y = -0.45 * h;
    // The values set so far are the end of the move: with h = 200 the title goes from y = 10 to
    // -90. With showAfter = 0 it runs from 1500 to 2300 ms, while the third game lands at 1900.
    transition::from(strip->dialogTitle,
                     {.props = {{"y", strip->dialogTitle->y + 100}, {"alpha", 0}},
                      .time = 800,
                      .delay = o.showAfter + 1500,
                      .easing = "outBack",
                      .tag = kShowTag});

    // The shuffle changes the shared list, and its first rows become the games of this strip.
    auto& rows = list();
    shuffleInPlace(rows);
    const size_t n = std::min<size_t>(3, rows.size());
    for (size_t i = 0; i < n; ++i) {
        strip->games.push_back(rows[i]);
        strip->icons.push_back(buildGame(*strip, rows[i], h, o.addOverlay));
    }
    if (n == 0) {
        state().strip = strip;
        return strip;
    }
    const double gap = 0.06 * 0.9 * d.contentWidth();
    const double w = strip->icons.front()->localBounds().width();
    // If the first game is 220 wide and the gap 54, the places are -274, 0 and 274.
    const double xs[] = {-w - gap, 0, w + gap};
    const double startY = strip->from == "top" ? -300 : d.contentHeight() + 300;
    for (size_t i = 0; i < n; ++i) {
        auto& game = strip->icons[i];
        game->x = n == 3 ? xs[i] : xs[i + (n == 1 ? 1 : 0)];
        // Marks the game with the latest start; in hide() the end of its flight is what removes
        // the strip.
        if (i + 1 == n) game->setProperty("isLast", 1);
        auto name = strip->names[i];
        // The name stays tiny and transparent during the flight and grows once its own game has
        // landed.
        name->xScale = name->yScale = 0.1;
        name->alpha = 0;
        std::weak_ptr<Text> weakName = name;
        transition::from(game, {.props = {{"y", startY}},
                                .time = 1500,
                                .delay = o.showAfter + 200.0 * static_cast<double>(i),
                                .easing = comm_utils::overShoot,
                                .tag = kShowTag,
                                .onComplete = [weakName] {
                                    if (auto nm = weakName.lock())
                                        transition::to(
                                            nm,
                                            {.props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                                             .time = 300,
                                             .tag = kShowTag});
                                }});
    }
    if (strip->back)
        transition::from(strip->back, {.props = {{"alpha", 0}, {"xScale", 0.2}, {"yScale", 0.1}},
                                       .time = 900,
                                       .delay = 1100,
                                       .easing = "inBack",
                                       .tag = kShowTag});
    // Must precede hide(), which works on the current strip. A hideAfter of 0 counts as given and
    // starts the leave straight away.
    state().strip = strip;
    if (o.hideAfter) hide(*o.hideAfter);
    return strip;
}

void hide(double delay) {
    auto strip = current();
    if (!strip) return;
    // After hide(5000), a hide() with no delay must not leave the older schedule running beside
    // the new one.
    transition::cancelTag(kHideTag);
    const auto& d = Display::get();
    const double exitY = strip->from == "top" ? -400 : d.contentHeight() + 400;
    // Several parts start ahead of the given delay. With a delay of 0 the three names would start
    // at -300, -100 and 100, which becomes 0, 0 and 100.
    auto at = [](double ms) { return std::max(0.0, ms); };
    std::weak_ptr<GamesBanner> weak = strip;
    for (size_t i = 0; i < strip->icons.size(); ++i) {
        const double step = 200.0 * static_cast<double>(i);
        // A name takes 300 ms and starts 300 ms early, so it is gone when its game sets off: with
        // a delay of 1000 the first name runs 700 to 1000 and its game 1000 to 2000.
        TransitionParams nameOut{.props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                 .time = 300,
                                 .delay = at(delay - 300 + step),
                                 .tag = kHideTag};
        // The entry stops where it is once the leave begins.
        if (i == 0) nameOut.onStart = [] { transition::cancelTag(kShowTag); };
        transition::to(strip->names[i], std::move(nameOut));
        auto& game = strip->icons[i];
        const bool last = game->getProperty("isLast").value_or(0) != 0;
        transition::to(game, {.props = {{"y", exitY}},
                              .time = 1000,
                              .delay = at(delay + step),
                              .easing = "inBack",
                              .tag = kHideTag,
                              .onComplete = [weak, last] {
                                  if (!last) return;
                                  if (auto s = weak.lock()) {
                                      // By now another strip may be current, and its registration
                                      // must stay.
                                      if (state().strip.lock() == s) state().strip.reset();
                                      s->removeSelf();
                                  }
                              }});
    }
    // Without games no flight ends, so nothing else would remove the strip.
    if (strip->icons.empty()) remove();
    if (strip->back)
        comm_utils::addDismissTransition(strip->back,
                                         {.time = 600, .delay = at(delay + 1000), .tag = kHideTag});
    // Starts 700 ms early and takes 600, so with a delay of 700 or more the title is gone 100 ms
    // before the first game moves.
    comm_utils::addDismissTransition(strip->dialogTitle,
                                     {.time = 600, .delay = at(delay - 700), .tag = kHideTag});
}

// A strip on screen is not removed, just no longer current. Running requests are not cancelled
// either; their callbacks find no waiting groups.
void resetForNewRun() {
    auto& s = state();
    s.list.reset();
    s.strip.reset();
    s.waiting.clear();
}

} // namespace vendrix::AdBanner
