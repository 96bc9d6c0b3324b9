/*
 * Runs the level board's screen: it chooses the level, builds header, footer and board, hands out
 * hints and takes the player back to the map. create() works in a fixed order, since the banner's
 * height places the footer, and the header's lower edge and the footer's top bound the board.
 * show() connects the coin, sign-in and system events and hide() disconnects them. Hint counts and
 * a watched video come back through onCoinsChanged() rather than from the buttons. The flags built
 * and leaving guard most entry points: the first is false when no level could be made, the second
 * stops a second exit.
 */
#include "screens/scene_board.h"

#include <algorithm>
#include <cmath>

#include "board/Puzzle.h"
#include "board/puzzles.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/NetworkClock.h"
#include "core/app_settings.h"
#include "core/coinsManager.h"
#include "core/comm/comm_device.h"
#include "core/comm/firebase_analytics.h"
#include "core/comm/utils.h"
#include "engine/clock.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "engine/numbers.h"
#include "rewards/ads/comm_bannerNetworks.h"
#include "rewards/ads/comm_fullscreenAds.h"
#include "rewards/ads/comm_videoNetworks.h"
#include "rewards/HintUtils.h"
#include "rewards/aches/Aches.h"
#include "rewards/popup_GetCoins.h"
#include "screens/DrazzPanel.h"
#include "social/bookData.h"
#include "screens/logoPromotion.h"
#include "screens/pageData.h"
#include "social/CurrentUserData.h"
#include "core/Sounds.h"
#include "ui/Bg3Parts.h"
#include "ui/imageUtil.h"
#include "ui/kit_text.h"
#include "ui/popup.h"

namespace vendrix::scene_board {

using namespace engine;
using nlohmann::json;

namespace {

constexpr app_configuration::Key kNoBannerInShort{"noBannerInShort", "noBannerInShort"};
constexpr app_configuration::Key kBannerLimitH{"bannerLimitH", "bannerLimitH"};
constexpr app_configuration::Key kAdsFsSpanSecP1{"adsFsSpanSecP1", "adsFsSpanSecP1"};
constexpr app_configuration::Key kRefillLevel{"refillLevel", "refillLevel"};
constexpr app_configuration::Key kRewardWarnTimes{"rewardWarnTimes", "rewardWarnTimes"};
constexpr app_configuration::Key kRewardWarnMaxLevel{"rewardWarnMaxLevel", "rewardWarnMaxLevel"};
constexpr app_configuration::Key kRewardWarnText{"rewardWarnText", "rewardWarnText"};

// Held outside the scene, so lastParams() can still answer after the scene is gone; create()
// overwrites it even when it finds no level.
json g_lastParams;

// A stored whole number; the fallback for anything else, a number too large for one included.
long long settingInt(std::string_view key, long long fallback) {
    return engine::jsonNumberTo<long long>(app_settings::get(key)).value_or(fallback);
}

bool flagSet(int kind) {
    // hintClicked() stores the number 3 here, but a boolean true counts as well; a missing entry
    // reads as not explained.
    auto v = app_settings::getAtIndex(app_settings::hintExplained, kind);
    return (v.is_boolean() && v.get<bool>()) || (v.is_number() && v.get<double>() != 0);
}

std::string vidwatchedFor() {
    auto v = app_settings::get(app_settings::VidwatchedFor);
    return v.is_string() ? v.get<std::string>() : "";
}

std::shared_ptr<Text> makeText(Group* parent, const std::string& s, double size) {
    TextOptions t;
    t.text = s;
    t.font = kit_text::fontOf(app_consts::bold);
    t.fontSize = size;
    t.align = TextAlign::Center;
    return Text::create(t, parent);
}

// A level number of the parameters or the settings: whole and from 1, else nothing.
std::optional<int> wholeLevel(const json& v) {
    if (v.is_number_integer()) {
        auto n = engine::jsonInteger<long long>(v);
        // The range is checked while the number is still a long long, so the cast to int cannot
        // overflow.
        if (n && *n >= 1 && *n <= 1000000) return static_cast<int>(*n);
        return std::nullopt;
    }
    if (v.is_number_float()) {
        // A float passes only when it holds a whole number: 12.0 gives 12, while 12.5 gives
        // nothing, and so does NaN, which fails the comparisons.
        double d = v.get<double>();
        if (d >= 1 && d <= 1000000 && std::floor(d) == d) return static_cast<int>(d);
    }
    return std::nullopt;
}

// Stops what the button plays and plays the animation once.
void playAnim(const SpineButtonPtr& b, const std::string& name) {
    if (!b) return;
    b->clearAnimations();
    b->addAnimation(name);
}

} // namespace

// ---------------------------------------------------------------- the count tag

std::shared_ptr<HintCountTag> HintCountTag::create() {
    auto t = std::make_shared<HintCountTag>();
    t->name = "hintCountTag";
    t->x = 45;
    t->y = 50;
    // The strip is drawn at scale 1.1, so its width is divided by 1.1 to come out at 30 on the
    // tag; setCount() does the same with the text's width.
    t->tagBg = BlueTag::create({.parent = t.get(), .width = 30 / 1.1});
    if (t->tagBg) t->tagBg->xScale = t->tagBg->yScale = 1.1;
    t->text = makeText(t.get(), "", 58);
    t->text->name = "hintCount";
    t->plusImage = Image::create("res2/gameplay/plus.png", 0, 0, t.get());
    if (t->plusImage) t->plusImage->name = "hintPlus";
    return t;
}

void HintCountTag::setCount(const json& value) {
    // An earlier count may have left the tag beating. The animations are stopped and the scale put
    // back to 1, or the tag could stay at the size where the beat was cut off.
    transition::cancel(std::static_pointer_cast<DisplayObject>(shared_from_this()));
    if (tagBg) transition::cancel(tagBg);
    if (plusImage) transition::cancel(plusImage);
    xScale = yScale = 1;
    if (value.is_string() && value.get<std::string>() == "free") {
        shown = "مجانا";
        text->setSize(48);
        // A positive number shows as digits; 0, a negative number, null or any other value ends in
        // the last branch and shows the plus sign.
        plus = false;
    } else if (auto n = engine::jsonNumberTo<long long>(value); n && *n > 0) {
        shown = std::to_string(*n);
        text->setSize(58);
        plus = false;
    } else {
        shown = "";
        plus = true;
    }
    text->setText(shown);
    if (plusImage) plusImage->isVisible = plus;
    // The strip follows the text but never falls below 30 drawn units: a text 55 wide asks for 50
    // before the scale of 1.1.
    if (auto strip = std::dynamic_pointer_cast<Bg3Parts>(tagBg))
        strip->changeWidth(std::max(text->width(), 30.0) / 1.1, {.time = 0});
    if (plus)
        comm_utils::smoothBeating(std::static_pointer_cast<DisplayObject>(shared_from_this()), 1000,
                                  1.1, 700);
}

// ---------------------------------------------------------------- the footer

std::shared_ptr<BoardFooter> BoardFooter::create(Group* parent) {
    auto f = std::make_shared<BoardFooter>();
    f->name = "footer";
    if (parent) parent->insert(f);
    return f;
}

// The kinds are plain numbers throughout the scene: 0 video, 1 flash, 2 bulb, 3 paint. Kinds 1 to
// 3 have a count in coinsManager, 0 has none. The result is null for a button that could not be
// built, so callers test it.
SpineButtonPtr BoardFooter::buttonOf(int kind) const {
    switch (kind) {
    case 0:
        return videoButton;
    case 1:
        return flashButton;
    case 2:
        return bulbButton;
    case 3:
        return paintButton;
    default:
        return nullptr;
    }
}

std::shared_ptr<HintCountTag> BoardFooter::tagOf(int kind) const {
    switch (kind) {
    case 0:
        return videoTag;
    case 1:
        return flashTag;
    case 2:
        return bulbTag;
    case 3:
        return paintTag;
    default:
        return nullptr;
    }
}

DisplayObjectPtr BoardFooter::getButton(std::optional<int> kind) {
    // Kind 0, a missing kind and a button that was not built all fall through to the footer
    // itself, so the caller always has an object to work with.
    if (kind && *kind >= 1 && *kind <= 3)
        if (auto b = buttonOf(*kind)) return b;
    return shared_from_this();
}

void BoardFooter::refreshCounts() {
    for (int k = 1; k <= 3; ++k)
        if (auto t = tagOf(k)) t->setCount(coinsManager::getHints(k));
}

void BoardFooter::hide() {
    const auto& d = Display::get();
    double delay = 0;
    // The kinds in their order on the screen, from left to right. Each button starts 60 ms after
    // its neighbour, at 0, 60, 120 and 180 ms, and a missing one still takes up its turn.
    for (int k : {1, 0, 2, 3}) {
        if (auto b = buttonOf(k))
            transition::to(b, {.props = {{"y", b->y + d.safeAreaBottom + 170}},
                               .time = 320,
                               .delay = delay,
                               .easing = "inOutQuad"});
        delay += 60;
    }
}

void BoardFooter::despose() {
    for (int k = 0; k <= 3; ++k)
        if (auto b = buttonOf(k)) b->despose();
}

// ---------------------------------------------------------------- building

std::unique_ptr<FillPuzzle> SceneBoard::readParams(const json& params) {
    // A puzzleIndex in the parameters decides alone: when it names no level, the stored one is not
    // tried instead. Without it the last opened level is used, and when none is stored, the level
    // after the highest solved one, so a new player with 0 solved gets level 1.
    std::optional<int> n;
    if (params.is_object() && params.contains("puzzleIndex")) {
        const json& v = params["puzzleIndex"];
        n = wholeLevel(v);
        // The number is kept as given only when it names a level at all.
        if (n) app_settings::set(app_settings::lastOpenedLevelKey, *n);
    } else {
        auto stored = app_settings::get(app_settings::lastOpenedLevelKey);
        if (stored.is_null()) {
            n = static_cast<int>(settingInt(app_settings::maxSolvedLevelKey, 0) + 1);
            app_settings::set(app_settings::lastOpenedLevelKey, *n);
        } else {
            n = wholeLevel(stored);
        }
    }
    if (!n || *n > puzzles::count()) return nullptr;
    const PuzzleRecord* rec = puzzles::get(*n);
    if (!rec) return nullptr;
    auto built = Puzzle::create(*rec);
    if (!built.puzzle) {
        logLine("scene_board: level " + std::to_string(*n) + ": " + built.error);
        return nullptr;
    }
    // The member is set only after the puzzle has been built; the failing returns above leave it
    // as it was.
    level = *n;
    return std::move(built.puzzle);
}

void SceneBoard::create(SceneEvent& e) {
    g_lastParams = e.params;
    puzzle = readParams(e.params);
    auto& c = Composer::get();
    if (!puzzle) {
        logLine("scene_board: no level for " + e.params.dump());
        built = false;
        // Target and parameters are copied out now, and the callback holds no pointer to the
        // scene, so it works whatever has become of the scene by then.
        const std::string to = c.returnTo.value_or("scene_page");
        const json params = c.returnParams;
        // Not from inside the scene manager's own change.
        performWithDelay(
            0,
            [to, params] {
                Composer::get().gotoScene(to,
                                          {.effect = "slideRight", .time = 420, .params = params});
            },
            1);
        return;
    }
    built = true;
    const auto& d = Display::get();

    // The banner.
    bool wanted = level >= app_configuration::getInt(app_configuration::adsBannerLevel).value_or(3);
    // A puzzle with at least this many rows goes without the banner, which leaves its board more
    // height; with no such setting the level alone decides.
    if (auto skip = app_configuration::getInt(app_configuration::adsBannerSkipRows);
        skip && puzzle->rows >= *skip)
        wanted = false;
    bool shortScreen = false;
    // A simulator never counts as a short screen. iOS goes by one device size, Android by the
    // screen's height in inches, 3.6 unless configured.
    if (!comm_device::isSimulator()) {
        const auto& f = comm_device::facts();
        if (f.isiOS)
            shortScreen =
                f.isIphone4Size && app_configuration::getBool(kNoBannerInShort).value_or(true);
        else if (f.isAndroid)
            shortScreen =
                f.androidHeightInches < app_configuration::getNumber(kBannerLimitH).value_or(3.6);
    }
    toShowBanner = wanted && !shortScreen;
    if (toShowBanner) {
        // This must be known before createFooter() runs, which raises the buttons by it, and
        // through them the board's lower edge.
        bannerAdHeight = comm_bannerNetworks::Height();
    } else {
        bannerAdHeight = 0;
        comm_bannerNetworks::hide();
    }

    // Book, page and background.
    auto bp = bookData::levelToBookAndPage(level);
    bookName = std::string(bookData::getBookName(bp.book).value_or("rune"));
    pageNum = bp.page;
    auto fitted = imageUtil::scaleFill("res2/bgs/" + pageData::getPageBackground(bookName, pageNum),
                                       720, 960, d.actualContentWidth(), d.actualContentHeight());
    if (fitted.image) {
        bg = fitted.image;
        view()->insert(bg);
        bg->name = "bg";
        // A quarter of the overhang moves the picture to the right: one 900 wide on a 720 screen
        // hangs over by 180, shifts by 45 and still covers the left edge with 45 to spare.
        const double overflow = bg->contentWidth() - d.actualContentWidth();
        bg->x = d.contentCenterX() + std::max(0.0, overflow) / 4;
        bg->y = d.contentCenterY();
        bg->toBack();
    }

    createHeader(*puzzle);
    createFooter();
    // The footer is hidden but still laid out, because the board takes its lower edge from
    // footer->top.
    if (level == 1) footer->isVisible = false;
    startPuzzle(level, *puzzle);
}

void SceneBoard::startPuzzle(int lvl, FillPuzzle& p) {
    // The title needs the coin group and the burger in place, so it is laid out here and not while
    // the header is being built.
    layoutTitle(p);
    board = createFillPuzzle(p);
    // The deck stays locked during the entry animation; the timer at the end of createFooter()
    // leads to its release.
    if (board && board->cardsManager) board->cardsManager->setSwipeLocked(true);
    // The board was added to the view last and would cover header and footer, so both are brought
    // forward again.
    m_header->toFront();
    footer->toFront();
    Sounds::play(Sounds::levelStart, 100.0);
    markCoinTiles();
    if (lvl >= 10 && p.type == Puzzle::Type::Regular) {
        // Timing starts only on a level not timed before. With 1 stored, level 12 starts the clock
        // and stores 13; opening level 12 again finds 13 and leaves startTime alone. A negative
        // stored value switches the timing off.
        const long long next = settingInt(app_settings::achQuickNextLevel, 1);
        if (next >= 0 && next <= lvl) {
            app_settings::set(app_settings::achQuickNextLevel, lvl + 1);
            startTime = static_cast<double>(NetworkClock::serverTimeStamp()) / 1000.0;
        }
    }
}

std::shared_ptr<FillWord> SceneBoard::createFillPuzzle(FillPuzzle& p) {
    const auto& d = Display::get();
    const bool tablet = comm_device::facts().isAndroidTablet || comm_device::is_iPad();
    FillWord::BoardOptions o;
    o.parent = view();
    o.sceneController = this;
    o.puzzle = &p;
    o.puzzleIndex = level;
    const auto hb = m_header->contentBounds();
    // Header and footer must exist by now: the board fills the height between the header's lower
    // edge and the footer's top.
    o.top = hb.yMax;
    o.bottom = footer->top;
    o.width = (tablet ? 0.75 : 0.96) * d.actualContentWidth();
    o.initialDelay = kEntryDelay;
    o.bookName = bookName;
    o.shadowColor = std::string(pageData::getPageGridShadowColor(bookName, pageNum));
    auto b = FillWord::create(o);
    if (b) b->name = "board";
    return b;
}

void SceneBoard::createHeader(FillPuzzle&) {
    const auto& d = Display::get();
    m_header = Group::create(view());
    m_header->name = "header";
    // Keeps the header at least 35 units down: a safe area of 50 gives 44, one of 0 gives 35.
    const double y = std::max(d.safeAreaTop - 6, 35.0);
    // An invisible bar that gives the header its height (the board starts below it).
    auto bar = Rect::create(d.contentCenterX(), d.screenOriginY() + y + 60, d.actualContentWidth(),
                            130, m_header.get());
    bar->isVisible = false;
    bar->isHitTestable = false;
    bar->name = "headerBar";

    burger = comm_utils::createBurger(view(), "board", kEntryDelay - 67);
    if (burger) {
        m_header->insert(burger);
        burger->x += d.screenOriginX();
        burger->y += d.screenOriginY();
    }

    titleGroup = Group::create(m_header.get());
    titleGroup->name = "titleGroup";
    titleGroup->y = d.screenOriginY() + y + 50;
    levelTitle = makeText(titleGroup.get(), "مرحلة ", 60);
    levelTitle->name = "levelTitle";
    levelTitleNum = makeText(titleGroup.get(), "", 66);
    levelTitleNum->name = "levelTitleNum";
    // " - 18" reads as a number with its dash on the left, between the title and the number.
    levelTitleNum->setDirection(TextDirection::LeftToRight);
    subTitle = makeText(titleGroup.get(), "", 54);
    subTitle->name = "subTitle";

    coinGroup = Group::create(m_header.get());
    coinGroup->name = "coinGroup";
    coinGroup->y = d.screenOriginY() + y + 50;
    coinIcon = Image::create("res2/gameplay/header/coin.png", 0, 0, coinGroup.get());
    coinText = makeText(coinGroup.get(), std::to_string(coinsManager::coins()), 58);
    coinText->name = "coinText";
    const double right = d.screenOriginX() + d.actualContentWidth() - 30;
    const double iconW = coinIcon ? coinIcon->contentWidth() : 60;
    if (coinIcon) {
        coinIcon->name = "coinIcon";
        coinIcon->x = right - iconW / 2;
    }
    // Text is placed by its middle. With right at 690, an icon 60 wide and a text 40 wide, the
    // text counts as 60 and its middle lands at 690 - 60 - 14 - 30 = 586.
    coinText->x = right - iconW - 14 - std::max(coinText->width(), 60.0) / 2;
    // The group stands at the middle of what it shows, so its touch area lies over the coins
    // and a press shrinks them in place.
    const auto lb = coinGroup->localBounds();
    // Moving the group by mid and its children back by mid changes nothing on screen: contents
    // from 600 to 690 end up as a group at 645 with children from -45 to 45.
    const double mid = (lb.xMin + lb.xMax) / 2;
    coinGroup->x = mid;
    for (const auto& child : coinGroup->children())
        child->x -= mid;
    // The tap notes "coins" as the purpose of a video; onCoinsChanged() turns a video's payout
    // into a hint only when it finds "hint" there.
    comm_utils::addTouchArea({.object = coinGroup,
                              .widthMult = 1.2,
                              .heightMult = 1.2,
                              .noSound = true,
                              .touchEffect = true,
                              .onTap =
                                  [](const DisplayObjectPtr&) {
                                      // A video watched from the popup pays coins.
                                      app_settings::set(app_settings::VidwatchedFor, "coins");
                                      if (HintUtils::countHintButtons() >= 1 ||
                                          comm_utils::withReviewGuy(2))
                                          comm_utils::showPopup(popup_GetCoins::create());
                                      return true;
                                  }})
        ->name = "coinArea";

    // Both groups slide in from above to the y they have now, so their final places must be set
    // before this.
    transition::from(
        coinGroup,
        {.props = {{"y", -170}}, .time = 500, .delay = kEntryDelay - 268, .easing = "inOutQuad"});
    transition::from(
        titleGroup,
        {.props = {{"y", -180}}, .time = 500, .delay = kEntryDelay - 134, .easing = "inOutQuad"});
}

void SceneBoard::layoutTitle(FillPuzzle& p) {
    const auto& d = Display::get();
    const double c = d.contentCenterX();
    const bool hasTitle = p.title && !p.title->empty();
    levelTitleNum->setText(hasTitle ? " - " + std::to_string(level) : std::to_string(level));
    subTitle->setText(hasTitle ? *p.title : "");
    levelTitle->setText("مرحلة ");
    levelTitle->y = levelTitle->height() / 4 - 2;
    levelTitleNum->y = levelTitleNum->height() / 4 - 4;
    subTitle->y = levelTitle->y - 5;
    // The widths count only after the new texts are set. With c 360, word 200 and number 60, the
    // word's middle goes to 395 and the number's to 255; together they cover 225 to 495, centred
    // on 360 with 10 units between them.
    const double wT = levelTitle->width(), wN = levelTitleNum->width();
    // Right to left: "مرحلة", then the number, then the title.
    levelTitle->x = c + wN / 2 + 5;
    levelTitleNum->x = c - wT / 2 - 5;
    if (!hasTitle) return;
    const double wS = subTitle->width();
    // The title takes the left end and pushes the other two right by half its width. Continuing
    // the numbers with a title 100 wide, it covers 180 to 280, the number 283 to 343 and the word
    // 353 to 553.
    subTitle->x = c - (wT + wN) / 2;
    levelTitle->x += wS / 2 + 8;
    levelTitleNum->x += wS / 2 + 8;
    // The coin text's left end: the words give way from the right as they would pass it.
    const double limit = coinGroup->x + coinText->x - coinText->width() / 2;
    // Space is won in two steps. First the word goes and the rest slides right by half its width;
    // if the number still passes the coins, it goes too, and the title stands alone between burger
    // and coins.
    if (levelTitle->x + wT / 2 > limit) {
        levelTitle->setText("");
        for (auto& t : {levelTitle, levelTitleNum, subTitle})
            t->x += wT / 2;
        if (levelTitleNum->x + wN / 2 > limit) {
            levelTitleNum->setText("");
            const double left =
                burger ? burger->x + burger->contentWidth() : d.screenOriginX() + 140;
            double x = (limit + left) / 2;
            // A title wider than the gap is held at the coin end and runs over on the burger's
            // side.
            if (x + wS / 2 > limit) x = limit - wS / 2;
            subTitle->x = x;
        }
    }
}

void SceneBoard::createFooter() {
    const auto& d = Display::get();
    footer = BoardFooter::create(view());
    const double W = d.actualContentWidth();
    // The buttons are sized for a width of 1080 and shrink below it: at 720 the scale is 0.92 x
    // 720 / 1080, about 0.61.
    const double scale = W < 1080 ? 0.92 * W / 1080 : 0.92;
    struct Def {
        int kind;
        const char* file;
        bool noSound;
    };
    const Def defs[] = {{1, "buttonFlashlight.json", false},
                        {0, "buttonVideo.json", false},
                        {2, "buttonBulb.json", true},
                        {3, "buttonPaintbrush.json", false}};
    for (const auto& def : defs) {
        auto tag = HintCountTag::create();
        SpineButtonOptions o;
        o.jsonFile = def.file;
        o.scale = scale;
        o.parent = footer.get();
        o.tag = tag;
        o.noSound = def.noSound;
        // The handler keeps its own copy of the kind, since it runs long after this loop and its
        // table are gone.
        const int kind = def.kind;
        o.onTap = [this, kind](Event&) {
            if (kind == 0) {
                videoHintTapped();
                return true;
            }
            hintButtonTapped(kind);
            return true;
        };
        auto b = SpineButton::create(o);
        // A button that fails to build leaves its member null; the placing loop below still leaves
        // its space free.
        if (!b) continue;
        b->name = std::string("hintButton") + (kind == 0 ? "Video" : std::to_string(kind));
        switch (kind) {
        case 0:
            footer->videoButton = b, footer->videoTag = tag;
            break;
        case 1:
            footer->flashButton = b, footer->flashTag = tag;
            break;
        case 2:
            footer->bulbButton = b, footer->bulbTag = tag;
            break;
        case 3:
            footer->paintButton = b, footer->paintTag = tag;
            break;
        }
        // The video button has no count and always reads as free.
        tag->setCount(kind == 0 ? json("free") : json(coinsManager::getHints(kind)));
    }
    const double w = footer->flashButton ? footer->flashButton->contentWidth() : 200 * scale;
    const double h = footer->flashButton ? footer->flashButton->contentHeight() : 200 * scale;
    footer->height = h;
    // Four buttons, three gaps of g and two margins of 0.8 g fill the width. With W 720 and w 120,
    // g is 240 / 4.6, about 52, and each margin about 42.
    const double g = (W - 4 * w) / (3 + 2 * 0.8);
    const double bottom = d.screenOriginY() + d.actualContentHeight();
    // First the buttons' lower edge, above the banner and, outside Android, above the safe area as
    // well. Then y moves to their middle and footer->top to their upper edge: on Android with
    // bottom 960, h 100 and no banner these are 910, 860 and 810.
    double y;
    if (comm_device::facts().isAndroid)
        y = bottom - 0.3 * h - bannerAdHeight - (toShowBanner ? 25 : 20);
    else
        y = bottom - bannerAdHeight - 0.3 * h - d.safeAreaBottom - 20;
    y -= h / 2;
    footer->top = y - h / 2;
    double x = d.screenOriginX() + 0.8 * g + w / 2;
    const double delays[] = {67, 134, 268, 335};
    // On level 5 the buttons come 2.2 s later. The arrival timer below carries the same extra, so
    // it runs when the last button's 335 ms delay and 500 ms slide are over.
    const double extra = level == 5 ? 2200 : 0;
    int i = 0;
    for (int k : {1, 0, 2, 3}) {
        auto b = footer->buttonOf(k);
        if (b) {
            b->x = x;
            b->y = y;
            transition::from(b, {.props = {{"y", bottom + h / 2}},
                                 .time = 500,
                                 .delay = kEntryDelay + delays[i] + extra,
                                 .easing = "inOutQuad"});
        }
        x += w + g;
        ++i;
    }
    // Which buttons a level shows.
    auto show = [&](int k, bool on) {
        if (auto b = footer->buttonOf(k)) b->isVisible = on;
    };
    // Flash and video show from level 3, the bulb from 4 and paint from 5; a hint already
    // explained shows one level sooner, flash and video on levels 1 and 2 too. On level 3 with
    // nothing explained, flash and video are shown and bulb and paint are not.
    show(1, level > 2 || flagSet(1));
    show(0, level > 2 || flagSet(1));
    show(2, level > 3 || (level == 3 && flagSet(2)));
    show(3, level > 4 || (level == 4 && flagSet(3)));
    // Once the paint button is in, a hint tutorial starts or the deck may be swiped.
    performWithDelay(
        kEntryDelay + 335 + extra + 500, [this] { footerArrived(); }, 1, Owner(token()));
    if (level == 5) NotifyHints(1200, 4700);
}

// ---------------------------------------------------------------- showing and leaving

void SceneBoard::show(SceneEvent& e) {
    // Without a level nothing is connected; the timer set in create() takes the player away.
    if (!built) return;
    auto& c = Composer::get();
    // The "will" phase connects events and the back key before the board can be used; the ads, the
    // last played level and the level's start report wait for the second phase.
    if (e.phase == "will") {
        m_showing = true;
        m_coinsListener = Runtime::get().addEventListener(
            "OnCoinsChanged",
            [this](Event& ev) {
                onCoinsChanged(ev);
                return false;
            },
            Owner(token()));
        c.returnTo = "scene_page";
        c.onBack = [this] {
            moveBack();
            return true;
        };
        if (level > 4) firebase_analytics::reportOnce("reached_level_5");
        logoPromotion::hide(0);
        // The progress as the board opens, against which onSignEvent() measures a change.
        m_maxSolvedSeen = settingInt(app_settings::maxSolvedLevelKey, 0);
        m_signListener = Runtime::get().addEventListener(
            "SignEvent",
            [this](Event& ev) {
                onSignEvent(ev);
                return false;
            },
            Owner(token()));
        m_systemListener = Runtime::get().addEventListener(
            "system",
            [this](Event& ev) {
                if (ev.type == "applicationSuspend")
                    pause();
                else if (ev.type == "applicationResume")
                    resume();
                else if (ev.type == "applicationExit")
                    stop();
                return false;
            },
            Owner(token()));
        DrazzPanel::setBoardBack([this] { moveBack(); });
        return;
    }
    if (toShowBanner) comm_bannerNetworks::show();
    // Loads ahead the "P1" ad that moveBack() asks for on leaving. By default this starts when the
    // level after the highest solved one is 4 or more.
    if (settingInt(app_settings::maxSolvedLevelKey, 0) + 1 >=
            app_configuration::getInt(app_configuration::adsFsLevel).value_or(4) ||
        comm_utils::withReviewGuy(1))
        comm_fullscreenAds::load("P1");
    // The stored level only rises, so replaying an earlier level does not lower it.
    if (settingInt(app_settings::lastPlayedLevel, 0) < level)
        app_settings::set(app_settings::lastPlayedLevel, level);
    firebase_analytics::showScene(kName);
    firebase_analytics::levelStarted(level);
}

void SceneBoard::hide(SceneEvent& e) {
    if (e.phase == "will") {
        if (!built) return;
        // Clears the current panel only when it stands in this scene's view; one shown elsewhere
        // is left alone.
        if (auto panel = DrazzPanel::current(); panel && panel->parent() == view()) panel->clear();
        DrazzPanel::setBoardBack(nullptr);
        if (m_signListener) Runtime::get().removeEventListener("SignEvent", m_signListener);
        // A handle of 0 means not connected, so a repeated hide has nothing to remove.
        m_signListener = 0;
        if (m_systemListener) Runtime::get().removeEventListener("system", m_systemListener);
        m_systemListener = 0;
        if (footer && footer->paintButton) transition::cancel(footer->paintButton);
        stopFinishAnimation();
        if (footer) footer->despose();
        // A back handler of this scene never outlives it.
        leaving = true;
        return;
    }
    m_showing = false;
    // The board is cleared before the coin listener goes, so a change reported while the
    // outstanding payments are flushed is still heard.
    clearPuzzle();
    if (m_coinsListener) Runtime::get().removeEventListener("OnCoinsChanged", m_coinsListener);
    m_coinsListener = 0;
    // The hidden scene is removed rather than kept, so the next visit goes through create() again
    // with a new level.
    Composer::get().removeHidden();
}

void SceneBoard::clearPuzzle() {
    // Payments are flushed before the test, so they go through even when the board is already
    // cleared. Both moveBack() and hide() come here, and the second call finds the board cleared
    // and stops.
    flushCoinPayments();
    if (!board || board->cleared()) return;
    endHintTutorial();
    board->clearPuzzle();
    board->removeSelf();
}

namespace {
LifeCycleCalls& calls() {
    static LifeCycleCalls c;
    return c;
}
} // namespace

const LifeCycleCalls& lifeCycleCalls() {
    return calls();
}

void SceneBoard::stop() {
    // The calls are counted before the board is tested, so they count even when there is no board
    // to act on; pause() and resume() do the same.
    ++calls().stops;
    flushCoinPayments();
    if (board && !board->cleared()) board->stop();
}
void SceneBoard::pause() {
    ++calls().pauses;
    if (board && !board->cleared()) board->pause();
}
void SceneBoard::resume() {
    ++calls().resumes;
    if (board && !board->cleared()) board->resume();
}

void SceneBoard::moveBack() {
    if (leaving || !built) return;
    // Set before any animation starts: from now on hint taps, video taps and leaveTo() return at
    // once.
    leaving = true;
    auto& c = Composer::get();
    // The key is taken until the map shows: a second press finds nothing to run.
    c.onBack = [] { return true; };
    const auto& d = Display::get();
    if (burger) burger->hide(20);
    double delay = 40;
    for (auto& t : {levelTitle, levelTitleNum, subTitle}) {
        if (t)
            transition::to(
                t,
                {.props = {{"y", t->y - 170}}, .time = 300, .delay = delay, .easing = "inOutQuad"});
        delay += 15;
    }
    if (coinGroup)
        transition::to(coinGroup, {.props = {{"y", coinGroup->y - 170}},
                                   .time = 300,
                                   .delay = 80,
                                   .easing = "inOutQuad"});
    if (footer) footer->hide();
    // The board goes at once, while header, footer and background are still sliding away.
    clearPuzzle();
    if (bg)
        transition::to(bg, {.props = {{"x", d.screenOriginX() + bg->contentWidth() / 2 +
                                                d.actualContentWidth() + 2}},
                            .time = 250});
    // By 450 ms the title's last part (70 + 300) and the coins (80 + 300) are off the screen.
    performWithDelay(
        450,
        [] {
            auto& cm = Composer::get();
            // The ad is tried before the scene changes, at most once in the configured span (240
            // unless set), and the map is told through showingAd whether one is up.
            const bool showingAd = comm_fullscreenAds::showImmediateWithSpan(
                "P1", app_configuration::getNumber(kAdsFsSpanSecP1).value_or(240), true);
            const std::string to = cm.returnTo.value_or("scene_page");
            cm.gotoScene(to, {.effect = "slideRight",
                              .time = 420,
                              .params = {{"fromScene", "scene_board"}, {"showingAd", showingAd}}});
            // The key handler that swallowed the presses is dropped only once the change has been
            // asked for.
            cm.onBack = nullptr;
        },
        1, Owner(token()));
}

void SceneBoard::leaveTo(const std::string& scene, const json& params) {
    // Shares the leaving flag with moveBack(), so whichever exit comes first wins. This one skips
    // the closing animation.
    if (leaving) return;
    leaving = true;
    auto& c = Composer::get();
    c.onBack = nullptr;
    c.gotoScene(scene, {.effect = "slideRight", .time = 420, .params = params});
}

void SceneBoard::onSignEvent(const Event& e) {
    if (CurrentUserData::signPhaseOf(e.data) != CurrentUserData::SignPhase::SignedIn) return;
    const long long maxSolved = settingInt(app_settings::maxSolvedLevelKey, 0);
    // Only a merge that moved the progress takes the player away.
    const bool changed = maxSolved != m_maxSolvedSeen;
    m_maxSolvedSeen = maxSolved;
    if (!changed) return;
    const long long next = maxSolved + 1;
    // The player stays when the merged progress leads to the level already open. With level 12
    // open, 11 solved changes nothing, while 15 solved leads to the page map if level 16 is in the
    // same book and to the books if not.
    if (next == level) return;
    const int book = bookData::levelToBookNum(next);
    if (book == bookData::levelToBookNum(level))
        leaveTo("scene_page", {{"bookIndex", book}});
    else
        leaveTo("scene_books", json::object());
}

// ---------------------------------------------------------------- hints

void SceneBoard::hintClicked(int kind) {
    // Every hint, a tapped one and one earned by a video, goes through this method, so the checks
    // here cover both.
    if (!board || board->cleared() || leaving) return;
    auto charge = [this, kind] {
        // A hint given for free (a tutorial's use with an empty count) never takes the count
        // below 0.
        if (coinsManager::getHints(kind) <= 0) return;
        coinsManager::CoinsChange ch;
        if (kind == 1) ch.flash = -1;
        if (kind == 2) ch.bulb = -1;
        if (kind == 3) ch.paint = -1;
        coinsManager::update(ch);
        Aches::hintUsed(kind, level);
        firebase_analytics::reportEvent(
            "hint_used",
            {{"hintType", kind}, {"level", level}, {"remaining", coinsManager::getHints(kind)}});
    };
    // The next tap on the flash button after its tutorial's use counts it explained.
    if (kind == 1 && footer && footer->onTraining && footer->onTraining->hintType == 1 &&
        footer->onTraining->shown) {
        // Flash counts as explained only at this further tap, while paint is marked at once after
        // its use below. The training is dropped before tutorialUse() is asked.
        app_settings::setAtIndex(app_settings::hintExplained, 1, 3);
        footer->onTraining.reset();
    }
    const bool inTutorial = tutorialUse(kind);
    // An empty count opens the shop, except in a tutorial, where the hint is given all the same.
    if (coinsManager::getHints(kind) <= 0 && !inTutorial) {
        showBuyHintDialog(kind);
        return;
    }
    // Holds whether the board could show anything. If not, the method ends below with no sound, no
    // charge and no explanation.
    bool given = false;
    if (kind == 1) {
        given = board->exposeNext(inTutorial);
        if (given) Sounds::play(Sounds::hintFlash);
    } else if (kind == 2) {
        given = board->exposeAnswerLenHint();
        if (given) Sounds::play(Sounds::hintBulb);
    } else if (kind == 3) {
        given = board->exposePaints(footer ? footer->paintButton : nullptr, inTutorial);
        if (given && footer && footer->onTraining && footer->onTraining->shown) {
            app_settings::setAtIndex(app_settings::hintExplained, 3, 3);
            footer->onTraining.reset();
        }
    }
    if (!given) return;
    // Flash and paint are free inside their tutorials; the bulb tutorial's use is charged.
    if (!inTutorial || kind == 2) charge();
    if (inTutorial) showHintExplanation(kind);
    // What follows concerns only an ordinary use of the flash hint.
    if (kind != 1 || inTutorial) return;
    // The one-time refill on the first levels.
    if (level < app_configuration::getInt(kRefillLevel).value_or(5) && coinsManager::flash() == 0 &&
        !app_settings::get(app_settings::refilledHints).is_boolean()) {
        // Marked before the popup is shown, so the offer comes once, however the popup is closed;
        // the four flash hints are added when its button is pressed.
        app_settings::set(app_settings::refilledHints, true);
        popup::PopupParams p;
        p.width = 820;
        p.height = 450;
        p.title = "تم تعبئة المساعدات";
        p.text = "مجاناً\nواصل اللعب!\n يمكنك شراء المزيد بإستخدام القطع الذهبية";
        p.positiveText = "رائع";
        p.onPositive = [](const Event&) {
            coinsManager::update({.flash = 4});
            Sounds::play(Sounds::coinCollect);
        };
        popup::show(std::move(p));
    }
}

void SceneBoard::showBuyHintDialog(int kind) {
    shop = vendrix::showBuyHintDialog(footer, kind);
}

void SceneBoard::videoHintTapped() {
    if (!board || board->cleared() || leaving) return;
    // Checked before anything is marked, so a missing video leaves freeHintVideo and the stored
    // purpose unchanged.
    if (!comm_videoNetworks::isAvailable()) {
        popup::PopupParams p;
        p.text = "لا يتوفر فيديو الآن\nحاول لاحقاً";
        p.textFontSize = 55;
        p.positiveText = "حسناً";
        p.closeable = true;
        p.popupY = 0.55;
        popup::show(std::move(p));
        return;
    }
    if (board->cardsManager) board->cardsManager->startTyping();
    // Sets both marks that onCoinsChanged() needs, the flag in the scene and the purpose in the
    // settings, before the video starts.
    auto start = [this] {
        freeHintVideo = true;
        app_settings::set(app_settings::VidwatchedFor, "hint");
        comm_videoNetworks::show();
    };
    const long long times = settingInt(app_settings::videoExpTimes, 0);
    // The notice comes before the first 30 videos while fewer than 100 levels are solved, unless
    // configured otherwise. It is counted when shown, not when accepted.
    if (times < app_configuration::getInt(kRewardWarnTimes).value_or(30) &&
        settingInt(app_settings::maxSolvedLevelKey, 0) <
            app_configuration::getInt(kRewardWarnMaxLevel).value_or(100)) {
        app_settings::set(app_settings::videoExpTimes, times + 1);
        popup::PopupParams p;
        p.title = "مساعدة مجانية";
        p.titleSize = 50;
        // The configured text is used only when it is a string with something in it; otherwise the
        // built-in one stands.
        auto text = app_configuration::get(kRewardWarnText);
        p.text = text && text->is_string() && !text->get<std::string>().empty()
                     ? text->get<std::string>()
                     : "أحصل على مساعدة\nمقابل فيديو إعلاني قصير";
        p.positiveText = "حسناً";
        p.buttonColor = "blue";
        p.closeable = true;
        p.popupY = 0.45;
        auto tok = token();
        // The popup may outlive the scene, and start() writes to the scene, so the token is asked
        // first.
        p.onPositive = [tok, start](const Event&) {
            if (tok.alive()) start();
        };
        popup::show(std::move(p));
        return;
    }
    start();
}

void SceneBoard::onCoinsChanged(const Event& e) {
    const json& d = e.data;
    if (!d.is_object()) return;
    // The coin text changes only when the event brings a readable number.
    if (auto coins =
            d.contains("coins") ? engine::jsonNumberTo<long long>(d["coins"]) : std::nullopt;
        coinText && coins)
        coinText->setText(std::to_string(*coins));
    const std::string src =
        d.contains("src") && d["src"].is_string() ? d["src"].get<std::string>() : "";
    // While a free hint is awaited, a video's event ends here, without the sounds and count
    // updates below. The flag is cleared before the hint is given, so a second event cannot give
    // another.
    if (freeHintVideo && src == "video") {
        if (vidwatchedFor() == "hint") {
            freeHintVideo = false;
            if (footer && footer->videoButton) playAnim(footer->videoButton, "idle");
            performWithDelay(
                100,
                [this] {
                    // Runs as a plain tap on the flash button, with the same checks and charge;
                    // the stored purpose is cleared afterwards.
                    hintClicked(1);
                    app_settings::set(app_settings::VidwatchedFor, nullptr);
                },
                1, Owner(token()));
        }
        return;
    }
    const json change = d.contains("change") ? d["change"] : json();
    // Only a gain plays a sound and makes the icon jump; spending coins is silent.
    if (change.is_object() && change.contains("coins") && change["coins"].is_number() &&
        change["coins"].get<double>() > 0) {
        Sounds::play(src == "coinTile" ? Sounds::coinTile : Sounds::coinShow);
        if (coinIcon) {
            // The size is read before the first transition starts. The second begins at 51 ms,
            // just after the first has ended, and brings the icon back to it.
            const double s = coinIcon->xScale;
            transition::to(coinIcon, {.props = {{"xScale", s + 0.1}, {"yScale", s + 0.1}},
                                      .time = 50,
                                      .easing = "inOutCubicOvershoot2"});
            transition::to(coinIcon,
                           {.props = {{"xScale", s}, {"yScale", s}}, .time = 50, .delay = 51});
        }
    }
    if (!footer || !change.is_object()) return;
    // The names stand at the index of their kind; place 0 is empty because the video button has no
    // count.
    const char* keys[] = {"", "flash", "bulb", "paint"};
    for (int k = 1; k <= 3; ++k)
        if (change.contains(keys[k])) {
            if (auto b = footer->buttonOf(k)) playAnim(b, k == 3 ? "idle2" : "idle");
            if (auto t = footer->tagOf(k)) t->setCount(coinsManager::getHints(k));
        }
}

void SceneBoard::animateHintButton() {
    if (!footer) return;
    // The draws 1 to 9 favour the video button: 2 to 7 pick it, six in nine, while 1 picks flash,
    // 8 the bulb and 9 paint.
    const int draw = static_cast<int>(Clock::get().randomInt(1, 9));
    const int kind = draw == 1 ? 1 : draw <= 7 ? 0 : draw == 8 ? 2 : 3;
    if (auto b = footer->buttonOf(kind)) playAnim(b, kind == 3 ? "idle2" : "idle");
}

// ----------------------------------------------------------------

void registerScene() {
    Composer::get().registerScene(kName, [] { return std::make_shared<SceneBoard>(); });
}

SceneBoard* current() {
    // Gives nullptr while another scene is current, and also for a board that found no level, so
    // callers never meet one that is half built.
    auto* s = dynamic_cast<SceneBoard*>(Composer::get().currentScene().get());
    return s && s->built ? s : nullptr;
}

const json& lastParams() {
    return g_lastParams;
}

} // namespace vendrix::scene_board
