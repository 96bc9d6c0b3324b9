// The overtake popup over a host scene, on the virtual clock, and the sharing of a popup's
// picture: the stage's timeline (skeleton starts, the one front swap, the ranks' change), a popup
// closed before its skeletons start, the share guard and its release, the snapshot per network
// (the hashtag label but for WhatsApp, the share row left out) and what each network is handed.
// The snapshots and the popup at three moments land in build/gallery/ to be looked at.
#include <filesystem>

#include <gtest/gtest.h>

#include "backend/ShareUtils.h"
#include "core/comm/PopupContainer.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "platform/share_service.h"
#include "social/popup_defeatFriend.h"
#include "support/gallery.h"
#include "support/remote_values.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
namespace share = vendrix::platform::share_service;
namespace su = vendrix::ShareUtils;

namespace {

class OvertakeShare : public vendrix::testing::GalleryTest {
  protected:
    void SetUp() override {
        GalleryTest::SetUp();
        remote = std::make_unique<testing_support::RemoteValues>();
        remote->set("dlgNetworkProb", json{0, 0, 0, 0});
        share::reset();
    }
    void TearDown() override {
        share::reset();
        remote.reset();
        GalleryTest::TearDown();
    }
    static void wait(double ms) { Runtime::get().runVirtualFor(ms); }
    // Frames until the clock reaches t0 + ms.
    void waitTo(double ms) { wait(t0 + ms - Clock::get().nowMs()); }

    popup_defeatFriend::PopupPtr open(int myRank = 2) {
        auto me =
            std::make_shared<Player>(json{{"id", "u_me"}, {"name", "ليلى"}, {"img", "a1.png"}});
        auto mate =
            std::make_shared<Player>(json{{"id", "u_mate"}, {"name", "نور"}, {"img", "b24.png"}});
        t0 = Clock::get().nowMs();
        auto p = popup_defeatFriend::create(
            {.me = me, .loser = mate, .levelNum = 12, .myRank = myRank, .loserRank = myRank + 1});
        container = comm_utils::showPopup(p, {.noSound = true});
        return p;
    }
    // Copies a snapshot file into the gallery under another name.
    void keep(const std::string& file, const std::string& as) {
        std::error_code ec;
        std::filesystem::copy_file(pathForFile(file, BaseDir::Documents), out / as,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << ec.message();
    }

    std::unique_ptr<testing_support::RemoteValues> remote;
    std::shared_ptr<comm_utils::PopupContainer> container;
    double t0 = 0;
};

TEST_F(OvertakeShare, TheStageRunsItsTimeline) {
    auto p = open();
    ASSERT_TRUE(p->winnerSkeleton && !p->winnerSkeleton->disposed());
    ASSERT_TRUE(p->loserSkeleton && !p->loserSkeleton->disposed());
    auto order = [&] {
        const auto& kids = p->stage->children();
        auto at = [&](const DisplayObjectPtr& o) {
            return std::find(kids.begin(), kids.end(), o) - kids.begin();
        };
        return std::pair{at(p->winner.group), at(p->friendTile.group)};
    };
    EXPECT_LT(order().first, order().second) << "the friend starts in front";
    EXPECT_TRUE(p->winner.picture->findByName("playerPicture")) << "the avatar is on the tile";
    EXPECT_TRUE(p->friendTile.picture->findByName("playerPicture"));
    waitTo(1000);
    shot("overtake_1000ms");
    EXPECT_EQ(p->winner.rank->text(), "3") << "the old places: rank + 1";
    EXPECT_EQ(p->friendTile.rank->text(), "2") << "rank - 1";
    EXPECT_FALSE(p->started[0] || p->started[1]);
    waitTo(1475);
    EXPECT_FALSE(p->started[0] || p->started[1]);
    waitTo(1520);
    EXPECT_TRUE(p->started[0] && p->started[1]);
    EXPECT_EQ(p->frontSwaps, 0);
    waitTo(3000);
    shot("overtake_3000ms");
    EXPECT_EQ(p->frontSwaps, 1);
    EXPECT_GT(order().first, order().second) << "the winner came to the front";
    waitTo(3225);
    EXPECT_EQ(p->winner.rank->text(), "3");
    waitTo(3270);
    EXPECT_EQ(p->winner.rank->text(), "2");
    EXPECT_EQ(p->friendTile.rank->text(), "3");
    waitTo(3300);
    shot("overtake_3300ms");
    waitTo(5200);
    EXPECT_EQ(p->frontSwaps, 1) << "exactly once";
    ASSERT_TRUE(p->iconsGroup);
    EXPECT_EQ(p->iconsGroup->networks, std::vector<std::string>{"other"});
    shot("overtake_5200ms");
}

TEST_F(OvertakeShare, ClosedBeforeTheSkeletonsStartTheyNeverDo) {
    auto p = open();
    waitTo(1000);
    container->close();
    wait(1500);
    EXPECT_FALSE(p->started[0] || p->started[1]);
    EXPECT_TRUE(p->winnerSkeleton->disposed());
    EXPECT_TRUE(p->loserSkeleton->disposed());
    EXPECT_TRUE(p->isRemoved());
}

TEST_F(OvertakeShare, ASecondTapWithinAShareIsIgnoredAndTheCleanFreesItAtOnce) {
    auto p = open();
    waitTo(5000);
    EXPECT_TRUE(p->iconsGroup->isVisible);
    p->share("other");
    // The snapshot is being taken: the label is on, the row hidden.
    EXPECT_TRUE(p->content->findByName("shareHashtag"));
    EXPECT_FALSE(p->iconsGroup->isVisible);
    p->share("other");
    wait(200);
    ASSERT_EQ(share::shares().size(), 1u) << "the second tap fell in the running share";
    EXPECT_FALSE(p->content->findByName("shareHashtag")) << "the label goes after the snapshot";
    EXPECT_TRUE(p->iconsGroup->isVisible);
    const json first = share::shares()[0];
    EXPECT_EQ(first["app"], "other");
    EXPECT_FALSE(first.contains("text")) << "the share sheet gets the picture alone";
    ASSERT_TRUE(first.contains("image"));
    const std::string picture = first["image"];
    EXPECT_EQ(std::filesystem::path(picture).filename(), "vic.jpg");
    EXPECT_GT(std::filesystem::file_size(picture), 18000u);
    keep("vic.jpg", "share_snapshot_other.jpg");
    // The share ended, so the guard is free; a share within 3 s of the last start still counts
    // once the guard was released.
    auto st = su::stateOf(p->content.get());
    ASSERT_TRUE(st);
    EXPECT_FALSE(st->busy);
    EXPECT_EQ(st->shareImagePath, picture);

    // A share that is still running: a tap is dropped until cleanShareContent.
    p->share("other");
    EXPECT_TRUE(su::stateOf(p->content.get())->busy) << "the picture is reused, sent 50 ms on";
    p->share("other");
    su::cleanShareContent(p->content.get());
    EXPECT_FALSE(su::stateOf(p->content.get()));
    EXPECT_TRUE(su::shareContent({.displayGroup = p->content,
                                  .network = "other",
                                  .shareType = su::SHARE_TYPES::DEFEAT_FRIEND,
                                  .toHide = {p->iconsGroup}}))
        << "free at once after the clean";
    wait(300);
    EXPECT_EQ(share::shares().size(), 3u);
}

TEST_F(OvertakeShare, EachNetworkGetsItsPictureAndTextWhatsAppWithoutTheLabel) {
    share::setInstalled({"whatsapp", "facebook", "twitter"});
    const std::string text = "ليلى تجاوز نور في المرحلة 12\n#فندريكس #لعبة من #كلفارو";
    for (const std::string network : {"whatsapp", "facebook", "twitter"}) {
        auto p = open();
        waitTo(5000);
        ASSERT_EQ(p->iconsGroup->networks,
                  (std::vector<std::string>{"whatsapp", "facebook", "twitter", "other"}));
        const size_t before = share::shares().size();
        p->share(network);
        EXPECT_EQ(static_cast<bool>(p->content->findByName("shareHashtag")), network != "whatsapp")
            << network;
        wait(200);
        ASSERT_EQ(share::shares().size(), before + 1) << network;
        const json& s = share::shares().back();
        EXPECT_EQ(s["app"], network);
        EXPECT_EQ(s["text"], text);
        ASSERT_TRUE(s.contains("image")) << network;
        EXPECT_GT(std::filesystem::file_size(s["image"].get<std::string>()), 18000u);
        keep("vic.jpg", "share_snapshot_" + network + ".jpg");
        container->close();
        wait(1500);
        EXPECT_FALSE(su::stateOf(p->content.get())) << "the close ends the share state";
    }
}

TEST_F(OvertakeShare, AGroupGoneBeforeItsSnapshotSharesWithoutPicture) {
    auto p = open();
    waitTo(5000);
    p->share("facebook");
    // The popup goes within the snapshot's 10 ms: the share still ends, without a picture.
    p->content->removeSelf();
    wait(200);
    ASSERT_EQ(share::shares().size(), 1u);
    EXPECT_FALSE(share::shares()[0].contains("image"));
    EXPECT_EQ(share::shares()[0]["app"], "facebook");
}

} // namespace
