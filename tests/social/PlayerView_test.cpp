// The friend tile on the game's own pictures (build/assets): the level badge's rule, the frames,
// masks and badge offsets by rank, the names shown, a tile that follows its player (and stops
// once removed), a later picture, and delete mode with its removal question.
#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/effects.h"
#include "screens/PlayerHead.h"
#include "social/Player.h"
#include "social/PlayerImageHandler.h"
#include "social/PlayerView.h"
#include "social/UserData.h"
#include "social/UserDataCache.h"
#include "social/social_fixture.h"
#include "ui/kit_text.h"

namespace vendrix::test {
namespace {

using json = nlohmann::json;

// Draws real tiles on a display with the built pictures, because the badge, mask and offset checks
// depend on actual picture sizes. Time is virtual and the user backend answers only when a test
// runs a stored callback.
class PlayerViewTest : public SocialTest {
  protected:
    void SetUp() override {
        SocialTest::SetUp();
        // Made current before the first tile is drawn; the tests also reach this display through
        // Display::get().
        engine::Display::setCurrent(&display);
        // The resource folder is shared by the whole process, so the old one is kept and put back
        // in TearDown for the tests that follow.
        m_oldRes = engine::baseDir(engine::BaseDir::Resource);
        engine::setBaseDir(engine::BaseDir::Resource,
                           std::filesystem::path(VENDRIX_BINARY_DIR) / "assets");
        players::resetForNewRun();
        PlayerImageHandler::resetForNewRun();
        // Records each request for user data and leaves it open. Score requests get no answer at
        // all.
        UserData::setBackend({[this](const std::string& id, const auto&, auto cb) {
                                  asked.push_back(id);
                                  replies.push_back(cb);
                              },
                              [](const std::string&, auto) {}});
        stage = engine::Group::create(display.scenes().get());
        // Friends in these tests have other ids, so their tiles are not drawn as the own player's.
        CurrentUserData::setUser("me");
    }
    void TearDown() override {
        // The tiles' group is released first, while the display and engine they were created on
        // are still in place.
        stage.reset();
        UserData::setBackend({});
        UserData::resetForNewRun();
        UserDataCache::resetForNewRun();
        players::resetForNewRun();
        PlayerImageHandler::resetForNewRun();
        engine::setBaseDir(engine::BaseDir::Resource, m_oldRes);
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        SocialTest::TearDown();
    }
    // Registers the player with a full record, so a tile for it causes no fetch; the follow test
    // relies on this when it expects asked to hold "u1" alone.
    PlayerPtr friendAt(const std::string& id, long long level, const std::string& name = "سارة",
                       const std::string& country = "eg") {
        return players::updateData(id, {{"name", name}, {"level", level}, {"country", country}});
    }
    // Draws into the shared stage and then moves the tile away from the corner, so that touches
    // around its icon land on the screen.
    PlayerView::TilePtr tile(const PlayerPtr& p, PlayerView::Options o = {}) {
        auto t = PlayerView::draw(p, stage.get(), o);
        t->x = 540;
        t->y = 900;
        return t;
    }
    void runFor(double ms) { engine::Runtime::get().runVirtualFor(ms); }
    // Returns empty text for a null object or one that is no image, so a wrong tile part fails the
    // comparison instead of crashing the test.
    static std::string fileOf(const engine::DisplayObjectPtr& o) {
        auto* img = dynamic_cast<engine::Image*>(o.get());
        return img ? img->file() : "";
    }

    engine::Display display{engine::currentDevice()};
    engine::GroupPtr stage;
    std::filesystem::path m_oldRes;
    std::vector<std::string> asked;
    std::vector<std::function<void(const ParseReply&)>> replies;
};

TEST_F(PlayerViewTest, TheLevelBadgeFollowsItsRule) {
    // The levels sit on both sides of each limit: 9 and 10, 99 and 100, 1000 and 1001. A level of
    // 5 has its own offset among the single digits, and above 1000 the share grows to 0.71 and the
    // book cover goes.
    struct Case {
        long long level;
        double maxSize, share, x, y;
        bool cover;
    } cases[] = {
        {5, 76, 0.67, 2.5, 1.5, true}, {9, 76, 0.67, 0, 1, true},
        {10, 76, 0.55, 2, 2, true},    {99, 76, 0.55, 2, 2, true},
        {100, 72, 0.65, 0, 1, true},   {1000, 72, 0.65, 0, 1, true},
        {1001, 72, 0.71, 0, 1, false}, {123456, 72, 0.71, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PlayerHead::levelFit(c.level),
                  (PlayerHead::LevelFit{c.maxSize, c.share, c.x, c.y}));
        auto t = tile(friendAt("f" + std::to_string(c.level), c.level), {.level = c.level});
        ASSERT_TRUE(t->level);
        EXPECT_EQ(t->level->text(), std::to_string(c.level));
        EXPECT_DOUBLE_EQ(t->level->x, c.x);
        EXPECT_DOUBLE_EQ(t->level->y, c.y);
        EXPECT_LE(t->level->size(), c.maxSize);
        auto badge = t->levelC->findByName("badgeBg");
        ASSERT_TRUE(badge);
        // The search keeps the last size it tried, a step from the best.
        if (c.level < 100000) {
            // The share is the part of the badge width the text may fill, with 3% allowed for that
            // last step: at level 10, 1.03 * 0.55 = 0.5665 of the badge.
            EXPECT_LE(t->level->width(), 1.03 * c.share * badge->width());
        }
        EXPECT_EQ(t->bookCover != nullptr, c.cover) << "no cover past the last book";
        if (c.cover) {
            // width() and height() do not include the scale, so they are multiplied by it. The
            // longer side must fit in 95; the tiny extra absorbs rounding.
            EXPECT_LE(std::max(t->bookCover->width() * t->bookCover->xScale,
                               t->bookCover->height() * t->bookCover->yScale),
                      95 + 1e-6);
        }
        t->removeSelf();
    }
}

TEST_F(PlayerViewTest, RanksOneToThreeStandOnThePodium) {
    // Rank 4 is the first one off the podium, so the loop covers both looks.
    for (int rank = 1; rank <= 4; ++rank) {
        SCOPED_TRACE(rank);
        auto t = tile(friendAt("r" + std::to_string(rank), 12), {.rank = rank});
        const bool top = rank <= 3;
        const auto look = PlayerView::rankLook(rank);
        EXPECT_EQ(fileOf(t->frame),
                  top ? "res2/friends/friend_frame_top" + std::to_string(rank) + ".png"
                      : "res2/friends/friend_avatar_frame.png");
        ASSERT_TRUE(t->imgFill);
        ASSERT_TRUE(t->imgFill->pictureMask());
        // The podium frames have their own opening, so the mask must change together with the
        // frame or the picture would not fit it.
        EXPECT_EQ(t->imgFill->pictureMask()->file, top ? "res2/friends/friend_avatar_top_mask.png"
                                                       : "res2/friends/friend_avatar_mask.png");
        EXPECT_DOUBLE_EQ(t->imgFill->width(), 210);
        EXPECT_DOUBLE_EQ(t->imgFill->y, -6);
        EXPECT_LT(t->indexOf(t->imgFill.get()), t->indexOf(t->frame.get()))
            << "the picture lies behind the frame";
        const double W = t->frame->width(), H = t->frame->height();
        // The side badges stand this far from the middle, the level at +d and the book at -d. For
        // a frame 100 wide that is 34 normally, but about 29.89 on the podium, where the factor
        // 0.8791208791 applies.
        const double d = 0.34 * (top ? 0.8791208791 : 1) * W;
        EXPECT_DOUBLE_EQ(t->circlesGroup->y, 0.37 * H);
        EXPECT_DOUBLE_EQ(t->levelC->x, d);
        EXPECT_DOUBLE_EQ(t->book->x, -d);
        ASSERT_TRUE(t->flagC) << "egypt has a flag";
        EXPECT_DOUBLE_EQ(t->flagC->x, 0);
        EXPECT_EQ(t->nameText->font(), kit_text::fontOf(top ? "tileFont" : "bold"));
        EXPECT_EQ(look.font, top ? "tileFont" : "bold");
        EXPECT_EQ(t->player->rank, rank);
        // draw() writes the rank and a link to the tile into the player. The link is weak, so a
        // player does not keep its tile alive.
        EXPECT_EQ(t->player->group.lock(), t);
        EXPECT_EQ(t->indexOf(t->nameText.get()), 1) << "the name lies behind the rest";
    }
    auto none = tile(friendAt("nf", 3, "علي", "zz"));
    EXPECT_FALSE(none->flagC) << "a country without a flag file";
    EXPECT_EQ(none->rank, 4) << "no rank given or kept: 4";
}

TEST_F(PlayerViewTest, GuestAndEmptyNames) {
    // getName is what the player reports and shown is what the tile writes. They differ only for
    // the empty name, where the tile falls back to the guest name.
    struct Case {
        json name;
        std::string getName, shown;
        bool ready;
    } cases[] = {
        {nullptr, "ضيف", "ضيف", false}, {"local", "ضيف", "ضيف", false}, {"", "", "ضيف", false},
        {"ضيف", "ضيف", "ضيف", false},   {"سارة", "سارة", "سارة", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.dump());
        json record = {{"id", "g" + std::to_string(++n)}};
        // A null in the table stands for a record with no name field, not for a name that is null.
        if (!c.name.is_null()) record["name"] = c.name;
        // Built directly, outside the registry, so the record is used just as the table gives it.
        auto p = std::make_shared<Player>(record);
        EXPECT_EQ(p->getName(), c.getName);
        EXPECT_EQ(p->isReady(), c.ready);
        auto t = tile(p);
        EXPECT_EQ(t->nameText->text(), c.shown);
    }
    auto skipped = tile(friendAt("s", 2), {.skipName = true});
    EXPECT_FALSE(skipped->nameText);
}

TEST_F(PlayerViewTest, ATileFollowsItsPlayerUntilItIsRemoved) {
    auto p = friendAt("f1", 5);
    auto t = tile(p);
    EXPECT_EQ(t->level->text(), "5");
    // The board's level for a registered player moves the tile.
    players::getPlayer("f1", true, json{{"level", 7}});
    EXPECT_EQ(p->level, 7);
    EXPECT_EQ(t->level->text(), "7");
    // Kept to show that going from level 7 to 150 also changes the book, not just the number on
    // the badge.
    const int bookBefore = t->bookIndex;
    // One update with three fields has to refresh the level, book, name and flag of the tile that
    // is already on screen.
    p->update({{"level", 150}, {"name", "سارة علي"}, {"country", "sa"}});
    EXPECT_EQ(t->level->text(), "150");
    EXPECT_NE(t->bookIndex, bookBefore) << "a new book's cover";
    EXPECT_EQ(t->nameText->text(), "سارة علي");
    ASSERT_TRUE(t->flag);
    EXPECT_EQ(fileOf(t->flag), "res2/friends/flags/saudia.png");
    p->update({{"level", 1500}});
    EXPECT_FALSE(t->bookCover) << "past the last book the cover goes";

    // The test still holds the tile, so its texts can be read after removal. They must stay at the
    // values from before the next update.
    t->removeSelf();
    p->update({{"name", "اسم آخر"}, {"level", 9}});
    EXPECT_EQ(t->nameText->text(), "سارة علي") << "a removed tile hears nothing";
    EXPECT_EQ(t->level->text(), "1500");

    // An unknown player: a placeholder whose tile fills in when the record arrives.
    auto u = players::getPlayer("u1", true, json{{"level", 3}});
    auto ut = tile(u);
    EXPECT_EQ(ut->nameText->text(), "ضيف") << "no name yet";
    ASSERT_EQ(asked, std::vector<std::string>{"u1"});
    ParseReply r;
    r.status = Status::SUCCESS;
    r.data = json{{"userId", "u1"}, {"name", "منى"}, {"level", 4}, {"country", "jo"}};
    // Runs the stored callback by hand. The tile changes within this call, so no frame has to pass
    // before the checks.
    replies[0](r);
    EXPECT_EQ(ut->nameText->text(), "منى");
    EXPECT_EQ(ut->level->text(), "4");
    EXPECT_TRUE(ut->flag);
}

TEST_F(PlayerViewTest, ALaterPictureFadesInOverTheOldAndAFailedOneChangesNothing) {
    auto t = tile(friendAt("f1", 5));
    auto first = t->imgFill;
    ASSERT_TRUE(first);
    // An error result carries no picture to show, so the tile must keep the current one rather
    // than go blank.
    PlayerImageHandler::File bad;
    bad.isError = true;
    bad.error = "File not found";
    t->showImage(bad);
    EXPECT_EQ(t->imgFill, first);
    PlayerImageHandler::File other;
    other.filename = "res2/popup/profile/avatar_me_big.png";
    other.baseDirectory = engine::baseDir(engine::BaseDir::Resource);
    t->showImage(other);
    // imgFill points to the new picture at once, while the old one stays on the tile until its
    // fade ends.
    ASSERT_NE(t->imgFill, first);
    // A new picture could easily land on top of the frame, so its place behind the frame and its
    // mask are checked again.
    EXPECT_LT(t->indexOf(t->imgFill.get()), t->indexOf(t->frame.get()));
    EXPECT_TRUE(t->imgFill->pictureMask());
    runFor(100);
    EXPECT_LT(first->alpha, 1);
    // Now 400 ms after the change: the old picture has been removed, not just made invisible, so
    // pictures do not pile up in the tile.
    runFor(300);
    EXPECT_TRUE(first->isRemoved());
    EXPECT_DOUBLE_EQ(t->imgFill->alpha, 1);
}

TEST_F(PlayerViewTest, DeleteModeAsksOnceAndEndsWhenItsIconHasGone) {
    auto p = friendAt("f1", 5);
    auto t = tile(p);
    std::vector<std::string> removed;
    // Only notes the id. Nothing here deletes the friend, so the player keeps its deleting state
    // until the test clears it.
    auto onDelete = [&](const PlayerPtr& pl) { removed.push_back(pl->getId()); };
    PlayerView::accessDeleteMode(p, onDelete);
    ASSERT_TRUE(p->inDeleteMode);
    auto icon = t->findByName("removeIcon");
    ASSERT_TRUE(icon);
    EXPECT_DOUBLE_EQ(icon->x, t->frameWidth() / 3);
    EXPECT_DOUBLE_EQ(icon->y, -t->frameHeight() / 3);
    // A second call in delete mode must change nothing; the loop below counts the icons because a
    // search by name would find one even if there were two.
    PlayerView::accessDeleteMode(p, onDelete);
    int icons = 0;
    for (const auto& c : t->children())
        icons += c->name == "removeIcon";
    EXPECT_EQ(icons, 1);
    runFor(400);
    EXPECT_NE(t->rotation, 0) << "it jiggles";

    auto tapIcon = [&] {
        // Lets running animations finish before the tap, and the wait at the end gives the
        // question time to appear.
        runFor(600);
        auto picture = std::static_pointer_cast<engine::Group>(icon)->child(1);
        // Measured anew for each tap, since the tile jiggles and an earlier position may no longer
        // be right.
        auto b = picture->contentBounds();
        // The touch area is 1.5 times the icon: its edge still counts.
        engine::Runtime::get().injectTouch("began", b.xMax + 5, (b.yMin + b.yMax) / 2);
        engine::Runtime::get().injectTouch("ended", b.xMax + 5, (b.yMin + b.yMax) / 2);
        runFor(600);
    };
    // Searches from the display's root because the question is not part of the tile. A null result
    // means that none is open.
    auto question = [] { return engine::Display::get().root().findByName("popupButton_positive"); };
    tapIcon();
    ASSERT_TRUE(question());
    auto yes = question();
    auto yb = yes->contentBounds();
    engine::Runtime::get().injectTouch("began", (yb.xMin + yb.xMax) / 2, (yb.yMin + yb.yMax) / 2);
    engine::Runtime::get().injectTouch("ended", (yb.xMin + yb.xMax) / 2, (yb.yMin + yb.yMax) / 2);
    runFor(1000);
    EXPECT_EQ(removed, std::vector<std::string>{"f1"});
    // Set once the player confirms. While it holds, another tap on the icon opens no question, as
    // the next tap shows.
    EXPECT_TRUE(p->deleting);
    EXPECT_FALSE(question());
    tapIcon();
    EXPECT_FALSE(question()) << "no second question while the removal runs";

    // Leaving has two stages: the jiggle stops and the rotation returns to 0 at once, but
    // inDeleteMode stays set until the icon's own animation is over.
    PlayerView::exitDeleteMode(p);
    EXPECT_DOUBLE_EQ(t->rotation, 0);
    EXPECT_TRUE(p->inDeleteMode) << "until the icon has gone";
    runFor(300);
    EXPECT_FALSE(p->inDeleteMode);
    EXPECT_FALSE(t->findByName("removeIcon"));

    // A tile that goes takes its player's delete mode along.
    p->deleting = false;
    PlayerView::accessDeleteMode(p, onDelete);
    // No animation is waited for here: removing the tile ends the mode at once, as there is no
    // icon left whose end could clear the flag.
    t->removeSelf();
    EXPECT_FALSE(p->inDeleteMode);
    // A new tile for the same player has to be able to enter delete mode again, which shows that
    // the removed tile left no state behind that blocks it.
    auto again = tile(p);
    PlayerView::accessDeleteMode(p, onDelete);
    EXPECT_TRUE(again->findByName("removeIcon"));
}

} // namespace
} // namespace vendrix::test
