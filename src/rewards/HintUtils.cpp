/*
 * Chooses the free coin offers, builds their buttons and carries out a tap. standingOffers reads
 * the settings, Facebook state, clock sync and video availability afresh on each call;
 * getAllHintButtons turns its list into buttons through getCoinsButton and getCustomeButton. A tap
 * goes first to the caller's handler and, unless that returns true, on to runOffer. Stored
 * counters and flags take a social offer off the list once it was done, so changing them changes
 * what is offered next.
 */
#include "rewards/HintUtils.h"

#include "core/comm/Browser.h"
#include "backend/facebookUtils.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/utils_screen.h"
#include "engine/clock.h"
#include "engine/numbers.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "rewards/AddCoins.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "core/comm/comm_follow.h"
#include "ui/kit_text.h"

namespace vendrix::HintUtils {

using namespace engine;

namespace {

// kindInfo hands out pointers into this table, which lives as long as the program. The last column
// completes the skeleton's file name, "Fb" giving buttonGetCoinsFb.json.
constexpr KindInfo kKindTable[] = {
    {kRate, "قيّم اللعبة", "Rate"},    {kFacebook, "تسجيل", "Fb"},
    {kShare, "أنشر اللعبة", "Share"}, {kFollow, "تابع كلفارو", "Kelvaro"},
    {kWatch, "شاهد", "Red"},
};
// The follow award is paid this long after the first tap, whatever screen is up by then.
constexpr double kFollowAwardDelayMs = 10000;
// The label's distance from the button's ends and from the award number.
constexpr double kLabelMargin = 26, kLabelGap = 14;

long long settingNumber(std::string_view key) {
    return jsonNumberTo<long long>(app_settings::get(key)).value_or(0);
}

bool earlyPlayer() {
    // The level after the highest solved one may be at most 150: 149 solved still counts as early,
    // 150 does not.
    return settingNumber(app_settings::maxSolvedLevelKey) + 1 <= 150 &&
           settingNumber(app_settings::fbRestored) < 50;
}

bool fbAwardPending() {
    const auto awarded = app_settings::get(app_settings::fbLoginAwarded);
    // A missing value or one of another type counts as not yet awarded; a stored true alone ends
    // the offer.
    return !(awarded.is_boolean() && awarded.get<bool>());
}

void followUs() {
    if (auto link = comm_follow::getMyNetworkLink()) Browser::openURL(*link);
    // Tested before the increment below: the first tap sees 0 and schedules the award, and a
    // second tap within the 10 seconds sees 1 and adds none.
    if (settingNumber(app_settings::followUsCount) == 0) {
        const long long award = awardOf(kFollow);
        performWithDelay(kFollowAwardDelayMs, [award] { coinsManager::update({.coins = award}); });
    }
    app_settings::inc(app_settings::followUsCount);
}

} // namespace

const KindInfo* kindInfo(std::string_view kind) {
    for (const auto& k : kKindTable)
        if (kind == k.kind) return &k;
    return nullptr;
}

long long awardOf(std::string_view kind) {
    if (kind == kWatch) {
        const auto v = app_configuration::getOnce(app_configuration::videoAward);
        return v ? jsonNumberTo<long long>(*v).value_or(10) : 10;
    }
    return app_configuration::getInt(app_configuration::socialHintAward).value_or(30);
}

std::vector<std::string> standingOffers() {
    const bool early = earlyPlayer();
    const bool synced = NetworkClock::isSynced();
    std::vector<std::string> social;
    if (early && !comm_utils::withReviewGuy(2) && synced &&
        settingNumber(app_settings::rateTimes) == 0 &&
        settingNumber(app_settings::rateSuggested) < 3)
        social.push_back(kRate);
    if (early && facebookUtils::isLoaded() && fbAwardPending() &&
        !facebookUtils::hasPublishPermission())
        social.push_back(kFacebook);
    if (!comm_utils::withReviewGuy(1) && synced && settingNumber(app_settings::shareTimes) < 1)
        social.push_back(kShare);
    if (early && synced && settingNumber(app_settings::followUsCount) < 1 &&
        comm_follow::getMyNetworkLink())
        social.push_back(kFollow);
    const bool video = comm_videoNetworks::isAvailable();
    // The video is never the one dropped; the social offers left keep their order.
    const size_t room = kMaxOffers - (video ? 1 : 0);
    auto& clock = Clock::get();
    // With four social offers and a video, room is 2, so two random ones go and the list ends at
    // three. The kinds may therefore vary between calls, while their number stays the same as long
    // as the conditions above do.
    while (social.size() > room)
        social.erase(social.begin() +
                     clock.randomInt(0, static_cast<long long>(social.size()) - 1));
    if (video) social.push_back(kWatch);
    return social;
}

int countHintButtons() {
    // Builds the whole list for its size, so counting can also advance the random generator.
    return static_cast<int>(standingOffers().size());
}

void runOffer(const std::string& kind) {
    if (kind == kWatch) {
        // Stored before show so that it is in place however soon the video ends.
        app_settings::set(app_settings::VidwatchedFor, "coins");
        comm_videoNetworks::show();
    } else if (kind == kRate) {
        AddCoins::showRate(awardOf(kRate));
    } else if (kind == kShare) {
        AddCoins::showShareDialog(nullptr, true);
    } else if (kind == kFacebook) {
        AddCoins::facebookLogin(awardOf(kFacebook));
    } else if (kind == kFollow) {
        followUs();
    }
}

SpineButtonPtr getCoinsButton(Group* parent, const std::string& kind, OfferTap onTap) {
    const KindInfo* info = kindInfo(kind);
    if (!info) return nullptr;
    if (kind == kFacebook && !facebookUtils::isLoaded()) return nullptr;
    // The tap handler keeps its own copy of kind, as the caller's string may be gone by the time
    // of a tap.
    auto button = getCustomeButton(parent, info->label, awardOf(kind), info->skin,
                                   [kind, onTap = std::move(onTap)] {
                                       if (onTap && onTap(kind)) return;
                                       runOffer(kind);
                                   });
    button->name = "getCoins_" + kind;
    return button;
}

HintButtons getAllHintButtons(Group* parent, OfferTap onTap, double y, double step) {
    HintButtons out;
    for (const auto& kind : standingOffers()) {
        auto button = getCoinsButton(parent, kind, onTap);
        // A missing button takes no place: y moves on only for real ones. From y = 100 with step
        // 80, two buttons stand at 100 and 180 and nextY is 260.
        if (!button) continue;
        button->y = y;
        y += step;
        out.buttons.push_back(std::move(button));
        out.kinds.push_back(kind);
    }
    out.nextY = y;
    return out;
}

SpineButtonPtr getCustomeButton(Group* parent, const std::string& label, long long award,
                                const std::string& skin, std::function<void()> onTap) {
    auto tag = Group::create();
    TextOptions lt;
    lt.text = label;
    lt.font = kit_text::fontOf("bold");
    lt.fontSize = 58;
    auto text = Text::create(lt, tag.get());
    text->name = "getCoinsLabel";
    text->y = -10;
    SpineButtonOptions o;
    o.jsonFile = "buttonGetCoins" + skin + ".json";
    o.mix = 0;
    o.parent = parent;
    o.tag = tag;
    o.onTap = [onTap = std::move(onTap)](Event&) {
        if (onTap) onTap();
        return true;
    };
    auto button = SpineButton::create(std::move(o));
    button->name = "getCoinsButton";
    TextOptions at;
    at.text = award == -1 ? "" : std::to_string(award);
    at.font = kit_text::fontOf("numFont");
    at.fontSize = 70;
    auto n = Text::create(at, tag.get());
    n->name = "getCoinsAward";
    const double w = button->width();
    n->x = w / 4;
    // The label keeps to the room the number leaves, shrinking when it is wider.
    const double left = -w / 2 + kLabelMargin;
    // With a button 400 wide and a number 100 wide at x = 100, the label gets -174 to 36, so room
    // is 210. A label 300 wide shrinks from size 58 to 40.6 and is centred at -69.
    const double right = award == -1 ? w / 2 - kLabelMargin : n->x - n->width() / 2 - kLabelGap;
    const double room = right - left;
    if (room > 0 && text->width() > room) text->setSize(text->size() * room / text->width());
    if (award != -1) text->x = (left + right) / 2;
    return button;
}

void shake(SpineButton& button) {
    if (button.disposed()) return;
    button.addAnimation("idle", false, 0, false, true);
}

} // namespace vendrix::HintUtils
