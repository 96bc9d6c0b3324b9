// The maker's games and follow link: which remote lists are taken, the link of every kind of row
// id, the follow link by the apps on the phone, the list shuffled in place, the strip's entry and
// leave on the virtual clock with its back key, and web icons from the dev server's picture
// route behind the recording proxy (one download per address, a file name that never comes from
// the address, failed and garbled answers, a kept file that no longer loads).
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "../ui/kit_fixture.h"
#include "app/back_key.h"
#include "core/deployment.h"
#include "core/comm/comm_device.h"
#include "engine/composer.h"
#include "engine/device_profile.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/native.h"
#include "engine/texture.h"
#include "platform/share_service.h"
#include "screens/AdBanner.h"
#include "core/comm/comm_follow.h"
#include "support/frames.h"
#include "support/recorder.h"
#include "support/remote_values.h"

using namespace vendrix;
using namespace vendrix::engine;
using nlohmann::json;
namespace fs = std::filesystem;
namespace vt = vendrix::testing;

namespace {

// One row of the remote list as the tests feed it: a JSON array of three texts in the fixed order
// icon, name, id. A good row needs exactly this shape with no text empty, so the bad rows below
// are made by breaking one of those conditions.
json row(const char* icon, const char* name, const char* id) {
    return json::array({icon, name, id});
}

// Runs readRows over a table of remote values. Rows are judged one by one and the good ones
// counted afterwards: fewer than three good rows and the whole value is refused with nothing, so a
// caller can tell "use the built-in list" from a short list.
TEST(AdBannerRows, OnlyThreeGoodRowsOrMoreReplaceTheBuiltInList) {
    const json good1 = row("res/ui/ad_hexa.png", "أ", "hexa"),
               good2 = row("http://x/i.png", "ب", "id1"),
               good3 = row("res/ui/ad_quiz.png", "ج", "https://x/a?b");
    struct Case {
        const char* name;
        json value;
        std::optional<size_t> rows; // nothing: the built-in list
    };
    // The count is taken after bad rows are dropped. In "bad rows dropped" six entries come in;
    // the numbers, the bare text and the row with an empty id go, which leaves three and the list
    // is taken. In "two good rows and a bad one" the empty icon leaves two, so it is refused. A
    // row of four texts is dropped, not cut to three.
    const std::vector<Case> cases = {
        {"three good rows", {good1, good2, good3}, 3},
        {"the default mark", "xxx", std::nullopt},
        {"two good rows and a bad one", {good1, good2, row("", "د", "x")}, std::nullopt},
        {"bad rows dropped",
         {good1, json::array({1, 2, 3}), good2, "row", good3, row("a", "b", "")},
         3},
        {"a row of four texts", {good1, good2, json::array({"a", "b", "c", "d"})}, std::nullopt},
        {"an object", json{{"rows", {good1, good2, good3}}}, std::nullopt},
        {"empty", json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        auto rows = AdBanner::readRows(c.value);
        // Sizes are compared as optionals, so an accepted but empty list would not pass for a
        // refused one.
        EXPECT_EQ(rows ? std::optional<size_t>(rows->size()) : std::nullopt, c.rows) << c.name;
    }
    const auto builtIn = AdBanner::builtInRows();
    ASSERT_EQ(builtIn.size(), 6u);
    EXPECT_EQ(builtIn.back().id, "kelvaro");
    EXPECT_EQ(builtIn.back().icon, "res/ui/ad_kelvaro.png");
    for (const auto& r : builtIn)
        EXPECT_TRUE(r.icon.starts_with("res/ui/ad_")) << r.icon;
}

// Gives each test a temporary directory of its own and fresh run-wide state. The banner list, the
// follow link, the HTTP queue, the installed apps and the current device live outside the fixture,
// so whatever one test leaves in them would decide the result of the next.
class AdBannerTest : public test::KitTest {
  protected:
    // KitTest::SetUp has to come first, because the temporary directory is made under its m_dir.
    // The old directory is read before it is replaced, so that TearDown can put it back.
    void SetUp() override {
        KitTest::SetUp();
        m_oldTemp = baseDir(BaseDir::Temporary);
        temp = m_dir / "tmp";
        fs::create_directories(temp);
        setBaseDir(BaseDir::Temporary, temp);
        remote = std::make_unique<testing_support::RemoteValues>();
        native::reset();
        platform::share_service::reset();
        http::reset();
        AdBanner::resetForNewRun();
        comm_follow::resetForNewRun();
        Composer::get().reset();
        app::installBackKey();
    }
    // Undoes SetUp while the base fixture still stands. The remote values sit in a unique_ptr so
    // that they can end here, before KitTest::TearDown, and not later with the members. The device
    // returns to the Android phone because useDevice may have left another one.
    void TearDown() override {
        AdBanner::resetForNewRun();
        comm_follow::resetForNewRun();
        http::reset();
        Composer::get().reset();
        remote.reset();
        setCurrentDevice(*deviceProfile("android-phone"));
        comm_device::recompute();
        setBaseDir(BaseDir::Temporary, m_oldTemp);
        KitTest::TearDown();
    }
    // Switching the profile is not enough: comm_device keeps facts worked out from the current
    // device, and they have to be recomputed after each switch. The id must be a known profile,
    // since the result is dereferenced unchecked.
    static void useDevice(const char* id) {
        setCurrentDevice(*deviceProfile(id));
        comm_device::recompute();
    }
    static std::vector<std::string> names(const std::vector<AdBanner::GameRowPtr>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r->getName());
        return out;
    }
    std::unique_ptr<testing_support::RemoteValues> remote;
    fs::path temp, m_oldTemp;
};

// getGameList(true) returns the list as it stands, while a call without the argument shuffles it
// first. The third row here has an empty name, so only two good rows remain and the built-in list
// is chosen. That choice then outlives the better remote list set later.
TEST_F(AdBannerTest, TheListIsReadOnceAndShuffledInPlace) {
    remote->set("adBannerList", json::array({row("a.png", "أ", "a"), row("b.png", "ب", "b"),
                                             row("c.png", "", "c")}));
    const auto builtIn = AdBanner::builtInRows();
    std::vector<std::string> builtInNames;
    for (const auto& r : builtIn)
        builtInNames.push_back(r.name);
    EXPECT_EQ(names(AdBanner::getGameList(true)), builtInNames)
        << "two good rows are not a list: the built-in rows, in their order";

    // The list is kept for the run; a shuffle holds for the next calls.
    remote->set("adBannerList", json::array({row("a.png", "أ", "a"), row("b.png", "ب", "b"),
                                             row("c.png", "ج", "c")}));
    // A fixed seed makes the shuffle repeatable from run to run. The remote list now has three
    // good rows, yet the built-in names are still expected.
    Clock::get().seed(7);
    const auto shuffled = names(AdBanner::getGameList());
    EXPECT_EQ(names(AdBanner::getGameList(true)), shuffled);
    // Both sides are sorted, so the comparison proves that no row was lost, doubled or swapped for
    // a remote one, whatever order the shuffle gave.
    auto sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    auto expected = builtInNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "the same rows, reordered";
    // A shuffle may happen to give the original order back, so one unchanged result proves
    // nothing. Up to five are tried, each working on the order the one before left.
    bool moved = false;
    for (int i = 0; i < 5 && !moved; ++i)
        moved = names(AdBanner::getGameList()) != builtInNames;
    EXPECT_TRUE(moved);
}

TEST_F(AdBannerTest, TheLinkOfEachKindOfRowId) {
    // The provider token holds an ampersand on purpose. Unescaped it would split the query of the
    // iOS link in two; the expected link carries it as %26.
    deployment::setAll({{"storeAppPageIos", "https://apps.example/app/"},
                        {"storeProviderToken", "tok&1"},
                        {"storeAppPageAndroid", "https://play.example/details?id="},
                        {"storePackagePrefix", "com.kelvaro."}});
    remote->set("followUsLinks", json::array({"https://insta.example/kelvaro", "xxx", "xxx"}));
    // The maker's own row has no store page here: its link is the follow link, which needs an
    // installed network that also has a link. Instagram is the only one that has both.
    platform::share_service::setInstalled({"instagram"});
    struct Case {
        const char* device;
        const char* id;
        std::optional<std::string> link;
    };
    // The campaign is the app's display name and "banner", percent-encoded.
    const std::string campaign = http::urlEncode("فندريكسbanner");
    // An id that is already a web address passes unchanged on both platforms. On iOS the link is
    // the page address, the id, then pt with the token and ct with the campaign. On Android it is
    // the page address, the package prefix and the id, so "hexa" is appended right after the
    // prefix.
    const Case cases[] = {
        {"android-phone", "https://x/a?b", "https://x/a?b"},
        {"ios-phone", "https://x/a?b", "https://x/a?b"},
        {"ios-phone", "id6443100201",
         "https://apps.example/app/id6443100201?pt=tok%261&ct=" + campaign},
        {"android-phone", "hexa", "https://play.example/details?id=com.kelvaro.hexa"},
        {"android-phone", "kelvaro", "https://insta.example/kelvaro"},
        {"ios-phone", "kelvaro", "https://insta.example/kelvaro"},
    };
    for (const auto& c : cases) {
        useDevice(c.device);
        EXPECT_EQ(AdBanner::getLink(c.id), c.link) << c.device << " " << c.id;
    }
    // D9 is the first UTF-8 byte of the name's opening letter, so finding %D9 shows that the
    // escaping works on bytes.
    EXPECT_NE(campaign.find("%D9"), std::string::npos) << "Arabic letters are escaped";

    // Without the store's address there is no link; without a follow link the maker's row has
    // none.
    deployment::setAll({});
    // The follow link found above holds for the run. Without this reset the maker's row would
    // still return it after the app is gone.
    comm_follow::resetForNewRun();
    platform::share_service::setInstalled({});
    useDevice("ios-phone");
    EXPECT_EQ(AdBanner::getLink("id1"), std::nullopt);
    useDevice("android-phone");
    EXPECT_EQ(AdBanner::getLink("hexa"), std::nullopt);
    EXPECT_EQ(AdBanner::getLink("kelvaro"), std::nullopt);
}

// The three links belong to Instagram, Twitter and Facebook in that order, and the first network
// with both an installed app and a usable link wins. The order of the links decides, so a missing
// app or link only passes the turn to the next network.
TEST_F(AdBannerTest, TheFollowLinkIsTheFirstNetworkInstalledWithALinkAndHoldsForTheRun) {
    const json links = {"https://insta.example/k", "https://tw.example/k", "https://fb.example/k"};
    struct Case {
        std::vector<std::string> installed;
        json links;
        std::optional<std::string> link, network;
    };
    // In the third case Twitter is installed but its link is the default mark "xxx", so Facebook
    // is chosen although it comes last. An empty text counts as no link either, and so does a
    // number in the place of Instagram's link.
    const std::vector<Case> cases = {
        {{"instagram", "twitter", "facebook"}, links, "https://insta.example/k", "instagram"},
        {{"twitter", "facebook"}, links, "https://tw.example/k", "twitter"},
        {{"twitter", "facebook"},
         json::array({"https://insta.example/k", "xxx", "https://fb.example/k"}),
         "https://fb.example/k",
         "facebook"},
        {{"facebook"}, json::array({"xxx", "xxx", ""}), std::nullopt, std::nullopt},
        {{}, links, std::nullopt, std::nullopt},
        {{"instagram"}, json::array({42, "x"}), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A link once found is kept, so each case needs a new run or it would read the result of
        // the case before.
        comm_follow::resetForNewRun();
        remote->set("followUsLinks", c.links);
        platform::share_service::setInstalled(c.installed);
        EXPECT_EQ(comm_follow::getMyNetworkLink(), c.link) << c.links.dump();
        EXPECT_EQ(comm_follow::chosenNetwork(), c.network);
    }
    // Nothing found yet: a later call tries again; once found the link stays.
    platform::share_service::setInstalled({"twitter"});
    remote->set("followUsLinks", links);
    EXPECT_EQ(comm_follow::getMyNetworkLink(), "https://tw.example/k");
    // Both the installed apps and the links change here, and each change alone could give another
    // answer. The Twitter link found a moment ago must win over both.
    platform::share_service::setInstalled({"instagram"});
    remote->set("followUsLinks", json::array({"https://other.example", "xxx", "xxx"}));
    EXPECT_EQ(comm_follow::getMyNetworkLink(), "https://tw.example/k");
}

// Follows three strips along the virtual clock: one that enters fully, one hidden in the middle of
// its entry, and one that leaves by itself. The times are checked shortly before and after each
// limit, so a change to the animation lengths has to be carried over to these numbers.
TEST_F(AdBannerTest, TheStripEntersLeavesAfterItsLastFallAndIsReplaced) {
    const auto& d = Display::get();
    auto first = AdBanner::show(nullptr, {.x = 540, .y = 1440, .height = 200});
    ASSERT_EQ(first->icons.size(), 3u);
    EXPECT_EQ(first->parent(), d.top().get()) << "without a parent it stands above every screen";
    EXPECT_EQ(first->dialogTitle->text(), "العابنا");
    // Positions count from the strip's centre: the middle game stands at 0 and the outer two
    // mirror each other.
    EXPECT_EQ(first->icons[1]->x, 0);
    EXPECT_LT(first->icons[0]->x, 0);
    EXPECT_DOUBLE_EQ(first->icons[2]->x, -first->icons[0]->x);
    runFor(100);
    EXPECT_GT(first->icons[0]->y, d.contentHeight()) << "from below the screen";
    runFor(2200);
    // A resting game has y 0 within the strip. By now 100 + 2200 = 2300 ms have passed, enough for
    // the last of the three to land.
    for (const auto& g : first->icons)
        EXPECT_NEAR(g->y, 0, 1e-6) << "landed";
    EXPECT_DOUBLE_EQ(first->names[2]->alpha, 1);

    // A second show replaces the strip at once.
    auto second = AdBanner::show(nullptr, {.x = 540, .y = 1440, .height = 200});
    EXPECT_TRUE(first->isRemoved());
    EXPECT_EQ(AdBanner::current(), second);

    // An immediate hide: the entry stops, the names shrink at once, the games fall, the last one
    // 400 ms late and for 1000 ms; the strip is gone 1400 ms after the hide.
    runFor(300);
    // Taken 300 ms into the entry, while the third game may still be under way. Its fall starts
    // 400 ms after the hide, so 50 ms after the hide it must be found at this same height.
    const double stoppedAt = second->icons[2]->y;
    AdBanner::hide();
    runFor(50);
    EXPECT_LT(second->names[0]->xScale, 1);
    EXPECT_NEAR(second->icons[2]->y, stoppedAt, 1e-6) << "the third waits where its entry stopped";
    runFor(1300);
    EXPECT_TRUE(AdBanner::current()) << "1350 ms after the hide";
    runFor(100);
    EXPECT_FALSE(AdBanner::current()) << "1450 ms after the hide";
    EXPECT_TRUE(second->isRemoved());
    AdBanner::hide(); // nothing left to hide
    AdBanner::remove();

    // hideAfter schedules the same leave.
    auto third = AdBanner::show(nullptr, {.x = 540, .y = 1440, .height = 200, .hideAfter = 8000});
    // The leave starts at 8000 ms and takes 1400 ms, so the strip ends at 9400 ms: still there at
    // 9350, gone at 9450.
    runFor(9350);
    EXPECT_FALSE(third->isRemoved());
    runFor(100);
    EXPECT_TRUE(third->isRemoved());
}

// The strip registers one back handler with the composer while it is open, and onBack stands for
// the screen below. Counting the calls of onBack shows who got each key press, for all three ways
// to close: the back key, hideAfter and the close icon.
TEST_F(AdBannerTest, AFramedStripTakesTheBackKeyOnlyWhileItIsThere) {
    auto& composer = Composer::get();
    int sceneBacks = 0;
    composer.onBack = [&] {
        ++sceneBacks;
        return true;
    };
    // Closed with the back key: the leave its hideAfter scheduled no longer runs.
    auto strip = AdBanner::show(
        nullptr, {.x = 540, .y = 1150, .height = 220, .addOverlay = true, .hideAfter = 8000});
    ASSERT_TRUE(strip->back && strip->overlay && strip->closeIcon);
    EXPECT_EQ(composer.popupBack.size(), 1u);
    runFor(3000);
    Runtime::get().injectKey("back", "down");
    EXPECT_EQ(sceneBacks, 0);
    // Closing has two steps. The strip is marked and stops being the current one at once, but its
    // objects stay for the closing animation and are removed within the next 300 ms.
    EXPECT_TRUE(strip->closing);
    EXPECT_FALSE(AdBanner::current());
    runFor(300);
    EXPECT_TRUE(strip->isRemoved());
    EXPECT_TRUE(composer.popupBack.empty());
    // Runs well past the 8000 ms mark of the scheduled leave, which would act on a removed strip
    // if closing had not cancelled it.
    runFor(8000);
    Runtime::get().injectKey("back", "down");
    EXPECT_EQ(sceneBacks, 1) << "the next back key goes to the screen";

    // Leaving by its hideAfter lets the back key go as well.
    auto later = AdBanner::show(
        nullptr, {.x = 540, .y = 1150, .height = 220, .addOverlay = true, .hideAfter = 8000});
    runFor(9500);
    EXPECT_TRUE(later->isRemoved());
    EXPECT_TRUE(composer.popupBack.empty());
    Runtime::get().injectKey("back", "down");
    EXPECT_EQ(sceneBacks, 2);

    // The close icon closes it too.
    auto tapped = AdBanner::show(nullptr, {.x = 540, .y = 1150, .height = 220, .addOverlay = true});
    runFor(2500);
    auto area = tapped->back->findByName("dialogCloseImage");
    ASSERT_TRUE(area);
    auto b = area->contentBounds();
    // A touch that begins and ends at the centre of the close image makes a tap.
    Runtime::get().injectTouch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    Runtime::get().injectTouch("ended", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_TRUE(tapped->closing);
    runFor(300);
    EXPECT_TRUE(composer.popupBack.empty());
    // The handler refers to a local counter of this test, so it must not stay in the composer
    // after the test returns.
    composer.onBack = nullptr;
}

// Taps every game of a strip and looks at which addresses were handed to the system. The third row
// is well formed and is shown as a game like the others; only opening its link is refused, because
// the scheme is not a web one.
TEST_F(AdBannerTest, AGameOfTheStripOpensItsLink) {
    remote->set("adBannerList",
                json::array({row("res/ui/ad_hexa.png", "أ", "https://a.example/1"),
                             row("res/ui/ad_quiz.png", "ب", "https://a.example/2"),
                             row("res/ui/ad_pics.png", "ج", "market://details?id=x")}));
    auto strip = AdBanner::show(stage.get(), {.x = 540, .y = 900, .height = 200});
    runFor(2500);
    for (const auto& g : strip->icons) {
        auto b = g->contentBounds();
        Runtime::get().injectTouch("began", (b.xMin + b.xMax) / 2, b.yMin + 60);
        Runtime::get().injectTouch("ended", (b.xMin + b.xMax) / 2, b.yMin + 60);
    }
    // The games may stand in any order, so the opened addresses are sorted before they are
    // compared.
    auto opened = native::openedUrls();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/1", "https://a.example/2"}))
        << "an app scheme is refused";
}

// ---- web icons ----

class AdBannerIcons : public AdBannerTest {
  protected:
    // Requests that have no scripted reply go on through the recorder to the dev server's picture
    // route, so any path asked for yields a picture and is counted.
    void SetUp() override {
        AdBannerTest::SetUp();
        ASSERT_TRUE(recorder.ok());
        recorder.clear();
        recorder.target(server.url("/test/picture"));
    }
    std::string url(const std::string& path) const { return recorder.base() + path; }
    // Tells the finished icon from the plain square by the child named gameIconPicture, which is
    // added only once a picture has loaded.
    static bool filled(const DisplayObjectPtr& icon) {
        auto g = std::dynamic_pointer_cast<Group>(icon);
        return g && g->findByName("gameIconPicture");
    }
    // Downloads run in real time, so this waits until none is pending and then steps the virtual
    // clock once before the icons are looked at. A failed wait ends only this helper; the test
    // goes on.
    static void settle() {
        ASSERT_TRUE(vt::pumpUntil([] { return http::pendingCount() == 0; }));
        Runtime::get().stepVirtual();
    }
    // Lists the whole tree below the temporary directory, so a file written to an unexpected
    // subdirectory shows up as well.
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(temp))
            out.push_back(fs::relative(e.path(), temp).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    vt::DevServer server{"test"};
    vt::Recorder recorder;
};

// Two icons share an address but not an id, and the second id is shaped like a path that climbs
// out of the directory. The address alone must pick the download and the file name.
TEST_F(AdBannerIcons, OneDownloadPerAddressKeptUnderADigestOfIt) {
    const std::string a = url("/a.png?size=2");
    auto i1 = AdBanner::getGameIcon(stage.get(), a, "https://x/a?b", 200);
    auto i2 = AdBanner::getGameIcon(stage.get(), a, "../x", 200);
    EXPECT_FALSE(filled(i1)) << "a plain square until the picture is there";
    EXPECT_EQ(i1->contentWidth(), 200);
    settle();
    EXPECT_TRUE(filled(i1));
    EXPECT_TRUE(filled(i2));
    EXPECT_EQ(recorder.requests().size(), 1u) << "both icons waited for one download";
    EXPECT_EQ(tempFiles(), std::vector<std::string>{AdBanner::iconFileName(a)});
    // The name has a fixed form: 64 hexadecimal digits, which make 256 bits, so no character of
    // the address can reach the file system.
    const std::regex digest("gameicon_[0-9a-f]{64}\\.img");
    EXPECT_TRUE(std::regex_match(AdBanner::iconFileName(a), digest));
    EXPECT_FALSE(fs::exists(temp.parent_path() / "x")) << "no id becomes a path";

    // Later icons of the address fill from the file without a request.
    auto i3 = AdBanner::getGameIcon(stage.get(), a, "id", 120);
    // Filled without settle, in another size and under another id: the kept file depends on
    // neither.
    EXPECT_TRUE(filled(i3));
    EXPECT_EQ(recorder.requests().size(), 1u);
}

// Covers three ways to fail: an error status, a success status whose body is no picture, and a
// connection that is not answered. None may leave a file, since a later icon would take it for a
// finished download.
TEST_F(AdBannerIcons, AFailedOrGarbledAnswerLeavesThePlainSquareAndNoFile) {
    recorder.reply("GET", "/missing", 404, json{{"error", "no"}});
    recorder.reply("GET", "/garbage", 200, json{{"not", "a picture"}});
    auto missing = AdBanner::getGameIcon(stage.get(), url("/missing.png"), "a", 200);
    auto garbage = AdBanner::getGameIcon(stage.get(), url("/garbage.png"), "b", 200);
    auto closed = AdBanner::getGameIcon(stage.get(), "http://127.0.0.1:9/closed.png", "c", 200);
    settle();
    EXPECT_FALSE(filled(missing));
    EXPECT_FALSE(filled(garbage));
    EXPECT_FALSE(filled(closed));
    EXPECT_TRUE(tempFiles().empty());
    // The next icon of the address tries again.
    auto again = AdBanner::getGameIcon(stage.get(), url("/missing.png"), "a", 200);
    settle();
    EXPECT_TRUE(filled(again));
}

// The icon is removed and released while its download is open, so the answer must not need it. The
// file is still kept, which spares the next icon a request.
TEST_F(AdBannerIcons, ALateDownloadOnlyLeavesItsFileAndABrokenFileIsFetchedAgain) {
    const std::string a = url("/late.png");
    auto icon = AdBanner::getGameIcon(stage.get(), a, "a", 200);
    icon->removeSelf();
    icon.reset();
    settle();
    EXPECT_TRUE(fs::exists(temp / AdBanner::iconFileName(a)));

    // A kept file that no longer loads is dropped and fetched again.
    ASSERT_TRUE(writeFileAtomic(temp / AdBanner::iconFileName(a), "torn bytes"));
    // Drops the texture held under this name, so that the next icon has to read the torn file and
    // not a copy in memory.
    forgetTexture(AdBanner::iconFileName(a), BaseDir::Temporary);
    const size_t before = recorder.requests().size();
    auto again = AdBanner::getGameIcon(stage.get(), a, "a", 200);
    EXPECT_FALSE(filled(again));
    settle();
    EXPECT_TRUE(filled(again));
    EXPECT_EQ(recorder.requests().size(), before + 1);
    EXPECT_TRUE(decodesAsPicture(readFile(temp / AdBanner::iconFileName(a)).value_or("")));
}

} // namespace
