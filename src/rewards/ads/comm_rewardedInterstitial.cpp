/*
 * Offers a rewarded ad in a popup with a count-down, shows it unless the player declines, and pays
 * coins after it closes. The queue calls preShow when an ad is to be presented; a finished count
 * calls showCurrent, a "reward" event marks the unit, and its close opens the reward popup, which
 * pays when closed. A stored string of answer digits feeds the odds in shouldShow. init must run
 * before loads so that events have a listener. The second part starts the offerwall provider named
 * in the remote list.
 */
#include "rewards/ads/comm_rewardedInterstitial.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_device.h"
#include "core/comm/comm_eventRecorder.h"
#include "core/comm/firebase_crash.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/text.h"
#include "engine/numbers.h"
#include "platform/offerwall_sdk.h"
#include "rewards/ads/placement_queue.h"
#include "rewards/ads/config_networks_ids.h"
#include "core/colors.h"
#include "ui/countDown.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::comm_rewardedInterstitial {

namespace {
namespace cfg = app_configuration;
const std::string kName = "ri:";
const std::string kAnswers = "rewardedInterP1Answer";
// The answers kept: enough for any remote look-back, without growing the settings file forever.
constexpr std::size_t kKeptAnswers = 32;

struct State;
State& st();
bool isFresh(const comm_placement& p);
void onClosed(const AdEvent& e, comm_placement& p);
void answer(char digit);

// Evaluated during the construction of State, so the hooks may refer to st() but nothing may call
// it here. present drops preShow's result.
PlacementQueue::Kind kind() {
    return {.logPrefix = kName + " ",
            .crashPrefix = kName + " ",
            .loadedEvent = "rewardedInterstitialLoaded",
            .placements = config_placements::rewardInterPlacements,
            .loadEntry = [](const PlacementEntry& e) { e.network->loadRewardedInterstitial(e.id); },
            .isFresh = isFresh,
            .present = [](comm_placement& p) { preShow(p.name); },
            .shown = [](comm_placement&) { answer('1'); },
            .closed = onClosed};
}

struct State {
    bool inited = false;
    std::function<void(int)> listener;
    PlacementQueue queue{kind()};
    // Units whose ad paid its reward; the reward popup follows their close.
    std::map<std::string, bool> earned;
    // Weak, so this state does not keep a popup alive; offerPopup and rewardPopup also treat a
    // closed one as absent.
    std::weak_ptr<popup::Popup2> offer, reward;
    std::shared_ptr<countDown> count;
};
State& st() {
    static State s;
    return s;
}

comm_placement* find(const std::string& name) {
    return st().queue.find(name);
}

// '0' is a declined offer, '1' an ad shown, '2' a reward popup opened. A stored value that is not
// a string starts a new history.
void answer(char digit) {
    auto v = app_settings::get(kAnswers);
    std::string a = v.is_string() ? v.get<std::string>() : "";
    a.push_back(digit);
    if (a.size() > kKeptAnswers) a.erase(0, a.size() - kKeptAnswers);
    app_settings::set(kAnswers, a);
}

bool isFresh(const comm_placement& p) {
    double fresh = cfg::getNumber(cfg::rewardedInterstitialFreshSec).value_or(-1);
    if (fresh == -1) return true;
    auto ago = comm_eventRecorder::lastOccur("rewardedInterstitialLoaded" + p.name);
    return ago && *ago <= fresh;
}

void showCurrent(comm_placement& p) {
    if (const auto* e = p.getCurrent()) {
        engine::logLine(kName + " show " + p.name);
        e->network->showRewardedInterstitial(e->id);
    }
}

void stopCount() {
    if (st().count) st().count->cancel();
    st().count.reset();
}

std::shared_ptr<engine::Text> line(const std::string& s, double size, engine::Group* parent) {
    engine::TextOptions o;
    o.text = s;
    o.font = kit_text::fontOf(app_consts::bold);
    o.fontSize = size;
    o.align = engine::TextAlign::Center;
    auto t = engine::Text::create(o, parent);
    t->setFillColor(colors::toRGB(colors::textBlue));
    return t;
}

void openRewardPopup() {
    if (rewardPopup()) return;
    answer('2');
    // Shared by copies of the callback, so a second onClosed cannot pay again.
    auto paid = std::make_shared<bool>(false);
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 720;
    p.title = rewardTitle();
    p.text = rewardMessage();
    p.textFontSize = 46;
    p.positiveText = claimText();
    p.closeable = false;
    p.hasCancel = false;
    // Paid however the popup goes, so a reward once earned is never lost.
    p.onClosed = [paid] {
        if (*paid) return;
        *paid = true;
        onRewardGranted();
    };
    st().reward = popup::show(std::move(p));
}

void onClosed(const AdEvent& e, comm_placement&) {
    if (!st().earned[e.placement]) return;
    st().earned.erase(e.placement);
    openRewardPopup();
}

void onEvent(const AdEvent& e) {
    if (e.type == "reward") {
        // Units outside the placements are ignored. Reward events stop here and do not reach the
        // queue; the mark waits for the unit's close.
        if (st().queue.byUnit(e.placement)) st().earned[e.placement] = true;
        return;
    }
    st().queue.onEvent(e);
}
} // namespace

// Replaces each marker in one pass: ("%d of %d", "%d", "12") gives "12 of 12". The search runs
// over text, not out, so a value that contains the marker is not expanded again.
std::string fillTemplate(const std::string& text, const std::string& marker,
                         const std::string& value) {
    // An empty marker would be found without moving from forward, and the loop would not end.
    if (marker.empty()) return text;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(marker, from)) != std::string::npos;
         from = at + marker.size())
        out.append(text, from, at - from).append(value);
    return out.append(text, from, std::string::npos);
}

int rewardValue() {
    return static_cast<int>(cfg::getInt(cfg::rewardedInterVal).value_or(12));
}
std::string offerTitle() {
    return "مساعدات مجانيّة";
}
std::string offerMessage() {
    auto msg = cfg::getString(cfg::rewardedInterMsg)
                   .value_or("تريد نقاط مجانيّة!\n\nشاهد هذا الفيديو وأحصل على %d قطعة ذهبية");
    return fillTemplate(msg, "%d", std::to_string(rewardValue()));
}
std::string countDownText(int secondsLeft) {
    return fillTemplate("الفيديو سيبدأ بعد %d...", "%d", std::to_string(secondsLeft));
}
std::string declineText() {
    return "لا أريد";
}
std::string rewardTitle() {
    return "مبروك";
}
std::string rewardMessage() {
    return fillTemplate("حصلت على %d قطعة ذهبية", "%d", std::to_string(rewardValue()));
}
std::string claimText() {
    return "إستلـم";
}

void init() {
    if (st().inited) return;
    st().inited = true;
    for (auto& p : config_placements::rewardInterPlacements())
        for (AdNetwork* n : p.getNetworks())
            n->initRewardedInterstitial(onEvent);
}

void setRewardListener(std::function<void(int)> listener) {
    st().listener = std::move(listener);
}

void onRewardGranted() {
    if (st().listener)
        st().listener(rewardValue());
    else
        coinsManager::update({.coins = rewardValue()}, "rewardedInterstitial");
}

// The checks go from fixed conditions to chance: known placement, level reached, no recent offer,
// no recent full-screen ad, then the draw, which withProbability = false skips.
bool shouldShow(const std::string& name, bool withProbability) {
    if (!find(name)) return false;
    // The next level is the highest solved plus one: 399 solved gives 400 and passes the default
    // limit, while no stored value gives 1. The saturating add keeps a huge stored number from
    // overflowing.
    long long next = engine::saturatingAdd(
        engine::jsonInteger<long long>(app_settings::get("maxSolvedLevelKey")).value_or(0), 1LL);
    if (next < cfg::getInt(cfg::rewardedInterLevel).value_or(400)) return false;
    if (comm_eventRecorder::hasOccurredRecently("interPopupShown",
                                                cfg::getNumber(cfg::interPopupSpan).value_or(55)))
        return false;
    if (comm_eventRecorder::hasOccurredRecently(
            "fullscreenAdShown", cfg::getNumber(cfg::interPopupAfterAdSpan).value_or(35)))
        return false;
    if (!withProbability) return true;
    // A player who declined one of the last answers gets the second, usually smaller, chance.
    auto answers = app_settings::get(kAnswers);
    std::string a = answers.is_string() ? answers.get<std::string>() : "";
    // A negative look-back becomes 0 before the cast to an unsigned type, where -1 would turn into
    // a huge count.
    auto lastN = static_cast<std::size_t>(
        std::max<long long>(0, cfg::getInt(cfg::rewardedInterLastN).value_or(3)));
    // With a look-back of 3, "0121" gives "121" and the first probability, while "1012" gives
    // "012" and, because of the '0', the second.
    std::string recent = a.size() > lastN ? a.substr(a.size() - lastN) : a;
    double prob = recent.find('0') == std::string::npos
                      ? cfg::getNumber(cfg::rewardedInterP1Prob).value_or(0)
                      : cfg::getNumber(cfg::rewardedInterP1Prob2).value_or(0);
    // prob is a percentage: at 25 a draw of 0.2 gives 20 and passes, 0.3 gives 30 and fails. A
    // missing setting counts as 0.
    return engine::Clock::get().random() * 100 < prob;
}

void load(const std::string& name) {
    st().queue.load(name);
}

bool isLoaded(const std::string& name) {
    comm_placement* p = find(name);
    const auto* e = p ? p->getCurrent() : nullptr;
    return e && e->network->isLoadedRewardedInterstitial(e->id);
}

// Opens the offer for a loaded placement and starts the count that leads to the ad. Returns true
// if the offer opened or the ad was requested at once, false if the placement is not ready, an
// offer is already open or the popup could not be made.
bool preShow(const std::string& name) {
    comm_placement* p = find(name);
    if (!p || p->status != "loaded" || !p->getCurrent() || offerPopup()) return false;
    comm_eventRecorder::record("interPopupShown");
    const int seconds = static_cast<int>(cfg::getInt(cfg::rewardedPreShowTime).value_or(5));
    if (seconds <= 0) {
        showCurrent(*p);
        return true;
    }
    popup::PopupParams pp;
    pp.newMethod = true;
    pp.width = 700;
    pp.title = offerTitle();
    pp.text = offerMessage();
    pp.textFontSize = 42;
    {
        // The frame keeps a line of room under the message for the count-down.
        const double ratio = popup::defaultScaleRatio(engine::Display::get().contentWidth());
        // A text without a parent, with the popup's message and scaled font size, is made to
        // measure its height. At ratio 1 it wraps at 0.84 * 700 = 588, and a height of 200 gives a
        // frame of 200 + 190 + 50 + 70 = 510.
        engine::TextOptions o;
        o.text = *pp.text;
        o.font = kit_text::fontOf(app_consts::bold);
        o.fontSize = pp.textFontSize * ratio;
        o.width = 0.84 * pp.width * ratio;
        o.align = engine::TextAlign::Center;
        pp.height = engine::Text::create(o)->height() + 2 * 95 + 50 + 70;
    }
    pp.negativeText = declineText();
    pp.closeable = false;
    pp.hasCancel = false;
    // The count stops as soon as the popup starts to close, so a late decline never starts
    // the ad.
    pp.beforeClose = [] {
        stopCount();
        return true;
    };
    pp.onComplete = [](const std::string&, const engine::Event&) {
        // Declined: the ad stays loaded for a later offer.
        answer('0');
        // No ad follows a decline, so the queue's wait is ended by hand.
        st().queue.endWait();
    };
    auto shown = popup::show(std::move(pp));
    if (!shown || !shown->content) return false;
    st().offer = shown;
    auto& c = *shown->content;
    auto count = line(countDownText(seconds), 38, &c);
    count->name = "riCountDown";
    const double h = c.bg && c.bg->frame ? c.bg->frame->panelHeight() : c.height();
    if (c.textView) c.textView->y -= 20;
    count->y = h / 2 - 64;
    // The timer's callbacks hold weak pointers, so they neither keep the popup alive nor touch it
    // after it is gone.
    std::weak_ptr<engine::Text> weakCount = count;
    std::weak_ptr<popup::Popup2> weakOffer = shown;
    stopCount();
    st().count = countDown::create({.totalTime = seconds * 1000.0,
                                    .tickTime = 1000,
                                    .onTick =
                                        [weakCount](int left) {
                                            if (auto t = weakCount.lock())
                                                t->setText(countDownText(left));
                                        },
                                    .elapsedListener =
                                        [weakOffer, name] {
                                            // Emptied before close(), whose beforeClose hook calls
                                            // stopCount(), so the finished count is not cancelled
                                            // from inside its own callback.
                                            st().count.reset();
                                            if (auto o = weakOffer.lock()) {
                                                o->answered = true; // the button no longer declines
                                                o->close();
                                            }
                                            // Looked up by name again, since a placement reference
                                            // held over the count could dangle after a reset.
                                            if (comm_placement* q = find(name)) showCurrent(*q);
                                        },
                                    .owner = {}});
    return true;
}

void show(const std::string& name, bool noQueue, bool checkFresh) {
    st().queue.show(name, noQueue, checkFresh);
}

bool showImmediateWithSpan(const std::string& name, double spanSec, bool checkFresh) {
    return st().queue.showImmediateWithSpan(name, spanSec, checkFresh);
}

std::shared_ptr<popup::Popup2> offerPopup() {
    auto p = st().offer.lock();
    return p && !p->closed ? p : nullptr;
}
std::shared_ptr<popup::Popup2> rewardPopup() {
    auto p = st().reward.lock();
    return p && !p->closed ? p : nullptr;
}
std::string status(const std::string& name) {
    return st().queue.status(name);
}
bool busy() {
    return st().queue.busy();
}

void resetForNewRun() {
    stopCount();
    st() = State{};
}

} // namespace vendrix::comm_rewardedInterstitial

namespace vendrix::comm_offerwalls {

namespace {
int g_configured = 0;

// The one offerwall provider the game knows.
namespace comm_fyber {
const std::string name = "Fyber";
void configure() {
    if (!comm_device::isAndroid()) return;
    const auto& ids = config_networks_ids::current();
    platform::offerwall_sdk::configure(name, ids.fyber_app_id, ids.fyber_token);
    engine::logLine(name + " init");
}
} // namespace comm_fyber
} // namespace

// Does nothing without a list; names other than "fyber" and platforms other than Android are
// skipped and not counted. A name listed twice counts twice.
void configure() {
    auto list = app_configuration::getList(app_configuration::offerwalls);
    if (!list) return;
    for (const auto& n : *list) {
        if (n != "fyber" || !comm_device::isAndroid()) continue;
        ++g_configured;
        comm_fyber::configure();
    }
}

void refreshCoins(std::function<void(long long)>) {}

int configuredCount() {
    return g_configured;
}
void resetForNewRun() {
    g_configured = 0;
    platform::offerwall_sdk::reset();
}

} // namespace vendrix::comm_offerwalls
