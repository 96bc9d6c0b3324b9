/*
 * Builds the rate, Facebook-login and share offers, whose callbacks pay through coinsManager and
 * note in app_settings what has been paid or counted. Those stored counts and flags decide whether
 * an offer still pays, so the order of checking, paying and storing matters in each callback. The
 * rate gift is decided at the answer and paid later, while the share prize is decided only when
 * its timer fires. The wheel clock stands apart from the offers: recordWheelVideo writes a stamp
 * and timeToWheelVideo measures it against the network clock.
 */
#include "rewards/AddCoins.h"

#include "backend/facebookUtils.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/utils.h"
#include "core/comm/utils_screen.h"
#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/text.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "platform/share_service.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::AddCoins {

using namespace std::chrono;
using namespace engine;
namespace cfg = app_configuration;

namespace {

// A setting that does not convert to a number reads as 0, which the callers take as never rated or
// never shared.
long long settingNumber(std::string_view key) {
    return jsonNumberTo<long long>(app_settings::get(key)).value_or(0);
}

std::string remoteText(cfg::Key key) {
    return cfg::getString(key).value_or("");
}

void payCoins(long long n) {
    coinsManager::update({.coins = n});
}

// ---- the rate prompt ----

// The answer buttons are the popup's default 220 wide.
constexpr double kAnswerLabelRoom = 190;
// Our bold face runs wider than the prompt's text was written for: at this size the question
// keeps clear of the title above and of the plea picture between the buttons.
constexpr double kRateTextSize = 34;

// An answer button's label: on iOS one bold text; elsewhere the word in the bold font and the
// emoji in the system font side by side, since the bold face has no emoji.
GroupPtr answerLabel(const std::string& word, const std::string& emoji, double wordSize,
                     double emojiSize) {
    auto g = Group::create();
    auto text = [&](const std::string& s, const char* role, double size) {
        TextOptions o;
        o.text = s;
        o.font = kit_text::fontOf(role);
        o.fontSize = size;
        auto t = Text::create(o, g.get());
        t->setFillColor(1, 1, 1);
        t->y = -7;
        return t;
    };
    if (currentDevice().platform == Platform::iOS) {
        auto t = text(word + emoji, "bold", 53);
        t->name = "answerWord";
        // The size shrinks in proportion to the measured width: a label 250 wide is set to 53 *
        // 190 / 250, about 40.
        if (t->width() > kAnswerLabelRoom) t->setSize(53 * kAnswerLabelRoom / t->width());
        return g;
    }
    auto w = text(word, "bold", wordSize);
    auto e = text(emoji, "system", emojiSize);
    w->name = "answerWord";
    e->name = "answerEmoji";
    // Right to left: the word first, the emoji at its left; the pair keeps inside the button.
    const double gap = 6, total = w->width() + gap + e->width();
    // The pair is centred on the group's origin. With a word 120 wide and an emoji 60 wide the
    // total is 186, so the word's centre goes to 33 and the emoji's to -63, which leaves the gap
    // of 6 between them.
    w->x = total / 2 - w->width() / 2;
    e->x = -total / 2 + e->width() / 2;
    // Scaling the group shrinks word, emoji and gap together, so the positions set above stay
    // right.
    if (total > kAnswerLabelRoom) g->xScale = g->yScale = kAnswerLabelRoom / total;
    return g;
}

DisplayObjectPtr prayPicture() {
    auto img = Image::create("res/ui2/pray5.png", 0, 0);
    // Without the picture the prompt still opens; showRate adds it only when there is one.
    if (!img) return nullptr;
    img->name = "ratePicture";
    img->y = 65;
    transition::from(img, {.props = {{"xScale", 0.1}, {"yScale", 0.5}, {"alpha", 0}},
                           .time = 400,
                           .delay = 500,
                           .easing = "outBack"});
    return img;
}

// Either answer counts as a suggestion, but only a yes opens the rater and counts as a rating.
void onRateAnswer(bool positive, bool useSystem, std::optional<long long> gift) {
    app_settings::inc(app_settings::rateSuggested);
    if (!positive) return;
    comm_utils::showRater(useSystem);
    // Only the first rating pays; the gift follows the answer, as nothing tells us a rating
    // was made.
    if (gift && settingNumber(app_settings::rateTimes) == 0) {
        const long long n = *gift;
        performWithDelay(kRateGiftDelayMs, [n] { payCoins(n); });
    }
    // Raised after the check above, since raising it first would leave no rating that pays. It
    // also goes up at the yes and not at the payment, so a second yes within the ten seconds finds
    // 1 and schedules no other gift.
    app_settings::inc(app_settings::rateTimes);
}

// ---- the share dialog ----

std::string sharePicturePath() {
    return pathForFile(kSharePicture, BaseDir::Documents).string();
}

// True when the copy had to be made now.
bool copySharePicture() {
    const auto r = comm_utils::copyFile(kShippedSharePicture, BaseDir::Resource, kSharePicture,
                                        BaseDir::Documents, false);
    // A copy that already exists is a good result too: it is not logged, and the answer is false
    // because nothing was written now.
    if (r != comm_utils::CopyResult::SUCCESS && r != comm_utils::CopyResult::DESTINATION_EXISTS)
        logLine("AddCoins: the share picture could not be copied (" +
                std::to_string(static_cast<int>(r)) + ")");
    return r == comm_utils::CopyResult::SUCCESS;
}

void onShareNetwork(const std::string& network, bool withPrize) {
    // showShareDialog has already tried the copy; it is tried again only if the file is not there
    // when a network is picked.
    const bool copied =
        !fileExists(pathForFile(kSharePicture, BaseDir::Documents)) && copySharePicture();
    // A picture just written gets a moment before it is handed over.
    performWithDelay(copied ? 100 : 10, [network, withPrize] {
        shareGame(network);
        // A share reports nothing back: it counts once this long has passed.
        performWithDelay(kSharePrizeDelayMs, [withPrize] {
            // Checked when the timer fires and not when the network is picked. Two shares within
            // nine seconds start two timers, but the first sets shareTimes to 1 and the second
            // then pays nothing. A share without a prize leaves the count alone, so it does not
            // use up a later prize.
            if (!withPrize || settingNumber(app_settings::shareTimes) != 0) return;
            payCoins(cfg::getInt(cfg::socialHintAward).value_or(30));
            app_settings::set(app_settings::shareTimes, 1);
        });
    });
}

} // namespace

// The three forms are the Arabic singular, dual and plural, from which the count selects.
std::string coinsText(long long n) {
    return comm_utils::countToArabicString(n, "قطعة ذهبية", "قطعتين ذهبيتين", "قطع ذهبية");
}

std::shared_ptr<popup::Popup2> showRate(std::optional<long long> gift) {
    // This one number steers two things: 0 drops the gift, 1 (also the default) leaves the prompt
    // without the picture, and 2 or more adds the picture, with or without a gift.
    const long long begLevel = cfg::getInt(cfg::begLevel).value_or(1);
    if (begLevel == 0) gift.reset();
    // Must come after the gift may have been dropped: with begLevel 0 an offered gift of 50 no
    // longer counts here, and a player with no rating yet can get the system's own prompt.
    const bool useSystem = cfg::getBool(cfg::rateFirstSys).value_or(true) && !gift &&
                           settingNumber(app_settings::rateTimes) == 0;
    popup::PopupParams p;
    p.newMethod = true;
    p.width = 700;
    p.height = 500;
    p.buttonsInside = true;
    p.closeable = false;
    p.title = gift ? "مساعدة مجانية" : "تقييم اللعبة";
    p.textFontSize = kRateTextSize;
    p.text = gift ? "هل تريد الحصول على " + coinsText(*gift) + " مقابل تقييم اللعبة ب 5 نجوم\n"
                  : remoteText(cfg::rateText);
    if (begLevel >= 2)
        if (auto img = prayPicture()) p.elements.push_back(img);
    p.negativeGroup = popup::LabelGroup{answerLabel("لاحقا ", "💔", 50, 45)};
    p.positiveGroup = popup::LabelGroup{answerLabel("بالطبع", "💕", 52, 50)};
    // Any id other than "positive" counts as a no. The captures are copies because the answer
    // comes after showRate has returned.
    p.onComplete = [useSystem, gift](const std::string& id, const Event&) {
        onRateAnswer(id == "positive", useSystem, gift);
    };
    auto shown = popup::show(std::move(p));
    if (shown && shown->content) shown->content->name = "ratePopup";
    return shown;
}

void facebookLogin(long long award) {
    if (!facebookUtils::isLoaded()) return;
    // The login result is not read; the permission held once the login answers decides which popup
    // appears.
    facebookUtils::login([award](const facebookUtils::LoginResult&) {
        popup::PopupParams p;
        p.newMethod = true;
        if (facebookUtils::hasPublishPermission()) {
            const auto awarded = app_settings::get(app_settings::fbLoginAwarded);
            // Only a stored true stops the bonus; a missing value or one of another type counts as
            // not yet awarded. The return also means that a repeated login shows no popup.
            if (awarded.is_boolean() && awarded.get<bool>()) return;
            p.width = 600;
            p.title = "مبروك!";
            p.text = "حصلت على " + coinsText(award) + "\nلا تنسى أن تدعو أصدقاءك للعبة!";
            p.positiveText = "رائــع";
            // The flag and the coins are settled before the popup opens, so the bonus does not
            // depend on how the player closes it.
            app_settings::set(app_settings::fbLoginAwarded, true);
            payCoins(award);
        } else {
            p.width = 500;
            p.height = 400;
            p.title = "عذراً!";
            p.text = "التسجيل للفيسبوك لم يتم بشك كامل!";
            p.positiveText = "حسنـــاً";
        }
        p.closeable = true;
        popup::show(std::move(p));
    });
}

std::string shareGameText(const std::string& network) {
    const auto page = remoteText(cfg::fbApplink);
    // Without a configured page the game's name stands in for the link, so the shared text is not
    // empty for want of one.
    const std::string link = page.empty() ? std::string(app_consts::appName) : page;
    if (network != "twitter") return link;
    // For Twitter, "default" gives the plain link, a missing, empty or "xxx" setting gives the
    // invitation with the hashtags, and other text is sent exactly as configured.
    const auto custom = cfg::getString(cfg::twitterShareLink).value_or("xxx");
    if (custom == "default") return link;
    if (custom != "xxx" && !custom.empty()) return custom;
    return "إنضم الى " + remoteText(cfg::shareHashTags) + " " + link;
}

void shareGame(const std::string& network) {
    namespace share = platform::share_service;
    const std::string text = shareGameText(network);
    if (network == "other") return share::showShareSheet(text);
    // Facebook without the layer or the permission is not refused: it falls through to the plain
    // app share at the end.
    if (network == "facebook" && facebookUtils::isLoaded() && facebookUtils::hasPublishPermission())
        return facebookUtils::shareCard3(text, remoteText(cfg::fbGameShareText), "", "");
    // The picture goes only with a missing or "xxx" setting; an empty one gets the same invitation
    // text but no picture.
    const bool withPicture =
        network == "twitter" && cfg::getString(cfg::twitterShareLink).value_or("xxx") == "xxx";
    if (withPicture) return share::shareToApp(network, text, sharePicturePath());
    share::shareToApp(network, text);
}

shareDialog::DialogPtr showShareDialog(engine::Group* parent, bool withPrize,
                                       engine::DisplayObjectPtr overlay,
                                       std::function<void(comm_utils::CloseArg)> onClosed) {
    // Done before the dialog opens so that the file is normally in place by the time a network is
    // picked.
    copySharePicture();
    shareDialog::Options o;
    o.parent = parent;
    o.overlay = std::move(overlay);
    o.title = "أرسل اللعبة الى أصدقاءك";
    o.title2 = withPrize ? "وأحصل على قطع ذهبية" : "وتحدى أصحابك !";
    if (withPrize) {
        o.prize = cfg::getInt(cfg::socialHintAward).value_or(30);
        // Facebook is blocked only while a prize is offered; the dialog without a prize leaves it
        // open.
        if (cfg::getBool(cfg::fbNoInc).value_or(false)) o.blockedNetworks = {"facebook"};
    }
    o.onComplete = [withPrize](shareDialog::Dialog&, const std::string& network) {
        onShareNetwork(network, withPrize);
        return true;
    };
    o.onClosed = [onClosed = std::move(onClosed)](comm_utils::CloseArg byIcon) {
        app_settings::inc(app_settings::shareSuggested);
        if (onClosed) onClosed(byIcon);
    };
    return shareDialog::newDialog(std::move(o));
}

std::optional<seconds> timeToWheelVideo() {
    if (!NetworkClock::isSynced()) return std::nullopt;
    const auto stored = app_settings::get(app_settings::wheelLastVid);
    // A stored number 0 means no video yet and is answered without the log line below.
    if (stored.is_number() && stored.get<double>() == 0) return seconds{0};
    std::optional<NetworkClock::LocalTime> last;
    if (stored.is_string()) last = NetworkClock::parseStamp(stored.get<std::string>());
    if (!last) {
        engine::logLine("AddCoins: wheelLastVid " + stored.dump() + " unreadable, taken as none");
        return seconds{0};
    }
    const auto now = NetworkClock::localTime();
    // Without this a stamp two hours ahead would turn an eight-hour span into a ten-hour wait.
    // Storing the corrected stamp lets the wait run down from now; otherwise each call would start
    // the full span again until the clock caught up.
    if (*last > now) {
        app_settings::set(app_settings::wheelLastVid, NetworkClock::formatStamp(now));
        last = now;
    }
    const double spanHours =
        app_configuration::getNumber(app_configuration::wheelVideoSpan).value_or(8);
    // The span may be a fraction of an hour: 0.5 becomes 1800 seconds, and parts of a second are
    // cut off.
    const auto span = duration_cast<seconds>(duration<double, std::ratio<3600>>(spanHours));
    const auto elapsed = duration_cast<seconds>(now - *last);
    if (elapsed >= span) return seconds{0};
    // Three hours into a span of eight this is 10800 - 28800 = -18000 seconds, so five hours are
    // left.
    return elapsed - span;
}

// Starts the wait afresh, in the stamp format that timeToWheelVideo parses.
void recordWheelVideo() {
    app_settings::set(app_settings::wheelLastVid,
                      NetworkClock::formatStamp(NetworkClock::localTime()));
}

} // namespace vendrix::AddCoins
