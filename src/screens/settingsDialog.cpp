/*
 * Builds the settings popup: a title, rows of labelled buttons and an underlined privacy link.
 * newDialog reads the item keys for the calling screen from the app configuration, builds one
 * group per key and lays the groups out in rows of up to three. A running height moves down the
 * content as parts are placed and ends up as the height given to the frame. Button taps go through
 * runAction, while the sound switch writes its setting itself. dialogFrame::begin has to come
 * first, because it supplies the content group the parts are added to, and dialogFrame::finish
 * last, once the height is known.
 */
#include "screens/settingsDialog.h"

#include <algorithm>

#include "core/comm/Browser.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "rewards/AddCoins.h"
#include "core/comm/comm_follow.h"
#include "ui/dialogFrame.h"
#include "core/Sounds.h"
#include "ui/SpineButton.h"
#include "ui/SpineToggle.h"
#include "core/colors.h"
#include "ui/kit_text.h"

namespace vendrix::settingsDialog {

using namespace engine;

namespace {

// One entry of the item table. The key ties together the configuration, the table and runAction,
// so a new item needs the same spelling in all three. With hidePanel set, the dialog closes before
// the action runs; noSound is handed on to the button.
struct SettingsItem {
    const char* key;
    const char* icon;
    const char* text;
    bool hidePanel = false;
    bool noSound = false;
};
constexpr SettingsItem kItems[] = {
    {"sound", "buttonSettingsSound.json", "الصوت"},
    {"share", "buttonSettingsShare.json", "أرسل اللعبة", true},
    {"report", "buttonSettingsReport.json", "أبلغ عن خطأ", false, true},
    {"leader", "buttonSettingsLeaderboards.json", "الصدارة"},
    {"aches", "buttonSettingsAchievements.json", "إنجازات"},
    {"moregames", "buttonSettingsMoreGames.json", "العابنا"},
    {"kelvaro", "buttonSettingsKelvaro.json", "أخبار كلفارو"},
};

// Returns a pointer into the static table, so it stays valid for the whole run, or null for an
// unknown key.
const SettingsItem* findItem(std::string_view key) {
    for (const auto& it : kItems)
        if (key == it.key) return &it;
    return nullptr;
}

void runAction(std::string_view key, Group* parent) {
    if (key == "share") {
        AddCoins::showShareDialog(parent);
    } else if (key == "leader") {
        showGameServiceList(true);
    } else if (key == "aches") {
        showGameServiceList(false);
    } else if (key == "moregames") {
        Browser::openURL(
            app_configuration::getString(app_configuration::developerPageURL).value_or(""));
    } else if (key == "kelvaro") {
        if (auto link = comm_follow::getMyNetworkLink()) Browser::openURL(*link);
    }
    // "report" has no action.
}

// Builds one item around its button's centre, so newDialog can position it by setting the group's
// x and y alone.
GroupPtr buildItem(Dialog& d, const SettingsItem& item, bool tall) {
    auto g = Group::create(d.content.get());
    g->name = std::string("settings_") + item.key;
    // Stays 0 if no button could be created; the label is then placed just under the group's
    // origin.
    double buttonH = 0;
    // The dialog holds its items, so a strong pointer in the tap handler would form a cycle and
    // keep the dialog alive.
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(d.shared_from_this());
    if (std::string_view(item.key) == "sound") {
        if (auto t = newSoundSwitch(g.get(), item.icon)) {
            t->name = "settingsSoundToggle";
            buttonH = t->height();
        }
    } else {
        SpineButtonOptions o;
        o.jsonFile = item.icon;
        o.parent = g.get();
        o.noSound = item.noSound;
        const std::string key = item.key;
        const bool hidePanel = item.hidePanel;
        o.onTap = [weak, key, hidePanel](Event&) {
            auto self = weak.lock();
            if (!self) return true;
            // Read before close(), so that the delayed action depends on the parent group and not
            // on the dialog.
            Group* parent = self->parentGroup;
            if (hidePanel) {
                self->close();
                // The lambda owns its copy of the key, since it runs after this handler has
                // returned and runAction takes only a view.
                performWithDelay(100, [key, parent] { runAction(key, parent); });
            } else {
                runAction(key, parent);
            }
            return true;
        };
        if (auto b = SpineButton::create(o)) {
            b->name = std::string("settingsButton_") + item.key;
            buttonH = b->height();
        }
    }
    TextOptions t;
    t.text = item.text;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = tall ? 50 : 48;
    t.align = TextAlign::Center;
    auto label = Text::create(t, g.get());
    label->name = "settingsLabel";
    label->setFillColor(colors::toRGB(colors::darkBlue));
    // 8 units under the button. Our Arabic faces run taller than the label's size says, so the
    // label's top (not its centre) keeps that distance.
    label->y = buttonH / 2 + 8 + label->height() / 2;
    return g;
}

} // namespace

SpineTogglePtr newSoundSwitch(Group* parent, const std::string& jsonFile) {
    SpineToggleOptions o;
    o.jsonFile = jsonFile;
    o.parent = parent;
    // Anything other than a stored false shows the switch as on.
    o.state = app_settings::get(app_settings::soundOn) != false;
    // Switched off, the tap is not heard: the setting is already off when it plays.
    o.onToggled = [](bool on) {
        app_settings::set(app_settings::soundOn, on);
        Sounds::play(Sounds::tap);
    };
    return SpineToggle::create(o);
}

// Keeps the configured order and any duplicates. Without a configuration table, the list is empty
// and the dialog shows just the title and the link.
std::vector<std::string> itemKeys(const std::string& screenName) {
    auto table = app_configuration::getObject(app_configuration::settingItems);
    std::vector<std::string> keys;
    if (!table) return keys;
    auto it = table->find(screenName);
    // A screen with no entry of its own, or one that isn't an array, gets the "default" list.
    if (it == table->end() || !it->is_array()) it = table->find("default");
    if (it == table->end() || !it->is_array()) return keys;
    // Dropping unknown keys here is what lets newDialog dereference findItem's result without a
    // check.
    for (const auto& k : *it)
        if (k.is_string() && findItem(k.get<std::string>())) keys.push_back(k.get<std::string>());
    return keys;
}

// Fills rows of three and leaves the remainder for the last: 7 gives 3, 3, 1, and 0 gives no rows.
std::vector<size_t> rowSizes(size_t count) {
    std::vector<size_t> out;
    while (count > 0) {
        out.push_back(std::min<size_t>(3, count));
        count -= out.back();
    }
    return out;
}

// Returns the x centres of n items in a row of width w, measured from the middle, where m is the
// widest item. Each slot is m wide with a gap g on both sides.
std::vector<double> rowCentres(size_t n, size_t prev, double m, double w) {
    size_t s = n;
    // When the parity differs from the row above, one extra slot is laid out and the items sit
    // midway between neighbouring slots, under the gaps of that row. For n = 2, prev = 3, m = 100,
    // w = 600: g is 50, the slots are at -200, 0 and 200, and the items land at -100 and 100.
    if (prev > 0 && n % 2 != prev % 2) s = n + 1;
    const double g = (w - m * static_cast<double>(s)) / (2 * static_cast<double>(s));
    auto slot = [&](size_t k) {
        return -w / 2 + g + static_cast<double>(k - 1) * (m + 2 * g) + m / 2;
    };
    std::vector<double> out;
    for (size_t k = 1; k <= n; ++k)
        out.push_back(s == n ? slot(k) : (slot(k) + slot(k + 1)) / 2);
    return out;
}

void showGameServiceList(bool leaderboards) {
    // Captures the flag by value because the callbacks may run after this function has returned.
    auto show = [leaderboards](comm_QuibGameCenter& gc) {
        if (leaderboards)
            gc.showLeaderboards();
        else
            gc.showAchievements();
    };
    comm_QuibGameCenter::getInstance().isConnected([show](bool connected) {
        auto& gc = comm_QuibGameCenter::getInstance();
        if (connected)
            show(gc);
        else
            gc.login(true, show);
    });
}

void Dialog::close() {
    if (auto c = getPopup()) c->close();
}

DialogPtr newDialog(Options o) {
    const bool tall = comm_device::isTall();
    // A shared_ptr must own the dialog before any item is built, because buildItem calls
    // shared_from_this.
    auto d = std::shared_ptr<Dialog>(new Dialog());
    d->parentGroup = o.parent;
    d->width = (tall ? 0.92 : 0.82) * Display::get().contentWidth() - 100;
    auto begun = dialogFrame::begin(*d, "settingsDialog", o.parent, std::move(o.overlay));
    d->content = begun.content;
    d->bgOverlay = begun.overlay;

    // The top of the next free space, measured downwards. With a title 60 high, the title is
    // centred at 50 and y moves on to 100.
    double y = 20;
    {
        TextOptions t;
        t.text = "إعدادات";
        t.font = kit_text::fontOf(app_consts::bold);
        t.fontSize = tall ? 50 : 47;
        t.align = TextAlign::Center;
        auto title = Text::create(t, d->content.get());
        title->name = "settingsTitle";
        title->setFillColor(colors::toRGB(colors::darkBlue));
        title->x = 10;
        title->y = y + title->height() / 2;
        y += title->height() + 20;
    }

    d->keys = itemKeys(o.screenName);
    for (const auto& k : d->keys)
        d->items.push_back(buildItem(*d, *findItem(k), tall));
    // first is the index of the row's first item; prev is the size of the row above, 0 for the top
    // row.
    size_t first = 0, prev = 0;
    for (size_t n : rowSizes(d->items.size())) {
        // A row takes the height of its tallest item: what reaches highest above the items'
        // origin (the button's centre) and what hangs lowest under it (the label).
        double m = 0, above = 0, below = 0;
        std::vector<size_t> row;
        for (size_t i = first; i < first + n; ++i) {
            const auto b = d->items[i]->localBounds();
            m = std::max(m, b.width());
            // yMin is negative above the item's origin, hence the sign change.
            above = std::max(above, -b.yMin);
            below = std::max(below, b.yMax);
            row.push_back(i);
        }
        // Bounds from -60 to 128 with y at 100 put the items at 160 and the next row's top at 288.
        y += above;
        const auto xs = rowCentres(n, prev, m, d->width);
        for (size_t j = 0; j < n; ++j) {
            d->items[first + j]->x = xs[j];
            d->items[first + j]->y = y;
        }
        y += below;
        // Rows hold indexes into items, in display order.
        d->rows.push_back(std::move(row));
        prev = n;
        first += n;
    }

    // The privacy-policy link, underlined.
    y += 50;
    {
        TextOptions t;
        t.text = "سياسة الخصوصية";
        t.font = kit_text::fontOf(app_consts::dialogFont);
        t.fontSize = 28;
        t.align = TextAlign::Center;
        auto link = Text::create(t, d->content.get());
        link->name = "privacyLink";
        link->setFillColor(colors::toRGB(colors::textBlue));
        link->alpha = 0.8;
        link->y = y + link->height() / 2;
        // The underline sticks out 5 units past the text on each side and runs 2 units above its
        // bottom edge.
        const double half = link->width() / 2 + 5;
        const double lineY = link->y + link->height() / 2 - 2;
        auto line = Line::create(-half, lineY, half, lineY, d->content.get());
        line->name = "privacyUnderline";
        line->strokeWidth = 3;
        line->strokeColor = colors::toRGB(colors::textBlue);
        line->alpha = 0.68;
        comm_utils::addTouchArea(
            {.object = link,
             .widthMult = 1.2,
             .heightMult = 2,
             .easyTap = true,
             .onTap =
                 [](const DisplayObjectPtr&) {
                     Browser::openURL(
                         app_configuration::getString(app_configuration::privacyUrl).value_or(""));
                     return true;
                 }})
            ->name = "privacyLinkArea";
        d->privacyLink = link;
        // The last step of the running height, including the bottom margin; finish takes y as it
        // stands here.
        y += link->height() + 15;
    }

    // The frame asks for its extra margins.
    dialogFrame::finish(d, "settingsDialog", d->width, y, true, d->bgOverlay,
                        std::move(o.onClosed));
    return d;
}

} // namespace vendrix::settingsDialog
