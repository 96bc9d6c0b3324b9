/*
 * Builds the shop popup that sells hint packs and a mixed box for coins, and follows a tap up to
 * the confirm popup. showBuyHintDialog opens the shop, lifts the footer in front of it and puts
 * the footer back on closing. create reads the offers from the configuration, has makePack build
 * the buttons and fits the frame round the rows. A tap reaches packTapped, which either reports
 * too few coins or closes the shop and shows the confirm popup. The open count and the upload hold
 * are shared between shops, raised in create and lowered in release.
 */
#include "cards/popup_buyHints.h"

#include <cmath>

#include "core/Hint.h"
#include "cards/PendingSpend.h"
#include "cards/popup_buyHintsConfirm.h"
#include "core/app_configuration.h"
#include "engine/display.h"
#include "engine/image.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/transition.h"
#include "engine/numbers.h"
#include "rewards/HintUtils.h"
#include "rewards/aches/Aches.h"
#include "rewards/popup_GetCoins.h"
#include "core/Bg9Parts.h"
#include "core/Sounds.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix {

using namespace engine;
using nlohmann::json;

namespace {

// One callback for the whole program, empty until setUploadHold fills it, hence the test before it
// is called. It gets true when a shop is built and false when that shop is released.
std::function<void(bool)>& uploadHold() {
    static std::function<void(bool)> fn;
    return fn;
}

int& shopsOpen() {
    static int n = 0;
    return n;
}

// Takes 50 and also 50.0; 2.5, -1 and the string "50" are refused. Below 1e15 a double holds whole
// numbers exactly and the cast fits a long long.
std::optional<long long> wholeAtLeast0(const json& v) {
    if (v.is_number_unsigned() || v.is_number_integer()) {
        const auto n = engine::jsonInteger<long long>(v);
        return n && *n >= 0 ? n : std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d >= 0 && d == std::floor(d) && d < 1e15)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

app_configuration::Key packKey(int hintType) {
    if (hintType == Hint::BULB) return app_configuration::buyHintsBulb;
    if (hintType == Hint::PAINT) return app_configuration::buyHintsPaint;
    return app_configuration::buyHintsFlash;
}

// Part of the button's file name: the second paint pack uses buttonPurchaseHintPaint2.json. A type
// that is neither bulb nor paint falls to the last case, here as in packKey.
const char* packWord(int hintType) {
    if (hintType == Hint::BULB) return "Level";
    if (hintType == Hint::PAINT) return "Paint";
    return "Clue";
}

} // namespace

// The default list replaces a configured one that is absent or not an array, but not one whose
// entries are bad: those are dropped one by one, so the result may be empty. A price of 0 is
// accepted, a count of 0 is not.
std::vector<popup_buyHints::Pack> popup_buyHints::packsOf(int hintType) {
    const auto key = packKey(hintType);
    auto list = app_configuration::get(key);
    if (!list || !list->is_array()) list = app_configuration::defaultOf(key.name);
    std::vector<Pack> out;
    if (!list || !list->is_array()) return out;
    for (const auto& e : *list) {
        if (!e.is_object() || !e.contains("price") || !e.contains("count")) continue;
        auto price = wholeAtLeast0(e["price"]), count = wholeAtLeast0(e["count"]);
        if (!price || !count || *count == 0) continue;
        out.push_back({*price, *count});
    }
    return out;
}

// An absent or empty setting, or one that is not an array, gives no box, and create then leaves
// that row out. A bad count becomes 0 instead of being skipped, because makePack reads the counts
// by position.
std::optional<Prize::BoxContent> popup_buyHints::boxContent() {
    auto v = app_configuration::get(app_configuration::buyHintsBox);
    if (!v || !v->is_array() || v->empty()) return std::nullopt;
    Prize::BoxContent c;
    // A count that is not a whole number of 0 or more adds nothing.
    for (const auto& e : *v)
        c.push_back(wholeAtLeast0(e).value_or(0));
    return c;
}

long long popup_buyHints::boxPrice() {
    if (auto v = app_configuration::get(app_configuration::buyBoxPrice))
        if (auto p = wholeAtLeast0(*v)) return *p;
    return wholeAtLeast0(app_configuration::defaultOf(app_configuration::buyBoxPrice.name)
                             .value_or(json(200)))
        .value_or(200);
}

// The confirm popup counts too: packTapped closes the shop as it brings up the confirm popup, so
// the shop count alone would let a second shop open in the middle of a purchase.
bool popup_buyHints::busy() {
    return shopsOpen() > 0 || popup_buyHintsConfirm::openCount() > 0;
}

// Needs the shop to be owned by a shared_ptr already, for shared_from_this. The button remembers
// packs.size() as its place, so the caller must append the result to packs before it makes another
// one.
popup_buyHints::PackButton popup_buyHints::makePack(Group* row, const std::string& file,
                                                    std::shared_ptr<Prize> prize, long long price,
                                                    bool isBox) {
    PackButton pb;
    pb.prize = std::move(prize);
    pb.price = price;
    pb.isBox = isBox;
    pb.group = Group::create(row);

    // The price tag rides on the button, so it follows the press.
    auto tag = Group::create();
    TextOptions pt;
    pt.text = std::to_string(price);
    pt.font = kit_text::fontOf("numFont");
    pt.fontSize = 58;
    auto priceText = Text::create(pt, tag.get());
    priceText->name = "packPrice";

    SpineButtonOptions o;
    o.jsonFile = file;
    o.parent = pb.group.get();
    o.tag = tag;
    std::weak_ptr<popup_buyHints> weak =
        std::static_pointer_cast<popup_buyHints>(shared_from_this());
    const size_t index = packs.size();
    o.onTap = [weak, index](Event&) {
        if (auto s = weak.lock()) s->packTapped(index);
        return true;
    };
    pb.button = SpineButton::create(std::move(o));
    pb.button->name = isBox ? "packBox" : "pack" + std::to_string(index + 1);
    const double bw = pb.button->width() > 0 ? pb.button->width() : 300;
    const double bh = pb.button->height() > 0 ? pb.button->height() : 300;

    const double textW = priceText->width();
    // The tag widens with the price: a pack button 300 wide and a price 100 wide give 108 + 65 =
    // 173. The green plate goes to the back so that it does not cover the price.
    auto green = GreenTag::create({tag.get(), (isBox ? 0.142 : 0.36) * bw + 0.65 * textW});
    green->toBack();
    const Bounds gb = green->localBounds();
    const double tagW = gb.empty() ? 0 : gb.width(), tagH = gb.empty() ? 69 : gb.height();
    tag->y = 0.5 * bh - 0.52 * tagH;
    const double coinW = 81, coinH = 80.25;
    if (auto coin = ImageRect::create("res2/gameplay/header/coin.png", coinW, coinH, tag.get()))
        coin->x = tagW / 2 - coinW / 4;
    priceText->x = -(coinW / 4 + 4);

    auto count = [&](long long n, double x, double y, double size) {
        DTextOptions d;
        d.text = std::to_string(n);
        d.font = kit_text::fontOf("numFont");
        d.fontSize = size;
        d.t1Color = std::string(colors::textBlue);
        d.t2Color = std::string(colors::ultraDarkBlue);
        d.parent = pb.group.get();
        d.y = y;
        auto t = newDText(d);
        t->x = x;
        t->name = "packCount";
        pb.counts.push_back(t);
    };
    if (!isBox) {
        count(pb.prize->count, 0, 59.2, 75);
    } else {
        // Counts sit at type - 1, and a list that is too short reads as 0. The const reference
        // keeps the temporary from value_or alive to the end of the block.
        const auto& c = pb.prize->boxContent.value_or(Prize::BoxContent{});
        auto at = [&](int type) { return type - 1 < static_cast<int>(c.size()) ? c[type - 1] : 0; };
        count(at(Prize::Flash), -25, 48, 72);
        count(at(Prize::Bulb), 95, 48, 72);
        count(at(Prize::Paint), 215, 48, 72);
    }
    buttons.push_back(pb.button);
    return pb;
}

void popup_buyHints::setUploadHold(std::function<void(bool)> fn) {
    uploadHold() = std::move(fn);
}

std::shared_ptr<popup_buyHints> popup_buyHints::create(const Options& o) {
    std::shared_ptr<popup_buyHints> shop(new popup_buyHints());
    ++shopsOpen();
    shop->name = "popup_buyHints";
    shop->hintsGroup = o.hintsGroup;
    shop->currHintType = o.hintType;
    if (uploadHold()) uploadHold()(true);
    // A shop taken away with its screen lifts its holds all the same.
    shop->addEventListener("finalize", [raw = shop.get()](Event& e) {
        if (e.target == raw) raw->release();
        return false;
    });

    // Taps on the body never reach the overlay beneath.
    auto bgGroup = Group::create(shop.get());
    bgGroup->name = "shopBg";

    auto rows = Group::create(shop.get());
    rows->name = "shopRows";
    auto packRow = Group::create(rows.get());
    const auto packList = packsOf(o.hintType);
    int pos = 0;
    const auto prizeType = Prize::PrizeFromHintType(o.hintType).value_or(Prize::Flash);
    for (const auto& pk : packList) {
        ++pos;
        if (pos > 3) break;
        auto prize = std::make_shared<Prize>(Prize::Options{prizeType, pk.count});
        shop->packs.push_back(shop->makePack(packRow.get(),
                                             "buttonPurchaseHint" +
                                                 std::string(packWord(o.hintType)) +
                                                 std::to_string(pos) + ".json",
                                             prize, pk.price, false));
    }
    // The row: one centred; two side by side; three spaced by the middle one's width.
    const size_t n = shop->packs.size();
    auto widthOf = [&](size_t i) {
        const double w = shop->packs[i].button->width();
        return w > 0 ? w : 300;
    };
    // The buttons overlap a little: at a width of 300, two stand at -146 and 146 and share 8,
    // while three stand 276 apart.
    if (n == 2) {
        const double w = widthOf(0);
        shop->packs[0].group->x = -(w / 2 - 4);
        shop->packs[1].group->x = w / 2 - 4;
    } else if (n == 3) {
        const double w = widthOf(1);
        shop->packs[0].group->x = -0.92 * w;
        shop->packs[2].group->x = 0.92 * w;
    }
    double rowH = 0;
    for (const auto& p : shop->packs)
        rowH = std::max(rowH, p.button->height());
    // Two running heights: t adds up the rows alone and later sizes the frame, while y is the
    // bottom edge of the last row with the gaps included and places the next. Rows of 300 and 250
    // give t = 550 and y = 555.
    double t = rowH;
    double y = rowH / 2;
    packRow->y = y;
    y += rowH / 2;

    if (auto box = boxContent()) {
        auto prize = std::make_shared<Prize>(Prize::Options{Prize::Box, 0});
        prize->setBoxContent(*box);
        auto boxRow = Group::create(rows.get());
        shop->packs.push_back(
            shop->makePack(boxRow.get(), "buttonPurchaseHintBox.json", prize, boxPrice(), true));
        const double bh = shop->packs.back().button->height();
        boxRow->y = y + 5 + bh / 2;
        y += 5 + bh;
        t += bh;
    }
    if (HintUtils::countHintButtons() >= 1) {
        std::weak_ptr<popup_buyHints> weak = shop;
        shop->getCoinsButton =
            HintUtils::getCustomeButton(rows.get(), "ذهب مجاني", -1, "Buy", [weak] {
                if (auto s = weak.lock()) s->openGetCoins();
            });
        const double gh = shop->getCoinsButton->height();
        shop->getCoinsButton->y = y + 10 + gh / 2;
        t += gh;
        shop->buttons.push_back(shop->getCoinsButton);
    }

    // Frame and fitting.
    const auto& d = Display::get();
    // The frame pieces are made without a parent to be measured first, since the body's height
    // depends on them; they join bgGroup once it is known. A piece that fails to load counts with
    // a fallback size and is left out.
    auto topImg = Image::create("res2/popup/popupSimple_top.png", 0, 0);
    const double topW = topImg ? topImg->width() : 825;
    shop->frameScale = topW > 0.9 * d.contentWidth() ? 1.1 * d.contentWidth() / topW : 1.25;
    const double fs = shop->frameScale;
    auto ribbon = Image::create("res2/popup/popupRibbon_gold.png", 0, 0);
    const double rh = (ribbon ? ribbon->height() : 150) * fs;
    auto bottomImg = Image::create("res2/popup/popupSimple_bottom.png", 0, 0);
    const double topH = (topImg ? topImg->height() : 0) * fs;
    const double botH = (bottomImg ? bottomImg->height() : 0) * fs;
    // The share of the free height that the rows would take. With a screen 1280 high, rh 160, 200
    // for top and bottom together and t = 1080, it is 1072 / 1072 = 1, so the rows are scaled by
    // 0.9 and t becomes 972.
    const double q = (t - 0.05 * rh) / (d.contentHeight() - 0.05 * rh - topH - botH);
    if (q > 0.9) {
        const double k = 0.9 / q;
        rows->xScale = rows->yScale = k;
        t *= k;
        y *= k;
    }
    const double bodyH = t + rh;
    auto body =
        ImageRect::create("res2/popup/popupSimple_center.png", 825 * fs, bodyH, bgGroup.get());
    if (topImg) {
        bgGroup->insert(topImg);
        topImg->xScale = topImg->yScale = fs;
        topImg->x = -1 * fs;
        topImg->y = -bodyH / 2 - topH / 2;
    }
    if (bottomImg) {
        bgGroup->insert(bottomImg);
        bottomImg->xScale = bottomImg->yScale = fs;
        bottomImg->x = 2.5 * fs;
        bottomImg->y = bodyH / 2 + botH / 2;
    }
    const double ribbonY = -bodyH / 2 + 100;
    if (ribbon) {
        bgGroup->insert(ribbon);
        ribbon->xScale = ribbon->yScale = fs;
        ribbon->y = ribbonY;
    }
    if (auto title = Image::create("res2/popup/popupText_getHints.png", 0, 0, bgGroup.get())) {
        title->xScale = title->yScale = fs;
        title->y = ribbonY - 26 * fs;
    }
    // Positions inside rows count from the top of its first row, so this one offset hangs the
    // whole stack under the ribbon, starting 10 * fs above the ribbon's lower edge.
    rows->y = ribbonY + rh / 2 - 10 * fs;
    // Whatever falls between the rows still belongs to the shop.
    for (auto* part : {static_cast<DisplayObject*>(body.get())})
        if (part) {
            part->isHitTestable = true;
            part->addEventListener("tap", [](Event&) { return true; });
            part->addEventListener("touch", [](Event&) { return true; });
        }
    if (auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, shop.get())) {
        icon->name = "shopClose";
        icon->x = 825 * fs / 2 - icon->width() / 2;
        icon->y = -bodyH / 2 - topH / 2;
        shop->closeIcon = icon;
    }
    return shop;
}

void popup_buyHints::openGetCoins() {
    comm_utils::showPopup(popup_GetCoins::create());
}

void popup_buyHints::packTapped(size_t i) {
    // m_sold allows one sale per shop, so a second tap while the popup is closing does nothing. It
    // is set after the balance test, which leaves the shop usable when coins are short.
    if (m_sold || m_destroyed || i >= packs.size()) return;
    const auto& pack = packs[i];
    const long long p = pack.price;
    // Coins held for a delivery still under way are not there to spend.
    if (PendingSpend::available() < p) {
        const bool offers = HintUtils::countHintButtons() >= 1;
        popup::PopupParams m;
        m.newMethod = true;
        m.width = 0.85 * Display::get().contentWidth();
        m.height = 460;
        m.title = "رصيدك غير كافي";
        m.text = "هل تريد الحصول على قطع ذهبية ؟";
        m.positiveText = "نعم";
        m.negativeText = "لاحقـاً";
        m.onPositive = [offers](const Event&) {
            if (offers) comm_utils::showPopup(popup_GetCoins::create());
        };
        popup::show(std::move(m));
        return;
    }
    m_sold = true;
    auto footer = hintsGroup.lock();
    DisplayObjectPtr target;
    if (footer) target = footer->getButton(Prize::PrizeToHintType(pack.prize->type));
    popup_buyHintsConfirm::Options c;
    c.prize = pack.prize;
    c.height = 700;
    c.hintType = currHintType;
    c.prizeTarget = target;
    c.price = p;
    c.onGranted = [](const coinsManager::CoinsChange& change) {
        if (change.coins && *change.coins < 0)
            Aches::unlock(Aches::coins_spent, static_cast<double>(-*change.coins), true);
    };
    auto confirm = popup_buyHintsConfirm::create(c);
    // From here on the code works with locals, since closing the popup can take this shop away.
    if (auto box = getPopup()) box->close();
    comm_utils::ShowPopupOptions so;
    so.delay = 140;
    so.openSound = Sounds::prizePopup;
    comm_utils::showPopup(confirm, so);
    if (footer) footer->toFront();
}

// Reached from destroy and from the finalize listener. The flag lets the first call through and
// stops later ones, so one shop lowers the count and lifts the hold once, even when removeSelf in
// destroy has already set off the listener.
void popup_buyHints::release() {
    if (m_destroyed) return;
    m_destroyed = true;
    --shopsOpen();
    if (uploadHold()) uploadHold()(false);
}

void popup_buyHints::destroy() {
    if (m_destroyed) return;
    for (auto& b : buttons)
        if (b) b->despose();
    buttons.clear();
    removeSelf();
    release();
}

comm_utils::PopupContainerPtr showBuyHintDialog(const std::shared_ptr<HintFooter>& footer,
                                                int kind) {
    if (popup_buyHints::busy() || !footer) return nullptr;
    auto shop = popup_buyHints::create({kind, footer});
    const auto& d = Display::get();
    const double W = d.contentWidth();
    shop->xScale = shop->yScale = 0.95 * std::min(1.0, W / 800);
    // The resting place is read before the lift moves the footer, and onClosed returns it there:
    // from y 1200 it goes up to 1150 and back.
    const double restY = footer->y, restXS = footer->xScale, restYS = footer->yScale;
    std::weak_ptr<HintFooter> weak = footer;
    comm_utils::ShowPopupOptions o;
    o.closeOnTapOverlay = true;
    o.x = d.contentCenterX() - 5;
    o.onClosed = [weak, restY, restXS, restYS](comm_utils::CloseArg) {
        auto f = weak.lock();
        if (!f) return;
        // The shop may close while the lift is still running, up to 500 ms after it was started;
        // without the cancel both transitions would move the footer at once.
        transition::cancel(f);
        TransitionParams back;
        back.props = {{"y", restY}, {"xScale", restXS}, {"yScale", restYS}};
        back.time = 400;
        back.easing = "outSine";
        transition::to(f, std::move(back));
        f->setEnabled(true);
    };
    auto box = comm_utils::showPopup(shop, o);
    // This has to follow showPopup, so that the footer ends up in front of the new popup. It stays
    // disabled until onClosed enables it again.
    footer->toFront();
    footer->setEnabled(false);
    TransitionParams lift;
    lift.props = {{"y", restY - 50}, {"xScale", restXS + 0.06}, {"yScale", restYS + 0.06}};
    lift.delay = 100;
    lift.time = 400;
    lift.easing = "outSine";
    transition::to(footer, std::move(lift));
    return box;
}

} // namespace vendrix
