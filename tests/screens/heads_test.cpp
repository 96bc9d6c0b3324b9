// The players' heads on a map page, on the virtual clock: the ring a pile of heads opens into and
// closes from (2 and 5 heads, the tap that opens it again, the taps it ignores), dragging a head
// that stands alone (the finger's way taken in the units of the page the head stands on, which is
// scaled) and its spring back, the badge row under a tile, and pictures that arrive late, also
// after the tile is gone.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "core/user_ids.h"
#include "engine/http.h"
#include "screens/HeadsView.h"
#include "social/PlayerHead.h"
#include "screens/pageData.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "support/dev_server.h"
#include "support/frames.h"

namespace vendrix::test {
namespace {

using namespace engine;
using nlohmann::json;
namespace vt = vendrix::testing;

constexpr double kPi = std::numbers::pi;

class Heads : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        players::resetForNewRun();
        PlayerImageHandler::resetForNewRun();
        // A page group as the map scales it: the heads' units are not the screen's.
        page = Group::create(stage);
        page->x = 400;
        page->y = 900;
        page->xScale = page->yScale = 0.6;
    }
    void TearDown() override {
        view.reset();
        page.reset();
        http::reset();
        PlayerImageHandler::resetForNewRun();
        players::resetForNewRun();
        KitTest::TearDown();
    }
    HeadsView::ViewPtr make(long long startLevel = 1, bool moveMyHead = false) {
        HeadsView::Options o;
        o.parent = page.get();
        o.leaderboard = &board;
        o.startLevel = startLevel;
        o.moveMyHead = moveMyHead;
        o.onMyHeadShown = [this](const PlayerHead::HeadPtr&) { ++myHeadShown; };
        view = HeadsView::create(o);
        return view;
    }
    // The head's angle and distance around the spot, relative to the spot's head position.
    struct Polar {
        double turn, radius;
    };
    Polar polar(const PlayerHead::Head& h, int spot) const {
        const auto& L = pageData::layoutTable(1);
        const auto c = L.levels[spot - 1], home = L.heads[spot - 1];
        double a0 = std::atan2(home.y - c.y, home.x - c.x);
        double a = std::atan2(h.y - c.y, h.x - c.x);
        double turn = std::remainder(a - a0, 2 * kPi);
        if (turn < -1e-9) turn += 2 * kPi;
        return {turn, std::hypot(h.x - c.x, h.y - c.y)};
    }
    double homeRadius(int spot) const {
        const auto& L = pageData::layoutTable(1);
        const auto c = L.levels[spot - 1], home = L.heads[spot - 1];
        return std::hypot(home.x - c.x, home.y - c.y);
    }
    void touch(const char* phase, Point p) { Runtime::get().injectTouch(phase, p.x, p.y); }

    Leaderboard board;
    GroupPtr page;
    HeadsView::ViewPtr view;
    int myHeadShown = 0;
};

TEST_F(Heads, APileOpensIntoARingAndRestsFannedOut) {
    for (int n : {2, 5}) {
        SCOPED_TRACE(std::to_string(n) + " heads");
        board.reset();
        for (int k = 1; k <= n; ++k)
            board.addUserScore("p" + std::to_string(k) + "_" + std::to_string(n), 3);
        double t0 = Clock::get().nowMs();
        make();
        auto g = view->getPlayers(3);
        ASSERT_TRUE(g);
        ASSERT_EQ(static_cast<int>(g->ring.size()), n);
        EXPECT_TRUE(g->hitArea) << "a pile has its hit area";
        EXPECT_EQ(g->children().front(), g->hitArea) << "behind the heads";
        // Ring index 1 is the last of the board's list.
        EXPECT_EQ(g->ring.front()->player->getId(),
                  "p" + std::to_string(n) + "_" + std::to_string(n));
        const double r = homeRadius(3);
        auto at = [&](double ms) { runTo(t0 + ms); };
        at(980);
        EXPECT_FALSE(g->moving) << "the first opening waits 1000 ms, at "
                                << Clock::get().nowMs() - t0;
        // Open: head i turned by (i - 1) * 2 pi / n at 1.2 r.
        at(1000 + 400 + 20);
        for (int i = 1; i <= n; ++i) {
            auto p = polar(*g->ring[i - 1], 3);
            EXPECT_NEAR(p.turn, HeadsView::openAngle(i, n, true), 1e-6) << i;
            EXPECT_NEAR(p.turn, (i - 1) * 2 * kPi / n, 1e-6) << i;
            EXPECT_NEAR(p.radius, 1.2 * r, 1e-6) << i;
        }
        EXPECT_TRUE(g->moving);
        // A tap on the pile while the ring is open is ignored.
        touch("began", g->hitArea->localToContent(0, 0));
        touch("ended", g->hitArea->localToContent(0, 0));
        // Closed 1500 ms after the opening ended: fanned out by (i - 1) * 0.1 * 2 pi / n at r,
        // every head but the last unfocused.
        at(1400 + 1500 + 400 + 300);
        EXPECT_FALSE(g->moving);
        for (int i = 1; i <= n; ++i) {
            auto p = polar(*g->ring[i - 1], 3);
            EXPECT_NEAR(p.turn, HeadsView::restAngle(i, n), 1e-6) << i;
            EXPECT_NEAR(p.turn, (i - 1) * 0.1 * 2 * kPi / n, 1e-6) << i;
            EXPECT_NEAR(p.radius, r, 1e-6) << i;
            EXPECT_NEAR(g->ring[i - 1]->tile->alpha, i == n ? 1 : 0.8, 1e-6) << i;
        }
        if (n == 2) {
            EXPECT_NEAR(HeadsView::restAngle(2, 2) * 180 / kPi, 18, 1e-9) << "18 degrees apart";
        }
        // A tap opens it again, now by 0.9 of the turn: back to the full ring, focused.
        const double t1 = Clock::get().nowMs();
        touch("began", g->hitArea->localToContent(0, 0));
        touch("ended", g->hitArea->localToContent(0, 0));
        runTo(t1 + 420);
        for (int i = 1; i <= n; ++i) {
            auto p = polar(*g->ring[i - 1], 3);
            EXPECT_NEAR(p.turn, (i - 1) * 2 * kPi / n, 1e-6) << i;
            EXPECT_NEAR(g->ring[i - 1]->tile->alpha, 1, 1e-6) << i;
        }
        runTo(t1 + 420 + 1500 + 450);
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(polar(*g->ring[i - 1], 3).turn, HeadsView::restAngle(i, n), 1e-6) << i;
        view->clear();
    }
    EXPECT_NEAR(HeadsView::openAngle(3, 5, true) * 180 / kPi, 144, 1e-9);
    EXPECT_NEAR(HeadsView::openAngle(3, 5, false) * 180 / kPi, 129.6, 1e-9);
    EXPECT_NEAR(HeadsView::restAngle(3, 5) * 180 / kPi, 14.4, 1e-9);
}

TEST_F(Heads, TheRingWaitsForAWalkingHeadAndStopsWhenCleared) {
    // The current player walks in on spot 4 (level 14 just won) beside a friend there.
    app_settings::set(app_settings::mapShowProg, 13);
    board.addUserScore("friend", 14);
    board.addUserScore("local", 14);
    double t0 = Clock::get().nowMs();
    make(11);
    auto g = view->getPlayers(4);
    ASSERT_TRUE(g && view->getMyHead());
    EXPECT_TRUE(view->walked());
    EXPECT_EQ(app_settings::get(app_settings::mapShowProg), 14);
    EXPECT_EQ(g->children().back(), view->getMyHead()) << "the player's head stands in front";
    runTo(t0 + 3200);
    EXPECT_FALSE(g->moving) << "the ring waits 3300 ms for the walk";
    EXPECT_EQ(myHeadShown, 1);
    runTo(t0 + 3350);
    EXPECT_TRUE(g->moving);
    // Cleared: the closing never comes.
    const double x = g->ring[0]->x;
    view->clear();
    runTo(t0 + 8000);
    EXPECT_DOUBLE_EQ(g->ring[0]->x, x);
    EXPECT_TRUE(g->moving);
}

TEST_F(Heads, AHeadAloneIsDraggedInThePagesUnitsAndSpringsBack) {
    board.addUserScore("friend", 5);
    make();
    auto g = view->getPlayers(5);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->hitArea) << "one head: no pile";
    auto head = g->ring.front();
    ASSERT_TRUE(head->hitArea);
    EXPECT_DOUBLE_EQ(head->hitArea->radius(), head->tileHeight() / 4);
    EXPECT_DOUBLE_EQ(head->hitArea->y, -0.1 * head->tileHeight());
    runFor(1600);
    const Point grip = head->hitArea->localToContent(0, 0);

    // A movement before any touch began on it is passed on.
    touch("moved", grip);
    EXPECT_DOUBLE_EQ(head->x, head->orgX);

    touch("began", grip);
    runFor(300);
    EXPECT_NEAR(head->x, head->orgX - 10, 1e-6);
    EXPECT_NEAR(head->y, head->orgY - 30, 1e-6);
    EXPECT_NEAR(head->xScale, 1.3, 1e-6);
    // The finger moves 60 by 30 content units: 100 by 50 on the page scaled 0.6.
    touch("moved", {grip.x + 60, grip.y + 30});
    EXPECT_NEAR(head->x, head->orgX + 100 - 10, 1e-6);
    EXPECT_NEAR(head->y, head->orgY + 50 - 30, 1e-6);
    const Point under = head->hitArea->localToContent(0, 0);
    EXPECT_NEAR(under.x - grip.x, 60 - 10 * 0.6, 1e-6) << "the head keeps under the finger";
    touch("ended", {grip.x + 60, grip.y + 30});
    runFor(1350);
    EXPECT_NEAR(head->x, head->orgX, 1e-6);
    EXPECT_NEAR(head->y, head->orgY, 1e-6);
    EXPECT_NEAR(head->xScale, 1, 1e-6);
    EXPECT_NEAR(head->yScale, 1, 1e-6);

    // An onMove test that answers true sends the head home at once.
    int asked = 0;
    head->onMove = [&](PlayerHead::Head&) { return ++asked >= 2; };
    touch("began", grip);
    touch("moved", {grip.x + 10, grip.y});
    touch("moved", {grip.x + 20, grip.y});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Runtime::get().focus(), nullptr) << "the focus was released";
    touch("moved", {grip.x + 200, grip.y});
    runFor(1350);
    EXPECT_NEAR(head->x, head->orgX, 1e-6) << "later movements no longer move it";
}

TEST_F(Heads, ThePlayersHeadOnAPileIsDraggableOnlyWhenAsked) {
    board.addUserScore("friend", 6);
    board.addUserScore("local", 6);
    make(1, false);
    EXPECT_FALSE(view->getMyHead()->hitArea);
    view->clear();
    make(1, true);
    EXPECT_TRUE(view->getMyHead()->hitArea);
    for (const auto& h : view->getPlayers(6)->ring)
        EXPECT_EQ(h->hitArea != nullptr, h->myHead);
}

TEST_F(Heads, TheBadgeRowWritesTheLevelAndShowsFlagAndBook) {
    struct Case {
        long long level;
        PlayerHead::LevelFit fit;
        bool cover;
    };
    const Case cases[] = {
        {5, {76, 0.67, 2.5, 1.5}, true}, {7, {76, 0.67, 0, 1}, true},
        {42, {76, 0.55, 2, 2}, true},    {1000, {72, 0.65, 0, 1}, true},
        {1001, {72, 0.71, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PlayerHead::levelFit(c.level), c.fit);
        auto head = PlayerHead::create(players::getPlayer("badge"), {}, {}, stage.get());
        auto row = head->showCircles(c.level, std::string("egypt"));
        ASSERT_TRUE(row);
        auto text = std::dynamic_pointer_cast<Text>(row->findByName("levelText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), std::to_string(c.level));
        EXPECT_DOUBLE_EQ(text->x, c.fit.dx);
        EXPECT_DOUBLE_EQ(text->y, c.fit.dy);
        EXPECT_LE(text->size(), c.fit.maxSize);
        // The fitting stops a little above or below the size that just fits.
        EXPECT_LE(text->width(), 1.02 * c.fit.widthShare * 93);
        EXPECT_EQ(row->findByName("cover") != nullptr, c.cover);
        auto flag = std::dynamic_pointer_cast<Image>(row->findByName("flag"));
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->file(), "res2/friends/flags/egypt.png");
        // The row sits under the picture: badges 93 x 99 at the frame's scale.
        const double s = head->tileWidth() / 238;
        auto lv = row->findByName("levelBadge");
        EXPECT_NEAR(lv->x, 0.5 * head->tileWidth() - 35.5 * s - 1, 1e-9);
        EXPECT_NEAR(row->y, 0.5 * head->tileHeight() - 0.36 * 99 * s, 1e-9);
        head->removeSelf();
    }
    auto named = players::getPlayer("named", true, json{{"name", "سلمى"}});
    auto head = PlayerHead::create(named, {.big = true}, {}, stage.get());
    EXPECT_DOUBLE_EQ(head->tileWidth(), 238);
    auto row = head->showCircles(12, std::string("eg"));
    EXPECT_TRUE(row->findByName("flag")) << "a code stands for its country";
    row = head->showCircles(12, std::string("../map/avatar_me"));
    EXPECT_TRUE(row->findByName("flagBadge"));
    EXPECT_FALSE(row->findByName("flag")) << "no file outside the flag table";
    row = head->showCircles(12);
    EXPECT_FALSE(row->findByName("flagBadge")) << "no country, no flag badge";
    EXPECT_NEAR(row->y, 0.5 * head->tileHeight() - 0.28 * 99, 1e-9);
    // The name under the badges, and a new one written in its place.
    auto name = head->showName();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "سلمى");
    EXPECT_GT(name->y, row->y);
    head->setName("سلمى");
    EXPECT_EQ(head->nameLabel, name) << "the same name changes nothing";
    head->setName("منى");
    EXPECT_NE(head->nameLabel, name);
    EXPECT_EQ(head->nameLabel->text(), "منى");
    EXPECT_TRUE(name->isRemoved());
}

TEST_F(Heads, PicturesFirstAndLate) {
    // A built-in avatar, and one the game does not have (the default picture instead).
    auto a = players::getPlayer("withAvatar", true, json{{"img", "a32.png"}});
    auto head = PlayerHead::create(a, {}, {}, stage.get());
    ASSERT_TRUE(head->imgFill);
    EXPECT_EQ(head->imgFill->file(), "res2/avatars/a32.png");
    auto missing = players::getPlayer("noSuchAvatar", true, json{{"img", "zz99.png"}});
    auto head2 = PlayerHead::create(missing, {.big = true}, {}, stage.get());
    EXPECT_EQ(head2->imgFill->file(), "res2/popup/profile/avatar_other_big.png");
    EXPECT_EQ(head2->frame->file(), "res2/popup/profile/avatar_other_big_frame.png");
    int ready = 0;
    PlayerHead::create(a, {}, [&](const PlayerHead::HeadPtr& h) {
        ++ready;
        EXPECT_TRUE(h->imgFill);
    });
    EXPECT_EQ(ready, 1) << "onReady runs before create returns";

    // A download that lands later fades over the default picture; a tile removed meanwhile
    // ignores it.
    vt::DevServer server("test");
    ASSERT_TRUE(server.ok());
    const std::string url = server.url("/test/picture");
    PlayerImageHandler::getInstance().setUrlMaker([url](const std::string&) { return url; });
    auto p = players::getPlayer("latePicture");
    auto kept = PlayerHead::create(p, {}, {}, stage.get());
    auto gone = PlayerHead::create(p, {}, {}, stage.get());
    auto first = kept->imgFill;
    EXPECT_EQ(first->file(), "res2/map/avatar_other.png");
    auto goneFirst = gone->imgFill;
    gone->removeSelf();
    ASSERT_TRUE(vt::pumpUntil([] { return http::pendingCount() == 0; }));
    runFor(20);
    ASSERT_NE(kept->imgFill, first) << "the late picture arrived";
    EXPECT_EQ(kept->imgFill->file(), user_ids::picturePath("latePicture"));
    EXPECT_EQ(kept->frame, kept->imgGroup->children().back()) << "the frame stays on top";
    runFor(400);
    EXPECT_TRUE(first->isRemoved()) << "the old picture faded out";
    EXPECT_NEAR(kept->imgFill->alpha, 1, 1e-6);
    EXPECT_EQ(gone->imgFill, goneFirst);
    EXPECT_EQ(gone->imgGroup->numChildren(), 4) << "shadow, background, picture, frame";

    // A late answer that cannot be loaded leaves the picture there.
    auto now = kept->imgFill;
    kept->showUserImage({"pics/none.png", BaseDir::Documents}, true);
    EXPECT_EQ(kept->imgFill, now);
}

TEST_F(Heads, AnswersOfTheImageHandlerNameLoadableFiles) {
    auto F = [](std::string name, std::filesystem::path dir) {
        PlayerImageHandler::File f;
        f.filename = std::move(name);
        f.baseDirectory = std::move(dir);
        return f;
    };
    const auto res = baseDir(BaseDir::Resource);
    auto pic = PlayerHead::pictureOf(F("res2/avatars/a1.png", res));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->file, "res2/avatars/a1.png");
    EXPECT_EQ(pic->dir, BaseDir::Resource);
    auto failed = F("res2/avatars/a1.png", res);
    failed.isError = true;
    EXPECT_FALSE(PlayerHead::pictureOf(failed));
    EXPECT_FALSE(PlayerHead::pictureOf(F("x.png", "/somewhere/else")));
    EXPECT_FALSE(PlayerHead::pictureOf(F("../../x.png", res)));
}

} // namespace
} // namespace vendrix::test
