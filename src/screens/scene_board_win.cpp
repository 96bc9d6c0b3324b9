// The win of a level in the level scene: the recording, done at once when the board reports the
// level finished, and the level-done popup that opens after the board's delay and leads back to
// the map page when it has closed.
#include "screens/scene_board_win.h"

#include <algorithm>
#include <cmath>

#include "board/FillPuzzle.h"
#include "core/NetworkClock.h"
#include "core/app_configuration.h"
#include "core/app_consts.h"
#include "core/app_settings.h"
#include "core/comm/comm_QuibGameCenter.h"
#include "core/comm/comm_device.h"
#include "core/comm/firebase_analytics.h"
#include "engine/composer.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/timer.h"
#include "engine/transition.h"
#include "engine/numbers.h"
#include "rewards/aches/Aches.h"
#include "social/bookData.h"
#include "screens/scene_board.h"
#include "social/CurrentUserData.h"
#include "social/Leaderboard.h"
#include "social/PlayerCloudData.h"
#include "social/UserDataSyncManager.h"
#include "core/Sounds.h"
#include "core/colors.h"
#include "ui/kit_text.h"
#include "ui/particleDesigner.h"

namespace vendrix::scene_board {

using namespace engine;
using nlohmann::json;

namespace {

json& calls() {
    static json c = json::array();
    return c;
}

// The newest calls only: a long session never grows the record without end.
constexpr size_t kKeptCalls = 200;

// The oldest entry leaves before the new one is added, so the array holds at most 200: with 200
// kept, the next call drops the first and the size stays the same.
void logCall(json call) {
    auto& c = calls();
    if (c.size() >= kKeptCalls) c.erase(c.begin());
    c.push_back(std::move(call));
}

// A stored whole number; the fallback for anything else, a number too large for one included.
long long settingInt(std::string_view key, long long fallback) {
    return engine::jsonNumberTo<long long>(app_settings::get(key)).value_or(fallback);
}

// The quick solve counts whole seconds between the clock's start and now.
void checkQuickSolve(const WinFacts& f) {
    if (!f.startTime) return;
    const double now = static_cast<double>(NetworkClock::serverTimeStamp()) / 1000.0;
    // Floating-point subtraction can land just under a whole second; the small addition keeps
    // 5.9999999 from being floored to 5 instead of 6.
    const double s = std::floor(now - *f.startTime + 1e-6);
    // Both bounds are exclusive on whole seconds, so 6 to 27 pass: a solve of 5.9 seconds floors
    // to 5 and fails, one of 27.9 floors to 27 and passes.
    if (s > 5 && s < 28) {
        Aches::unlock(Aches::quick_solve);
        logCall({{"call", "unlock"}, {"key", Aches::quick_solve}});
        app_settings::set(app_settings::achQuickNextLevel, -1);
    }
}

// Runs once recordWin has found the level above the stored highest one. The stored level is raised
// before the outside calls, so whatever reads that setting during them finds the new value.
void recordFirstWin(const WinFacts& f) {
    const int n = f.level;
    app_settings::set(app_settings::maxSolvedLevelKey, n);
    app_settings::set(app_settings::mapShowProg, n);

    if (f.puzzleId.starts_with("sp")) {
        json list = app_settings::get(app_settings::solvedSpecial);
        if (!list.is_array()) list = json::array();
        if (std::find(list.begin(), list.end(), json(f.puzzleId)) == list.end()) {
            list.push_back(f.puzzleId);
            app_settings::set(app_settings::solvedSpecial, list);
        }
    }

    firebase_analytics::report("Progress", "Solved", "level_" + std::to_string(n));

    const std::string user = CurrentUserData::getId();
    // The leaderboard gets the level after the one won, while the cloud backup and the
    // game-services score below get the won level itself: winning level 12 sends 13 here and 12
    // there.
    Leaderboard::getInstance().updateUserScore(user, n + 1);
    logCall({{"call", "updateUserScore"}, {"user", user}, {"level", n + 1}});

    if (CurrentUserData::isValid()) {
        UserDataSyncManager::syncProgress();
        logCall({{"call", "syncProgress"}});
    }

    if (app_configuration::getBool(app_configuration::pcdProgress).value_or(comm_device::isiOS())) {
        const long long rate =
            app_configuration::getInt(app_configuration::pcdLevelCommitRate).value_or(5);
        // Zero is tested before the remainder because dividing by it is undefined; 0 and 1 both
        // commit every level. With the default rate of 5, level 10 commits, while 11 to 14 are
        // handed over with commit false.
        const bool commit = rate == 0 || rate == 1 || n % rate == 0;
        PlayerCloudData::SetMaxSolved(n, commit);
        logCall({{"call", "SetMaxSolved"}, {"level", n}, {"commit", commit}});
    }

    const std::string board =
        app_configuration::getString(app_configuration::levelsLBId).value_or("");
    if (!board.empty() && board != "xxx") {
        logCall({{"call", "isConnected"}});
        // The answer may come after this function has returned, so the callback holds its own
        // copies of the board id and the level. setHighScore is logged only after a positive
        // answer.
        comm_QuibGameCenter::getInstance().isConnected([board, n](bool connected) {
            if (!connected) return;
            comm_QuibGameCenter::getInstance().setHighScore(board, n);
            logCall({{"call", "setHighScore"}, {"id", board}, {"score", n}});
        });
    }

    // A level that ends neither a page nor a book leaves both keys as they are, so one still
    // waiting for the map page survives.
    if (auto k = handOverKeyOf(n)) {
        // A key the map page has not yet shown gives way to the newest.
        app_settings::set(app_settings::justCompletePage, nullptr);
        // Both keys are cleared before one is set, so a page key still waiting when the book ends
        // does not stand beside the new book key.
        app_settings::set(app_settings::justCompleteBook, nullptr);
        app_settings::set(k->key, k->value);
    }

    Aches::levelSolved({.index = n, .isDaily = false, .firstTouch = f.firstTouch});
    logCall({{"call", "levelSolved"}, {"index", n}, {"firstTouch", f.firstTouch}});

    checkQuickSolve(f);
}

} // namespace

// The book is compared before the page, so the last level of a book yields the book key alone even
// if the page changes as well. Levels below 1 yield nothing.
std::optional<HandOverKey> handOverKeyOf(int level) {
    if (level < 1) return std::nullopt;
    const auto here = bookData::levelToBookAndPage(level);
    const auto next = bookData::levelToBookAndPage(level + 1);
    if (here.book != next.book)
        return HandOverKey{std::string(app_settings::justCompleteBook), here.book};
    if (here.page != next.page)
        return HandOverKey{std::string(app_settings::justCompletePage), here.page};
    return std::nullopt;
}

// The level must be strictly above the stored one to count as first: with 12 stored, 12 or 5 is a
// replay and 13 is a first win. A missing setting reads as 0, so level 1 counts on a new profile.
// A replay unlocks one achievement and changes no stored progress here.
bool recordWin(const WinFacts& f) {
    if (f.level <= settingInt(app_settings::maxSolvedLevelKey, 0)) {
        Aches::unlock(Aches::double_check);
        logCall({{"call", "unlock"}, {"key", Aches::double_check}});
        return false;
    }
    recordFirstWin(f);
    return true;
}

const json& winCalls() {
    return calls();
}

// The array is assigned in place, so a reference taken earlier from winCalls remains valid and
// then shows an empty list.
void clearWinCalls() {
    calls() = json::array();
}

// ---------------------------------------------------------------- the scene's part

void SceneBoard::puzzleFinished(double delayMs, int stars, bool firstTouch) {
    // The board ends a level once; a second report would count as a replay.
    if (winRecorded || !built || !puzzle) return;
    winRecorded = true;
    // A level with timers shows its stars even when none were won: stars 0 with timers gives a
    // count of 0, stars 0 without timers gives no count at all.
    const bool withStars = stars > 0 || (!puzzle->timers.is_null() && !puzzle->timers.empty());
    // The recording comes first because m_maxSolvedSeen below is read from the setting it may
    // raise.
    recordWin({.level = level,
               .puzzleId = puzzle->puzzleId,
               .firstTouch = firstTouch,
               .startTime = startTime});
    // The scene's own win is no progress brought in by a sign-in.
    m_maxSolvedSeen = settingInt(app_settings::maxSolvedLevelKey, 0);
    firebase_analytics::levelCompleted(level);
    app_settings::set(app_settings::showSpProg, level);
    puzzle->resetStatus();
    std::optional<int> count;
    if (withStars) count = stars;
    // A delay of zero or less becomes 200 ms. The timer belongs to the scene's token, and its
    // handle is kept so that stopFinishAnimation can call the popup off.
    revealWellDoneTimer = performWithDelay(
        delayMs > 0 ? delayMs : 200,
        [this, count] {
            revealWellDoneTimer = {};
            revealWellDone(count);
        },
        1, Owner(token()));
}

// Keeps a popup that is still waiting from opening; one already on screen is not touched, and the
// win stays recorded.
void SceneBoard::stopFinishAnimation() {
    if (revealWellDoneTimer) engine::cancel(revealWellDoneTimer);
    revealWellDoneTimer = {};
}

void SceneBoard::revealWellDone(std::optional<int> starsCount) {
    auto content = LevelDonePopup::create(level, starsCount);
    const auto& d = Display::get();
    comm_utils::ShowPopupOptions o;
    o.noSound = true;
    o.y = d.contentCenterY() - 0.05 * content->paperHeight;
    auto tok = token();
    // Closing may end after the scene is gone, so the token is checked before any member is
    // touched. The way back is taken only while this scene is still the current one, or it would
    // pull the player out of another scene.
    o.onTotallyClosed = [this, tok] {
        if (!tok.alive()) return;
        popup.reset();
        if (Composer::get().currentSceneName() == kName) moveBack();
    };
    popup = comm_utils::showPopup(content, o);
}

// ---------------------------------------------------------------- the popup

std::shared_ptr<LevelDonePopup> LevelDonePopup::create(int level, std::optional<int> starsCount) {
    std::shared_ptr<LevelDonePopup> p(new LevelDonePopup());
    p->name = "levelDonePopup";
    p->closeable = false;
    // Only the presence of a count matters here, so a count of 0 also gets the taller paper.
    p->paperHeight = starsCount ? 610 : 510;
    p->typedTitle = app_configuration::getBool(app_configuration::animateLetters).value_or(true);
    p->buttonDelay = p->typedTitle ? 2200 : 2000;
    const bool tall = comm_device::isTall();
    const auto& d = Display::get();

    // The glow behind everything but the paper.
    p->glow = Image::create("res/ui2/popup/level_completed/levelcomplete_glow.png", 0, 0, p.get());
    if (p->glow) {
        p->glow->name = "levelDoneGlow";
        p->glow->blendMode = BlendMode::Screen;
        p->glow->alpha = 0;
        transition::to(p->glow, {.props = {{"alpha", 1}}, .time = 500, .delay = 800});
        std::weak_ptr<Image> weak = p->glow;
        // The function sits in shared storage so that it can start itself again. It refers to
        // itself weakly, because a strong self-reference would be a cycle that is never freed; the
        // pending transition's completion holds the strong one. The turning ends once the glow is
        // gone.
        auto spin = std::make_shared<std::function<void()>>();
        *spin = [weak, spinRef = std::weak_ptr<std::function<void()>>(spin)] {
            auto g = weak.lock();
            auto again = spinRef.lock();
            if (!g || !again) return;
            transition::to(g, {.props = {{"rotation", 360}},
                               .time = 5000,
                               .delta = true,
                               .onComplete = [again] { (*again)(); }});
        };
        (*spin)();
    }

    // The title.
    double titleHeight = 0;
    DTextOptions t;
    t.text = "أنهيت المرحلة";
    t.font = kit_text::fontOf(app_consts::tileFont);
    t.t1Color = std::string(colors::red);
    // The grown title wears the typed one's second face.
    t.t2Color = std::string(colors::redDark);
    t.dx = 2;
    t.dy = 3;
    if (p->typedTitle) {
        t.fontSize = tall ? 73 : 76;
        t.parent = p.get();
        t.y = tall ? -120 : -130;
        p->typing = IncrementalText::create({.text = t});
        p->typing->name = "levelDoneTitle";
    } else {
        t.fontSize = 76;
        t.parent = p.get();
        p->title = newDText(t);
        p->title->name = "levelDoneTitle";
        titleHeight = p->title->t1 ? p->title->t1->height() : 76;
        p->title->y = -titleHeight / 2 - 10;
        transition::from(p->title, {.props = {{"xScale", 0.5}, {"yScale", 0.5}},
                                    .time = 500,
                                    .delay = 300,
                                    .easing = "inOutCubicOvershoot2"});
    }

    // The stamp with the level number on its gold decoration.
    const double stampY = p->typedTitle ? 50 : titleHeight / 2 + 50;
    // With a typed title the decoration and the stamp sit at the fixed 50; with a grown one of
    // height 76 they sit at 88, so a taller title pushes them down.
    p->goldDeco = Image::create("res2/popup/popup_levelFinished_goldDeco.png", 0, stampY, p.get());
    if (p->goldDeco) {
        p->goldDeco->name = "levelDoneDeco";
        // The floor of 1 keeps the division valid for a picture of zero width. The strip starts
        // stretched to the screen's width and shrinks to its own: 400 wide on a screen of 800
        // starts at xScale 2.
        const double w = std::max(1.0, p->goldDeco->width());
        transition::from(p->goldDeco,
                         {.props = {{"alpha", 0}, {"xScale", d.actualContentWidth() / w}},
                          .time = 400,
                          .delay = 800,
                          .easing = "inOutSine"});
    }
    p->stamp = Image::create("res2/popup/stamp.png", 0, stampY, p.get());
    if (p->stamp) {
        p->stamp->name = "levelDoneStamp";
        auto stamp = p->stamp;
        stamp->alpha = 0;
        // The stamp falls by shrinking: three times its size and unseen at first, it lands 700 ms
        // after its timer fires, at 2000 ms with a typed title and at 1500 ms otherwise. The
        // button follows at 2200 or 2000 ms.
        stamp->xScale = stamp->yScale = 3;
        // It shows at 0.8 the moment it starts coming down.
        std::weak_ptr<Image> weak = stamp;
        performWithDelay(
            p->typedTitle ? 1300.0 : 800.0,
            [weak] {
                auto s = weak.lock();
                if (!s) return;
                s->alpha = 0.8;
                transition::to(s, {.props = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                                   .time = 700,
                                   .easing = "inOutBack"});
            },
            1, Owner(stamp));
    }
    DTextOptions nt;
    nt.text = std::to_string(level);
    nt.font = kit_text::fontOf(app_consts::numFont);
    nt.fontSize = tall ? 85 : 90;
    nt.dx = 2;
    nt.dy = 3;
    nt.t2Color = "#771323";
    nt.parent = p.get();
    nt.y = stampY + 5;
    p->number = newDText(nt);
    p->number->name = "levelDoneNumber";
    transition::from(p->number, {.props = {{"alpha", 0}, {"xScale", 0.1}, {"yScale", 0.1}},
                                 .time = 500,
                                 .delay = p->typedTitle ? 1050.0 : 1000.0,
                                 .easing = "inOutCubicOvershoot2"});
    Sounds::play(Sounds::levelFinished);

    // The button that closes the popup.
    auto label = Group::create();
    DTextOptions lt;
    lt.text = "التـالي";
    lt.font = kit_text::fontOf(app_consts::bold);
    lt.fontSize = 62;
    lt.parent = label.get();
    lt.y = -7;
    newDText(lt)->name = "levelDoneNextLabel";
    SpineButtonOptions bo;
    bo.color = "green";
    bo.width = 220;
    bo.scale = 1;
    bo.tag = label;
    bo.parent = p.get();
    // The popup owns the button, so a strong reference in the tap handler would keep the popup
    // alive for good.
    std::weak_ptr<LevelDonePopup> weakPopup = p;
    bo.onTap = [weakPopup](Event&) {
        if (auto self = weakPopup.lock())
            if (auto c = self->getPopup()) c->close();
        return true;
    };
    p->button = SpineButton::create(bo);
    if (p->button) {
        p->button->name = "levelDoneNext";
        p->button->y = 260;
        transition::from(p->button, {.props = {{"alpha", 0}, {"xScale", 0.1}, {"yScale", 0.1}},
                                     .time = 500,
                                     .delay = p->buttonDelay,
                                     .easing = "inOutCubicOvershoot2"});
    }

    // Fireworks a little after the opening.
    performWithDelay(
        680,
        [weakPopup] {
            auto self = weakPopup.lock();
            if (!self) return;
            self->fireworks = particleDesigner::newEmitter("fireworks.json");
            if (!self->fireworks) return;
            self->fireworks->name = "levelDoneFireworks";
            self->insert(self->fireworks);
            self->fireworks->y = -250;
        },
        1, Owner(std::static_pointer_cast<DisplayObject>(p)));

    // The paper with its red ribbon.
    auto header = Group::create();
    if (auto ribbon = Image::create("res2/popup/popupRibbon_red.png", 0, 0, header.get()))
        ribbon->name = "levelDoneRibbon";
    if (auto text =
            Image::create("res2/popup/popupText_levelCompleted.png", 0, -35, header.get())) {
        text->name = "levelDoneRibbonText";
        text->xScale = text->yScale = 0.95;
    }
    comm_utils::PaperBgOptions po;
    po.widthScale = 1.02;
    po.header = header;
    comm_utils::createPopupPaperBg(p.get(), p->paperHeight, po);
    return p;
}

} // namespace vendrix::scene_board
