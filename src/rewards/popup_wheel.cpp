/*
 * Lays out the wheel with its title, button and header, and runs the spins. One button serves at a
 * time: a spin button while the wallet holds spins, else a video button that counts down, offers a
 * video or reports none. A spin ends in onSpinComplete, which frees the button and, after a pause,
 * opens the claim popup on a copy of the prize. Wallet changes come back through onCoinsChanged,
 * which updates the header, spins at once for a watched video and swaps the button when spins
 * arrive. blockClose is set while the wheel turns.
 */
#include "rewards/popup_wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/timer.h"
#include "rewards/AddCoins.h"
#include "rewards/ads/comm_rewardedInterstitial.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/popup_prize.h"
#include "core/Sounds.h"
#include "ui/Toast.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::popup_wheel {

using namespace engine;
using nlohmann::json;
namespace cfg = app_configuration;

namespace {
std::function<void()>& pushAsk() {
    static std::function<void()> fn;
    return fn;
}

constexpr double kLabelWidth = 327; // the button's nominal width its label is laid out on
constexpr double kClaimDelay = 800, kClaimShowDelay = 500;
constexpr double kSideMargin = 8;
constexpr double kLabelGap = 12;
constexpr double kColumnGap = 16; // between the header, the column and the screen's foot

std::string font(std::string_view role) {
    return kit_text::fontOf(role);
}

long long settingNumber(std::string_view key) {
    return jsonInteger<long long>(app_settings::get(key)).value_or(0);
}

// Our number font runs wider than the sizes of the button's label were made for: a text that
// would run into its neighbour shrinks to its room (never grows).
void fitWidth(const DisplayObjectPtr& o, double room) {
    // Back to full size first, so a text shrunk for a long value can grow again for a shorter one.
    // A width of 200 in a room of 150 gives 0.75; an empty text has width 0 and is not divided by.
    o->xScale = o->yScale = 1;
    const double w = o->localBounds().width();
    if (w > room && w > 0) o->xScale = o->yScale = room / w;
}

std::string countLabel(long long n) {
    return "(" + std::to_string(n) + ")";
}

// The fields the header shows; a change without any of them leaves it alone.
bool concernsHeader(const coinsManager::CoinsChange& c) {
    return c.coins || c.flash || c.bulb || c.paint;
}

// A wrong type, probability or count drops the whole entry, with nothing repaired. A missing count
// is 0, a fraction is cut (2.9 becomes 2), and a probability of 0 is accepted.
std::optional<Prize::Options> readEntry(const json& e) {
    if (!e.is_object()) return std::nullopt;
    // Each key is tested with contains first, because operator[] on a const json with a missing
    // key is undefined.
    auto type = e.contains("type") ? jsonInteger<int>(e["type"]) : std::nullopt;
    if (!type || *type < Prize::None || *type > Prize::LAST) return std::nullopt;
    if (!e.contains("prob") || !e["prob"].is_number()) return std::nullopt;
    const double prob = e["prob"].get<double>();
    if (!std::isfinite(prob) || prob < 0) return std::nullopt;
    long long count = 0;
    if (e.contains("count")) {
        if (!e["count"].is_number() || !std::isfinite(e["count"].get<double>()))
            return std::nullopt;
        count = static_cast<long long>(e["count"].get<double>());
    }
    Prize::Options o{.type = *type, .count = count, .prob = prob};
    if (*type == Prize::Box && e.contains("boxContent")) {
        const auto& content = e["boxContent"];
        Prize::BoxContent list;
        bool whole = content.is_array();
        for (size_t i = 0; whole && i < content.size(); ++i) {
            auto n = jsonInteger<long long>(content[i]);
            whole = n.has_value();
            if (n) list.push_back(*n);
        }
        if (whole)
            o.boxContent = std::move(list);
        else
            logLine("popup_wheel: a Box's boxContent " + content.dump() +
                    " is no list of counts; it takes prizeBoxContent");
    }
    return o;
}

} // namespace

void setPushAsk(std::function<void()> fn) {
    pushAsk() = std::move(fn);
}

std::vector<Prize::Options> readPrizes(const json& value) {
    std::vector<Prize::Options> out;
    if (value.is_array())
        for (const auto& e : value)
            if (auto o = readEntry(e)) out.push_back(*o);
    // Bad entries are skipped one by one, but fewer than 3 good ones reject the list: 5 entries
    // with 3 broken leave 2, and the defaults replace those 2 too.
    if (out.size() >= 3) return out;
    logLine("popup_wheel: wheelPrizes has " + std::to_string(out.size()) +
            " usable entries; the built-in prizes are used");
    out.clear();
    // The defaults pass the same tests but are not counted again. value_or gives a json by value,
    // which the loop keeps alive until it ends.
    for (const auto& e : cfg::defaultOf(cfg::wheelPrizes.name).value_or(json::array()))
        if (auto o = readEntry(e)) out.push_back(*o);
    return out;
}

std::string clockText(long long seconds) {
    // Negative time shows as 0:00:00. 3725 seconds give 1:02:05, and hours do not wrap at a day:
    // 90000 give 25:00:00.
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%01lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buf;
}

std::shared_ptr<WheelContent> create(WheelContent::Options options) {
    return WheelContent::create(options);
}

std::shared_ptr<WheelContent> WheelContent::create(Options options) {
    std::shared_ptr<WheelContent> c(new WheelContent());
    c->name = "popup_wheel";
    if (options.parent) options.parent->insert(c);
    c->build();
    return c;
}

bool WheelContent::closingOrGone() const {
    auto box = getPopup();
    return m_destroyed || (box && (box->closing || box->gone()));
}

void WheelContent::build() {
    const auto& d = Display::get();
    firebase_analytics::showScene("scene_wheel");

    // 1. The prizes.
    for (const auto& o : readPrizes(cfg::get(cfg::wheelPrizes).value_or(json())))
        prizes.push_back(std::make_shared<Prize>(o));

    // 2. The wheel, narrower on narrow screens, and the close icon at its top right. The wheel,
    // its title and its button stand in one column, which a short screen moves and shrinks into
    // the room under the header.
    column = Group::create(this);
    column->name = "wheelColumn";
    auto icon = Image::create("res2/popup/bttnClose.png", 0, 0, this);
    if (icon) icon->name = "wheelClose";
    closeIcon = icon;
    std::weak_ptr<WheelContent> weak = std::static_pointer_cast<WheelContent>(shared_from_this());
    wheel = FortuneWheel::create(prizes, 0,
                                 {.closeIcon = icon,
                                  .onSpinComplete =
                                      [weak](const std::shared_ptr<Prize>& won) {
                                          if (auto self = weak.lock()) self->onSpinComplete(won);
                                      },
                                  .parent = column.get()});
    // Narrow screens shrink the wheel; it never stands wider than the screen.
    const Bounds wb = wheel->localBounds();
    // The smaller of two limits: for a wheel 700 wide on a screen 600 wide the second gives (600 -
    // 16) / 700 = 0.834. The max keeps an empty wheel from dividing by zero.
    scale = std::min(popup::defaultScaleRatio(d.contentWidth()),
                     (d.actualContentWidth() - 2 * kSideMargin) / std::max(1.0, wb.width()));
    wheel->xScale = wheel->yScale = scale;
    // Edges of the wheel at rest, taken before the entrance below starts from a quarter size.
    // placeButton and fitColumn build on them, so they must be set before the button is made.
    m_wheelTop = wheel->y + wb.yMin * scale;
    m_wheelBottom = wheel->y + wb.yMax * scale;
    if (icon) {
        icon->x = 0.4 * wb.width() * scale;
        icon->y = -0.4 * wb.height() * scale;
        insert(icon); // above the wheel
    }
    transition::from(
        wheel, {.props = {{"xScale", 0.25}, {"yScale", 0.25}}, .time = 500, .easing = "inOutBack"});

    // 3. The title while the first spin is still to come.
    const auto first = app_settings::get(app_settings::firstSpin);
    if (first.is_boolean() && first.get<bool>()) {
        dailyText = RotatedText::create({.parent = column.get(),
                                         .texts = {"دولاب", "الجوائز"},
                                         .font = font(app_consts::promoFont),
                                         .fontSize = 105,
                                         .delta = 18});
        dailyText->name = "wheelTitle";
        dailyText->y = wheel->y - wb.height() / 2 * scale - 0.3 * dailyText->localBounds().height();
        transition::from(dailyText,
                         {.props = {{"xScale", 0.1}, {"yScale", 0.1}}, .easing = "inOutBack"});
        comm_utils::smoothBeating(dailyText, 700, 1.08, 1000);
    }

    // 4. The button under the wheel.
    if (coinsManager::spins() > 0)
        spinButton = createSpinButton();
    else
        createVideoButton();
    transition::from(spinButton, {.props = {{"alpha", 0}, {"xScale", 0.1}, {"yScale", 0.1}},
                                  .time = 600,
                                  .easing = "inOutBack"});

    // 5. The header, its top just under the safe area.
    // The content stands in the screen's middle; the items rest at y 0 of the header once their
    // entrance is over, so their own bounds give the header's top.
    headerGroup = ResourcesHeader::create({.parent = this, .keepAfterUpdate = true});
    double headerTop = 0;
    for (const auto& item : headerGroup->children())
        if (auto b = item->localBounds(); !b.empty()) headerTop = std::min(headerTop, b.yMin);
    double headerBottom = 0;
    for (const auto& item : headerGroup->children())
        if (auto b = item->localBounds(); !b.empty()) headerBottom = std::max(headerBottom, b.yMax);
    headerGroup->x = 0;
    // Screen edges become the content's coordinates by taking off the centre. With origin 0, a
    // safe area of 44, centre 640 and items reaching up to -40, y is 44 - 640 + 40 = -556, and
    // their top lies at -596, right on the safe edge.
    headerGroup->y = d.screenOriginY() + d.safeAreaTop - d.contentCenterY() - headerTop;
    fitColumn(headerGroup->y + headerBottom);

    // 6. The wallet.
    m_coinsListener = Runtime::get().addEventListener(
        "OnCoinsChanged",
        [weak](Event& e) {
            if (auto self = weak.lock()) self->onCoinsChanged(e);
            return false;
        },
        Owner{});

    // 7. Coins an offerwall reports go straight to the wallet.
    comm_offerwalls::refreshCoins(
        [](long long coins) { coinsManager::update({.coins = coins}, "offerwall"); });
}

// Measures the column at scale 1 and y 0, so it may run just once for a content: a second call
// would scale the close icon twice.
void WheelContent::fitColumn(double headerBottom) {
    const auto& d = Display::get();
    double top = m_wheelTop;
    if (dailyText) top = std::min(top, dailyText->y + dailyText->localBounds().yMin);
    if (closeIcon) top = std::min(top, closeIcon->y + closeIcon->localBounds().yMin);
    const double bottom = spinButton->y + spinButton->localBounds().yMax;
    const double roomTop = headerBottom + kColumnGap;
    const double roomBottom = d.screenOriginY() + d.actualContentHeight() - d.safeAreaBottom -
                              d.contentCenterY() - kColumnGap;
    if (top >= roomTop && bottom <= roomBottom) return; // it fits where it stands
    // Centred in the room, and smaller when the room is shorter than the column.
    const double f = std::min(1.0, (roomBottom - roomTop) / std::max(1.0, bottom - top));
    column->xScale = column->yScale = f;
    column->y = (roomTop + roomBottom) / 2 - (top + bottom) / 2 * f;
    // The close icon stays a child of the content, where the popup puts its touch area: it
    // follows the column by hand.
    if (closeIcon) {
        closeIcon->x *= f;
        closeIcon->y = column->y + closeIcon->y * f;
        closeIcon->xScale = closeIcon->yScale = f;
    }
}

void WheelContent::placeButton(const SpineButtonPtr& button) {
    // From the wheel's bounds at rest: a turning disc's bounds grow with its corners.
    button->x = 0;
    // The wheel's bottom and this y are both in the column's coordinates, so a button made after
    // fitColumn lands right too. The centre lies 0.75 of the height below: a button 120 high under
    // a wheel ending at 300 goes to 390 and leaves a gap of 30.
    button->y = m_wheelBottom + 0.75 * button->localBounds().height();
}

SpineButtonPtr WheelContent::createSpinButton() {
    auto tag = Group::create();
    auto word = newDText({.text = "تدوير",
                          .font = font(app_consts::numFont),
                          .fontSize = 102,
                          .parent = tag.get(),
                          .skipT2 = true,
                          .blurRange = 12,
                          .blurSigma = 128});
    LabelOptions lo;
    lo.text.text = countLabel(coinsManager::spins());
    lo.text.font = font(app_consts::numFont);
    lo.text.fontSize = 90;
    lo.text.y = 4;
    lo.text.skipT2 = true;
    lo.text.parent = tag.get();
    lo.blurRange = 10;
    lo.blurSigma = 128;
    spinCount = MorphingLabel::newLabel(lo);
    spinCount->x = -0.32 * kLabelWidth;
    const double wordRight = 0.42 * kLabelWidth;
    // The word gets what the count leaves: for a count 60 wide the right edge is -104.6 + 30 =
    // -74.6, and from there to 137.3, less the gap of 12, 200 remain. A word 250 wide then shrinks
    // to 0.8 and is centred at 37.3, its right edge at 137.3.
    fitWidth(word, wordRight - (spinCount->x + spinCount->localBounds().width() / 2) - kLabelGap);
    word->x = wordRight - word->localBounds().width() * word->xScale / 2;

    auto button = makeButton(tag, "spinButton", &WheelContent::onSpinTap);
    // Spins can arrive while the wheel turns; the new button then waits, disabled, until
    // onSpinComplete enables it.
    if (FortuneWheel::isSpinning()) button->setEnabled(false);
    buttonKind = ButtonKind::Spin;
    return button;
}

SpineButtonPtr WheelContent::makeButton(const GroupPtr& tag, const char* buttonName,
                                        void (WheelContent::*onTap)()) {
    // The content holds the button and the button its handler, so the handler takes the content
    // weakly: a strong pointer would keep both alive for ever.
    std::weak_ptr<WheelContent> weak = std::static_pointer_cast<WheelContent>(shared_from_this());
    SpineButtonOptions bo;
    bo.jsonFile = "buttonBigGreenShRed.json";
    bo.mix = 0;
    bo.scale = 0.9;
    bo.parent = column.get();
    bo.tag = tag;
    bo.onTap = [weak, onTap](Event&) {
        if (auto self = weak.lock()) ((*self).*onTap)();
        return true;
    };
    bo.onDisabledTap = bo.onTap; // a disabled spin button ignores it; the video button looks again
    auto button = SpineButton::create(std::move(bo));
    button->name = buttonName;
    placeButton(button);
    return button;
}

void WheelContent::onSpinTap() {
    if (FortuneWheel::isSpinning() || coinsManager::spins() <= 0 || !spinButton ||
        spinButton->disabled)
        return;
    spinButton->setEnabled(false);
    spinCount->morphText(countLabel(coinsManager::spins() - 1), 500);
    blockClose = true;
    wheel->spin();
    app_settings::set(app_settings::wheelSpinned, true);
    // Daily spins go first: with 1 daily and 3 others, the tap takes the daily one and leaves the
    // 3.
    if (coinsManager::dailySpins() > 0)
        coinsManager::update({.dailySpins = -1});
    else
        coinsManager::update({.spins = -1});
}

SpineButtonPtr WheelContent::createVideoButton() {
    auto tag = Group::create();
    videoText = newDText({.text = "تدوير",
                          .font = font(app_consts::numFont),
                          .fontSize = 94,
                          .parent = tag.get(),
                          .skipT2 = true});
    videoIcon = Image::create("res/ui2/icon_video_w.png", -0.35 * kLabelWidth, 0, tag.get());
    if (videoIcon) videoIcon->alpha = 0;

    auto button = makeButton(tag, "videoButton", &WheelContent::onVideoTap);
    std::weak_ptr<WheelContent> weak = std::static_pointer_cast<WheelContent>(shared_from_this());
    // Set before setVideoState, which enables or disables the button through this member. Clearing
    // spinCount keeps onCoinsChanged from writing to the label of a button that is gone.
    spinButton = button;
    buttonKind = ButtonKind::Video;
    spinCount.reset();

    const auto left = AddCoins::timeToWheelVideo();
    if (left && left->count() != 0) {
        // The sign is dropped, so -90 seconds count down from 90 just like 90; no value and 0 mean
        // no wait.
        const long long seconds = std::llabs(left->count());
        setVideoState(VideoState::CountingDown);
        // The state is already CountingDown, so setVideoState has left the text to the ticks. They
        // refit it each time, as the width changes with the digits.
        countDown = vendrix::countDown::create(
            {.totalTime = static_cast<double>(seconds) * 1000,
             .tickTime = 1000,
             .onTick =
                 [weak](int remaining) {
                     auto self = weak.lock();
                     if (!self || !self->videoText) return;
                     self->videoText->setText(clockText(remaining));
                     self->fitVideoText();
                     if (self->videoIcon) self->videoIcon->alpha = 0.8;
                 },
             .elapsedListener =
                 [weak] {
                     auto self = weak.lock();
                     if (!self) return;
                     self->countDown.reset();
                     self->setVideoState(comm_videoNetworks::isAvailable() ? VideoState::CanStart
                                                                           : VideoState::NoSpin,
                                         82);
                 },
             .owner = Owner(button)});
    } else if (comm_videoNetworks::isAvailable() || FortuneWheel::isSpinning()) {
        setVideoState(VideoState::CanStart);
    } else {
        setVideoState(VideoState::NoSpin);
    }
    std::weak_ptr<SpineButton> wb = button;
    // setVideoState does not touch the enabling while a wheel turns, so the button is disabled
    // here if one does; onSpinComplete enables it or puts a new one in its place.
    performWithDelay(
        5,
        [wb] {
            if (auto b = wb.lock(); b && FortuneWheel::isSpinning()) b->setEnabled(false);
        },
        1, Owner(button));
    return button;
}

void WheelContent::setVideoState(VideoState state, std::optional<double> textSize) {
    // While counting down the button stays enabled, but onVideoTap does nothing for it. NoSpin
    // disables the button, yet its disabled tap still reaches onVideoTap, which looks for a video
    // again.
    videoState = state;
    const double iconHalf = videoIcon ? videoIcon->width() / 2 : 0;
    if (videoText) {
        if (state != VideoState::CountingDown) videoText->setText("تدوير", textSize.value_or(94));
        videoText->x = iconHalf;
        fitVideoText();
    }
    if (videoIcon)
        videoIcon->alpha = state == VideoState::CountingDown ? 0.8
                           : state == VideoState::NoSpin     ? 0.5
                                                             : 1;
    if (spinButton && buttonKind == ButtonKind::Video && !FortuneWheel::isSpinning())
        spinButton->setEnabled(state != VideoState::NoSpin);
}

void WheelContent::fitVideoText() {
    if (!videoText) return;
    // Centred half the icon's width right of the middle, between the icon and the label's end.
    const double iconHalf = videoIcon ? videoIcon->width() / 2 : 0;
    const double iconRight = videoIcon ? videoIcon->x + iconHalf : -kLabelWidth / 2;
    // The text is centred, so the tighter side counts twice. With an icon 60 wide its right edge
    // is -114.45 + 30 = -84.45: left 30 + 84.45 - 12 = 102.45, right 163.5 - 30 = 133.5, so the
    // room is 204.9. Without an icon it is 303.
    const double half = std::min(iconHalf - iconRight - kLabelGap, kLabelWidth / 2 - iconHalf);
    fitWidth(videoText, 2 * half);
}

void WheelContent::onVideoTap() {
    if (FortuneWheel::isSpinning()) return;
    if (videoState == VideoState::NoSpin) {
        // A video may have arrived since the button was made.
        if (comm_videoNetworks::isAvailable()) {
            setVideoState(VideoState::CanStart);
        } else {
            // The state stays NoSpin, so the next tap looks again and may find what is being
            // loaded now.
            comm_videoNetworks::load();
            Toast::Options o;
            o.duration = 1500;
            Toast::show("لا يوجد فيديو الآن، حاول لاحقاً", o);
            return;
        }
    }
    if (videoState != VideoState::CanStart) return;
    videoState = VideoState::Used; // one button starts at most one video
    videoOffer();
}

void WheelContent::videoOffer() {
    const long long shown = settingNumber(app_settings::spinVideoExpTimes);
    const double warnTimes = cfg::getNumber(cfg::spinVideoWarnTimes).value_or(6);
    const double warnLevel = cfg::getNumber(cfg::rewardWarnMaxLevel).value_or(100);
    // Either limit skips the explanation. With the default of 6, a count of 5 still shows it and
    // becomes 6, and the next offer starts the video directly.
    if (static_cast<double>(shown) >= warnTimes ||
        static_cast<double>(settingNumber(app_settings::maxSolvedLevelKey)) >= warnLevel) {
        startVideo();
        return;
    }
    app_settings::set(app_settings::spinVideoExpTimes, shown + 1);
    std::weak_ptr<WheelContent> weak = std::static_pointer_cast<WheelContent>(shared_from_this());
    // Shared by both callbacks, which would otherwise hold separate copies: onClosed has to see
    // what onPositive set.
    auto started = std::make_shared<bool>(false);
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.height = 450;
    p.title = "تدويرة مجانية";
    p.titleSize = 50;
    p.text = "أحصل على تدويرة حظ\nمقابل فيديو إعلاني قصير";
    p.positiveText = "حسناً";
    p.buttonColor = "blue";
    p.closeable = true;
    p.popupY = 0.45 * Display::get().contentHeight();
    p.onPositive = [weak, started](const Event&) {
        *started = true;
        if (auto self = weak.lock()) self->startVideo();
    };
    p.onClosed = [weak, started] {
        // Closed without the button: the player may still ask again.
        auto self = weak.lock();
        if (self && !*started && self->videoState == VideoState::Used &&
            self->buttonKind == ButtonKind::Video)
            self->videoState = VideoState::CanStart;
    };
    popup::show(std::move(p));
}

void WheelContent::startVideo() {
    // Written before the video starts, so it is in place when the reward is handled. The reward
    // comes back as an event with the source "video" and one spin, which onCoinsChanged turns into
    // a turn of the wheel.
    app_settings::set(app_settings::VidwatchedFor, "spins");
    comm_videoNetworks::show();
    AddCoins::recordWheelVideo();
}

void WheelContent::spinFromVideo() {
    if (spinButton) spinButton->setEnabled(false);
    blockClose = true;
    wheel->spin();
    // The video's spin has been added to the wallet, so it is taken off again as the wheel spends
    // it: +1 and -1 leave the total where it was.
    coinsManager::update({.spins = -1});
}

void WheelContent::replaceButton(ButtonKind kind) {
    if (spinButton) {
        spinButton->despose();
        spinButton->removeSelf();
    }
    if (countDown) {
        countDown->cancel();
        countDown.reset();
    }
    spinButton = kind == ButtonKind::Spin ? createSpinButton() : createVideoButton();
}

void WheelContent::onCoinsChanged(const Event& e) {
    if (closingOrGone() || !e.data.is_object()) return;
    const auto change = coinsManager::CoinsChange::fromJson(e.data.value("change", json::object()));
    const std::string src = e.data.contains("src") && e.data["src"].is_string()
                                ? e.data["src"].get<std::string>()
                                : std::string();
    // A missing or unreadable total is 0, which leaves the button as it is: going back to a video
    // button is left to onSpinComplete, so it does not happen in mid-turn.
    const long long total = jsonInteger<long long>(e.data.value("spins", json(0))).value_or(0);
    if (headerGroup && concernsHeader(change)) headerGroup->update(change);

    // 1.
    const double alpha = spinButton ? spinButton->alpha : 1;
    // 2. A watched wheel video spins at once; paying for it sends the event handled below.
    if (src == "video" && change.spins == 1 && !FortuneWheel::isSpinning()) {
        spinFromVideo();
        return;
    }
    // 3.
    if (total > 0) {
        if (countDown) {
            countDown->cancel();
            countDown.reset();
        }
        // The new button takes the old one's alpha in the last step, so a swap during a fade does
        // not flash.
        if (buttonKind != ButtonKind::Spin) replaceButton(ButtonKind::Spin);
        if (spinCount) spinCount->morphText(countLabel(total));
    }
    // 4.
    if (spinButton) spinButton->alpha = alpha;
}

void WheelContent::onSpinComplete(const std::shared_ptr<Prize>& won) {
    if (m_destroyed) return;
    // 1-2.
    if (spinButton) spinButton->setEnabled(true);
    blockClose = false;
    // A used video button is replaced as well: the new one reads the waiting time afresh and
    // starts with a state other than Used.
    if (coinsManager::spins() <= 0) replaceButton(ButtonKind::Video);
    // 3.
    won->shake();
    // 4. The claim is made of a copy: a double stays with this claim, the segment keeps its
    // prize undoubled for the next win.
    auto claim = std::make_shared<Prize>(*won);
    std::weak_ptr<WheelContent> weak = std::static_pointer_cast<WheelContent>(shared_from_this());
    // Closing the wheel popup does not stop the claim: it then comes without a flight.
    performWithDelay(kClaimDelay, [weak, claim] {
        auto self = weak.lock();
        const bool open = self && !self->closingOrGone();
        PrizePopupOptions o;
        o.prize = claim;
        const bool none = claim->type == Prize::None;
        o.height = none ? 500 : 720;
        // Won spins fly to the button, other prizes to their place in the header. Without a target
        // the figure shrinks where it stands.
        if (open && !none)
            o.prizeTarget = claim->type == Prize::Spins ? DisplayObjectPtr(self->spinButton)
                            : self->headerGroup         ? self->headerGroup->getPrizeTarget(*claim)
                                                        : nullptr;
        auto content = popup_prize::create(std::move(o));
        comm_utils::showPopup(
            content, {.delay = kClaimShowDelay,
                      .openSound = none ? Sounds::spinBadAward : Sounds::prizePopup,
                      .onTotallyClosed = [] {
                          // Asked once, after the first claim popup closes, a None included; the
                          // flag is set even if no function was given. Nothing of the wheel is
                          // captured, so this works after its popup is gone.
                          const auto asked = app_settings::get(app_settings::notiAskedWheel);
                          if (asked.is_boolean() && asked.get<bool>()) return;
                          if (pushAsk()) pushAsk()();
                          app_settings::set(app_settings::notiAskedWheel, true);
                      }});
    });
}

void WheelContent::destroy() {
    if (m_destroyed) return;
    // Set first, because onSpinComplete and closingOrGone read it and must treat the content as
    // gone during the rest of this.
    m_destroyed = true;
    if (m_coinsListener) {
        Runtime::get().removeEventListener("OnCoinsChanged", m_coinsListener);
        m_coinsListener = 0;
    }
    if (spinButton) transition::to(spinButton, {.props = {{"alpha", 0}}, .time = 200});
    if (dailyText) {
        transition::cancel(dailyText);
        std::weak_ptr<DisplayObject> title = dailyText;
        transition::to(dailyText, {.props = {{"alpha", 0}}, .time = 200, .onComplete = [title] {
                                       if (auto t = title.lock()) t->removeSelf();
                                   }});
    }
    if (wheel) wheel->destroy();
    if (spinButton) spinButton->despose();
    if (countDown) {
        countDown->cancel();
        countDown.reset();
    }
    if (headerGroup) headerGroup->destroy();
    PopupContent::destroy();
}

} // namespace vendrix::popup_wheel
